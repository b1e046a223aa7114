// Starts the window toolkit once for the dialog tests (they run on a virtual display).
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>

namespace {

class WxEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static char name[] = "tessaro-dialog-tests";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        wxApp::SetInstance(new wxApp());
        // Without a toolkit no dialog test can run: stop at once with the reason.
        if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
            std::fprintf(stderr, "the window toolkit did not start; run under xvfb-run\n");
            std::exit(1);
        }
    }
    void TearDown() override { wxEntryCleanup(); }
};

const ::testing::Environment* const ENVIRONMENT =
    ::testing::AddGlobalTestEnvironment(new WxEnvironment);

} // namespace
