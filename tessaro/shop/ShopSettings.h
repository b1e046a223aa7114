// Whether, and to which broker, this program publishes for the shop floor:
// set once from the command line before the window opens.
#pragma once

#include "shop/ShopMessages.h"

#include <optional>
#include <string>

struct ShopSettings {
    std::optional<BrokerAddress> broker; // nothing: not published
    std::string machineName;             // empty: the host name
    std::string credentialsFile;         // empty: anonymous
    BrokerLogin login;                   // read from credentialsFile
};

void SetShopSettings(const ShopSettings& settings);
const ShopSettings& CurrentShopSettings();
