/*
 * Reads state messages with a small search for single fields, keeps the latest per machine and
 * formats them as text. Take stores the fields as they were written, apart from the seconds left,
 * which must be a number to be formatted. Both Take and Lines are given the time, so the standing
 * time is the difference between the two.
 */
#include "shop/ShopView.h"

#include <charconv>
#include <cstdio>

namespace {

// 3725 seconds give "1:02:05".
std::string Duration(long long seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

// The number `text` holds, all of it a number; nothing for anything else.
std::optional<long long> WholeNumber(const std::optional<std::string>& text) {
    long long value = 0;
    if (!text)
        return std::nullopt;
    const char* end = text->data() + text->size();
    const auto [at, error] = std::from_chars(text->data(), end, value);
    // Text left over after the digits counts as no number: "12.5" stops at the point and gives
    // nothing.
    if (error != std::errc() || at != end)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<std::string> JsonField(const std::string& json, const std::string& field) {
    // The colon is part of the key, so a value that merely equals the field's name is not taken
    // for it.
    const std::string key = "\"" + field + "\":";
    auto at = json.find(key);
    if (at == std::string::npos)
        return std::nullopt;
    at = json.find_first_not_of(' ', at + key.size());
    if (at == std::string::npos || json.compare(at, 4, "null") == 0)
        return std::nullopt;
    if (json[at] != '"') {
        // A bare value runs to the next comma or brace: 42 in {"percent":42}.
        const auto end = json.find_first_of(",}", at);
        return json.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }
    std::string text;
    for (std::size_t i = at + 1; i < json.size(); ++i) {
        if (json[i] == '"')
            return text;
        // The character after a backslash is taken as it is, so an escaped quote does not end the
        // text.
        if (json[i] == '\\' && i + 1 < json.size())
            ++i;
        text += json[i];
    }
    return std::nullopt;
}

void ShopView::Take(const std::string& machine, const std::string& json, Clock::time_point now) {
    Machine& m = m_machines[machine];
    const std::string state = JsonField(json, "state").value_or("?");
    // Compared before the state is overwritten. The time counts from when this view first heard of
    // the state; a repeated state leaves it running.
    if (state != m.state)
        m.since = now;
    m.state = state;
    m.design = JsonField(json, "design").value_or("-");
    m.sequin = JsonField(json, "sequin").value_or("0");
    m.total = JsonField(json, "total").value_or("0");
    m.percent = JsonField(json, "percent").value_or("0");
    m.secondsLeft = WholeNumber(JsonField(json, "seconds_left"));
}

std::string ShopView::Lines(Clock::time_point now) const {
    std::string lines;
    for (const auto& [name, m] : m_machines) {
        lines += name + "  " + m.state + "  " + m.design + "  " + m.sequin + " of " + m.total +
                 " (" + m.percent + "%)";
        if (m.secondsLeft)
            lines += "  left " + Duration(*m.secondsLeft);
        if (m.state != "running")
            lines +=
                "  stood " +
                Duration(std::chrono::duration_cast<std::chrono::seconds>(now - m.since).count());
        lines += "\n";
    }
    return lines;
}
