// Shared by the record tests: a fresh record in a temporary state folder,
// local time pinned to UTC, and the times of a working day.
#pragma once

#include "record/ProductionRecord.h"
#include "TestFiles.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

// 2027-01-04 08:00:00 UTC: 20822 days after 1970-01-01, plus eight hours.
inline constexpr std::int64_t MONDAY_8AM_S = 20822LL * 86400 + 8 * 3600;

inline RecordClock::time_point At(std::int64_t secondsAfterMonday8am) {
    return RecordClock::time_point(std::chrono::seconds(MONDAY_8AM_S + secondsAfterMonday8am));
}

inline void PinLocalTimeToUtc() {
    setenv("TZ", "UTC", 1);
    tzset();
}

inline RecordedDesign Design(const std::string& name, std::int32_t sequins = 500) {
    return {"/designs/" + name, name, "00000000000000" + std::to_string(sequins % 100), sequins, 3};
}

// The single text a query answers, or "" when it answers nothing.
inline std::string QueryText(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    std::string text;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0) != nullptr)
        text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    return text;
}
