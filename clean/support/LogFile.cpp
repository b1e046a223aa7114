/*
 * Writes log lines through a fixed buffer to a file opened in the constructor, which either
 * appends or first moves an existing log to a backup name. Write converts a line to the
 * environment's character set and hands it to Put, which calls Flush whenever the buffer is full;
 * Close flushes the rest. Failures to open, write or close are thrown as ECleanError, so a caller
 * that must know the log is complete calls Close itself.
 */
#include "support/LogFile.h"

#include "platform/Text.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The environment's character set (LC_ALL / LC_CTYPE / LANG), whatever the
// program's own locale is.
locale_t EnvironmentLocale() {
    locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    // newlocale fails when the environment names a locale that is not installed; the C locale is
    // there as a fallback.
    if (locale == static_cast<locale_t>(nullptr)) {
        locale = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }
    return locale;
}

std::string ToLocaleText(const std::wstring& aText, locale_t aLocale) {
    std::string out;
    out.reserve(aText.size());
    // wcrtomb follows the calling thread's locale, so that is switched for the loop and put back
    // afterwards.
    const locale_t previous = uselocale(aLocale);
    std::mbstate_t state{};
    char bytes[MB_LEN_MAX];
    for (const wchar_t c : aText) {
        const std::size_t count = std::wcrtomb(bytes, c, &state);
        if (count == static_cast<std::size_t>(-1)) {
            // A failed conversion leaves the state unspecified, so it is cleared before the next
            // character.
            state = std::mbstate_t{};
            out.push_back('?');
        } else {
            out.append(bytes, count);
        }
    }
    uselocale(previous);
    return out;
}

// Renames without ever replacing an existing file; file systems without
// RENAME_NOREPLACE get a hard link and an unlink, which fails the same way.
bool RenameNoReplace(const std::string& aFrom, const std::string& aTo) {
    if (renameat2(AT_FDCWD, aFrom.c_str(), AT_FDCWD, aTo.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // These codes mean that the call or its flag is not supported. Other errors, such as EEXIST
    // for a taken name, are final.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        return false;
    }
    if (link(aFrom.c_str(), aTo.c_str()) != 0) {
        return false;
    }
    return unlink(aFrom.c_str()) == 0;
}

} // namespace

std::wstring HLogFile::BackupName(const std::wstring& aFileName) {
    const auto slash = aFileName.find_last_of(L'/');
    const auto dot = aFileName.find_last_of(L'.');
    // A dot before the last slash belongs to a folder: /a.b/log gives /a.b/log.bak, while
    // /a/log.txt gives /a/log.bak.
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) {
        return aFileName + L".bak";
    }
    return aFileName.substr(0, dot) + L".bak";
}

HLogFile::HLogFile(const std::wstring& aFileName, bool aAppend)
    : mFileName(aFileName), mLocale(EnvironmentLocale()) {
    const std::string path = winepfx::WideToUtf8(aFileName);
    struct stat info {};
    // Only a file counts: a folder of the log's name is never renamed, and
    // opening it fails below.
    const bool exists = stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
    if (!aAppend && exists) {
        RenameNoReplace(path, winepfx::WideToUtf8(BackupName(aFileName)));
    }
    if (aAppend && exists) {
        mFile = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    } else {
        mFile = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    }
    if (mFile < 0) {
        // errno is saved before another call can change it. The destructor does not run when a
        // constructor throws, so the locale is freed here.
        const int error = errno;
        freelocale(mLocale);
        Fail(error);
    }
}

HLogFile::~HLogFile() {
    if (mFile >= 0) {
        try {
            Close();
        } catch (const ECleanError&) {
            // The destructor cannot report; Close() is where errors are seen.
        }
    }
    freelocale(mLocale);
}

// The line may wait in the buffer until that fills or Close runs, so a write error can surface at
// a later line.
void HLogFile::Write(const std::wstring& aText) {
    const std::string line = ToLocaleText(aText, mLocale) + "\r\n";
    Put(line.data(), line.size());
}

void HLogFile::Close() {
    if (mFile < 0) {
        return;
    }
    int error = 0;
    try {
        Flush();
    } catch (const ECleanError&) {
        // The descriptor is released even when the last flush fails, and -1 keeps the destructor
        // from closing it again.
        close(mFile);
        mFile = -1;
        throw;
    }
    if (close(mFile) != 0) {
        error = errno;
    }
    mFile = -1;
    if (error != 0) {
        Fail(error);
    }
}

void HLogFile::Put(const char* aBytes, std::size_t aCount) {
    while (aCount > 0) {
        // With 10 bytes of room, a 12-byte line fills the buffer, is flushed up to there, and
        // leaves its last 2 bytes at the start.
        const std::size_t room = LOG_BUFFER_SIZE - mUsed;
        const std::size_t take = aCount < room ? aCount : room;
        std::memcpy(mBuffer + mUsed, aBytes, take);
        mUsed += take;
        aBytes += take;
        aCount -= take;
        if (mUsed == LOG_BUFFER_SIZE) {
            Flush();
        }
    }
}

void HLogFile::Flush() {
    if (mFile < 0) {
        Fail(EBADF);
    }
    std::size_t done = 0;
    while (done < mUsed) {
        // write may take fewer bytes than asked, so the loop goes on from done; a call interrupted
        // by a signal is repeated.
        const ssize_t count = ::write(mFile, mBuffer + done, mUsed - done);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            // The pending bytes are given up, so a later Close does not try them again.
            mUsed = 0;
            Fail(error);
        }
        done += static_cast<std::size_t>(count);
    }
    mUsed = 0;
}

void HLogFile::Fail(int aError) const {
    throw ECleanError(L"I/O error " + std::to_wstring(aError) + L": " +
                      winepfx::Utf8ToWide(std::strerror(aError)) + L" (" + mFileName + L")");
}
