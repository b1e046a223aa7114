// The messages a machine publishes for the shop floor, as JSON with a
// schema version: its state (retained) and its events, under
// tessaro/<machine>/state and tessaro/<machine>/events.
#pragma once

#include "run/JsonText.h"

#include <cstdint>
#include <optional>
#include <string>

inline constexpr int SHOP_SCHEMA = 1;

// "connected", "idle", "running", "waiting for the machine", "colour stop",
// "frame moving", "line lost", and the last will's "offline".
struct ShopState {
    std::string state;
    std::string design; // empty: none loaded
    std::int32_t sequin = 0;
    std::int32_t total = 0;
    std::optional<std::int64_t> secondsLeft;
    bool operator==(const ShopState&) const = default;
};

std::string ShopTopic(const std::string& machine, const char* leaf);
// `atMs`: milliseconds since 1970 (UTC).
std::string ShopStateJson(const std::string& machine, const ShopState& state, std::int64_t atMs);
// event: "run started", "stall", "colour stop", "line lost", "completed", "resumed", ...
std::string ShopEventJson(const std::string& machine, const std::string& event,
                          const std::string& design, std::int32_t sequin, std::int64_t atMs);

struct BrokerAddress {
    std::string host;
    int port = 1883;
};
// "HOST" or "HOST:PORT" (1..65535); false when it is neither.
bool ParseBrokerAddress(const std::string& text, BrokerAddress& address);

// How to log in to the broker: nothing (anonymous, plain TCP), a user name
// and password, a CA file for TLS.
struct BrokerLogin {
    std::string user;
    std::string password;
    std::string caFile;
};
