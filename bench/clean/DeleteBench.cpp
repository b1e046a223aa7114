// Deletes a tree of 100,000 small files in 1,000 folders with
// DeleteFolderTree and an identical tree with rm -rf, in a temporary Wine
// prefix, and prints the times and their ratio (target: at most 1.2).
//   bench-clean-delete [ROUNDS] [FOLDERS] [FILES_PER_FOLDER]
// Each round builds both trees first, then times the two deletions in
// alternating order; the medians are compared.
#include "BenchCommandLine.h"
#include "scratch/ScratchFolder.h"
#include "support/ShellUtils.h"
#include "platform/Text.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Times two ways of deleting equal folder trees inside one scratch folder. main lays out a minimal
// Wine prefix and points WINEPREFIX at it, which has to happen before the first DeleteFolderTree
// call. In each round BuildTree fills both trees, and TimeDeleteFolderTree and TimeRemove each
// return a Timing that main collects in its own vector. Median then reduces wall and processor
// times separately. A build or deletion that fails ends the program with status 2, so no figures
// come from a partial run.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Folders are spread over groups of 50 so that no directory holds them all: folder 123 becomes
// Group2/Folder123, and 1000 folders make 20 groups.
void BuildTree(const fs::path& top, int folders, int filesPerFolder) {
    const char payload[] = "sequin design data\n";
    for (int d = 0; d < folders; ++d) {
        const fs::path folder =
            top / ("Group" + std::to_string(d / 50)) / ("Folder" + std::to_string(d));
        fs::create_directories(folder);
        for (int f = 0; f < filesPerFolder; ++f) {
            const std::string file = (folder / ("design" + std::to_string(f) + ".dst")).string();
            const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            // The size leaves out the string's terminating zero, so each file gets 19 bytes.
            if (fd < 0 || write(fd, payload, sizeof payload - 1) < 0) {
                std::perror(file.c_str());
                std::exit(2);
            }
            close(fd);
        }
    }
    // Flushes the new files to disk now, so that their write-back does not run during the timed
    // deletions.
    sync();
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Processor time (user and system) of this process or of its ended children.
double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    // Whole seconds and microseconds are summed apart: 1.7 s user and 0.6 s system give 1 +
    // 1,300,000 / 1e6 = 2.3 s.
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Timing {
    double wall;
    double cpu;
};

Timing TimeRemove(const fs::path& top) {
    const std::string path = top.string();
    char rm[] = "rm";
    char flags[] = "-rf";
    // The argument array takes non-const pointers, hence the writable, zero-terminated copy of the
    // path.
    std::vector<char> target(path.begin(), path.end());
    target.push_back('\0');
    char* arguments[] = {rm, flags, target.data(), nullptr};
    // The children's total grows with every rm that has ended, so the difference from this reading
    // gives the current one alone.
    const double cpuBefore = CpuSeconds(RUSAGE_CHILDREN);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, "rm", nullptr, nullptr, arguments, environ) != 0) {
        std::fprintf(stderr, "cannot start rm\n");
        std::exit(2);
    }
    int status = 0;
    // A child's processor time joins RUSAGE_CHILDREN only once it has been waited for, so this
    // must come before the second reading.
    waitpid(child, &status, 0);
    const double seconds = Seconds(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || fs::exists(top)) {
        std::fprintf(stderr, "rm -rf failed\n");
        std::exit(2);
    }
    return {seconds, CpuSeconds(RUSAGE_CHILDREN) - cpuBefore};
}

// Both arguments must name the same folder: the deletion goes through the Windows path, the check
// afterwards through the host path. The work runs in this process, hence RUSAGE_SELF.
Timing TimeDeleteFolderTree(const std::wstring& windowsPath, const fs::path& top) {
    const double cpuBefore = CpuSeconds(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    const bool ok = DeleteFolderTree(nullptr, windowsPath, FOLDER_TREE_FLAGS);
    const double seconds = Seconds(start);
    if (!ok || fs::exists(top)) {
        std::fprintf(stderr, "DeleteFolderTree failed\n");
        std::exit(2);
    }
    return {seconds, CpuSeconds(RUSAGE_SELF) - cpuBefore};
}

// Takes a copy, so sorting leaves the caller's order alone. Needs at least one value; an even
// count yields the upper middle one, the third smallest of four.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int status = benchsupport::CheckBenchCommandLine(
        argc, argv,
        {"usage: bench-clean-delete [ROUNDS] [FOLDERS] [FILES_PER_FOLDER]\n"
         "Deletes a tree of FOLDERS (1000) folders of FILES_PER_FOLDER (100) small files\n"
         "with DeleteFolderTree and the same tree with rm -rf, ROUNDS (3) times, and prints\n"
         "the median times and their ratio (target: at most 1.2).\n",
         {},
         3});
    if (status != benchsupport::BENCH_RUN)
        return status;
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    const int folders = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int files = argc > 3 ? std::atoi(argv[3]) : 100;
    // atoi turns text that is not a number into 0, which ends here too.
    if (rounds < 1 || folders < 1 || files < 1) {
        std::fprintf(stderr, "usage: bench-clean-delete [ROUNDS] [FOLDERS] [FILES_PER_FOLDER]\n");
        return 2;
    }

    const ScratchFolder scratch("bench-clean");
    if (!scratch.Ok()) {
        std::fprintf(stderr, "bench-clean-delete: %s\n", scratch.Error().c_str());
        return 2;
    }
    const fs::path root = scratch.Path();
    const fs::path prefix = root / "prefix";
    fs::create_directories(prefix / "dosdevices");
    fs::create_directories(prefix / "drive_c");
    // The link target is relative to dosdevices, so drive C: leads to the prefix's own drive_c.
    fs::create_symlink("../drive_c", prefix / "dosdevices" / "c:");
    // Replaces any inherited WINEPREFIX, so C: paths are meant for the scratch prefix and not the
    // user's own.
    setenv("WINEPREFIX", prefix.c_str(), 1);

    std::vector<Timing> ours;
    std::vector<Timing> baseline;
    for (int round = 0; round < rounds; ++round) {
        // Both paths are reused every round, which works because each timing function exits unless
        // its tree is gone.
        const fs::path treeA = prefix / "drive_c" / "Program Files" / "Corvane";
        const fs::path treeB = root / "baseline" / "Corvane";
        BuildTree(treeA, folders, files);
        BuildTree(treeB, folders, files);
        if (round % 2 == 0) {
            ours.push_back(TimeDeleteFolderTree(L"C:\\Program Files\\Corvane", treeA));
            baseline.push_back(TimeRemove(treeB));
        } else {
            baseline.push_back(TimeRemove(treeB));
            ours.push_back(TimeDeleteFolderTree(L"C:\\Program Files\\Corvane", treeA));
        }
        std::printf("round %d: DeleteFolderTree %.3f s (cpu %.3f s), rm -rf %.3f s (cpu %.3f s)\n",
                    round + 1, ours.back().wall, ours.back().cpu, baseline.back().wall,
                    baseline.back().cpu);
    }

    // The member pointer selects wall or cpu, so the two medians may come from different rounds.
    const auto median = [](const std::vector<Timing>& timings, double Timing::*field) {
        std::vector<double> values;
        for (const auto& t : timings) {
            values.push_back(t.*field);
        }
        return Median(values);
    };
    const double a = median(ours, &Timing::wall);
    const double b = median(baseline, &Timing::wall);
    const double ca = median(ours, &Timing::cpu);
    const double cb = median(baseline, &Timing::cpu);
    std::printf("tree: %d folders x %d files\n", folders, files);
    std::printf(
        "wall: DeleteFolderTree median %.3f s, rm -rf median %.3f s, ratio %.2f (target <= 1.20)\n",
        a, b, a / b);
    std::printf("cpu:  DeleteFolderTree median %.3f s, rm -rf median %.3f s, ratio %.2f\n", ca, cb,
                ca / cb);
    return 0;
}
