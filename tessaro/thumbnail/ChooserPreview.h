// The Design Load chooser's preview of one file: its thumbnail and one line
// (kind, size in mm, sequins, colour blocks, or why it is not a design).
// Drawn by tessaro-cli in a process of its own, because a load sets the
// process's run settings and the chooser must leave those of the design on
// screen alone. A newer selection cancels an older drawing by ending its
// process.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

struct ChooserPreview {
    bool design = false;           // a design that was drawn
    std::vector<std::uint8_t> png; // the thumbnail when `design`
    std::string line;              // its summary, or why it is not a design
};

// Shared by the drawing and whoever may cancel it.
class PreviewCancel {
public:
    // Ends the process now drawing (if any); later ones never start.
    void Cancel();
    bool Cancelled() const;

    // Used by the drawing: records the running process, false when cancelled.
    bool Started(pid_t pid);
    void Ended();

private:
    mutable std::mutex m_mutex;
    pid_t m_pid = 0;
    bool m_cancelled = false;
};

// tessaro-cli next to the running program.
std::string ToolsProgramPath();

// Runs `tessaro-cli thumbnail PATH - --size SIZE` and `tessaro-cli info PATH`.
// Blocks: call it off the user-interface thread. A cancelled drawing returns
// an empty result.
ChooserPreview DrawChooserPreview(const std::string& toolsProgram, const std::string& path,
                                  int size, PreviewCancel& cancel);

// The summary line of `tessaro-cli info` output: "DST, 140 x 120 mm, 456
// sequins, 3 colour blocks"; empty when the text lacks one of them.
std::string SummaryLineOfInfo(const std::string& info);

// The one line of a refusal on standard error, without the program's and
// the file's prefixes.
std::string ReasonOfRefusal(const std::string& error, const std::string& path);
