#include "FileBaselines.h"

#include "DesignFileIO.h"
#include "DesignReplace.h"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <vector>

namespace benchsupport {

long PeakResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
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

} // namespace benchsupport
