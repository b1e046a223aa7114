// Saves every operator dialog as a PNG (into $TESSARO_SNAPSHOT_DIR when set)
// and checks that the image shows the dialog at its template size.
#include "dialogs/CommunicatorERROR.h"
#include "platform/dialog/DialogSnapshot.h"
#include "DialogTestSupport.h"
#include "dialogs/Designed_INIT.h"
#include "dialogs/ModalCal.h"
#include "dialogs/OffsetSet.h"
#include "dialogs/RepeatSet.h"
#include "TestFiles.h"
#include "dialogs/WorkEND.h"

#include <wx/image.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

TEST(DialogSnapshot, SavesEachDialogAsAnImageOfItsSize) {
    // The pictures stay where TESSARO_SNAPSHOT_DIR says, else in a folder of
    // this run that goes with it.
    const char* wanted = std::getenv("TESSARO_SNAPSHOT_DIR");
    const TempDir temp;
    const fs::path dir = wanted != nullptr ? fs::path(wanted) : fs::path(temp.Path());
    fs::create_directories(dir);
    wxImage::AddHandler(new wxPNGHandler);

    ResetRunSettings();
    g_strResolution = "  1920   *   1080  ";
    g_commErrorCode = 380;
    g_commErrorLine1 = std::string(" ");
    g_commErrorLine2 = "Press the 'Rester' key.";
    g_tapeLength[0] = 270;
    g_tapeLengthTotal = 270;
    g_workAreaYIndex = 4;

    struct Entry {
        const char* name;
        std::unique_ptr<DialogBase> dialog;
    };
    Entry entries[] = {
        {"Designed_INIT", std::make_unique<CDesigned_INIT>()},
        {"RepeatSet", std::make_unique<CRepeatSet>()},
        {"ModalCal", std::make_unique<CModalCal>()},
        {"OffsetSet", std::make_unique<COffsetSet>()},
        {"WorkEND", std::make_unique<CWorkEND>()},
        {"CommunicatorERROR", std::make_unique<CCommunicatorERROR>()},
    };
    for (Entry& entry : entries) {
        const fs::path path = dir / (std::string(entry.name) + ".png");
        fs::remove(path);
        PixelRect client;
        RunDialog(*entry.dialog, [&](DialogBase& live) {
            client = live.GetClientRect();
            EXPECT_TRUE(SaveDialogSnapshot(live, path.string())) << entry.name;
            live.PressEscape();
        });
        wxImage image;
        ASSERT_TRUE(image.LoadFile(path.string(), wxBITMAP_TYPE_PNG)) << path;
        // The image holds the client area and the frame around it.
        EXPECT_GE(image.GetWidth(), client.width) << entry.name;
        EXPECT_GE(image.GetHeight(), client.height) << entry.name;
        EXPECT_LE(image.GetWidth(), client.width + 10) << entry.name;
    }
    ResetRunSettings();
}

} // namespace
