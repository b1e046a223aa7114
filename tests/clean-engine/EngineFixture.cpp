/*
 * Surrounds each engine test with a controlled environment: a prefix from the base fixture, a
 * program folder, preset arguments and a hook that answers message boxes. A test writes its
 * configuration and hives first, runs the engine, then reads back the log body and a snapshot of
 * the tree. The hook records each box in dialogs and takes its reply from answers, so replies have
 * to be queued before the run. Arguments and hook are global to the process, which is why TearDown
 * resets them before the base fixture is taken down.
 */
#include "EngineFixture.h"

#include "platform/ProgramInfo.h"
#include "platform/Text.h"
#include "support/Zip.h"

#include <gmock/gmock.h>

#include <fstream>

namespace fs = std::filesystem;

std::string Narrow(const std::wstring& text) {
    return winepfx::WideToUtf8(text);
}

void EngineFixture::SetUp() {
    PrefixFixture::SetUp();
    fs::create_directories(ProgramFolder());
    winepfx::SetProgramArguments({});
    // The hook holds a pointer to this fixture, so it must not outlive the test.
    SetDialogHook([this](const DialogRequest& request) {
        if (onDialog)
            onDialog();
        dialogs.push_back(request);
        // With no reply queued, a question gets No and any other box Ok, so a test agrees to
        // something only by saying so.
        if (answers.empty())
            return request.buttons == DialogButtons::YesNo ? DialogAnswer::No : DialogAnswer::Ok;
        const DialogAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    });
}

void EngineFixture::TearDown() {
    SetDialogHook({});
    winepfx::ResetProgramArguments();
    PrefixFixture::TearDown();
}

fs::path EngineFixture::ProgramSibling(const std::string& extension) const {
    fs::path path = ProgramFile();
    path.replace_extension(extension);
    return path;
}

void EngineFixture::SetArguments(std::vector<std::wstring> arguments) {
    winepfx::SetProgramArguments(std::move(arguments));
}

void EngineFixture::WriteConfig(const std::string& text) const {
    WriteText(ProgramSibling(".ini"), text);
}

void EngineFixture::WritePackedConfig(const std::string& text) const {
    const fs::path staging = Root() / "staging.ini";
    WriteText(staging, text);
    CompressFile(staging.wstring(), ProgramSibling(".nin").wstring());
    // The staging file lies inside the root and would otherwise show up in Snapshot.
    fs::remove(staging);
}

void EngineFixture::AppendToHive(const std::string& hive, const std::string& blocks) {
    WriteHive(hive, ReadHive(hive) + blocks);
}

std::vector<std::string> EngineFixture::LogBody(const std::string& logName) const {
    const std::string text = ReadText(ProgramFolder() / logName);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        // A last line without CR LF is reported as a failure and left out of the result.
        EXPECT_NE(end, std::string::npos) << "every log line ends with CR LF";
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    // Ends here because the code below needs a first and a last line. A log with just those two
    // gives an empty body.
    if (lines.size() < 2) {
        ADD_FAILURE() << "the log lacks its begin or end line:\n" << text;
        return {};
    }
    // GoogleTest's own (POSIX extended) expressions: std::regex draws GCC 12
    // false maybe-uninitialized warnings inside libstdc++ in the sanitizer build.
    EXPECT_THAT(lines.front(),
                testing::MatchesRegex("=========== BEGIN LOG [0-9]{2}-[0-9]{2}-[0-9]{4} "
                                      "[0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3}"
                                      "( \\(PREVIEW: nothing is deleted\\))?"));
    EXPECT_THAT(lines.back(), testing::MatchesRegex("END LOG [0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3}"));
    return {lines.begin() + 1, lines.end() - 1};
}

std::map<std::string, std::string> EngineFixture::Snapshot() const {
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(Root());
         it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        // Skips the direct contents of the program's folder, such as configuration and log, but
        // the folder itself is still listed.
        if (path.parent_path() == ProgramFolder())
            continue;
        const std::string key = fs::relative(path, Root()).string();
        // Tested before is_directory, which follows links: a link to a folder would otherwise be
        // recorded as a folder and its target lost.
        if (it->is_symlink()) {
            files[key] = "link -> " + fs::read_symlink(path).string();
            it.disable_recursion_pending();
        } else if (it->is_directory()) {
            // The slash keeps an empty folder visible and distinct from a file of the same name.
            files[key + "/"] = "";
        } else {
            files[key] = ReadText(path);
        }
    }
    return files;
}
