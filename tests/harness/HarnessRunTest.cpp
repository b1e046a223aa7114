// tessaro-harness started as a program against the machine emulator: the
// pictures it writes, what they show, the files of the user it must leave
// as they were, and the product binary that must hold none of it.
#include "StitchBuilders.h"
#include "TestFiles.h"
#include "machine-sim/MachineSim.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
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
    std::uint32_t Pixel(int x, int y) const {
        const unsigned char* row = cairo_image_surface_get_data(surface.get()) +
                                   y * cairo_image_surface_get_stride(surface.get());
        return *reinterpret_cast<const std::uint32_t*>(row + 4 * x);
    }
    bool IsBlack(int x, int y) const { return (Pixel(x, y) & 0xFFFFFF) == 0; }
    // Pixels of the box that are neither black nor a shade of grey (the
    // marks of a run in their unit colours; the preview's dots are grey).
    int ColouredPixels(int left, int top, int right, int bottom) const {
        int coloured = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const std::uint32_t pixel = Pixel(x, y);
                const int r = (pixel >> 16) & 0xFF;
                const int g = (pixel >> 8) & 0xFF;
                const int b = pixel & 0xFF;
                coloured += std::max({r, g, b}) - std::min({r, g, b}) > 64 ? 1 : 0;
            }
        return coloured;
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
        StartMachine(options);
    }
    void StartMachine(machinesim::Options options) {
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
                                               "machine-line.png",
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

// The emulator of a run the machine stops answering in after `packets` move
// packets of each run.
machinesim::Options StallingMachine(int packets) {
    machinesim::Options options;
    options.stopReadyAfter = packets;
    options.runMoveTime = std::chrono::milliseconds(2);
    return options;
}

// The number (from 1) of the first colour-change packet of the run that
// tessaro-cli predicts for `design`: byte 5 of a packet has 0x10 in its bits
// 0x30, and the packets follow the 19 bytes of the settings block.
int FirstColourChangePacket(const std::string& design, const std::string& bytesPath) {
    const std::string command =
        std::string(BIN_DIR) + "/tessaro-cli packets " + Quote(design) + " >" + Quote(bytesPath);
    if (std::system(command.c_str()) != 0)
        return -1;
    const Bytes bytes = ReadWholeFile(bytesPath);
    constexpr std::size_t settingsBlock = 19;
    constexpr std::size_t packet = 7;
    for (std::size_t at = settingsBlock, n = 1; at + packet <= bytes.size(); at += packet, ++n)
        if ((bytes[at + 5] & 0x30) == 0x10)
            return static_cast<int>(n);
    return -1;
}

// A run stopped after 25 packets: the picture of the run with its marks and
// progress text, then the resume question at the next SEND, which is
// cancelled, so one settings block went out and no end of the work.
TEST_F(HarnessRun, PicturesARunTheMachineStopsAnsweringAndTheResumeQuestion) {
    StartMachine(StallingMachine(25));
    ASSERT_EQ(Harness("--design " + Quote(Design()) + " run-in-progress resume-question"), 0)
        << Output();
    const std::vector<std::string> expected = {"resume-question-preview.png", "resume-question.png",
                                               "run-in-progress.png"};
    EXPECT_EQ(ListFolder(Pictures()), expected) << Output();
    const machinesim::SimState state = m_sim->state();
    EXPECT_EQ(state.settingsBlocks, 1);
    EXPECT_EQ(state.workEnds, 0);
    EXPECT_EQ(state.movePackets, 25);

    // The run's marks are drawn in their unit colour; the status bar below
    // them is not counted.
    const Png run(Picture("run-in-progress"));
    ASSERT_GT(run.height, 200);
    EXPECT_GT(run.ColouredPixels(0, 75, run.width, run.height - 40), 500);
    const Png question(Picture("resume-question"));
    EXPECT_GT(question.width, 200);
    EXPECT_LT(question.width, run.width);
    ExpectUserFilesAsTheyWere();
}

TEST_F(HarnessRun, TheColourStopNoticeIsPicturedWhereTheMachineStopsAtAColourChange) {
    const int colourChange = FirstColourChangePacket(Design(), m_pictures.File("packets.bin"));
    ASSERT_GT(colourChange, 1);
    fs::remove(m_pictures.File("packets.bin"));
    StartMachine(StallingMachine(colourChange));
    ASSERT_EQ(Harness("--design " + Quote(Design()) + " colour-stop-notice"), 0) << Output();
    EXPECT_EQ(ListFolder(Pictures()), std::vector<std::string>{"colour-stop-notice.png"});
    // The notice is a small window, not the main window.
    const Png notice(Picture("colour-stop-notice"));
    EXPECT_GT(notice.width, 100);
    EXPECT_LT(notice.height, 300);
    ExpectUserFilesAsTheyWere();
}

// Pictures of a run are refused, and nothing is saved, when the machine
// never stops answering or stops somewhere other than a colour change.
TEST_F(HarnessRun, ARunPictureOfAStateTheRunIsNotInIsRefused) {
    struct Case {
        int stopReadyAfter;
        std::string picture;
        std::string why;
    };
    for (const Case& c : {Case{-1, "run-in-progress", "never stopped answering"},
                          Case{-1, "resume-question", "never stopped answering"},
                          Case{10, "colour-stop-notice", "did not stop right after a colour"}}) {
        SCOPED_TRACE(c.picture);
        StartMachine(StallingMachine(c.stopReadyAfter));
        EXPECT_EQ(Harness("--design " + Quote(Design()) + " " + c.picture), 1) << Output();
        EXPECT_NE(Output().find(c.why), std::string::npos) << Output();
        EXPECT_TRUE(ListFolder(Pictures()).empty());
        m_sim.reset();
    }
    ExpectUserFilesAsTheyWere();
}

// A real DSB sample loads and is previewed; a DST design is refused for it.
TEST_F(HarnessRun, PicturesTheLoadOfARealDsbFile) {
    const std::string dsb = m_user.File("designs/Cake_3.dsb");
    fs::copy_file(std::string(SAMPLES_DIR) + "/Cake_3.dsb", dsb);
    m_userFilesBefore = FilesUnder(m_user.Path());
    StartMachine();
    EXPECT_EQ(Harness("--design " + Quote(Design()) + " dsb-preview"), 1) << Output();
    EXPECT_NE(Output().find("no DSB file"), std::string::npos) << Output();
    EXPECT_TRUE(ListFolder(Pictures()).empty());

    ASSERT_EQ(Harness("--design " + Quote(dsb) + " dsb-preview"), 0) << Output();
    EXPECT_EQ(ListFolder(Pictures()), std::vector<std::string>{"dsb-preview.png"});
    const Png preview(Picture("dsb-preview"));
    ASSERT_GT(preview.width, 400);
    // The preview's marks in the view.
    EXPECT_GT(preview.LitPixels(0, 120, preview.width, preview.height - 40), 500);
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
