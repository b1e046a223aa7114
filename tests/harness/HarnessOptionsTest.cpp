// The harness's command line: which pictures a command line asks for, in
// which order, and what it refuses.
#include "harness/HarnessOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// The first flag puts a picture in the set taken when none is named; the second says that it needs
// a design. The order matters, because the results are expected in table order. "on-request" is
// outside the default set and so appears only when named.
const std::vector<PictureName> KNOWN = {
    {"start", "", true, false},
    {"on-request", "", false, false},
    {"session", "", true, true},
    {"dialog", "", true, false},
};

HarnessOptions Parse(const Strings& arguments) {
    return ParseHarnessOptions(arguments, KNOWN);
}

TEST(HarnessOptions, PicturesTakenForACommandLine) {
    struct Case {
        Strings arguments;
        Strings pictures;
    };
    // The cases also mix both spellings, "--folder out" and "--folder=out", and put options after
    // picture names, so neither may affect the result.
    const Case cases[] = {
        // None named: the default set, the session only with a design.
        {{"--folder", "out"}, {"start", "dialog"}},
        {{"--folder", "out", "--design", "d.dst"}, {"start", "session", "dialog"}},
        // Named ones come in the table's order, once each.
        {{"--folder=out", "dialog", "on-request", "dialog"}, {"on-request", "dialog"}},
        {{"--design=d.dst", "session", "start", "--folder", "out"}, {"start", "session"}},
    };
    for (const Case& c : cases) {
        const HarnessOptions options = Parse(c.arguments);
        // A refused command line stops the test here and prints the parser's reason, before the
        // remaining fields are compared.
        ASSERT_EQ(options.action, HarnessOptions::Action::Run) << options.error;
        EXPECT_EQ(options.folder, "out");
        EXPECT_EQ(options.pictures, c.pictures) << c.arguments.front();
    }
}

TEST(HarnessOptions, FolderDesignAndPortAreTaken) {
    // No picture is named, and the design's name contains a space, which must come through whole.
    const HarnessOptions options =
        Parse({"--port", "/dev/pts/7", "--folder", "pictures", "--design", "a b.dst"});
    ASSERT_EQ(options.action, HarnessOptions::Action::Run) << options.error;
    EXPECT_EQ(options.folder, "pictures");
    EXPECT_EQ(options.design, "a b.dst");
    EXPECT_EQ(options.portDevice, "/dev/pts/7");
}

TEST(HarnessOptions, RefusedCommandLines) {
    struct Case {
        Strings arguments;
        std::string errorHolds;
    };
    // An empty value, as in "--folder=", counts as a missing one. Naming "session" without a
    // design is an error, while the default set just leaves it out.
    const Case cases[] = {
        {{}, "--folder"},
        {{"start"}, "--folder"},
        {{"--folder"}, "'--folder' requires a value"},
        {{"--folder="}, "'--folder' requires a value"},
        {{"--folder", "out", "--port"}, "'--port' requires a value"},
        {{"--folder", "out", "--pictures"}, "unknown option '--pictures'"},
        {{"--folder", "out", "nonesuch"}, "no picture is called 'nonesuch'"},
        {{"--folder", "out", "session"}, "'session' needs --design"},
    };
    for (const Case& c : cases) {
        const HarnessOptions options = Parse(c.arguments);
        EXPECT_EQ(options.action, HarnessOptions::Action::Refused);
        EXPECT_NE(options.error.find(c.errorHolds), std::string::npos) << options.error;
    }
}

TEST(HarnessOptions, HelpAndVersion) {
    // Help wins over the unknown picture name, and neither help nor version asks for a folder.
    EXPECT_EQ(Parse({"--help", "nonesuch"}).action, HarnessOptions::Action::Help);
    EXPECT_EQ(Parse({"--version"}).action, HarnessOptions::Action::Version);
    const std::string usage = HarnessUsageText(KNOWN);
    // The two spaces tie the match to an indented entry in the list, and pictures outside the
    // default set must be listed too.
    for (const PictureName& picture : KNOWN)
        EXPECT_NE(usage.find("  " + picture.name), std::string::npos) << picture.name;
}

} // namespace
