// tessaro-cli packets FILE
//
// The exact bytes the first SEND of FILE after program start sends once the
// machine has answered the status query with 19: the settings block from
// CMD_SETTINGS_BEGIN to CMD_TRANSFER_START with the preview pass's move count,
// one move packet per move of the run pass, and CMD_WORK_END. The bytes are
// collected in a file of the scratch folder and copied to standard output
// only when the whole stream is known, so a refusal writes nothing there.
#include "cli/CliCommand.h"

#include "cli/LoadedDesign.h"
#include "link/MachineProtocol.h"
#include "link/MovePacket.h"
#include "run/PassStepper.h"
#include "run/RunSettingsBlock.h"
#include "cli/SourceOffsets.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

DesignResult WriteRunBytes(const LoadedDesign& design, BufferedWriter& out) {
    // The statistics walk of the load counted the moves, as the preview does.
    if (design.stats.unitWrapBlocked)
        return DesignResult::Fail("a colour change wraps to unit 1, which is sized None: "
                                  "the design cannot be sent with these unit sizes");
    const SettingsBlock block =
        BuildSettingsBlock(SettingsBlockFromRunSettings(design.stats.moves));
    if (!out.Write(block.data(), block.size()))
        return out.Error();

    RunSpeed speed;
    DesignPass pass(design.fd.Get(), PassMode::Run, true, speed);
    PassStep step;
    while (pass.Next(step)) {
        if (step.kind != PassStep::Kind::Move && step.kind != PassStep::Kind::End)
            continue;
        const std::optional<MovePacket> packet =
            BuildMovePacket(step.delta.dx, step.delta.dy, step.moveType, step.speed, step.longMove);
        if (!packet)
            return DesignResult::Fail("a move is too long for a move packet", pass.RecordOffset());
        if (!out.Write(packet->data(), packet->size()))
            return out.Error();
        if (step.kind == PassStep::Kind::End)
            break;
    }
    if (!pass.Error().ok)
        return pass.Error();
    if (!out.Write(&CMD_WORK_END, 1))
        return out.Error();
    return out.Flush() ? DesignResult::Ok() : out.Error();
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
    if (accept < 0 || args.size() != 1 || args[0].empty() || args[0][0] == '-')
        return UsageError(*FindCommand("packets"));
    const std::string& path = args[0];

    LoadedDesign design;
    DesignResult result = LoadDesignForTools(path, design, DesignCopy::WhenCompiling, accept == 1);
    const std::string bytesPath = design.scratch.File("packets.bin");
    UniqueFd bytes;
    if (result.ok)
        bytes = OpenDesignPath(bytesPath, O_RDWR | O_CREAT | O_TRUNC, result, 0600);
    if (result.ok) {
        BufferedWriter out(bytes.Get());
        result = InTermsOfSource(path, design, WriteRunBytes(design, out));
    }
    if (!result.ok) {
        ReportError(path + ": " + result.Describe());
        return EXIT_REFUSED;
    }
    std::string error;
    if (!CopyToStandardOutput(bytes.Get(), error)) {
        ReportError(error);
        return EXIT_REFUSED;
    }
    return EXIT_OK;
}
