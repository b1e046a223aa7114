// The error types of clean, shared by the platform layer and the system code.
//
//  * ECleanError: every error the tool raises. It carries the message text
//    shown to the user (wide, as the rest of the system's text); what()
//    gives the same text in UTF-8.
//  * EAbort: a run stopped after its own message; the form shows nothing more.
#pragma once

#include <exception>
#include <string>

class ECleanError : public std::exception {
public:
    explicit ECleanError(std::wstring message);
    const std::wstring& Message() const { return mMessage; }
    const char* what() const noexcept override { return mNarrow.c_str(); }

private:
    std::wstring mMessage;
    std::string mNarrow;
};

class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};
