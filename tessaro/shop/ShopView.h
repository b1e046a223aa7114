// The shop floor as one terminal shows it: every machine's latest state,
// one line a machine, from the messages of tessaro/+/state.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

// The text or number of `field` in a flat JSON object as this program
// writes it; nothing when it is missing or null.
std::optional<std::string> JsonField(const std::string& json, const std::string& field);

class ShopView {
public:
    using Clock = std::chrono::steady_clock;

    // A state message of `machine`, taken at `now`.
    void Take(const std::string& machine, const std::string& json, Clock::time_point now);
    // "NAME  STATE  DESIGN  N of M (P%)  left H:MM:SS  stood H:MM:SS", a line
    // a machine, by name.
    std::string Lines(Clock::time_point now) const;

private:
    struct Machine {
        std::string state;
        std::string design;
        std::string sequin;
        std::string total;
        std::string percent;
        std::optional<long long> secondsLeft; // nothing: unknown, or not a number
        Clock::time_point since;              // when the state last changed
    };
    std::map<std::string, Machine> m_machines;
};
