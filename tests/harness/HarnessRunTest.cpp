// tessaro-harness started as a program against the machine emulator: the
// pictures it writes, what they show, the files of the user it must leave
// as they were, and the product binary that must hold none of it.
#include "StitchBuilders.h"
#include "TestFiles.h"
#include "machine-sim/MachineSim.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Quote(const std::string& s) {
    std::string quoted = "'";
    for (char c : s)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Every file under `folder` with its bytes.
std::map<std::string, Bytes> FilesUnder(const std::string& folder) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = ReadWholeFile(entry.path());
    return files;
}

struct Png {
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface{
        nullptr, cairo_surface_destroy};
    int width = 0;
    int height = 0;

    explicit Png(const std::string& path) {
        surface.reset(cairo_image_surface_create_from_png(path.c_str()));
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
            return;
        cairo_surface_flush(surface.get());
        width = cairo_image_surface_get_width(surface.get());
        height = cairo_image_surface_get_height(surface.get());
    }
    bool IsBlack(int x, int y) const {
        const unsigned char* row = cairo_image_surface_get_data(surface.get()) +
                                   y * cairo_image_surface_get_stride(surface.get());
        const auto pixel = *reinterpret_cast<const std::uint32_t*>(row + 4 * x);
        return (pixel & 0xFFFFFF) == 0;
    }
    // Pixels of the box that are not black.
    int LitPixels(int left, int top, int right, int bottom) const {
        int lit = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                lit += IsBlack(x, y) ? 0 : 1;
        return lit;
    }
};

// The user's side of the machine: a configuration folder that already holds
// the program's files, a design of theirs, and a folder for the pictures.
class HarnessRun : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_user.File("config/tessaro"));
        Bytes monitor(516, 0);
        monitor[512] = 2;
        WriteWholeFile(m_user.File("config/tessaro/Tavren_monitor.dat"), monitor);
        WriteWholeFile(m_user.File("config/tessaro/settings.ini"),
                       Bytes{'[', 'R', 'e', 'c', 'e', 'n', 't', ']', '\n'});
        fs::create_directories(m_user.File("designs"));
        DstBuilder dst;
        dst.SequinModeToggle();
        for (int i = 0; i < 40; ++i)
            dst.SequinDrop(i % 9 - 4, 6);
        dst.ColorChange();
        for (int i = 0; i < 30; ++i)
            dst.SequinDrop(8, i % 5 - 2);
        dst.End();
        WriteWholeFile(Design(), dst.Data());
        m_userFilesBefore = FilesUnder(m_user.Path());
    }

    void StartMachine(machinesim::StatusReply status = machinesim::StatusReply::Ready) {
        machinesim::Options options;
        options.status = status;
        options.flatOut = true;
        m_sim = std::make_unique<machinesim::MachineSim>(options);
        std::string error;
        ASSERT_TRUE(m_sim->start(error)) << error;
    }

    // Runs the harness with the user's configuration folder as its
    // environment gives it; its exit status.
    int Harness(const std::string& arguments) {
        const std::string command = "HOME=" + Quote(m_user.File("home")) +
                                    " XDG_CONFIG_HOME=" + Quote(m_user.File("config")) + " " +
                                    BIN_DIR + "/tessaro-harness --folder " + Quote(Pictures()) +
                                    " --port " + Quote(m_sim->slavePath()) + " " + arguments +
                                    " >" + Quote(m_user.File("harness.out")) + " 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Output() const {
        const Bytes bytes = ReadWholeFile(m_user.File("harness.out"));
        return std::string(bytes.begin(), bytes.end());
    }

    std::string Design() const { return m_user.File("designs/sequins.dst"); }
    std::string Pictures() const { return m_pictures.Path(); }
    std::string Picture(const std::string& name) const { return m_pictures.File(name + ".png"); }

    void ExpectUserFilesAsTheyWere() {
        fs::remove(m_user.File("harness.out"));
        const std::map<std::string, Bytes> now = FilesUnder(m_user.Path());
        std::vector<std::string> namesBefore;
        std::vector<std::string> namesNow;
        for (const auto& [name, bytes] : m_userFilesBefore)
            namesBefore.push_back(name);
        for (const auto& [name, bytes] : now)
            namesNow.push_back(name);
        ASSERT_EQ(namesNow, namesBefore);
        for (const auto& [name, bytes] : m_userFilesBefore)
            EXPECT_TRUE(now.at(name) == bytes) << name << " changed";
    }

    TempDir m_user;
    TempDir m_pictures;
    std::map<std::string, Bytes> m_userFilesBefore;
    std::unique_ptr<machinesim::MachineSim> m_sim;
};

TEST_F(HarnessRun, TakesEveryPictureAndLeavesTheUsersFilesAsTheyWere) {
    StartMachine();
    ASSERT_EQ(Harness("--design " + Quote(Design())), 0) << Output();

    const std::vector<std::string> expected = {"about.png",
                                               "communication-error.png",
                                               "demo-preview.png",
                                               "demo-run-finished.png",
                                               "design-setup.png",
                                               "display-setting.png",
                                               "main-window-sequins.png",
                                               "main-window.png",
                                               "repeat-setting.png",
                                               "system-preferences.png",
                                               "transfer-completed.png"};
    EXPECT_EQ(ListFolder(Pictures()), expected) << Output();
    // The design was sent: one settings block, one end of the work.
    const machinesim::SimState state = m_sim->state();
    EXPECT_EQ(state.settingsBlocks, 1);
    EXPECT_EQ(state.workEnds, 1);
    EXPECT_EQ(state.movePackets, 70);
    // The design, the monitor settings file that Display Setting writes and
    // the recent-file list are the user's: none of them changed.
    ExpectUserFilesAsTheyWere();
}

// The start-up picture shows the black view with the splash and nothing of a
// design; the preview shows the design's size texts in the same corner.
TEST_F(HarnessRun, TheStartUpPictureComesBeforeTheDesign) {
    StartMachine();
    ASSERT_EQ(Harness("--design " + Quote(Design()) + " main-window demo"), 0) << Output();
    const Png startup(Picture("main-window"));
    const Png preview(Picture("demo-preview"));
    ASSERT_GT(startup.width, 400);
    ASSERT_EQ(preview.width, startup.width);
    // Below the tool bar, where the preview writes "X Size" and "Y Size".
    EXPECT_EQ(startup.LitPixels(2, 75, 150, 115), 0);
    EXPECT_GT(preview.LitPixels(2, 75, 150, 115), 20);
    // The splash in the middle: mostly its own colours, not black.
    const int cx = startup.width / 2;
    const int cy = startup.height / 2;
    EXPECT_GT(startup.LitPixels(cx - 150, cy - 60, cx + 150, cy + 20), 300 * 80 / 2);
}

TEST_F(HarnessRun, APictureOfAStateTheMachineIsNotInIsRefused) {
    StartMachine(machinesim::StatusReply::Ready);
    EXPECT_EQ(Harness("main-window-mismatch"), 1) << Output();
    EXPECT_NE(Output().find("another program"), std::string::npos) << Output();
    EXPECT_TRUE(ListFolder(Pictures()).empty());
    ExpectUserFilesAsTheyWere();
}

TEST_F(HarnessRun, AMismatchIsPicturedWhenTheMachineRunsAnotherProgram) {
    StartMachine(machinesim::StatusReply::Mismatch);
    ASSERT_EQ(Harness("main-window-mismatch"), 0) << Output();
    EXPECT_EQ(ListFolder(Pictures()), std::vector<std::string>{"main-window-mismatch.png"});
}

TEST_F(HarnessRun, ADesignThatIsRefusedFailsTheDemo) {
    StartMachine();
    WriteWholeFile(Design(), DstBuilder().End().Data());
    m_userFilesBefore = FilesUnder(m_user.Path());
    EXPECT_EQ(Harness("--design " + Quote(Design()) + " demo"), 1) << Output();
    EXPECT_NE(Output().find("the program says"), std::string::npos) << Output();
    ExpectUserFilesAsTheyWere();
}

// The operator program holds no picture or demo code and reads no switch
// for them.
TEST(ProductBinary, HoldsNoPictureOrDemoCode) {
    const Bytes program = ReadWholeFile(std::string(BIN_DIR) + "/tessaro");
    ASSERT_FALSE(program.empty());
    const std::string text(program.begin(), program.end());
    for (const char* needle :
         {"TESSARO_SCREENSHOT_DIR", "TESSARO_DEMO_DESIGN", "SaveWindowSnapshot",
          "SaveDialogSnapshot", "Screenshot", "DemoSession"})
        EXPECT_EQ(text.find(needle), std::string::npos) << needle;
}

} // namespace
