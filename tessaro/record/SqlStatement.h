// A prepared SQLite statement that finalises itself, and the binding of a
// text the record's queries share.
#pragma once

#include <sqlite3.h>

#include <string>

class SqlStatement {
public:
    SqlStatement(sqlite3* db, const char* sql) {
        sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
    }
    ~SqlStatement() { sqlite3_finalize(m_stmt); }
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;
    bool Ok() const { return m_stmt != nullptr; }
    sqlite3_stmt* operator*() const { return m_stmt; }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// Binds a copy of `text` (which may hold NUL bytes) to parameter `index`.
inline void BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
    sqlite3_bind_text(stmt, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}
