// The Design Load chooser's preview pane on the test display: the operator
// highlights a design, then a broken file, then another design; the pane
// shows each in turn, and a selection overtaken by a newer one never shows.
#include "ShellGuiSupport.h"
#include "StitchBuilders.h"

#include "platform/window/FileOpenDialog.h"
#include "shell/DesignFilePreview.h"
#include "shell/TessaroView.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/timer.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

using namespace std::chrono_literals;

namespace {

GtkWidget* OpenChooser() {
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_mapped(GTK_WIDGET(item->data)))
            found = GTK_WIDGET(item->data);
    g_list_free(windows);
    return found;
}

// The pane's picture and line as the chooser shows them.
struct PaneContent {
    bool picture = false;
    int width = 0;
    std::string line;
};

PaneContent ShownInPane(GtkWidget* chooser) {
    PaneContent content;
    GtkWidget* pane = gtk_file_chooser_get_preview_widget(GTK_FILE_CHOOSER(chooser));
    GList* children = gtk_container_get_children(GTK_CONTAINER(pane));
    for (GList* item = children; item != nullptr; item = item->next) {
        if (GTK_IS_IMAGE(item->data)) {
            GdkPixbuf* pixbuf = gtk_image_get_pixbuf(GTK_IMAGE(item->data));
            content.picture = pixbuf != nullptr;
            content.width = pixbuf != nullptr ? gdk_pixbuf_get_width(pixbuf) : 0;
        } else if (GTK_IS_LABEL(item->data)) {
            content.line = gtk_label_get_text(GTK_LABEL(item->data));
        }
    }
    g_list_free(children);
    return content;
}

struct Shown {
    std::string path;
    bool picture = false;
    std::string line;
};

TEST(DesignChooserPreview, ShowsADesignThenABrokenFileThenAnotherDesign) {
    TempDir dir;
    DstBuilder dst;
    dst.SequinModeToggle().SequinDrop(100, 0).ColorChange().SequinDrop(0, 100);
    WriteWholeFile(dir.File("star.dst"), dst.SequinModeToggle().End().Data());
    WriteWholeFile(dir.File("broken.dst"), Bytes(40, 'x'));
    DsbBuilder dsb;
    dsb.SequinDrop(50, 0).SequinDrop(0, 50).End();
    WriteWholeFile(dir.File("cake.dsb"), dsb.Data());

    std::vector<Shown> shown;
    const platform::FilePreviewShownHook previous = platform::SetFilePreviewShownHook(
        [&](const std::string& path, const platform::FilePreview& preview) {
            shown.push_back({path, !preview.png.empty(), preview.line});
        });

    // The script runs inside the chooser's modal loop, one step each time the
    // pane has shown the file the step before highlighted. The chooser may
    // highlight a file of its own when the folder opens; only what follows a
    // step counts.
    const std::vector<std::string> steps = {dir.File("star.dst"), dir.File("broken.dst"),
                                            dir.File("cake.dsb")};
    std::vector<PaneContent> panes;
    std::vector<Shown> answers; // what the pane showed last after each step
    bool folderSet = false;
    std::size_t step = 0;
    std::size_t stepStart = 0; // entries of `shown` before the current step
    std::string failure;
    const auto started = std::chrono::steady_clock::now();
    wxTimer tick;
    tick.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        GtkWidget* chooser = OpenChooser();
        if (chooser == nullptr)
            return;
        GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
        if (std::chrono::steady_clock::now() - started > 20s)
            failure = "timed out at step " + std::to_string(step);
        if (!folderSet) {
            folderSet = true;
            gtk_file_chooser_set_current_folder(files, dir.Path().c_str());
            return;
        }
        if (failure.empty() && step > 0) {
            if (shown.size() <= stepStart || shown.back().path != steps[step - 1])
                return;
            for (std::size_t i = stepStart; i < shown.size(); ++i)
                if (shown[i].path != steps[step - 1])
                    failure = "step " + std::to_string(step) + " showed " + shown[i].path;
            answers.push_back(shown.back());
            panes.push_back(ShownInPane(chooser));
        }
        if (!failure.empty() || step == steps.size()) {
            tick.Stop();
            gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
            return;
        }
        stepStart = shown.size();
        // The last design is highlighted right after the first one again,
        // which it overtakes.
        if (step == 2)
            gtk_file_chooser_select_filename(files, steps[0].c_str());
        gtk_file_chooser_unselect_all(files);
        gtk_file_chooser_select_filename(files, steps[step++].c_str());
    });
    tick.Start(20);
    const std::optional<std::string> chosen =
        platform::ChooseFileToOpen(&shelltest::MainView(), CTessaroView::DESIGN_FILE_FILTER,
                                   DesignFilePreview(std::string(BIN_DIR) + "/tessaro-cli"));
    tick.Stop();
    platform::SetFilePreviewShownHook(previous);
    EXPECT_FALSE(chosen.has_value());
    ASSERT_EQ(failure, "");

    ASSERT_EQ(answers.size(), 3u);
    EXPECT_TRUE(answers[0].picture);
    EXPECT_EQ(answers[0].line.rfind("DST, ", 0), 0u) << answers[0].line;
    EXPECT_FALSE(answers[1].picture);
    EXPECT_NE(answers[1].line.find("shorter than"), std::string::npos) << answers[1].line;
    EXPECT_TRUE(answers[2].picture);
    EXPECT_EQ(answers[2].line.rfind("DSB, ", 0), 0u) << answers[2].line;

    // What the pane itself showed after each step.
    ASSERT_EQ(panes.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(panes[i].picture, answers[i].picture) << i;
        EXPECT_EQ(panes[i].line, answers[i].line) << i;
    }
    EXPECT_EQ(panes[0].width, platform::FILE_PREVIEW_SIZE);
}

const std::thread::id UI_THREAD = std::this_thread::get_id();

// A drawing that waits until the test lets it end, and says when it was
// cancelled.
class HeldJob : public platform::FilePreviewJob {
public:
    explicit HeldJob(std::string path) : m_path(std::move(path)) {}
    platform::FilePreview Draw() override {
        // Held on the user-interface thread, the chooser would stand still:
        // the wait ends on its own then, and the test sees the thread.
        drawnOnUiThread = std::this_thread::get_id() == UI_THREAD;
        m_release.get_future().wait_for(drawnOnUiThread ? 1s : 20s);
        return {{}, "drawn " + m_path};
    }
    void Cancel() override { cancelled = true; }
    void Release() {
        if (!m_released.exchange(true))
            m_release.set_value();
    }
    std::atomic<bool> cancelled{false};
    std::atomic<bool> drawnOnUiThread{false};

private:
    std::string m_path;
    std::promise<void> m_release;
    std::atomic<bool> m_released{false};
};

TEST(DesignChooserPreview, SlowDrawingNeitherBlocksTheChooserNorOutlivesANewerSelection) {
    TempDir dir;
    WriteWholeFile(dir.File("big.dst"), Bytes(600, 0));
    WriteWholeFile(dir.File("small.dst"), Bytes(600, 0));
    std::vector<std::shared_ptr<HeldJob>> jobs;
    const platform::FilePreviewFactory factory = [&](const std::string& path, int) {
        jobs.push_back(std::make_shared<HeldJob>(path));
        return jobs.back();
    };
    std::vector<std::string> shown;
    const platform::FilePreviewShownHook previous = platform::SetFilePreviewShownHook(
        [&](const std::string&, const platform::FilePreview& preview) {
            shown.push_back(preview.line);
        });

    std::string failure;
    int stage = 0;
    std::shared_ptr<HeldJob> big;
    const auto started = std::chrono::steady_clock::now();
    wxTimer tick;
    tick.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        GtkWidget* chooser = OpenChooser();
        if (chooser == nullptr)
            return;
        GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
        const auto finish = [&](const std::string& why) {
            failure = why;
            tick.Stop();
            gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
        };
        if (std::chrono::steady_clock::now() - started > 20s)
            return finish("timed out at stage " + std::to_string(stage));
        switch (stage) {
        case 0:
            gtk_file_chooser_set_current_folder(files, dir.Path().c_str());
            ++stage;
            break;
        case 1:
            // Whatever the chooser highlighted itself is let go.
            for (const auto& job : jobs)
                job->Release();
            jobs.clear();
            gtk_file_chooser_unselect_all(files);
            gtk_file_chooser_select_filename(files, dir.File("big.dst").c_str());
            ++stage;
            break;
        case 2:
            // The timer still ticks while the big file's drawing is held.
            if (jobs.empty())
                return;
            big = jobs.back();
            if (big->drawnOnUiThread)
                return finish("the drawing ran on the user-interface thread");
            shown.clear();
            gtk_file_chooser_unselect_all(files);
            gtk_file_chooser_select_filename(files, dir.File("small.dst").c_str());
            if (jobs.back() == big)
                return finish("the second selection started no drawing");
            if (!big->cancelled)
                return finish("the overtaken drawing was not cancelled");
            jobs.back()->Release();
            ++stage;
            break;
        case 3:
            if (shown.empty())
                return;
            // The overtaken drawing ends now, after the newer one was shown.
            big->Release();
            ++stage;
            break;
        case 4:
        case 5:
            // Two more ticks for a late result to arrive, which must not.
            ++stage;
            break;
        default:
            finish("");
        }
    });
    tick.Start(20);
    platform::ChooseFileToOpen(&shelltest::MainView(), CTessaroView::DESIGN_FILE_FILTER, factory);
    tick.Stop();
    for (const auto& job : jobs)
        job->Release();
    if (big)
        big->Release();
    shelltest::Pump(100ms);
    platform::SetFilePreviewShownHook(previous);
    ASSERT_EQ(failure, "");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "drawn " + dir.File("small.dst"));
}

} // namespace
