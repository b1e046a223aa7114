// The publisher against a real broker: the retained state, the events, the
// last will of a program killed with -9, a broker that comes late, and the
// offline state of a program that ends in order.
#include "shop/ShopPublisher.h"

#include "ShopTestBroker.h"
#include "shop/ShopRecorder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

using namespace std::chrono_literals;

using shoptest::Broker;
using shoptest::FreePort;
using shoptest::Subscriber;

namespace {

// Runs publishers against real mosquitto processes on free loopback ports and checks what
// subscribers receive, besides a table test of address parsing. State messages are checked twice
// where it matters: by a subscriber present when they are sent, and by one that comes later and
// can only get what the broker kept. Broker, publisher and subscriber lifetimes are part of each
// test, so the scopes and the order of declarations decide who is still there to send or hear the
// last message.
ShopState Running(std::int32_t sequin) {
    return {"running", "rose.dst", sequin, 200, 60};
}

TEST(ShopPublisher, StateIsRetainedAndEventsArrive) {
    TempDir dir;
    const int port = FreePort();
    Broker broker(dir, port);
    ASSERT_TRUE(broker.Up());
    // Events are looked for on this client, so it has to be subscribed before the publisher sends
    // any.
    Subscriber early(port);
    // -1 stands for no report yet; a report makes it 0 or 1.
    std::atomic<int> connected{-1};
    ShopPublisher publisher({"127.0.0.1", port}, "head-1", [&](bool up) { connected = up; });
    publisher.PublishEvent("run started", "rose.dst", 0);
    publisher.PublishState(Running(50));
    const auto event = early.WaitFor("tessaro/head-1/events", "\"event\": \"run started\"");
    ASSERT_TRUE(event);
    // rfind from position 0 can match only at the start, so this checks that the payload begins
    // with the schema and the machine.
    EXPECT_EQ(event->payload.rfind("{\"schema\": 1, \"machine\": \"head-1\"", 0), 0u)
        << event->payload;
    ASSERT_TRUE(early.WaitFor("tessaro/head-1/state", "\"sequin\": 50"));
    // Someone who comes later finds the state kept on the broker.
    Subscriber late(port);
    const auto state = late.WaitFor("tessaro/head-1/state", "\"state\": \"running\"");
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->retained);
    // 50 of 200 sequins gives the 25 percent.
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
    // The fork comes before any subscriber exists, because a forked child gets only the calling
    // thread and not a client's network thread.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ShopPublisher publisher({"127.0.0.1", port}, "head-9", nullptr);
        publisher.PublishState(Running(7));
        // The child must not leave this block: returning would run the destructors of its copies,
        // and the copied Broker would kill the broker the parent is using.
        for (;;)
            pause();
    }
    {
        Subscriber watcher(port);
        ASSERT_TRUE(watcher.WaitFor("tessaro/head-9/state", "\"state\": \"running\""));
        // SIGKILL cannot be caught and runs no destructor, so the offline state that follows comes
        // from the broker and not from the program.
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        EXPECT_TRUE(watcher.WaitFor("tessaro/head-9/state", "\"state\": \"offline\""));
    }
    // A new client shows that the offline state has replaced the running one as the retained
    // message.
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
        // An optional lets the test end the publisher by hand while a broker and a subscriber are
        // still there to hear it.
        std::optional<ShopPublisher> publisher;
        publisher.emplace(BrokerAddress{"127.0.0.1", port}, "head-3", [&](bool up) {
            const std::lock_guard<std::mutex> lock(mutex);
            reports.push_back(up);
            changed.notify_all();
        });
        // Nothing listens on the port yet, so the first report must be false.
        publisher->PublishState(Running(3));
        {
            std::unique_lock<std::mutex> lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return !reports.empty(); }));
            EXPECT_EQ(reports, std::vector<bool>{false});
        }
        // Replaces sequin 3 while there is still no broker; the broker that comes up is to get
        // this newer state.
        publisher->PublishState(Running(4));
        Broker broker(dir, port);
        ASSERT_TRUE(broker.Up());
        Subscriber watcher(port);
        EXPECT_TRUE(watcher.WaitFor("tessaro/head-3/state", "\"sequin\": 4"));
        {
            const std::lock_guard<std::mutex> lock(mutex);
            // Exactly one false and one true: a failed attempt reported again before the broker
            // came would show here as a second false.
            EXPECT_EQ(reports, (std::vector<bool>{false, true}));
        }
        // The broker goes away and comes back on the same port, knowing
        // nothing: it hears the unchanged state again.
        broker.Kill();
        Broker again(dir, port);
        ASSERT_TRUE(again.Up());
        // A new subscriber is needed, because the first one still holds sequin 4 from the old
        // broker and its WaitFor would succeed at once.
        Subscriber second(port);
        EXPECT_TRUE(second.WaitFor("tessaro/head-3/state", "\"sequin\": 4"));
        // Ends the publisher while the second broker runs. Left to the end of the scope, it would
        // be destroyed after both brokers, as it was declared before them.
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
    // Host and port are compared only for accepted texts. Without a port the result is 1883; 65535
    // is the highest taken, and 0, 65536 and "18x3" are refused.
    for (const auto& c : cases) {
        BrokerAddress address;
        EXPECT_EQ(ParseBrokerAddress(c.text, address), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(address.host, c.host) << c.text;
            EXPECT_EQ(address.port, c.port) << c.text;
        }
    }
}

// What the run control tells, as the shop floor sees it: events in order,
// and the state after each.
TEST(ShopRecorder, RunEventsBecomeEventsAndTheStateAfterThem) {
    TempDir dir;
    const int port = FreePort();
    Broker broker(dir, port);
    ASSERT_TRUE(broker.Up());
    Subscriber watcher(port);
    {
        ShopPublisher publisher({"127.0.0.1", port}, "head-4", nullptr);
        ShopRecorder recorder(publisher);
        // Starting at sequin 50 instead of 0 is to be told as "resumed": the event expected below
        // carries 50, while the later call to Resumed carries 80.
        recorder.RunStarted({"/d/rose.dst", "rose.dst", "00", 200, 3}, 50);
        ASSERT_TRUE(watcher.WaitFor("tessaro/head-4/state", "\"state\": \"running\""));
        recorder.ColourStop(80, 2);
        ASSERT_TRUE(watcher.WaitFor("tessaro/head-4/state", "\"state\": \"colour stop\""));
        recorder.Resumed(80);
        recorder.Ended(RunEnd::LineLost, 90);
        const auto lost = watcher.WaitFor("tessaro/head-4/state", "\"state\": \"line lost\"");
        ASSERT_TRUE(lost);
        // The total of 200 comes from RunStarted, and Ended gives only the position: 90 of 200 is
        // 45 percent.
        EXPECT_NE(lost->payload.find("\"design\": \"rose.dst\", \"sequin\": 90, \"total\": 200, "
                                     "\"percent\": 45"),
                  std::string::npos)
            << lost->payload;
        // WaitFor searches all messages collected so far, so events that arrived during the state
        // waits above are still found.
        for (const char* event :
             {"\"event\": \"resumed\", \"design\": \"rose.dst\", \"sequin\": 50",
              "\"event\": \"colour stop\", \"design\": \"rose.dst\", \"sequin\": 80",
              "\"event\": \"line lost\", \"design\": \"rose.dst\", \"sequin\": 90"})
            EXPECT_TRUE(watcher.WaitFor("tessaro/head-4/events", event)) << event;
    }
}

} // namespace
