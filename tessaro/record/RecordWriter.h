// The production record written off the run's thread: every call queues
// the event with its time and returns; a thread of its own writes it. The
// queue is bounded: when the disk cannot keep up, events are dropped, never
// waited for. The first failure (no database, a full disk, a full queue)
// is told once through `onFailure`: on the writer's thread, or for a full
// queue on the thread whose event was dropped.
#pragma once

#include "record/ProductionRecord.h"
#include "record/RunRecorder.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class RecordWriter final : public RunRecorder {
public:
    using FailureReport = std::function<void(const std::string& why)>;
    static constexpr std::size_t QUEUE_LIMIT = 256;

    RecordWriter(std::string path, std::string machine, FailureReport onFailure);
    // Writes what is queued, then stops.
    ~RecordWriter() override;
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    void RunStarted(const RecordedDesign& design,
                    std::optional<std::int32_t> resumedAfter) override;
    void Stalled(std::int32_t sequin) override;
    void ColourStop(std::int32_t sequin, std::int32_t unit) override;
    void Resumed(std::int32_t sequin) override;
    void Ended(RunEnd how, std::int32_t sequin) override;

    // Returns once every event queued so far is written (or dropped).
    void Flush();

private:
    enum class Kind { Start, Stall, ColourStop, Resume, End };
    struct Event {
        Kind kind;
        RecordClock::time_point at;
        RecordedDesign design;
        std::optional<std::int32_t> resumedAfter;
        std::int32_t sequin = 0;
        std::int32_t unit = 0;
        RunEnd how = RunEnd::Aborted;
    };

    void Push(Event event);
    void WriteLoop();
    void Write(const Event& event);
    void ReportFailure(const std::string& why);

    const std::string m_path;
    const std::string m_machine;
    const FailureReport m_onFailure;
    ProductionRecord m_record;  // the writer thread's alone
    std::int64_t m_run = 0;     // the open run's id; 0: none (or not recorded)
    bool m_failureTold = false; // under m_mutex

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Event> m_queue;
    bool m_writing = false;
    bool m_stop = false;
    std::thread m_thread;
};
