// The harness's own folder: its configuration folder ($XDG_CONFIG_HOME of
// the program it drives) and copies of the designs it loads, so that the
// pictures change no file of the user. Removed with the object.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

class HarnessScratch {
public:
    HarnessScratch() = default;
    ~HarnessScratch();
    HarnessScratch(const HarnessScratch&) = delete;
    HarnessScratch& operator=(const HarnessScratch&) = delete;

    // Makes a fresh folder in the temporary folder; false (with `error`)
    // when it cannot.
    bool Create(std::string& error);
    // Removes the folder and everything in it (also done by the destructor).
    void Remove();

    const std::filesystem::path& Folder() const { return m_folder; }
    std::filesystem::path ConfigFolder() const { return m_folder / "config"; }

    // A copy of `design` in the folder, under the same file name (a load
    // compiles a stitch file in place, and the operator sees its name).
    std::optional<std::filesystem::path> CopyDesign(const std::filesystem::path& design,
                                                    std::string& error) const;

private:
    std::filesystem::path m_folder;
};
