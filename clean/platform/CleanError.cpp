#include "CleanError.h"

#include "Text.h"

ECleanError::ECleanError(std::wstring message)
    : mMessage(std::move(message)), mNarrow(winepfx::WideToUtf8(mMessage)) {}
