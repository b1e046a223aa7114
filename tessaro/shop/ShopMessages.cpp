/*
 * Builds the topics and JSON texts that tell of a machine's state and events, and parses the
 * broker's address. Both JSON texts carry the schema number and the caller's time in milliseconds.
 */
#include "shop/ShopMessages.h"

#include <cstdio>

std::string ShopTopic(const std::string& machine, const char* leaf) {
    return "tessaro/" + machine + "/" + leaf;
}

std::string ShopStateJson(const std::string& machine, const ShopState& state, std::int64_t atMs) {
    // The 100LL makes the product 64-bit, and the division rounds down: 199 of 200 gives 99. A
    // total of zero gives 0 instead of dividing by it.
    const int percent = state.total > 0 ? static_cast<int>(100LL * state.sequin / state.total) : 0;
    return "{\"schema\": " + std::to_string(SHOP_SCHEMA) + ", \"machine\": " + JsonText(machine) +
           ", \"state\": " + JsonText(state.state) + ", \"design\": " +
           (state.design.empty() ? std::string("null") : JsonText(state.design)) +
           ", \"sequin\": " + std::to_string(state.sequin) +
           ", \"total\": " + std::to_string(state.total) +
           ", \"percent\": " + std::to_string(percent) + ", \"seconds_left\": " +
           (state.secondsLeft ? std::to_string(*state.secondsLeft) : std::string("null")) +
           ", \"at_ms\": " + std::to_string(atMs) + "}";
}

std::string ShopEventJson(const std::string& machine, const std::string& event,
                          const std::string& design, std::int32_t sequin, std::int64_t atMs) {
    return "{\"schema\": " + std::to_string(SHOP_SCHEMA) + ", \"machine\": " + JsonText(machine) +
           ", \"event\": " + JsonText(event) + ", \"design\": " + JsonText(design) +
           ", \"sequin\": " + std::to_string(sequin) + ", \"at_ms\": " + std::to_string(atMs) + "}";
}

// The address is overwritten even when this returns false, so callers should parse into a
// temporary, as ReadShopConfig does.
bool ParseBrokerAddress(const std::string& text, BrokerAddress& address) {
    const auto colon = text.rfind(':');
    address.host = text.substr(0, colon);
    address.port = 1883;
    if (address.host.empty())
        return false;
    if (colon == std::string::npos)
        return true;
    const std::string port = text.substr(colon + 1);
    // Five digits at most keep std::stoi in range; 99999 still converts and is refused by the
    // range check below.
    if (port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos)
        return false;
    address.port = std::stoi(port);
    return address.port >= 1 && address.port <= 65535;
}
