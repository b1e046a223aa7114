// Publishing a machine's state and events to an MQTT broker from a thread
// of its own. The calls only queue: a broker that is down, slow or gone
// never holds the caller. The state is kept as the latest one (retained on
// the broker); events wait in a bounded queue and the oldest give way.
// It connects, and reconnects with a growing pause, on its own; the broker
// marks the machine "offline" (the last will) when the program dies.
#pragma once

#include "shop/ShopMessages.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

struct mosquitto;

class ShopPublisher {
public:
    // Told on the publisher's thread whenever the connection comes or goes.
    using ConnectionReport = std::function<void(bool connected)>;
    static constexpr std::size_t EVENT_QUEUE_LIMIT = 64;

    ShopPublisher(BrokerAddress broker, std::string machine, ConnectionReport onConnection,
                  BrokerLogin login = {});
    // Marks the machine offline on the broker when it can, then stops.
    ~ShopPublisher();
    ShopPublisher(const ShopPublisher&) = delete;
    ShopPublisher& operator=(const ShopPublisher&) = delete;

    void PublishState(const ShopState& state);
    void PublishEvent(const std::string& event, const std::string& design, std::int32_t sequin);

private:
    void Loop();
    bool Connect(mosquitto* client);
    void PublishPending(mosquitto* client);
    void Report(bool connected);
    void SayOffline(mosquitto* client);

    const BrokerAddress m_broker;
    const BrokerLogin m_login;
    const std::string m_machine;
    const ConnectionReport m_onConnection;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    ShopState m_state;
    bool m_stateChanged = false;
    std::deque<std::string> m_events; // JSON
    bool m_stop = false;
    // The publisher's thread's alone.
    bool m_connected = false;
    int m_connack = -1;  // the broker's answer to the last connect; -1: none yet
    int m_reported = -1; // the connection last reported: 0, 1; -1: none
    std::thread m_thread;
};
