#include "run/RepeatStep.h"

#include "design/DesignFileIO.h"
#include "design/DesignReplace.h"
#include "link/MachineProtocol.h"
#include "design/MoveListReader.h"
#include "design/MoveRecord.h"
#include "run/RunSettings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::int64_t RECORD = static_cast<std::int64_t>(MOVE_RECORD_SIZE);

std::string WorkingPathFor(const std::string& designPath) {
    const std::string folder = FolderOf(designPath);
    if (folder == ".")
        return REPEAT_WORKING_FILE;
    return folder + (folder.back() == '/' ? "" : "/") + REPEAT_WORKING_FILE;
}

std::string Millimetres(std::int64_t hundredths) {
    const std::int64_t magnitude = hundredths < 0 ? -hundredths : hundredths;
    char text[48];
    std::snprintf(text, sizeof text, "%lld.%02lld mm", static_cast<long long>(magnitude / 100),
                  static_cast<long long>(magnitude % 100));
    return text;
}

// Positional reader over the design. A seek that lands inside the buffered
// window keeps it, so the copies of a short colour block are replayed from
// memory; the window moves on only when less than a record is left in it.
class WindowReader {
public:
    WindowReader(int fd, std::int64_t offset)
        : m_fd(fd), m_buffer(DESIGN_IO_BLOCK), m_windowOffset(offset) {}

    void Seek(std::int64_t offset) {
        if (offset >= m_windowOffset &&
            offset <= m_windowOffset + static_cast<std::int64_t>(m_end)) {
            m_pos = static_cast<std::size_t>(offset - m_windowOffset);
            return;
        }
        m_windowOffset = offset;
        m_pos = m_end = 0;
        m_eof = false;
    }

    std::int64_t Offset() const { return m_windowOffset + static_cast<std::int64_t>(m_pos); }

    // The bytes buffered at the position, refilled first when fewer than a
    // record remain; fewer than a record only at the end of the file or on
    // a read error.
    std::size_t Available(const std::uint8_t*& data) {
        if (m_end - m_pos < MOVE_RECORD_SIZE)
            Refill();
        data = m_buffer.data() + m_pos;
        return m_end - m_pos;
    }

    // n must not exceed what Available returned.
    void Skip(std::size_t n) { m_pos += n; }

    const DesignResult& Error() const { return m_error; }

private:
    void Refill() {
        std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_end - m_pos);
        m_windowOffset += static_cast<std::int64_t>(m_pos);
        m_end -= m_pos;
        m_pos = 0;
        while (!m_eof && m_error.ok && m_end < m_buffer.size()) {
            const ssize_t got = ::pread(m_fd, m_buffer.data() + m_end, m_buffer.size() - m_end,
                                        m_windowOffset + static_cast<std::int64_t>(m_end));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                m_error = DesignResult::Fail(std::string("read error: ") + std::strerror(errno),
                                             m_windowOffset + static_cast<std::int64_t>(m_end));
                return;
            }
            if (got == 0)
                m_eof = true;
            m_end += static_cast<std::size_t>(got);
        }
    }

    int m_fd;
    std::vector<std::uint8_t> m_buffer;
    std::int64_t m_windowOffset;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    bool m_eof = false;
    DesignResult m_error;
};

// Reads the design at a position that jumps back to the start of the current
// colour block for every copy, and appends to the working file. One block of
// each in memory, whatever the design's size. The first failure is kept,
// together with the file it concerns.
class RepeatWriter {
public:
    RepeatWriter(int designFd, BufferedWriter& out, const std::string& designPath,
                 const std::string& workingPath)
        : m_design(designFd, MOVE_LIST_OFFSET), m_out(out), m_designPath(designPath),
          m_workingPath(workingPath) {}

    void Seek(std::int64_t offset) { m_design.Seek(offset); }
    std::int64_t Offset() const { return m_design.Offset(); }

    // The record at the read position; a design that runs out before its end
    // record is refused.
    bool Read(MoveRecord& record,
              const char* missing = "the move list ends without an end record") {
        const std::uint8_t* data = nullptr;
        if (m_design.Available(data) < MOVE_RECORD_SIZE) {
            if (!m_design.Error().ok)
                return FailDesign(m_design.Error());
            return FailDesign(DesignResult::Fail(missing, m_design.Offset()));
        }
        record = ParseMoveRecord(data);
        m_design.Skip(MOVE_RECORD_SIZE);
        return true;
    }

    // A record of the design, written exactly as read.
    bool Copy(const MoveRecord& record) {
        std::uint8_t bytes[MOVE_RECORD_SIZE];
        EncodeMoveRecord(record, bytes);
        return Put(bytes, sizeof bytes);
    }

    // A record the step makes: no sign bits, so x and y are the displacement
    // as they stand. The move packet carries at most 65535 on an axis.
    bool Make(std::int64_t x, std::int64_t y, std::uint8_t flags) {
        for (const auto& [value, axis] : {std::pair{x, "X"}, std::pair{y, "Y"}}) {
            if (value > MOVE_MAGNITUDE_MAX || value < -MOVE_MAGNITUDE_MAX) {
                return FailDesign(DesignResult::Fail(
                    "the arrangement needs a move of " + Millimetres(value) + " along " + axis +
                    ", more than the " + Millimetres(MOVE_MAGNITUDE_MAX) +
                    " one move of the machine can carry; choose fewer copies or a smaller gap"));
            }
        }
        return Copy(MoveRecord{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), flags});
    }

    // Bytes 0..511: zero but for the header block.
    bool WriteHeaderArea(const RepeatInputs& in, std::uint8_t repeatApplied) {
        DesignHeader header = in.settings;
        header.marker = COMPILED_MARKER;
        header.repeatApplied = repeatApplied;
        header.recordCount = in.recordCount;
        std::uint8_t area[MOVE_LIST_OFFSET] = {};
        const auto slots = EncodeDesignHeader(header);
        std::copy(slots.begin(), slots.end(), area + HEADER_OFFSET);
        return Put(area, sizeof area);
    }

    bool WriteGap() {
        const std::uint8_t zeros[REPEAT_GAP_BYTES] = {};
        return Put(zeros, sizeof zeros);
    }

    // Reads from the read position to the first record that carries a flag
    // of `stopMask` and returns that record in `stop`. The records before it
    // are written when `copy` (in runs, straight from the read buffer), and
    // their stored x and y are added to the sums.
    bool ReadRun(std::uint8_t stopMask, bool copy, MoveRecord& stop, std::int64_t& sumX,
                 std::int64_t& sumY, const char* missing) {
        for (;;) {
            const std::uint8_t* data = nullptr;
            const std::size_t available = m_design.Available(data);
            const std::size_t whole = available - available % MOVE_RECORD_SIZE;
            std::size_t used = 0;
            for (; used < whole; used += MOVE_RECORD_SIZE) {
                if (data[used + 8] & stopMask)
                    break;
                sumX += static_cast<std::int32_t>(GetLe32(data + used));
                sumY += static_cast<std::int32_t>(GetLe32(data + used + 4));
            }
            if (copy && used > 0 && !Put(data, used))
                return false;
            if (used < whole) {
                stop = ParseMoveRecord(data + used);
                m_design.Skip(used + MOVE_RECORD_SIZE);
                return true;
            }
            m_design.Skip(used);
            if (whole == 0) {
                // Less than a record left: the file ends here (or cannot be read).
                Read(stop, missing);
                return false;
            }
        }
    }

    // Reads on to the first record carrying the end, copying when asked.
    bool ListUpToEnd(bool copy, const char* missing) {
        MoveRecord end;
        std::int64_t sumX = 0, sumY = 0;
        return ReadRun(REC_END, copy, end, sumX, sumY, missing) && (!copy || Copy(end));
    }

    bool FailDesign(const DesignResult& why) {
        m_failure = why;
        m_failedFile = m_designPath;
        return false;
    }

    const DesignResult& Failure() const { return m_failure; }
    const std::string& FailedFile() const { return m_failedFile; }

private:
    bool Put(const void* data, std::size_t n) {
        if (m_out.Write(data, n))
            return true;
        m_failure = DesignResult::Fail("cannot write the working file: " + m_out.Error().message,
                                       m_out.Error().offset);
        m_failedFile = m_workingPath;
        return false;
    }

    WindowReader m_design;
    BufferedWriter& m_out;
    std::string m_designPath;
    std::string m_workingPath;
    DesignResult m_failure;
    std::string m_failedFile;
};

// The arranged list, the gap and the single design's list behind it.
bool BuildArrangement(RepeatWriter& w, const RepeatInputs& in) {
    if (!w.WriteHeaderArea(in, 1))
        return false;

    // stepX = -(X extent + gap), stepY = Y extent + gap.
    const std::int64_t stepX = static_cast<std::int64_t>(in.designWidth) - in.intervalX;
    const std::int64_t stepY = static_cast<std::int64_t>(in.designHeight) + in.intervalY;
    std::int64_t blockStart = MOVE_LIST_OFFSET; // first record the copies of this block replay
    std::int64_t sumX = 0, sumY = 0; // stored x, y of the records copied for the current copy
    bool dirX = false;               // X direction of the current row
    bool blockParity = false;        // Y direction of row changes
    bool laterBlock = false;
    int block = 1;

    // From the end of the current copy to the first record of the next one.
    // In the first block that record is the design's first: the move lands on
    // it and the copy replays from the record after it. A later block's first
    // record went into its block-change record, so its copies start after it.
    const auto moveToNextCopy = [&](std::int64_t cx, std::int64_t cy) {
        w.Seek(blockStart);
        if (laterBlock)
            return w.Make(cx, cy, 0);
        MoveRecord first;
        if (!w.Read(first))
            return false;
        return w.Make(cx - first.x, cy - first.y, 0);
    };

    w.Seek(blockStart);
    MoveRecord record;
    for (;;) {
        for (int row = 0; row < in.countY; ++row) {
            for (int copy = 0; copy < in.countX; ++copy) {
                // The copy runs to the colour change or end, which is not copied.
                if (!w.ReadRun(REC_COLOR_CHANGE | REC_END, true, record, sumX, sumY,
                               "the move list ends without an end record"))
                    return false;
                if (copy + 1 == in.countX)
                    break;
                if (!moveToNextCopy(dirX ? sumX + stepX : sumX - stepX, sumY))
                    return false;
                sumX = sumY = 0;
            }
            if (row + 1 == in.countY)
                break;
            if (!moveToNextCopy(sumX, blockParity ? sumY + stepY : sumY - stepY))
                return false;
            dirX = !dirX;
            sumX = sumY = 0;
        }
        sumX = sumY = 0;
        if (block > in.colourBlocks)
            break;

        // The colour block is done in every copy: find the change that ends it.
        w.Seek(blockStart);
        MoveRecord change;
        do {
            if (!w.Read(change))
                return false;
            blockStart += RECORD;
        } while (!change.IsEnd() && !change.IsColourChange());
        if (change.IsEnd())
            break;

        // The block-change record carries the pen from the last record of the
        // finished block to the next block's first record in the same copy:
        // the displacement of the change plus that of the first record. Both
        // are stored sign-reversed, hence -x_cc - fx.
        MoveRecord first;
        bool finished = false;
        for (;;) {
            ++block;
            if (!w.Read(first))
                return false;
            blockStart += RECORD;
            if (!first.IsColourChange() && !first.IsEnd())
                break;
            // A colour block without records: keep its change where the design
            // has it, and a change right before the end as well.
            if (!w.Make(-static_cast<std::int64_t>(change.x), -static_cast<std::int64_t>(change.y),
                        REC_COLOR_CHANGE))
                return false;
            if (first.IsEnd()) {
                finished = true;
                break;
            }
            change = first;
        }
        if (finished)
            break;
        if (!w.Make(-static_cast<std::int64_t>(change.x) - first.x,
                    -static_cast<std::int64_t>(change.y) - first.y, REC_COLOR_CHANGE))
            return false;
        dirX = !dirX;
        blockParity = !blockParity;
        laterBlock = true;
        w.Seek(blockStart);
    }

    if (!w.Make(0, 0, REC_END) || !w.WriteGap())
        return false;
    w.Seek(MOVE_LIST_OFFSET);
    return w.ListUpToEnd(true, "the move list ends without an end record");
}

// The single design's list from behind the arrangement, back at 512.
bool RestoreSingleDesign(RepeatWriter& w, const RepeatInputs& in) {
    if (!w.WriteHeaderArea(in, 0))
        return false;
    w.Seek(MOVE_LIST_OFFSET);
    if (!w.ListUpToEnd(false, "the arranged move list ends without an end record"))
        return false;
    w.Seek(w.Offset() + REPEAT_GAP_BYTES);
    return w.ListUpToEnd(true, "the single design behind the arrangement is missing or ends "
                               "without an end record");
}

// What the build needs of the design before a working file is made: its first
// record starts a colour block, the list reaches its end record, and the
// colour blocks are those the caller measured.
DesignResult CheckSingleDesign(int fd, const RepeatInputs& in) {
    MoveListReader reader(fd);
    MoveRecord record;
    std::int32_t colourBlocks = 1;
    while (reader.Next(record)) {
        if (reader.RecordsRead() == 1 && (record.IsColourChange() || record.IsEnd()))
            return DesignResult::Fail(
                "the design's first record is a colour change or the end; it cannot be arranged",
                MOVE_LIST_OFFSET);
        if (record.IsColourChange())
            ++colourBlocks;
    }
    if (!reader.Error().ok)
        return reader.Error();
    if (colourBlocks != in.colourBlocks)
        return DesignResult::Fail("the design has " + std::to_string(colourBlocks) +
                                  " colour blocks, not the " + std::to_string(in.colourBlocks) +
                                  " it was measured with; load it again");
    return DesignResult::Ok();
}

DesignResult CheckHeader(int fd, const RepeatInputs& in) {
    if (!IsCompiledDesign(fd))
        return DesignResult::Fail("not a compiled design", HEADER_OFFSET);
    DesignHeader header;
    DesignResult result = ReadDesignHeader(fd, header);
    if (!result.ok)
        return result;
    if (header.repeatApplied != in.repeatApplied)
        return DesignResult::Fail(header.repeatApplied
                                      ? "the design already holds a repeat arrangement"
                                      : "the design holds no repeat arrangement to restore",
                                  HEADER_OFFSET + 4 * SLOT_REPEAT_APPLIED);
    return DesignResult::Ok();
}

bool ValidCount(std::int32_t count) {
    return count >= 1 && count <= REPEAT_COUNT_MAX;
}

} // namespace

std::string RepeatResult::Describe() const {
    if (result.ok)
        return "ok";
    return file.empty() ? result.Describe() : file + ": " + result.Describe();
}

RepeatInputs RepeatInputsFromRunSettings(std::int32_t colourBlocks, std::uint16_t recordCount) {
    DeriveRepeatIntervals();
    RepeatInputs in;
    in.countX = g_repeatCountX;
    in.countY = g_repeatCountY;
    in.intervalX = g_repeatIntervalX;
    in.intervalY = g_repeatIntervalY;
    in.designWidth = g_designWidth;
    in.designHeight = g_designHeight;
    in.colourBlocks = colourBlocks;
    in.recordCount = recordCount;
    in.repeatApplied = g_repeatApplied;
    in.settings = DesignHeaderFromSettings(COMPILED_MARKER, recordCount);
    return in;
}

RepeatAction DecideRepeat(const RepeatInputs& in) {
    if ((in.countX > 1 || in.countY > 1) && in.repeatApplied == 0)
        return RepeatAction::Build;
    if (in.countX == 1 && in.countY == 1 && in.repeatApplied == 1)
        return RepeatAction::Restore;
    return RepeatAction::Unchanged;
}

RepeatResult RunRepeatStep(const std::string& designPath, const RepeatInputs& in) {
    RepeatResult outcome;
    outcome.action = DecideRepeat(in);
    const auto refuse = [&](const DesignResult& why, const std::string& file) {
        outcome.result = why;
        outcome.file = file;
        return outcome;
    };
    if (!ValidCount(in.countX) || !ValidCount(in.countY))
        return refuse(
            DesignResult::Fail("a repeat arrangement has 1 to 8 copies on each axis, not " +
                               std::to_string(in.countX) + " x " + std::to_string(in.countY)),
            designPath);
    if (outcome.action == RepeatAction::Unchanged)
        return outcome;

    DesignResult result;
    UniqueFd design = OpenDesignPath(designPath, O_RDONLY, result);
    if (!result.ok)
        return refuse(result, designPath);
    result = CheckHeader(design.Get(), in);
    if (result.ok && outcome.action == RepeatAction::Build)
        result = CheckSingleDesign(design.Get(), in);
    if (!result.ok)
        return refuse(result, designPath);

    const std::string workingPath = WorkingPathFor(designPath);
    std::string failedFile = designPath;
    result = ReplaceFileAtomically(designPath, REPEAT_WORKING_FILE, [&](BufferedWriter& out) {
        RepeatWriter writer(design.Get(), out, designPath, workingPath);
        const bool written = outcome.action == RepeatAction::Build
                                 ? BuildArrangement(writer, in)
                                 : RestoreSingleDesign(writer, in);
        if (!written) {
            failedFile = writer.FailedFile();
            return writer.Failure();
        }
        if (!out.Flush()) {
            failedFile = workingPath;
            return DesignResult::Fail("cannot write the working file: " + out.Error().message,
                                      out.Error().offset);
        }
        return DesignResult::Ok();
    });
    if (!result.ok)
        return refuse(result, failedFile);
    g_repeatApplied = outcome.action == RepeatAction::Build ? 1 : 0;
    return outcome;
}
