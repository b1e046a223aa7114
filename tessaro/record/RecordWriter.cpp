/*
 * Hands run events from the calling thread to one writer thread through a bounded queue. The
 * public calls stamp an event and Push it; WriteLoop takes events out in order and Write passes
 * them to the database under the id of the open run. One mutex guards the queue and the flags, and
 * it is released during disk work, so callers do not wait for the disk.
 */
#include "record/RecordWriter.h"

#include <utility>

// m_thread is declared last in the class, so the other members are ready before WriteLoop starts
// to use them.
RecordWriter::RecordWriter(std::string path, std::string machine, FailureReport onFailure)
    : m_path(std::move(path)), m_machine(std::move(machine)), m_onFailure(std::move(onFailure)),
      m_thread([this] { WriteLoop(); }) {}

RecordWriter::~RecordWriter() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void RecordWriter::RunStarted(const RecordedDesign& design,
                              std::optional<std::int32_t> resumedAfter) {
    Event event{Kind::Start, RecordClock::now(), design, resumedAfter};
    Push(std::move(event));
}

void RecordWriter::Stalled(std::int32_t sequin) {
    Push({Kind::Stall, RecordClock::now(), {}, std::nullopt, sequin});
}

void RecordWriter::ColourStop(std::int32_t sequin, std::int32_t unit) {
    Push({Kind::ColourStop, RecordClock::now(), {}, std::nullopt, sequin, unit});
}

void RecordWriter::Resumed(std::int32_t sequin) {
    Push({Kind::Resume, RecordClock::now(), {}, std::nullopt, sequin});
}

void RecordWriter::Ended(RunEnd how, std::int32_t sequin) {
    Push({Kind::End, RecordClock::now(), {}, std::nullopt, sequin, 0, how});
}

void RecordWriter::Flush() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // An event being written has already left the queue, so an empty queue alone does not mean
    // that it is done.
    m_idle.wait(lock, [this] { return m_queue.empty() && !m_writing; });
}

void RecordWriter::Push(Event event) {
    bool full = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        full = m_queue.size() >= QUEUE_LIMIT;
        if (!full)
            m_queue.push_back(std::move(event));
    }
    // Reported after the lock is released, because ReportFailure takes the same mutex, which is
    // not recursive.
    if (full)
        ReportFailure("the record falls behind; events were dropped");
    else
        m_wake.notify_one();
}

void RecordWriter::ReportFailure(const std::string& why) {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_failureTold)
            return;
        m_failureTold = true;
    }
    if (m_onFailure)
        m_onFailure(why);
}

void RecordWriter::WriteLoop() {
    if (!m_record.Open(m_path))
        ReportFailure(m_record.Error());
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        // Stopping counts only once the queue is empty, so the destructor's join waits for the
        // remaining events.
        if (m_queue.empty()) {
            if (m_stop)
                return;
            continue;
        }
        Event event = std::move(m_queue.front());
        m_queue.pop_front();
        m_writing = true;
        lock.unlock();
        Write(event);
        lock.lock();
        m_writing = false;
        if (m_queue.empty())
            m_idle.notify_all();
    }
}

void RecordWriter::Write(const Event& event) {
    // Without a database, events are still taken out and discarded here, so Flush and the
    // destructor do not hang.
    if (!m_record.IsOpen())
        return;
    bool ok = true;
    switch (event.kind) {
    case Kind::Start:
        if (const auto id =
                m_record.StartRun(m_machine, event.design, event.resumedAfter, event.at))
            m_run = *id;
        else
            ok = false, m_run = 0;
        break;
    case Kind::Stall:
    case Kind::ColourStop:
    case Kind::Resume:
        if (m_run != 0) {
            const char* kind = event.kind == Kind::Stall        ? "stall"
                               : event.kind == Kind::ColourStop ? "colour stop"
                                                                : "resumed";
            ok = m_record.AddEvent(m_run, kind, event.sequin, event.unit, event.at);
        }
        break;
    case Kind::End:
        if (m_run != 0)
            ok = m_record.EndRun(m_run, event.how, event.sequin, event.at);
        m_run = 0;
        break;
    }
    if (!ok)
        ReportFailure(m_record.Error());
}
