/*
 * Makes the UTF-8 copy up front, so what() merely returns it.
 */
#include "platform/CleanError.h"

#include "platform/Text.h"

// mNarrow reads mMessage, which must stay declared first.
ECleanError::ECleanError(std::wstring message)
    : mMessage(std::move(message)), mNarrow(winepfx::WideToUtf8(mMessage)) {}
