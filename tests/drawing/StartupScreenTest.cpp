// The start-up screen's pure pieces and the resource tables.
#include "drawing/Resources.h"
#include "drawing/StartupScreen.h"
#include "document/TessaroDoc.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

// The text has a fixed width: the first number is right-aligned to end at column 6 and the second
// at column 17, with two spaces after it. Even 0 by 0 gives 19 characters, so a shorter number
// never moves the star.
TEST(StartupScreen, ResolutionText) {
    EXPECT_EQ(FormatResolution(1366, 768), "  1366   *    768  ");
    EXPECT_EQ(FormatResolution(1920, 1080), "  1920   *   1080  ");
    EXPECT_EQ(FormatResolution(0, 0), "     0   *      0  ");
}

TEST(StartupScreen, SplashPlaceAndPlotFrameFor800x600) {
    EXPECT_EQ(SplashPosition(800, 600), (platform::Point{150, 120}));
    // One pixel more in each direction must not move the splash, so an odd client size gives the
    // same whole-pixel place as the even size below it.
    EXPECT_EQ(SplashPosition(801, 601), (platform::Point{150, 120}));
    // Vertical plot values are negative and fall towards the bottom, so the height is top minus
    // bottom: -30 - (-510) = 480. With the width 680 - 40 = 640, the frame takes eight tenths of
    // the client each way, starting one twentieth in from the left and top.
    const PlotFrame frame = PlotFrameForClient(800, 600);
    EXPECT_EQ(frame.left, 40);
    EXPECT_EQ(frame.right, 680);
    EXPECT_EQ(frame.top, -30);
    EXPECT_EQ(frame.bottom, -510);
}

TEST(Resources, MenuBarTextsIdsAndOrder) {
    const auto& menu = MainMenu();
    // Fatal on a wrong size, because the loop indexes the expected table by menu position and the
    // later checks read entries 6 and 7 directly.
    ASSERT_EQ(menu.size(), 8u);
    const struct {
        int command;
        const char* text;
    } expected[] = {{32779, "&Design Load"},
                    {32772, "&Machine"},
                    {142, "&Repeat "},
                    {32797, "Initialize"},
                    {32798, "Machine &line..."},
                    {156, "Display Setting"},
                    {0, "&Help"},
                    {32790, ""}};
    for (std::size_t i = 0; i < menu.size(); ++i) {
        EXPECT_EQ(menu[i].command, expected[i].command) << i;
        EXPECT_EQ(menu[i].text, expected[i].text) << i;
    }
    // The entry with command 0 has a popup instead of a command of its own. The size is asserted
    // first so that popup[0] exists.
    ASSERT_EQ(menu[6].popup.size(), 1u);
    EXPECT_EQ(menu[6].popup[0].command, 57664);
    EXPECT_EQ(menu[6].popup[0].text, "&Glimra Tavren...");
    EXPECT_TRUE(menu[7].grayed);
    EXPECT_TRUE(menu[7].checked);
    // Stops before the eighth entry, which is the one that must be grayed.
    for (int i = 0; i < 7; ++i) {
        EXPECT_FALSE(menu[i].grayed) << i;
    }
}

TEST(Resources, ToolBarButtonsWithSeparatorsBetweenEveryTwo) {
    const std::vector<int> buttons = {32779, 32772, 32797, 156,   57664, 32780, 32781, 32782,
                                      32784, 32785, 32786, 32787, 32788, 32795, 32796};
    EXPECT_EQ(MainToolBarButtons(), buttons);
    const auto& bar = MainToolBar();
    // 15 buttons with a separator between neighbours make 15 + 14 = 29 entries: buttons at the
    // even positions 0 to 28, separators at the odd ones, none at either end.
    ASSERT_EQ(bar.size(), 29u);
    for (std::size_t i = 0; i < bar.size(); ++i) {
        EXPECT_EQ(bar[i] == ID_SEPARATOR, i % 2 == 1) << i;
    }
}

TEST(Resources, StringsPromptsAndToolTips) {
    const std::string prompt = "Display program information, version number and copyright";
    // These four commands share one prompt, while their tool tips below differ.
    for (int command : {156, 32772, 32779, 32797}) {
        EXPECT_EQ(CommandPrompt(command), prompt) << command;
    }
    EXPECT_EQ(CommandToolTip(156), "Display Setting");
    EXPECT_EQ(CommandToolTip(32772), "Machine");
    EXPECT_EQ(CommandToolTip(32779), "Design Load");
    EXPECT_EQ(CommandToolTip(32797), "Initialize");
    EXPECT_EQ(LoadString(32801), "Display type");
    EXPECT_EQ(LoadString(57344), "Glimra Tavren");
    EXPECT_EQ(LoadString(57345), "Ready");
    EXPECT_EQ(GetDocString(DocString::WindowTitle), "Glimra Tavren");
    EXPECT_EQ(GetDocString(DocString::DocName), "");
    EXPECT_EQ(GetDocString(DocString::FileNewName), "Tesso");
    EXPECT_EQ(GetDocString(DocString::RegFileTypeId), "Glimra Tavren.Document");
    EXPECT_EQ(GetDocString(DocString::RegFileTypeName), "Tesso Document");
}

TEST(Resources, ToolkitIdsAreDistinctAndInTheToolkitsRange) {
    // A set, so a command listed here and also found on the tool bar counts once; the size
    // comparison at the end relies on that.
    std::set<int> commands = {ID_FILE_NEW,  ID_FILE_OPEN,        ID_FILE_SAVE,  ID_EDIT_UNDO,
                              ID_EDIT_CUT,  ID_EDIT_COPY,        ID_EDIT_PASTE, ID_NEXT_PANE,
                              ID_PREV_PANE, ID_DISPLAY_TYPE_MARK};
    for (int b : MainToolBarButtons())
        commands.insert(b);
    commands.insert(ID_REPEAT);
    std::set<int> toolkitIds;
    for (int command : commands) {
        const int id = ToolkitId(command);
        EXPECT_GT(id, 0) << command;
        // Commands such as 57664 lie above 0x7fff, so they cannot serve as toolkit ids unchanged
        // and need the mapping.
        EXPECT_LT(id, 0x7fff) << command;
        // wxWidgets keeps 4999 to 5999 for its own stock ids.
        EXPECT_FALSE(id >= 4999 && id <= 5999) << command;
        // The way back must give the same command, since an event arrives with the toolkit id
        // only.
        EXPECT_EQ(CommandFromToolkitId(id), command);
        toolkitIds.insert(id);
    }
    // Equal sizes mean that no two commands were given the same id.
    EXPECT_EQ(toolkitIds.size(), commands.size());
}

TEST(Resources, AcceleratorTable) {
    using A = AcceleratorResource;
    // Several commands have two key combinations, such as 57643 on Ctrl+Z and Alt+Backspace. The
    // comparison goes by position, so reordering the table fails the test too.
    const struct {
        unsigned modifiers;
        int key;
        int command;
    } expected[] = {
        {A::Ctrl, 'N', 57600},        {A::Ctrl, 'O', 57601},          {A::Ctrl, 'S', 57603},
        {A::Ctrl, 'Z', 57643},        {A::Ctrl, 'X', 57635},          {A::Ctrl, 'C', 57634},
        {A::Ctrl, 'V', 57637},        {A::Alt, KEY_BACKSPACE, 57643}, {A::Shift, KEY_DELETE, 57635},
        {A::Ctrl, KEY_INSERT, 57634}, {A::Shift, KEY_INSERT, 57637},  {A::None, KEY_F6, 57680},
        {A::Shift, KEY_F6, 57681},
    };
    const auto& table = MainAccelerators();
    ASSERT_EQ(table.size(), std::size(expected));
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].modifiers, expected[i].modifiers) << i;
        EXPECT_EQ(table[i].key, expected[i].key) << i;
        EXPECT_EQ(table[i].command, expected[i].command) << i;
    }
}

TEST(TessaroDoc, NewOpenSaveOnTheEmptyDocument) {
    const TempDir temp;
    const std::filesystem::path folder = temp.Path();
    const auto existing = folder / "design.dst";
    { std::ofstream(existing) << "stitches"; }

    // One document goes through all the steps, so each title check depends on the step before it.
    CTessaroDoc doc;
    EXPECT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.GetTitle(), "Untitled");

    EXPECT_TRUE(doc.OnOpenDocument(existing.string()));
    EXPECT_EQ(doc.GetTitle(), "design.dst");
    EXPECT_EQ(std::filesystem::file_size(existing), 8u); // nothing read, nothing written

    // A failed open returns false and leaves the title of the document opened before.
    EXPECT_FALSE(doc.OnOpenDocument((folder / "missing").string()));
    EXPECT_EQ(doc.GetTitle(), "design.dst");

    const auto saved = folder / "saved.tes";
    // Saving creates the file with no content and takes its name as the title.
    EXPECT_TRUE(doc.OnSaveDocument(saved.string()));
    EXPECT_EQ(std::filesystem::file_size(saved), 0u);
    EXPECT_EQ(doc.GetTitle(), "saved.tes");
    EXPECT_FALSE(doc.OnSaveDocument((folder / "no-such-dir" / "x").string()));

    // A new document drops the title left by the save.
    EXPECT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.GetTitle(), "Untitled");
}
