// Walks the move list of a compiled design from byte 512 to its first REC_END
// record, buffered. It never reads past the end of the file: a list that runs
// out before its end record is reported with the offset where it stops.
#pragma once

#include "design/CompiledDesign.h"
#include "design/DesignFileIO.h"
#include "design/DesignResult.h"
#include "design/MoveRecord.h"

#include <cstdint>

inline constexpr int MAX_LOOK_AHEAD = 5;

class MoveListReader {
public:
    explicit MoveListReader(int fd, std::int64_t start = MOVE_LIST_OFFSET);

    // The next record, stored form. False once the end record has been
    // returned, or on a fault (Error() says what and where).
    bool Next(MoveRecord& record);

    // Up to `count` (at most MAX_LOOK_AHEAD) records that follow the last one
    // returned, undecoded; the walk position does not move. Stops after a
    // record carrying REC_END and at the end of the file, so it may return
    // fewer.
    int LookAhead(MoveRecord* out, int count);

    // Back to the first record of the list.
    void Rewind();

    bool Finished() const { return m_finished; }
    const DesignResult& Error() const { return m_error; }
    std::int64_t Offset() const { return m_reader.Offset(); }
    std::int64_t RecordsRead() const { return m_recordsRead; }

private:
    BufferedReader m_reader;
    std::int64_t m_start;
    bool m_finished = false;
    std::int64_t m_recordsRead = 0;
    DesignResult m_error;
};

// Header present, a move list that reaches its end record and keeps to the
// machine's limits (MoveListGeometry); `records` receives the number of
// records, end record included.
DesignResult CheckCompiledDesign(int fd, std::int64_t* records = nullptr);
