// What the production record hears of a run sent to the machine: the
// design as loaded, where a resumed run starts, each stand and the end.
#include "control/RunControl.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>

void CRunControl::RecordRunStart(const DesignSession& session, std::int32_t sequinCount) {
    RecordedDesign design;
    design.path = session.resumeKeyOk ? session.resumeKey.path : session.path;
    design.name = std::filesystem::path(session.path).filename().string();
    if (session.resumeKeyOk) {
        // Sixteen zero-padded hex digits and the terminator need 17 bytes; a hash of 0x1f becomes
        // 000000000000001f. Without a resume key, contentHash keeps its default.
        char hash[20];
        std::snprintf(hash, sizeof hash, "%016" PRIx64, session.resumeKey.moveListHash);
        design.contentHash = hash;
    }
    // A resumed run records the count held in session.resumed, and the caller's sequinCount is
    // ignored.
    design.sequins = session.resumed ? session.resumed->sequinCount : sequinCount;
    design.colourBlocks = session.stats.colourBlocks;
    m_recorder.RunStarted(design, session.resumed
                                      ? std::optional<std::int32_t>(session.resumed->resumeAfter)
                                      : std::nullopt);
}

void CRunControl::RecordStand(const PassStep* last, std::int32_t sequin) {
    // Only this branch dereferences last, so IsColourStop has to answer false for a null pointer.
    if (IsColourStop(last))
        m_recorder.ColourStop(sequin, last->unit);
    else
        m_recorder.Stalled(sequin);
}

RunEnd CRunControl::RecordedEnd(RunSender::Outcome outcome, bool signalled) {
    // The signal outranks the outcome: even a Finished run is recorded as ProgramEnded when
    // signalled is set.
    if (signalled)
        return RunEnd::ProgramEnded;
    switch (outcome) {
    case RunSender::Outcome::Finished:
        return RunEnd::Completed;
    case RunSender::Outcome::LineLost:
        return RunEnd::LineLost;
    default:
        return RunEnd::Aborted;
    }
}

std::optional<std::int64_t>
CRunControl::RecordedTimeLeft(const RunProgress& progress,
                              std::chrono::steady_clock::time_point now) {
    // The count keeps the unit of TimeLeft's duration; without an estimate the answer is nullopt,
    // which stays distinct from zero time left.
    if (const auto left = progress.TimeLeft(now))
        return left->count();
    return std::nullopt;
}
