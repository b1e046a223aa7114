/*
 * Reads the shop settings line by line, and the broker login from a separate file. ReadShopConfig
 * stores only the path of that file; ReadBrokerCredentials takes a path and checks type, owner and
 * permissions before reading. Both report failure through `error`.
 */
#include "shop/ShopConfig.h"

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

} // namespace

bool IsTopicLevel(const std::string& name) {
    return !name.empty() && name.find_first_of("/+#") == std::string::npos;
}

// Settings are written as lines are accepted, so those before a bad line stay changed when this
// returns false. A later line with the same key replaces the earlier value.
bool ReadShopConfig(const std::string& path, ShopSettings& settings, std::string& error) {
    std::ifstream in(path);
    if (!in)
        return true;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // Without a '#', find gives npos and substr keeps the whole line. A '#' inside a value
        // cuts it there.
        line = Trimmed(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        // The first '=' splits the line, so "ca-file = a=b" gives the value "a=b".
        const auto equals = line.find('=');
        const std::string key = Trimmed(line.substr(0, equals));
        const std::string value =
            equals == std::string::npos ? "" : Trimmed(line.substr(equals + 1));
        const std::string where = path + ":" + std::to_string(number) + ": ";
        if (equals == std::string::npos || value.empty()) {
            error = where + "a line must be KEY = VALUE";
            return false;
        }
        if (key == "broker") {
            BrokerAddress broker;
            if (!ParseBrokerAddress(value, broker)) {
                error = where + "'" + value + "' is not HOST or HOST:PORT (1..65535)";
                return false;
            }
            settings.broker = broker;
        } else if (key == "machine-name") {
            if (!IsTopicLevel(value)) {
                error = where + "the machine name may not hold '/', '+' or '#'";
                return false;
            }
            settings.machineName = value;
        } else if (key == "credentials") {
            settings.credentialsFile = value;
        } else if (key == "ca-file") {
            settings.login.caFile = value;
        } else {
            error = where + "unknown key '" + key + "'";
            return false;
        }
    }
    return true;
}

bool ReadBrokerCredentials(const std::string& path, BrokerLogin& login, std::string& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "the broker's credentials file " + path + " cannot be read";
        return false;
    }
    // Any group or other bit refuses the file: mode 0640 fails, 0600 passes.
    if (st.st_uid != ::getuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        error = "the broker's credentials file " + path +
                " must belong to the user and be readable by the user alone (chmod 600)";
        return false;
    }
    std::ifstream in(path);
    std::string user;
    std::string password;
    std::getline(in, user);
    std::getline(in, password);
    // Reaching the end of the file is accepted, so a file with only a user name gives an empty
    // password.
    if (!in.good() && !in.eof()) {
        error = "the broker's credentials file " + path + " cannot be read";
        return false;
    }
    if (!user.empty() && user.back() == '\r')
        user.pop_back();
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    if (user.empty()) {
        error = "the broker's credentials file " + path + " holds no user name on its first line";
        return false;
    }
    // The login changes only after every check has passed; its caFile is left alone.
    login.user = user;
    login.password = password;
    return true;
}
