// HLogFile: the clean-up log, one line per Write, ended by CR LF, in the
// locale's character set (the ANSI code page; characters it lacks become
// '?'), written through a 128-byte buffer. aFileName is a Unix path.
//
// Without append an existing log is first renamed to the ".bak" name; the
// rename never replaces an existing ".bak" file (then the log is simply
// started anew). Errors throw ECleanError "I/O error <errno>: ..." naming the
// file. Close() writes out the buffer and reports a failure; the destructor
// closes quietly when Close() was not called.
#pragma once

#include "platform/CleanError.h"

#include <cstddef>
#include <locale.h>
#include <string>

class HLogFile {
public:
    static constexpr std::size_t LOG_BUFFER_SIZE = 128;

    HLogFile(const std::wstring& aFileName, bool aAppend);
    virtual ~HLogFile();
    HLogFile(const HLogFile&) = delete;
    HLogFile& operator=(const HLogFile&) = delete;

    void Write(const std::wstring& aText);
    void Close();

    // aFileName with its extension replaced by ".bak".
    static std::wstring BackupName(const std::wstring& aFileName);

private:
    void Put(const char* aBytes, std::size_t aCount);
    void Flush();
    [[noreturn]] void Fail(int aError) const;

    std::wstring mFileName;
    int mFile = -1;
    locale_t mLocale; // the character set, taken from the environment at Create
    char mBuffer[LOG_BUFFER_SIZE];
    std::size_t mUsed = 0;
};
