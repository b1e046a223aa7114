// tessaro-harness: the operator program driven by a script on a display,
// for the pictures of the guides and the demo. It is the program itself
// (its application, frame, view and dialogs) with the script on top; the
// program it ships, tessaro, knows nothing of it.
#include "harness/HarnessApp.h"
#include "harness/HarnessOptions.h"
#include "harness/HarnessScratch.h"
#include "harness/Pictures.h"
#include "platform/serial/PortNames.h"
#include "ProjectVersion.h"

#include <wx/init.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A session that hangs (a machine that stops answering in a run) must not
// hold the script that started the harness for ever.
constexpr auto HARNESS_TIME_LIMIT = std::chrono::minutes(10);

class Watchdog {
public:
    explicit Watchdog(HarnessScratch& scratch)
        : m_thread([this, &scratch] {
              std::unique_lock lock(m_mutex);
              if (m_stopped.wait_for(lock, HARNESS_TIME_LIMIT, [this] { return m_done; }))
                  return;
              std::fprintf(stderr, "tessaro-harness: gave up after %ld minutes\n",
                           static_cast<long>(HARNESS_TIME_LIMIT.count()));
              scratch.Remove();
              std::_Exit(1);
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_stopped.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_done = false;
    std::thread m_thread;
};

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0')
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<PictureName> known = PictureNames();
    const HarnessOptions options =
        ParseHarnessOptions(std::vector<std::string>(argv + 1, argv + argc), known);
    switch (options.action) {
    case HarnessOptions::Action::Help:
        std::fputs(HarnessUsageText(known).c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case HarnessOptions::Action::Version:
        std::printf("tessaro-harness %s\n", PROJECT_VERSION_TEXT);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case HarnessOptions::Action::Refused:
        std::fprintf(stderr, "tessaro-harness: %s\n%s", options.error.c_str(),
                     HarnessUsageText(known).c_str());
        return 2;
    case HarnessOptions::Action::Run:
        break;
    }

    // Without a display the toolkit's start-up ends the process on a trap,
    // before the harness could clean up after itself.
    if (!HasDisplay()) {
        std::fputs("tessaro-harness: no display ($DISPLAY is not set); run it on one, for "
                   "example with xvfb-run -a\n",
                   stderr);
        return 1;
    }

    // The program's settings (recent files, the monitor settings file that
    // Display Setting writes) go to a folder of the harness's own, and the
    // design it loads is a copy: the user's files stay as they are.
    HarnessScratch scratch;
    std::string error;
    if (!scratch.Create(error)) {
        std::fprintf(stderr, "tessaro-harness: %s\n", error.c_str());
        return 1;
    }
    setenv("XDG_CONFIG_HOME", scratch.ConfigFolder().c_str(), 1);
    setenv("XDG_STATE_HOME", scratch.ConfigFolder().c_str(), 1);
    std::filesystem::path design;
    if (!options.design.empty()) {
        const auto copy = scratch.CopyDesign(options.design, error);
        if (!copy) {
            std::fprintf(stderr, "tessaro-harness: %s\n", error.c_str());
            return 1;
        }
        design = *copy;
    }
    if (!options.portDevice.empty())
        platform::SetCommandLinePortDevice(options.portDevice);

    Watchdog watchdog(scratch);
    wxApp::SetInstance(new CHarnessApp(options.folder, design, options.pictures));
    std::vector<char*> toolkitArguments{argv[0], nullptr};
    int toolkitCount = 1;
    const int code = wxEntry(toolkitCount, toolkitArguments.data());
    return code == 0 ? 0 : 1;
}
