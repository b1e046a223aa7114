/*
 * Runs one MQTT client on a thread of its own. The publish calls only change the pending state and
 * the event queue under the mutex, and the thread takes them out and sends them. That thread
 * connects, waits for the broker's answer, then alternates between sending what is pending and
 * letting the library do its network work. After a failed connect it pauses and tries again until
 * the destructor sets the stop flag and joins.
 */
#include "shop/ShopPublisher.h"

#include <mosquitto.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// In seconds. By the MQTT standard a broker gives up a silent client after one and a half times
// this, so the last will of a dead program appears after about 15 seconds.
constexpr int KEEP_ALIVE_S = 10;
constexpr int LOOP_WAIT_MS = 50;
constexpr auto FIRST_PAUSE = std::chrono::milliseconds(500);
constexpr auto LONGEST_PAUSE = std::chrono::seconds(10);
constexpr auto CONNACK_WAIT = std::chrono::seconds(3);

// The library is started once for the process, however many publishers there are.
std::once_flag g_libraryStarted;

// Wall clock for the messages' time stamps; the timeouts use the steady clock, which a clock
// change cannot stretch or cut short.
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int Publish(mosquitto* client, const std::string& topic, const std::string& json, bool retain) {
    return mosquitto_publish(client, nullptr, topic.c_str(), static_cast<int>(json.size()),
                             json.data(), 1, retain);
}

} // namespace

// The thread is the last member, so everything Loop reads is already constructed when it starts.
ShopPublisher::ShopPublisher(BrokerAddress broker, std::string machine,
                             ConnectionReport onConnection, BrokerLogin login)
    : m_broker(std::move(broker)), m_login(std::move(login)), m_machine(std::move(machine)),
      m_onConnection(std::move(onConnection)), m_thread([this] { Loop(); }) {}

ShopPublisher::~ShopPublisher() {
    {
        // Set under the mutex so that a thread about to sleep in its pause cannot miss it.
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void ShopPublisher::PublishState(const ShopState& state) {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // An unchanged state costs no message. A changed one replaces a state not yet sent, so
        // intermediate states may never reach the broker.
        if (state == m_state)
            return;
        m_state = state;
        m_stateChanged = true;
    }
    m_wake.notify_all();
}

void ShopPublisher::PublishEvent(const std::string& event, const std::string& design,
                                 std::int32_t sequin) {
    // Stamped here and not when sent: an event that waits out a broken connection keeps the time
    // it happened.
    std::string json = ShopEventJson(m_machine, event, design, sequin, NowMs());
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_events.size() >= EVENT_QUEUE_LIMIT)
            m_events.pop_front();
        m_events.push_back(std::move(json));
    }
    m_wake.notify_all();
}

void ShopPublisher::Report(bool connected) {
    // Starts at -1, so the first outcome is reported either way; repeated failed attempts after it
    // stay silent.
    if (m_reported == static_cast<int>(connected))
        return;
    m_reported = connected;
    if (m_onConnection)
        m_onConnection(connected);
}

// mosquitto_connect only sends the request. The answer comes through the callback, which runs
// inside mosquitto_loop and sets m_connack: 0 is accepted, above 0 refused, still -1 when the wait
// ran out.
bool ShopPublisher::Connect(mosquitto* client) {
    m_connack = -1;
    if (mosquitto_connect(client, m_broker.host.c_str(), m_broker.port, KEEP_ALIVE_S) !=
        MOSQ_ERR_SUCCESS)
        return false;
    const auto until = Clock::now() + CONNACK_WAIT;
    while (m_connack < 0 && Clock::now() < until)
        if (mosquitto_loop(client, LOOP_WAIT_MS, 1) != MOSQ_ERR_SUCCESS)
            return false;
    return m_connack == 0;
}

void ShopPublisher::PublishPending(mosquitto* client) {
    std::optional<ShopState> state;
    std::vector<std::string> events;
    {
        // Only the copying happens under the lock; sending is done after it, so callers never wait
        // for the network.
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stateChanged)
            state = m_state;
        m_stateChanged = false;
        events.assign(m_events.begin(), m_events.end());
        m_events.clear();
    }
    const std::string eventTopic = ShopTopic(m_machine, "events");
    for (const std::string& event : events)
        Publish(client, eventTopic, event, false);
    // The state's name is empty until the first PublishState, yet a new connection marks the state
    // as changed.
    if (state && !state->state.empty())
        Publish(client, ShopTopic(m_machine, "state"), ShopStateJson(m_machine, *state, NowMs()),
                true);
}

// A program that ends in order says so itself: the last will is only for
// one that dies.
void ShopPublisher::SayOffline(mosquitto* client) {
    ShopState offline;
    offline.state = "offline";
    int mid = 0;
    const std::string json = ShopStateJson(m_machine, offline, NowMs());
    if (mosquitto_publish(client, &mid, ShopTopic(m_machine, "state").c_str(),
                          static_cast<int>(json.size()), json.data(), 1, true) != MOSQ_ERR_SUCCESS)
        return;
    const auto until = Clock::now() + std::chrono::seconds(1);
    while (mosquitto_want_write(client) && Clock::now() < until)
        if (mosquitto_loop(client, LOOP_WAIT_MS, 1) != MOSQ_ERR_SUCCESS)
            break;
    // An orderly disconnect makes the broker discard the last will, which is why the offline state
    // had to be sent before it.
    mosquitto_disconnect(client);
    mosquitto_loop(client, LOOP_WAIT_MS, 1);
}

void ShopPublisher::Loop() {
    std::call_once(g_libraryStarted, [] { mosquitto_lib_init(); });
    mosquitto* client = mosquitto_new(("tessaro-" + m_machine).c_str(), true, this);
    if (client == nullptr) {
        Report(false);
        return;
    }
    ShopState offline;
    offline.state = "offline";
    // The will travels with the connect request, so it must be set before the first Connect.
    const std::string will = ShopStateJson(m_machine, offline, NowMs());
    mosquitto_will_set(client, ShopTopic(m_machine, "state").c_str(), static_cast<int>(will.size()),
                       will.data(), 1, true);
    if (!m_login.user.empty())
        mosquitto_username_pw_set(client, m_login.user.c_str(),
                                  m_login.password.empty() ? nullptr : m_login.password.c_str());
    if (!m_login.caFile.empty())
        mosquitto_tls_set(client, m_login.caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
    mosquitto_connect_callback_set(client, [](mosquitto*, void* self, int answer) {
        static_cast<ShopPublisher*>(self)->m_connack = answer;
    });
    auto pause = std::chrono::duration_cast<std::chrono::milliseconds>(FIRST_PAUSE);
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_stop)
                break;
            // Connecting can block for seconds, so the mutex is released around it and around the
            // report.
            if (!m_connected) {
                lock.unlock();
                if (Connect(client)) {
                    m_connected = true;
                    pause = FIRST_PAUSE;
                    Report(true);
                    lock.lock();
                    // A new session: the broker hears the state again.
                    m_stateChanged = true;
                } else {
                    Report(false);
                    lock.lock();
                    // Only a stop ends the pause early; a publish wakes the thread but the
                    // predicate sends it back to sleep. The pauses run 500 ms, 1, 2, 4, 8, then 10
                    // s.
                    m_wake.wait_for(lock, pause, [this] { return m_stop; });
                    pause = std::min<std::chrono::milliseconds>(pause * 2, LONGEST_PAUSE);
                    continue;
                }
            }
        }
        PublishPending(client);
        // While connected this call sets the pace: it waits up to 50 ms for traffic, so a queued
        // message is picked up about that soon.
        if (mosquitto_loop(client, LOOP_WAIT_MS, 1) != MOSQ_ERR_SUCCESS) {
            m_connected = false;
            Report(false);
        }
    }
    if (m_connected)
        SayOffline(client);
    mosquitto_destroy(client);
}
