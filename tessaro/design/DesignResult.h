// Outcome of a design file operation: success, or what is wrong and where.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

struct DesignResult {
    bool ok = true;
    std::string message;      // empty on success
    std::int64_t offset = -1; // byte offset the message refers to, -1 when none

    static DesignResult Ok() { return {}; }
    static DesignResult Fail(std::string text, std::int64_t at = -1) {
        return DesignResult{false, std::move(text), at};
    }
    explicit operator bool() const { return ok; }

    // The message with its byte offset, as one line for the operator.
    std::string Describe() const {
        if (ok)
            return "ok";
        if (offset < 0)
            return message;
        return message + " (byte " + std::to_string(offset) + ")";
    }
};
