// The terminal's view of the shop floor, and tessaro-cli shop against a
// real broker.
#include "ShopTestBroker.h"
#include "shop/ShopPublisher.h"
#include "shop/ShopView.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace std::chrono_literals;

namespace {

// Feeds state messages to the view with made-up times, so standing time can be checked without
// waiting, then runs the built command as a child process against a live broker. The first three
// tests need neither network nor process. In the last, the state goes from publisher to broker and
// on to the command, whose output comes back through a pipe.
TEST(ShopView, OneLineAMachineWithHowLongItHasStood) {
    ShopView view;
    const ShopView::Clock::time_point t0{};
    view.Take("head-2", ShopStateJson("head-2", {"running", "rose \"big\".dst", 50, 200, 3725}, 0),
              t0);
    view.Take("head-1", ShopStateJson("head-1", {"colour stop", "leaf.dst", 10, 40, {}}, 0), t0);
    // A second message of the same state keeps the stand's start.
    view.Take("head-1", ShopStateJson("head-1", {"colour stop", "leaf.dst", 10, 40, {}}, 0),
              t0 + 30s);
    // Lines come out by machine name, not in order of arrival. The 3725 seconds left print as
    // 1:02:05 even 95 s later: the view does not count them down.
    EXPECT_EQ(view.Lines(t0 + 95s),
              "head-1  colour stop  leaf.dst  10 of 40 (25%)  stood 0:01:35\n"
              "head-2  running  rose \"big\".dst  50 of 200 (25%)  left 1:02:05\n");
}

// Anyone on the broker may publish under tessaro/+/state: a time left that
// is not a number is left out of the line rather than ending the view.
TEST(ShopView, TimeLeftThatIsNotANumberIsLeftOut) {
    ShopView view;
    const ShopView::Clock::time_point t0{};
    view.Take("a", "{\"state\": \"running\", \"seconds_left\": \"soon\"}", t0);
    // All digits, but too large for 64 bits, so the range must be checked as well.
    view.Take("b", "{\"state\": \"running\", \"seconds_left\": 99999999999999999999}", t0);
    view.Take("c", "{\"state\": \"running\", \"seconds_left\": 61}", t0);
    EXPECT_EQ(view.Lines(t0), "a  running  -  0 of 0 (0%)\n"
                              "b  running  -  0 of 0 (0%)\n"
                              "c  running  -  0 of 0 (0%)  left 0:01:01\n");
}

TEST(ShopView, JsonFieldsOfTheProgramsMessages) {
    const std::string json = "{\"schema\": 1, \"design\": null, \"state\": \"a\\\\b\", \"n\": 12}";
    EXPECT_EQ(JsonField(json, "schema"), "1");
    EXPECT_EQ(JsonField(json, "n"), "12");
    EXPECT_EQ(JsonField(json, "state"), "a\\b");
    EXPECT_EQ(JsonField(json, "design"), std::nullopt);
    EXPECT_EQ(JsonField(json, "missing"), std::nullopt);
}

TEST(ShopCommand, JsonPrintsTheRetainedStateOfEachMachine) {
    TempDir dir;
    const int port = shoptest::FreePort();
    shoptest::Broker broker(dir, port);
    ASSERT_TRUE(broker.Up());
    ShopPublisher publisher({"127.0.0.1", port}, "head-7", nullptr);
    publisher.PublishState({"running", "rose.dst", 5, 10, 30});
    {
        // Wait until the broker hands the state out; otherwise the command could start before
        // there is anything retained to print.
        shoptest::Subscriber watcher(port);
        ASSERT_TRUE(watcher.WaitFor("tessaro/head-7/state", "\"sequin\": 5"));
    }
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        const std::string address = "127.0.0.1:" + std::to_string(port);
        execl(BIN_DIR "/tessaro-cli", "tessaro-cli", "shop", "--broker", address.c_str(), "--json",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's write end closed, fgets sees end of file if the child dies silently,
    // instead of blocking forever.
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    char line[1024] = {};
    ASSERT_NE(std::fgets(line, sizeof line, lines), nullptr);
    // The command must catch SIGTERM and exit with 0: death by the signal would make WIFEXITED
    // false.
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    std::fclose(lines);
    const std::string first = line;
    EXPECT_EQ(first.rfind("{\"topic\": \"tessaro/head-7/state\", \"message\": {\"schema\": 1, "
                          "\"machine\": \"head-7\", \"state\": \"running\"",
                          0),
              0u)
        << first;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
