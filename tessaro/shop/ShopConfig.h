// The shop floor's lines of the configuration file, shop.conf in the
// configuration folder, one "key = value" a line ('#' starts a comment):
//   broker = HOST[:PORT]
//   machine-name = NAME
//   credentials = FILE   (user name on its first line, password on its second;
//                         readable by its owner, the user, alone)
//   ca-file = FILE       (TLS with this CA when the broker asks for it)
// The command line's --broker and --machine-name win over the file.
#pragma once

#include "shop/ShopSettings.h"

#include <string>

// False with `error` for a line it cannot take; a missing file is no error.
bool ReadShopConfig(const std::string& path, ShopSettings& settings, std::string& error);

// The user name and password of `path`; false with `error` (which never
// holds the password) when the file is missing, can be read by others
// than its owner, is not the user's, or lacks its user name.
bool ReadBrokerCredentials(const std::string& path, BrokerLogin& login, std::string& error);

// A machine name is one level of the topics: not empty, no '/', '+' or '#'.
bool IsTopicLevel(const std::string& name);
