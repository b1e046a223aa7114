// Whole-file reads and replacements for the configuration and the hive files.
// Both report the system error number instead of a message, so each caller
// words its own error for the file it deals with.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace winepfx {

// Reads the whole file into `text`. Returns 0, or the errno of the failed step.
int ReadWholeFile(const std::filesystem::path& file, std::string& text);

// Writes `data` to a new file beside `file` (same folder, so the same file
// system), flushes it and renames it over `file`: at every moment the folder
// holds the old file or the new one, never neither. The new file is unnamed
// (O_TMPFILE) while it is written, so a process killed meanwhile leaves
// nothing behind; it is named <file>.clean-tmp-XXXXXX only for the moment
// before the rename. A `file` that is a symbolic link (or a chain of them)
// is replaced in its final target and the links stay. A file that existed
// keeps its permission bits; a new one gets 0666 less the umask. Returns 0,
// or the errno of the failed step (the temporary file is then removed).
int ReplaceFileAtomically(const std::filesystem::path& file, std::string_view data);

// The file a chain of symbolic links starting at `file` ends at (`file`
// itself when it is no link; the end need not exist). Returns 0 or an errno.
int FinalLinkTarget(const std::filesystem::path& file, std::filesystem::path& target);

// Removes replacements of `file` that an earlier, interrupted write left
// beside its target (regular files named <file>.clean-tmp-XXXXXX).
void RemoveStaleReplacements(const std::filesystem::path& file);

} // namespace winepfx
