// The publisher against a real broker: the retained state, the events, the
// last will of a program killed with -9, a broker that comes late, and the
// offline state of a program that ends in order.
#include "shop/ShopPublisher.h"

#include "TestFiles.h"

#include <gtest/gtest.h>
#include <mosquitto.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

using namespace std::chrono_literals;

namespace {

int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

bool Accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// mosquitto on the loopback with a configuration of its own.
class Broker {
public:
    Broker(const TempDir& dir, int port) : m_port(port) {
        const std::string config = dir.File("mosquitto-" + std::to_string(port) + ".conf");
        std::ofstream(config) << "listener " << port << " 127.0.0.1\nallow_anonymous true\n"
                              << "persistence false\n";
        m_pid = fork();
        if (m_pid == 0) {
            execlp("mosquitto", "mosquitto", "-c", config.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 500 && !Accepts(port); ++i)
            std::this_thread::sleep_for(10ms);
    }
    ~Broker() { Kill(); }
    void Kill() {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }
    bool Up() const { return Accepts(m_port); }

private:
    int m_port;
    pid_t m_pid = 0;
};

// A client that takes every message of tessaro/#, retained ones included.
class Subscriber {
public:
    explicit Subscriber(int port) {
        mosquitto_lib_init();
        m_client = mosquitto_new(nullptr, true, this);
        mosquitto_message_callback_set(m_client, [](mosquitto*, void* self,
                                                    const mosquitto_message* message) {
            auto* me = static_cast<Subscriber*>(self);
            const std::lock_guard<std::mutex> lock(me->m_mutex);
            me->m_messages.push_back({message->topic,
                                      std::string(static_cast<const char*>(message->payload),
                                                  static_cast<std::size_t>(message->payloadlen)),
                                      message->retain});
            me->m_arrived.notify_all();
        });
        mosquitto_connect_callback_set(m_client, [](mosquitto* client, void*, int) {
            mosquitto_subscribe(client, nullptr, "tessaro/#", 1);
        });
        mosquitto_subscribe_callback_set(m_client,
                                         [](mosquitto*, void* self, int, int, const int*) {
                                             auto* me = static_cast<Subscriber*>(self);
                                             const std::lock_guard<std::mutex> lock(me->m_mutex);
                                             me->m_subscribed = true;
                                             me->m_arrived.notify_all();
                                         });
        mosquitto_connect(m_client, "127.0.0.1", port, 10);
        mosquitto_loop_start(m_client);
        // Messages that are not retained reach only who has subscribed.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_arrived.wait_for(lock, 10s, [this] { return m_subscribed; });
    }
    ~Subscriber() {
        mosquitto_disconnect(m_client);
        mosquitto_loop_stop(m_client, false);
        mosquitto_destroy(m_client);
    }
    struct Message {
        std::string topic;
        std::string payload;
        bool retained;
    };
    // The first message on `topic` whose payload holds `text`, within 10 s.
    std::optional<Message> WaitFor(const std::string& topic, const std::string& text) {
        std::unique_lock<std::mutex> lock(m_mutex);
        std::optional<Message> found;
        m_arrived.wait_for(lock, 10s, [&] {
            for (const Message& m : m_messages)
                if (m.topic == topic && m.payload.find(text) != std::string::npos) {
                    found = m;
                    return true;
                }
            return false;
        });
        return found;
    }

private:
    mosquitto* m_client = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<Message> m_messages;
    bool m_subscribed = false;
};

ShopState Running(std::int32_t sequin) {
    return {"running", "rose.dst", sequin, 200, 60};
}

TEST(ShopPublisher, StateIsRetainedAndEventsArrive) {
    TempDir dir;
    const int port = FreePort();
    Broker broker(dir, port);
    ASSERT_TRUE(broker.Up());
    Subscriber early(port);
    std::atomic<int> connected{-1};
    ShopPublisher publisher({"127.0.0.1", port}, "head-1", [&](bool up) { connected = up; });
    publisher.PublishEvent("run started", "rose.dst", 0);
    publisher.PublishState(Running(50));
    const auto event = early.WaitFor("tessaro/head-1/events", "\"event\": \"run started\"");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->payload.rfind("{\"schema\": 1, \"machine\": \"head-1\"", 0), 0u)
        << event->payload;
    ASSERT_TRUE(early.WaitFor("tessaro/head-1/state", "\"sequin\": 50"));
    // Someone who comes later finds the state kept on the broker.
    Subscriber late(port);
    const auto state = late.WaitFor("tessaro/head-1/state", "\"state\": \"running\"");
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->retained);
    EXPECT_NE(state->payload.find("\"design\": \"rose.dst\", \"sequin\": 50, \"total\": 200, "
                                  "\"percent\": 25, \"seconds_left\": 60"),
              std::string::npos)
        << state->payload;
    EXPECT_EQ(connected, 1);
}

TEST(ShopPublisher, KilledProgramIsMarkedOfflineByItsLastWill) {
    TempDir dir;
    const int port = FreePort();
    Broker broker(dir, port);
    ASSERT_TRUE(broker.Up());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ShopPublisher publisher({"127.0.0.1", port}, "head-9", nullptr);
        publisher.PublishState(Running(7));
        for (;;)
            pause();
    }
    {
        Subscriber watcher(port);
        ASSERT_TRUE(watcher.WaitFor("tessaro/head-9/state", "\"state\": \"running\""));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        EXPECT_TRUE(watcher.WaitFor("tessaro/head-9/state", "\"state\": \"offline\""));
    }
    Subscriber late(port);
    const auto kept = late.WaitFor("tessaro/head-9/state", "\"state\": \"offline\"");
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->retained);
}

TEST(ShopPublisher, BrokerThatComesLateGetsTheStateAndAnOrderlyEndSaysOffline) {
    TempDir dir;
    const int port = FreePort();
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<bool> reports;
    {
        std::optional<ShopPublisher> publisher;
        publisher.emplace(BrokerAddress{"127.0.0.1", port}, "head-3", [&](bool up) {
            const std::lock_guard<std::mutex> lock(mutex);
            reports.push_back(up);
            changed.notify_all();
        });
        publisher->PublishState(Running(3));
        {
            std::unique_lock<std::mutex> lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return !reports.empty(); }));
            EXPECT_EQ(reports, std::vector<bool>{false});
        }
        publisher->PublishState(Running(4));
        Broker broker(dir, port);
        ASSERT_TRUE(broker.Up());
        Subscriber watcher(port);
        EXPECT_TRUE(watcher.WaitFor("tessaro/head-3/state", "\"sequin\": 4"));
        {
            const std::lock_guard<std::mutex> lock(mutex);
            EXPECT_EQ(reports, (std::vector<bool>{false, true}));
        }
        // The broker goes away and comes back on the same port, knowing
        // nothing: it hears the unchanged state again.
        broker.Kill();
        Broker again(dir, port);
        ASSERT_TRUE(again.Up());
        Subscriber second(port);
        EXPECT_TRUE(second.WaitFor("tessaro/head-3/state", "\"sequin\": 4"));
        publisher.reset();
        EXPECT_TRUE(second.WaitFor("tessaro/head-3/state", "\"state\": \"offline\""));
    }
}

TEST(BrokerAddress, HostAndPort) {
    const struct {
        const char* text;
        bool ok;
        const char* host;
        int port;
    } cases[] = {
        {"shop-pc", true, "shop-pc", 1883},
        {"10.0.0.5:1884", true, "10.0.0.5", 1884},
        {"broker:65535", true, "broker", 65535},
        {"broker:0", false, "", 0},
        {"broker:65536", false, "", 0},
        {"broker:", false, "", 0},
        {":1883", false, "", 0},
        {"", false, "", 0},
        {"broker:18x3", false, "", 0},
    };
    for (const auto& c : cases) {
        BrokerAddress address;
        EXPECT_EQ(ParseBrokerAddress(c.text, address), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(address.host, c.host) << c.text;
            EXPECT_EQ(address.port, c.port) << c.text;
        }
    }
}

} // namespace
