/*
 * Compares device and inode numbers, so links and other spellings of one file match.
 */
#include "cli/FileIdentity.h"

#include <sys/stat.h>

bool IsSameFile(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}
