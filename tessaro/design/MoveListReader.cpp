/*
 * Steps through move records in a buffered reader and checks a whole compiled design that way. The
 * walk stops at the end record or the first fault and stays stopped until Rewind clears both.
 * CheckCompiledDesign reads the header, then feeds each decoded move to a MoveListGeometry, so the
 * first bad record ends the check.
 */
#include "design/MoveListReader.h"

#include "design/MoveListGeometry.h"

MoveListReader::MoveListReader(int fd, std::int64_t start) : m_reader(fd, start), m_start(start) {}

bool MoveListReader::Next(MoveRecord& record) {
    if (m_finished || !m_error.ok)
        return false;
    const std::uint8_t* data = nullptr;
    const std::size_t available = m_reader.Peek(MOVE_RECORD_SIZE, data);
    if (available < MOVE_RECORD_SIZE) {
        if (!m_reader.Error().ok)
            m_error = m_reader.Error();
        else if (available == 0)
            m_error = DesignResult::Fail("move list ends without an end record", m_reader.Offset());
        else
            m_error = DesignResult::Fail("move list ends inside a record, without an end record",
                                         m_reader.Offset());
        return false;
    }
    record = ParseMoveRecord(data);
    m_reader.Skip(MOVE_RECORD_SIZE);
    ++m_recordsRead;
    m_finished = record.IsEnd();
    return true;
}

int MoveListReader::LookAhead(MoveRecord* out, int count) {
    if (m_finished || !m_error.ok || count <= 0)
        return 0;
    if (count > MAX_LOOK_AHEAD)
        count = MAX_LOOK_AHEAD;
    const std::uint8_t* data = nullptr;
    // Near the end of the file fewer bytes may come back: 30 bytes give two records of 12, and the
    // 6 left over are ignored.
    const std::size_t available = m_reader.Peek(MOVE_RECORD_SIZE * count, data);
    int filled = 0;
    while (filled < count && (filled + 1) * MOVE_RECORD_SIZE <= available) {
        out[filled] = ParseMoveRecord(data + filled * MOVE_RECORD_SIZE);
        if (out[filled++].IsEnd())
            break;
    }
    return filled;
}

void MoveListReader::Rewind() {
    m_reader.Seek(m_start);
    m_finished = false;
    m_recordsRead = 0;
    m_error = DesignResult::Ok();
}

DesignResult CheckCompiledDesign(int fd, std::int64_t* records) {
    DesignHeader header;
    DesignResult result = ReadDesignHeader(fd, header);
    if (!result.ok)
        return result;
    MoveListReader reader(fd);
    MoveListGeometry geometry;
    MoveRecord record;
    // Taken before Next moves past the record, so a refusal names where the record starts: 512 for
    // the first, 524 for the second.
    std::int64_t offset = reader.Offset();
    while (reader.Next(record)) {
        result = geometry.Add(DecodeMoveRecord(record), offset);
        if (!result.ok)
            return result;
        offset = reader.Offset();
    }
    if (!reader.Error().ok)
        return reader.Error();
    // Written only on success; after a failure the caller's value is unchanged.
    if (records)
        *records = reader.RecordsRead();
    return DesignResult::Ok();
}
