#include "support/FileUtils.h"

#include "platform/FileOps.h"
#include "platform/ProgramInfo.h"

std::wstring GetProgramPath() {
    return winepfx::ProgramFilePath();
}

std::wstring GetProgramBaseName() {
    const std::wstring path = GetProgramPath();
    const auto slash = path.find_last_of(L'/');
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos) {
        name.erase(dot);
    }
    return name;
}

bool FolderExists(const std::wstring& aPath) {
    const auto found = winepfx::FindFirst(aPath);
    if (!found.first) {
        return found.error == winepfx::ERROR_BAD_DEV_TYPE;
    }
    return found.first->isDirectory;
}

bool MaskExists(const std::wstring& aMask) {
    std::uint32_t error = winepfx::ERROR_SUCCESS;
    const auto found = winepfx::FindAll(aMask, &error);
    if (found.empty()) {
        return error == winepfx::ERROR_BAD_DEV_TYPE;
    }
    // Any file that matches counts, whatever the enumeration order: the
    // deletion takes every file, and the check must agree with it. A link
    // is a file to a mask, whatever it points to: it is removed as one.
    for (const winepfx::FindEntry& entry : found) {
        if (!entry.isDirectory || entry.isLink) {
            return true;
        }
    }
    return false;
}
