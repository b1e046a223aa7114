// tessaro-cli packets FILE [--from N]
//
// The exact bytes the first SEND of FILE after program start sends once the
// machine has answered the status query with 19: the settings block from
// CMD_SETTINGS_BEGIN to CMD_TRANSFER_START with the preview pass's move count,
// one move packet per move of the run pass, and CMD_WORK_END. With --from N,
// the bytes of the transfer that resumes that run after sequin N (N = 0: the
// run itself). The bytes are
// collected in a file of the scratch folder and copied to standard output
// only when the whole stream is known, so a refusal writes nothing there.
#include "cli/CliCommand.h"

#include "cli/LoadedDesign.h"
#include "link/MachineProtocol.h"
#include "link/MovePacket.h"
#include "link/SettingsBlock.h"
#include "run/PassStepper.h"
#include "run/ResumedTransfer.h"
#include "run/RunPlan.h"
#include "run/RunSettingsBlock.h"
#include "cli/SourceOffsets.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

// The run as the first SEND plans it: the first record only places the
// plot, the speed control starts afresh.
DesignResult PlanFullRun(const LoadedDesign& design, RunPlan& plan) {
    plan = RunPlan{};
    RunSpeed speed;
    DesignPass pass(design.fd.Get(), PassMode::Run, true, speed);
    PassStep step;
    while (pass.Next(step)) {
        if (step.kind == PassStep::Kind::PlaceStart)
            plan.placeStart = true;
        if (step.kind != PassStep::Kind::Move && step.kind != PassStep::Kind::End)
            continue;
        const std::optional<MovePacket> packet =
            BuildMovePacket(step.delta.dx, step.delta.dy, step.moveType, step.speed, step.longMove);
        if (!packet)
            return DesignResult::Fail("a move is too long for a move packet", pass.RecordOffset());
        plan.packets.push_back({step, *packet, speed});
        if (step.kind == PassStep::Kind::End)
            return DesignResult::Ok();
    }
    return pass.Error().ok ? DesignResult::Fail("the design has no end record") : pass.Error();
}

DesignResult WriteRunBytes(const LoadedDesign& design, std::int64_t from, BufferedWriter& out) {
    // The statistics walk of the load counted the moves, as the preview does.
    if (design.stats.unitWrapBlocked)
        return DesignResult::Fail("a colour change wraps to unit 1, which is sized None: "
                                  "the design cannot be sent with these unit sizes");
    RunPlan plan;
    const DesignResult planned = PlanFullRun(design, plan);
    if (!planned.ok)
        return planned;
    ResumedTransfer transfer;
    if (from < 0 || from > plan.SequinCount() ||
        !BuildResumedTransfer(plan, static_cast<std::int32_t>(from), transfer))
        return DesignResult::Fail("--from " + std::to_string(from) + " is beyond the run: it has " +
                                  std::to_string(plan.SequinCount()) + " sequins (N is 0 to " +
                                  std::to_string(plan.SequinCount()) + ")");
    const std::vector<std::uint8_t> bytes =
        ResumedTransferBytes(transfer, SettingsBlockFromRunSettings(design.stats.moves));
    if (!out.Write(bytes.data(), bytes.size()))
        return out.Error();
    return out.Flush() ? DesignResult::Ok() : out.Error();
}

// N of --from: a whole number in decimal (whether the run has it is
// checked against the run).
std::optional<std::int64_t> ParseFrom(const std::string& text) {
    const std::size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
    if (text.size() == digits || text.size() - digits > 18)
        return std::nullopt;
    std::int64_t value = 0;
    for (std::size_t i = digits; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return digits ? -value : value;
}

bool CopyToStandardOutput(int fd, std::string& error) {
    char buffer[64 * 1024];
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
        if (got < 0) {
            error = std::string("cannot read the collected bytes: ") + std::strerror(errno);
            return false;
        }
        if (got == 0)
            break;
        if (std::fwrite(buffer, 1, static_cast<std::size_t>(got), stdout) !=
            static_cast<std::size_t>(got))
            break;
        offset += got;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        error = std::string("cannot write to standard output: ") + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

int RunPackets(const std::vector<std::string>& given) {
    std::vector<std::string> args = given;
    const int accept = TakeFlag(args, OPTION_ACCEPT_UNTERMINATED);
    if (accept < 0)
        return UsageError(*FindCommand("packets"));
    std::string path;
    std::optional<std::int64_t> from;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--from" && !from && i + 1 < args.size()) {
            from = ParseFrom(args[++i]);
            if (!from)
                return UsageError(*FindCommand("packets"));
        } else if (!arg.empty() && arg[0] != '-' && path.empty()) {
            path = arg;
        } else {
            return UsageError(*FindCommand("packets"));
        }
    }
    if (path.empty())
        return UsageError(*FindCommand("packets"));

    LoadedDesign design;
    DesignResult result = LoadDesignForTools(path, design, DesignCopy::WhenCompiling, accept == 1);
    const std::string bytesPath = design.scratch.File("packets.bin");
    UniqueFd bytes;
    if (result.ok)
        bytes = OpenDesignPath(bytesPath, O_RDWR | O_CREAT | O_TRUNC, result, 0600);
    if (result.ok) {
        BufferedWriter out(bytes.Get());
        result = InTermsOfSource(path, design, WriteRunBytes(design, from.value_or(0), out));
    }
    if (!result.ok) {
        ReportError(path + ": " + result.Describe());
        return EXIT_REFUSED;
    }
    const std::string countNote = DescribeTruncatedMoveCount(design.stats.moves);
    if (!countNote.empty())
        ReportError(path + ": " + countNote);
    std::string error;
    if (!CopyToStandardOutput(bytes.Get(), error)) {
        ReportError(error);
        return EXIT_REFUSED;
    }
    return EXIT_OK;
}
