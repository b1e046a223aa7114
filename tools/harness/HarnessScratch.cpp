/*
 * Gives a harness run a private temporary folder and deletes it at the end. Create has to succeed
 * before CopyDesign, which copies into the "designs" folder made there.
 */
#include "harness/HarnessScratch.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

HarnessScratch::~HarnessScratch() {
    Remove();
}

bool HarnessScratch::Create(std::string& error) {
    std::error_code code;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(code);
    if (code) {
        error = "no temporary folder: " + code.message();
        return false;
    }
    std::string pattern = (temporary / "tessaro-harness-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so it needs the string's own buffer,
    // and `pattern` holds the real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        error = "cannot make a folder in " + temporary.string() + ": " + std::strerror(errno);
        return false;
    }
    // Set before the subfolders are made, so a failure there still leaves the destructor something
    // to remove.
    m_folder = pattern;
    std::filesystem::create_directories(ConfigFolder(), code);
    std::filesystem::create_directories(m_folder / "designs", code);
    if (code) {
        error = "cannot make the folders in " + m_folder.string() + ": " + code.message();
        return false;
    }
    return true;
}

void HarnessScratch::Remove() {
    // Guards a second call, or one without Create.
    if (m_folder.empty())
        return;
    // With an error code remove_all reports failure without throwing, which matters inside a
    // destructor.
    std::error_code code;
    std::filesystem::remove_all(m_folder, code);
    m_folder.clear();
}

std::optional<std::filesystem::path> HarnessScratch::CopyDesign(const std::filesystem::path& design,
                                                                std::string& error) const {
    const std::filesystem::path copy = m_folder / "designs" / design.filename();
    std::error_code code;
    std::filesystem::copy_file(design, copy, std::filesystem::copy_options::overwrite_existing,
                               code);
    if (code) {
        error = "cannot copy " + design.string() + ": " + code.message();
        return std::nullopt;
    }
    return copy;
}
