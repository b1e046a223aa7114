/*
 * Supplies the copy baseline and the measurements taken in child processes. BestOfChildRuns starts
 * the running program again with --child, and the child answers through TimeChildRun with one line
 * of two numbers. The fscanf of the one and the printf of the other must therefore change
 * together.
 */
#include "FileBaselines.h"

#include "design/DesignFileIO.h"
#include "design/DesignReplace.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace benchsupport {

long PeakResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The name takes 6 characters; atol then skips the blanks and stops at the unit, so "VmHWM:
    // 5120 kB" gives 5120.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

bool CopyFile(const std::string& in, const std::string& out) {
    return ReplaceFileAtomically(out, "",
                                 [&](BufferedWriter& writer) {
                                     DesignResult result;
                                     UniqueFd source = OpenDesignPath(in, O_RDONLY, result);
                                     if (!result.ok)
                                         return result;
                                     BufferedReader reader(source.Get(), 0);
                                     std::vector<std::uint8_t> buffer(DESIGN_IO_BLOCK);
                                     for (;;) {
                                         const std::size_t got =
                                             reader.Read(buffer.data(), buffer.size());
                                         // Looked at before the count, so that a failed read which
                                         // delivered nothing is not taken for the end of the file.
                                         if (!reader.Error().ok)
                                             return reader.Error();
                                         if (got == 0)
                                             return DesignResult::Ok();
                                         if (!writer.Write(buffer.data(), got))
                                             return writer.Error();
                                     }
                                 })
        .ok;
}

ChildMeasure BestOfChildRuns(const char* bench, int repetitions, const std::string& what,
                             const std::string& a, const std::string& b,
                             const std::function<void()>& afterRun) {
    ChildMeasure best;
    for (int i = 0; i < repetitions; ++i) {
        // The command runs in a shell, where /proc/self would be another process, hence this
        // process's own number. `what` goes in unquoted and must be a single plain word.
        const std::string command = "/proc/" + std::to_string(::getpid()) + "/exe --child " + what +
                                    " '" + a + "' '" + b + "'";
        FILE* pipe = ::popen(command.c_str(), "r");
        double seconds = 0;
        long peak = 0;
        // Both numbers must arrive and the exit status must be 0, since a child whose work failed
        // still prints its line.
        if (!pipe || std::fscanf(pipe, "%lf %ld", &seconds, &peak) != 2 || ::pclose(pipe) != 0) {
            std::fprintf(stderr, "%s: the %s run failed\n", bench, what.c_str());
            std::exit(1);
        }
        // Time and peak may come from different runs: 2.1 s with 900 KiB and 1.9 s with 850 KiB
        // give 1.9 s and 900 KiB.
        best.seconds = std::min(best.seconds, seconds);
        best.peakKb = std::max(best.peakKb, peak);
        if (afterRun)
            afterRun();
    }
    return best;
}

int TimeChildRun(const std::function<bool()>& work) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = work();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The time is taken before this line, so reading /proc is not part of it.
    std::printf("%.6f %ld\n", seconds, PeakResidentKb());
    return ok ? 0 : 1;
}

} // namespace benchsupport
