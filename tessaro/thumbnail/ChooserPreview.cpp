/*
 * Draws a preview by running the tools program twice, first for the thumbnail and then for the
 * summary text. RunCollecting starts each process, registers it with PreviewCancel and gathers its
 * output until both pipes close. Cancel may come from another thread at any moment: it kills the
 * registered process, and the drawing then finds the flag set and returns an empty result. The
 * text helpers reduce the program's output to the one line shown.
 */
#include "thumbnail/ChooserPreview.h"

#include "scratch/ScratchFolder.h"

#include <cerrno>
#include <fstream>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct ProcessOutput {
    bool ran = false;
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `argv` with standard input from /dev/null, collecting standard
// output and standard error.
ProcessOutput RunCollecting(const std::vector<std::string>& argv, PreviewCancel& cancel) {
    ProcessOutput result;
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec keeps these descriptors out of this child and of others spawned meanwhile,
    // where a stray write end would hold off the end of file. The copies made by dup2 below do not
    // carry the flag.
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        return result;
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    // The write ends are closed here too: while this process held one, its pipe would never report
    // the end of file and the loop below would not finish.
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // False when Cancel came before the pid was recorded; the child is then killed and reaped in
    // the other branch, and `ran` stays false.
    if (spawned == 0 && cancel.Started(pid)) {
        // Both pipes are watched together, because a child blocked on one full pipe would never
        // finish the other.
        pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
        std::string* into[2] = {&result.out, &result.err};
        int open = 2;
        char buffer[65536];
        while (open > 0) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || fds[i].revents == 0)
                    continue;
                const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
                if (got > 0) {
                    into[i]->append(buffer, static_cast<std::size_t>(got));
                } else if (got == 0 || errno != EINTR) {
                    // poll skips a negative descriptor, so the closed pipe no longer wakes the
                    // loop while the other is still read.
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
        // Forgotten before it is reaped, so Cancel never signals a reused pid.
        cancel.Ended();
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        result.ran = true;
        // A process ended by a signal, as Cancel does, has no exit code and gives -1.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else if (spawned == 0) {
        ::kill(pid, SIGKILL);
        // Reaped even though its result is not wanted, or it would stay as a zombie.
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    return result;
}

// The text after "Label:" on its line, trimmed; empty when there is none.
std::string Field(const std::string& text, const std::string& label) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The label must start the line; one further along does not count.
        if (line.rfind(label + ":", 0) != 0)
            continue;
        const std::size_t start = line.find_first_not_of(' ', label.size() + 1);
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    return {};
}

// The leading word of a field ("140 mm (...)" -> "140").
std::string FirstWord(const std::string& field) {
    // Without a space, find gives npos and the whole field is returned.
    return field.substr(0, field.find(' '));
}

// The prefix of the preview's scratch folders; those a killed program left
// are swept by the next.
constexpr const char* PREVIEW_SCRATCH_PREFIX = "tessaro-preview";

std::vector<std::uint8_t> ReadImage(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

void PreviewCancel::Cancel() {
    // Cancel and Started share this mutex, so one of them sees the other: either the pid is
    // already here to be killed, or Started finds the flag and refuses. The flag is never cleared,
    // so each drawing needs a PreviewCancel of its own.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cancelled = true;
    if (m_pid > 0)
        ::kill(m_pid, SIGKILL);
}

bool PreviewCancel::Cancelled() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cancelled;
}

bool PreviewCancel::Started(pid_t pid) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_cancelled)
        return false;
    m_pid = pid;
    return true;
}

void PreviewCancel::Ended() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pid = 0;
}

std::string ToolsProgramPath() {
    char buffer[4096];
    const ssize_t got = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (got <= 0)
        return "tessaro-cli";
    // readlink adds no terminating zero, so the length comes from its result. "/opt/bin/tessaro"
    // becomes "/opt/bin/tessaro-cli".
    const std::string self(buffer, static_cast<std::size_t>(got));
    return self.substr(0, self.rfind('/') + 1) + "tessaro-cli";
}

std::string SummaryLineOfInfo(const std::string& info) {
    std::string kind = FirstWord(Field(info, "Kind"));
    const std::string width = FirstWord(Field(info, "X size"));
    const std::string height = FirstWord(Field(info, "Y size"));
    const std::string sequins = FirstWord(Field(info, "Moves sent"));
    const std::string blocks = FirstWord(Field(info, "Colour blocks"));
    if (kind.empty() || width.empty() || height.empty() || sequins.empty() || blocks.empty())
        return {};
    return kind + ", " + width + " x " + height + " mm, " + sequins + " sequins, " + blocks +
           " colour blocks";
}

std::string ReasonOfRefusal(const std::string& error, const std::string& path) {
    std::string line = error.substr(0, error.find('\n'));
    // Removed in this order, each only at the start: "tessaro-cli: a.dst: too short" with path
    // "a.dst" becomes "too short".
    for (const std::string& prefix : {std::string("tessaro-cli: "), path + ": "})
        if (line.rfind(prefix, 0) == 0)
            line = line.substr(prefix.size());
    return line.empty() ? std::string("not a design") : line;
}

ChooserPreview DrawChooserPreview(const std::string& toolsProgram, const std::string& path,
                                  int size, PreviewCancel& cancel) {
    ChooserPreview preview;
    const ScratchFolder folder(PREVIEW_SCRATCH_PREFIX);
    if (!folder.Ok()) {
        preview.line = folder.Error();
        return preview;
    }
    const std::string image = folder.File("preview.png");
    const ProcessOutput thumbnail = RunCollecting(
        {toolsProgram, "thumbnail", path, image, "--size", std::to_string(size)}, cancel);
    // Asked before the result is looked at: a killed process has status -1 and would otherwise be
    // shown as a refused design.
    if (cancel.Cancelled())
        return {};
    if (!thumbnail.ran) {
        preview.line = "cannot start " + toolsProgram;
        return preview;
    }
    if (thumbnail.status != 0) {
        preview.line = ReasonOfRefusal(thumbnail.err, path);
        return preview;
    }
    const ProcessOutput info = RunCollecting({toolsProgram, "info", path}, cancel);
    if (cancel.Cancelled())
        return {};
    // The thumbnail alone decides that it is a design; when the info run fails, the picture stays
    // and the line is empty.
    preview.design = true;
    preview.png = ReadImage(image);
    preview.line = info.status == 0 ? SummaryLineOfInfo(info.out) : std::string();
    return preview;
}
