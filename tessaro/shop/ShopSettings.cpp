/*
 * Keeps one process-wide copy of the settings, returned by reference.
 */
#include "shop/ShopSettings.h"

namespace {
ShopSettings g_settings;
}

void SetShopSettings(const ShopSettings& settings) {
    g_settings = settings;
}

const ShopSettings& CurrentShopSettings() {
    return g_settings;
}
