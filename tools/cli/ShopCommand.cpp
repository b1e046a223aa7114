// tessaro-cli shop --broker HOST[:PORT] [--json]
#include "cli/CliCommand.h"

#include "shop/ShopMessages.h"
#include "shop/ShopView.h"

#include <mosquitto.h>

#include <csignal>
#include <iostream>

namespace {

// The signal handlers write nothing but this flag; a volatile sig_atomic_t may be set in a handler
// while the loop in RunShop reads it.
volatile std::sig_atomic_t g_interrupted = 0;

// Handed to mosquitto_new as the user pointer, so it comes back to OnMessage as `context` and has
// to outlive the client.
struct Watch {
    bool json = false;
    ShopView view;
};

// Called from inside mosquitto_loop, on the thread that runs RunShop, so the watch needs no lock.
void OnMessage(mosquitto*, void* context, const mosquitto_message* message) {
    auto* watch = static_cast<Watch*>(context);
    const std::string topic = message->topic;
    // The payload is counted bytes without a terminator, hence the explicit length.
    const std::string payload(static_cast<const char*>(message->payload),
                              static_cast<std::size_t>(message->payloadlen));
    if (watch->json) {
        std::cout << "{\"topic\": " << JsonText(topic) << ", \"message\": " << payload << "}"
                  << std::endl;
        return;
    }
    // tessaro/<machine>/state
    const auto first = topic.find('/');
    const auto last = topic.rfind('/');
    // For "tessaro/m1/state" the slashes are at 7 and 10, so the machine is substr(8, 2), "m1". A
    // topic without a slash gives npos twice and leaves before compare, which would throw at that
    // position. The events topics end here too: they are shown only with --json.
    if (first == last || topic.compare(last, std::string::npos, "/state") != 0)
        return;
    const auto now = ShopView::Clock::now();
    watch->view.Take(topic.substr(first + 1, last - first - 1), payload, now);
    // The screen is written again from its top-left corner.
    std::cout << "\x1b[H\x1b[J" << watch->view.Lines(now) << std::flush;
}

// Subscribing here rather than once in RunShop renews both subscriptions after a reconnect, since
// a clean session keeps none.
void OnConnect(mosquitto* client, void*, int answer) {
    if (answer == 0) {
        mosquitto_subscribe(client, nullptr, "tessaro/+/state", 1);
        mosquitto_subscribe(client, nullptr, "tessaro/+/events", 1);
    }
}

} // namespace

int RunShop(const std::vector<std::string>& given) {
    const CliCommand& command = *FindCommand("shop");
    std::vector<std::string> args = given;
    Watch watch;
    const int json = TakeFlag(args, "--json");
    if (json < 0 || args.size() != 2 || args[0] != "--broker")
        return UsageError(command);
    watch.json = json == 1;
    BrokerAddress broker;
    if (!ParseBrokerAddress(args[1], broker)) {
        ReportError("'" + args[1] + "' is not HOST or HOST:PORT (1..65535)");
        return EXIT_USAGE;
    }
    mosquitto_lib_init();
    mosquitto* client = mosquitto_new(nullptr, true, &watch);
    if (client == nullptr) {
        ReportError("cannot make an MQTT client");
        return EXIT_REFUSED;
    }
    mosquitto_connect_callback_set(client, OnConnect);
    mosquitto_message_callback_set(client, OnMessage);
    if (mosquitto_connect(client, broker.host.c_str(), broker.port, 30) != MOSQ_ERR_SUCCESS) {
        ReportError("cannot reach the broker " + args[1]);
        mosquitto_destroy(client);
        return EXIT_REFUSED;
    }
    std::signal(SIGINT, [](int) { g_interrupted = 1; });
    std::signal(SIGTERM, [](int) { g_interrupted = 1; });
    // Until interrupted; a broker that goes away is waited for.
    while (!g_interrupted) {
        // Waits at most 200 ms for traffic, so an interrupt is noticed even when no machine sends
        // anything.
        if (mosquitto_loop(client, 200, 1) != MOSQ_ERR_SUCCESS && !g_interrupted) {
            mosquitto_loop(client, 1000, 1);
            mosquitto_reconnect(client);
        }
    }
    mosquitto_destroy(client);
    mosquitto_lib_cleanup();
    return EXIT_OK;
}
