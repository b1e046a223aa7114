// A real mosquitto on the loopback with a configuration of its own, and a
// client that collects what it publishes.
#pragma once

#include "TestFiles.h"
#include "shop/ShopMessages.h"

#include <mosquitto.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace shoptest {

using namespace std::chrono_literals;

// Gives the tests a port, a mosquitto process listening on it and a client that records what the
// broker delivers. The broker's constructor writes a configuration, forks and waits until the port
// accepts connections; the subscriber's constructor waits until its subscription is confirmed.
// After that, the library's network thread appends messages under a mutex and signals a condition
// variable, and the waiting methods search the collected list in the test's thread. Messages are
// kept for the client's whole life, so a wait can be met by one that came before the call.
inline int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left at 0, so the system picks a free one; getsockname then tells which.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    // Closed again so that the broker can bind the port.
    close(fd);
    return ntohs(address.sin_port);
}

// Tries a real connection and drops it at once. True means that something listens on the port,
// whichever process it is.
inline bool Accepts(int port) {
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
    // `extra`: configuration lines after the listener's.
    Broker(const TempDir& dir, int port, const std::string& extra = "allow_anonymous true\n")
        : m_port(port) {
        // The port is in the name, so brokers on different ports can share a folder; one on the
        // same port overwrites the file.
        const std::string config = dir.File("mosquitto-" + std::to_string(port) + ".conf");
        // Started by root, mosquitto would become the user "mosquitto", who
        // cannot read the test's folder: it stays the test's user.
        const passwd* user = getpwuid(getuid());
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the child reads it.
        std::ofstream(config) << "listener " << port << " 127.0.0.1\n"
                              << extra << "persistence false\n"
                              << "user " << (user ? user->pw_name : "root") << "\n";
        m_pid = fork();
        if (m_pid == 0) {
            execlp("mosquitto", "mosquitto", "-c", config.c_str(), static_cast<char*>(nullptr));
            // Reached only if mosquitto could not be started. _exit skips the exit handlers and
            // stream buffers copied from the test process.
            _exit(127);
        }
        // Up to 500 tries 10 ms apart, about five seconds. The constructor returns either way, so
        // the caller has to ask Up().
        for (int i = 0; i < 500 && !Accepts(port); ++i)
            std::this_thread::sleep_for(10ms);
    }
    ~Broker() { Kill(); }
    void Kill() {
        // Makes a second call harmless, as the destructor calls this again after a test has. It
        // also keeps 0 and -1 from kill, where they mean a whole process group or every process
        // that may be signalled.
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGKILL);
        // Waits until the process has really ended, so that Up() no longer finds it and a new
        // broker can take the port.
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
    explicit Subscriber(int port, const BrokerLogin& login = {}) {
        mosquitto_lib_init();
        // Without an id the library makes one up, which it allows only with a clean session.
        // `this` comes back to the callbacks as their `self`.
        m_client = mosquitto_new(nullptr, true, this);
        if (!login.user.empty())
            mosquitto_username_pw_set(m_client, login.user.c_str(), login.password.c_str());
        mosquitto_message_callback_set(m_client, [](mosquitto*, void* self,
                                                    const mosquitto_message* message) {
            auto* me = static_cast<Subscriber*>(self);
            const std::lock_guard<std::mutex> lock(me->m_mutex);
            // The payload has a length and no promised terminator, and the library frees the
            // message after the callback, so the text is copied by its size.
            me->m_messages.push_back({message->topic,
                                      std::string(static_cast<const char*>(message->payload),
                                                  static_cast<std::size_t>(message->payloadlen)),
                                      message->retain});
            me->m_arrived.notify_all();
        });
        // Subscribing on connection, and not once after mosquitto_connect, means a reconnected
        // client subscribes again.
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
        // From here on the callbacks run in the library's thread, so they are all set before this.
        mosquitto_loop_start(m_client);
        // Messages that are not retained reach only who has subscribed.
        std::unique_lock<std::mutex> lock(m_mutex);
        // Gives up after ten seconds without an error; later waits then simply find no message.
        m_arrived.wait_for(lock, 10s, [this] { return m_subscribed; });
    }
    ~Subscriber() {
        // The order matters: without force, loop_stop waits for the network thread, which ends
        // only after a disconnect, and the client may be destroyed only once that thread is gone.
        mosquitto_disconnect(m_client);
        mosquitto_loop_stop(m_client, false);
        mosquitto_destroy(m_client);
    }
    struct Message {
        std::string topic;
        std::string payload;
        // True for a message the broker had kept and hands over on subscribing, false for one
        // passed on live. That is why tests of retained state use a client that comes late.
        bool retained;
    };
    // The first message on `topic` whose payload holds `text`, within `within`.
    std::optional<Message> WaitFor(const std::string& topic, const std::string& text,
                                   std::chrono::milliseconds within = 10s) {
        std::unique_lock<std::mutex> lock(m_mutex);
        std::optional<Message> found;
        m_arrived.wait_for(lock, within, [&] {
            for (const Message& m : m_messages)
                if (m.topic == topic && m.payload.find(text) != std::string::npos) {
                    // Copied under the lock, as the list may move its elements when the next
                    // message arrives.
                    found = m;
                    return true;
                }
            return false;
        });
        return found;
    }

    // Waits until the latest message on `topic` holds `text`.
    bool WaitForLatest(const std::string& topic, const std::string& text,
                       std::chrono::milliseconds within = 10s) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_arrived.wait_for(lock, within, [&] {
            // Searches from the newest back, and the first message on the topic decides. After
            // "running" and then "offline", waiting here for "running" fails, while WaitFor would
            // still find it.
            for (auto m = m_messages.rbegin(); m != m_messages.rend(); ++m)
                if (m->topic == topic)
                    return m->payload.find(text) != std::string::npos;
            return false;
        });
    }

private:
    mosquitto* m_client = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<Message> m_messages;
    // Guarded by m_mutex like the list, as the network thread sets it while the constructor waits.
    bool m_subscribed = false;
};

} // namespace shoptest
