// The shop floor's configuration lines, the credentials file that only its
// owner may read, and a broker that asks for them.
#include "ShopTestBroker.h"
#include "shop/ShopConfig.h"
#include "shop/ShopPublisher.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

using namespace std::chrono_literals;

namespace {

// Writes small configuration and credentials files into a temporary folder and checks what the
// readers take from them, or the reason they give for refusing. The files go through one helper,
// which closes the file before setting its mode, so the mode is exact whatever the umask and the
// text is complete when read. The last test goes on to a real broker with a password file, where
// two publishers differ only in name and password, and the outcome is seen through a callback and
// a subscriber.
std::string WriteText(const TempDir& dir, const std::string& name, const std::string& text,
                      mode_t mode = 0600) {
    const std::string path = dir.File(name);
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
    return path;
}

TEST(ShopConfig, LinesItTakesAndLinesItRefuses) {
    TempDir dir;
    ShopSettings settings;
    std::string error;
    // A file that does not exist counts as an empty configuration: the read succeeds and no broker
    // is set.
    EXPECT_TRUE(ReadShopConfig(dir.File("missing.conf"), settings, error));
    EXPECT_FALSE(settings.broker);
    ASSERT_TRUE(ReadShopConfig(WriteText(dir, "shop.conf",
                                         "# the shop's broker\n"
                                         "broker = hall-pc:1884\n"
                                         "machine-name=head-3  # by the door\n"
                                         "\n"
                                         "credentials = /home/op/.config/tessaro/broker.secret\n"
                                         "ca-file = /etc/ssl/shop-ca.pem\n"),
                               settings, error))
        << error;
    ASSERT_TRUE(settings.broker);
    EXPECT_EQ(settings.broker->host, "hall-pc");
    EXPECT_EQ(settings.broker->port, 1884);
    EXPECT_EQ(settings.machineName, "head-3");
    EXPECT_EQ(settings.credentialsFile, "/home/op/.config/tessaro/broker.secret");
    EXPECT_EQ(settings.login.caFile, "/etc/ssl/shop-ca.pem");
    const std::pair<const char*, const char*> refused[] = {
        {"broker = hall-pc:99999\n", ":1: 'hall-pc:99999' is not HOST or HOST:PORT (1..65535)"},
        {"machine-name = a/b\n", ":1: the machine name may not hold '/', '+' or '#'"},
        {"\nbroker\n", ":2: a line must be KEY = VALUE"},
        {"password = secret\n", ":1: unknown key 'password'"},
    };
    for (const auto& [text, why] : refused) {
        // Fresh settings for each text, so nothing taken from an earlier one can affect the
        // result.
        ShopSettings other;
        const std::string path = WriteText(dir, "bad.conf", text);
        EXPECT_FALSE(ReadShopConfig(path, other, error)) << text;
        EXPECT_EQ(error, path + why) << text;
    }
}

TEST(BrokerCredentials, ReadableByTheOwnerAloneAndNeverSaid) {
    TempDir dir;
    BrokerLogin login;
    std::string error;
    ASSERT_TRUE(ReadBrokerCredentials(WriteText(dir, "ok", "operator\ns3cret\n"), login, error))
        << error;
    EXPECT_EQ(login.user, "operator");
    EXPECT_EQ(login.password, "s3cret");
    // Each mode gives group or others at least one right beyond the owner's: 0640 lets only the
    // group read, 0604 only the others. The owner may write in all four, so the same file can be
    // rewritten on each pass.
    for (const mode_t mode : {0644, 0640, 0604, 0660}) {
        const std::string path = WriteText(dir, "open", "operator\ns3cret\n", mode);
        EXPECT_FALSE(ReadBrokerCredentials(path, login, error)) << std::oct << mode;
        EXPECT_NE(error.find("readable by the user alone"), std::string::npos) << error;
        // The message may name the problem but must not repeat the password from the file.
        EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
    }
    // An empty first line means an empty user name, which is refused even though a password
    // follows.
    EXPECT_FALSE(ReadBrokerCredentials(WriteText(dir, "empty", "\nsecret\n"), login, error));
    EXPECT_FALSE(ReadBrokerCredentials(dir.File("none"), login, error));
}

TEST(BrokerCredentials, BrokerThatAsksForThemLetsInOnlyTheRightOnes) {
    TempDir dir;
    const std::string passwords = dir.File("passwd");
    const std::string make =
        "mosquitto_passwd -b -c '" + passwords + "' operator s3cret >/dev/null 2>&1";
    // The password file must exist before the broker starts, since its configuration names it. -c
    // creates the file and -b takes the password from the command line.
    ASSERT_EQ(std::system(make.c_str()), 0);
    const int port = shoptest::FreePort();
    shoptest::Broker broker(dir, port, "allow_anonymous false\npassword_file " + passwords + "\n");
    ASSERT_TRUE(broker.Up());
    // These are declared before the publisher whose callback uses them, so they are destroyed
    // after it.
    std::mutex mutex;
    std::condition_variable told;
    // Empty means nothing was reported yet, which is different from a report of false.
    std::optional<bool> wrongConnected;
    ShopPublisher wrong({"127.0.0.1", port}, "head-w",
                        [&](bool up) {
                            const std::lock_guard<std::mutex> lock(mutex);
                            wrongConnected = up;
                            told.notify_all();
                        },
                        {"operator", "guess", ""});
    ShopPublisher right({"127.0.0.1", port}, "head-r", nullptr, {"operator", "s3cret", ""});
    right.PublishState({"idle", "", 0, 0, {}});
    wrong.PublishState({"idle", "", 0, 0, {}});
    // The watcher logs in too, as this broker turns away anonymous clients.
    shoptest::Subscriber watcher(port, {"operator", "s3cret", ""});
    EXPECT_TRUE(watcher.WaitFor("tessaro/head-r/state", "\"state\": \"idle\""));
    // The broker refused the wrong password: never connected.
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate is tested before waiting, so a report that came during the watcher's wait is
    // not missed. Waiting releases the mutex, which the callback needs in order to report.
    ASSERT_TRUE(told.wait_for(lock, 10s, [&] { return wrongConnected.has_value(); }));
    EXPECT_FALSE(*wrongConnected);
}

} // namespace
