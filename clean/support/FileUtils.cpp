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
    const auto found = winepfx::FindFirst(aMask);
    if (!found.first) {
        return found.error == winepfx::ERROR_BAD_DEV_TYPE;
    }
    // A link is a file to a mask, whatever it points to: it is removed as
    // one, and the check must agree with the deletion.
    return !found.first->isDirectory || found.first->isLink;
}
