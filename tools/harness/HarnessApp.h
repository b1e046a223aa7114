// The operator program's application with a script on top: once the main
// window is up, it takes the pictures asked for, one after the other, then
// closes the window.
#pragma once

#include "shell/Tessaro.h"

#include <filesystem>
#include <string>
#include <vector>

class CHarnessApp : public CTessaroApp {
public:
    CHarnessApp(std::filesystem::path folder, std::filesystem::path design,
                std::vector<std::string> pictures);

    bool OnInit() override;
    // The main loop's result, or 1 when a picture was not taken.
    int OnRun() override;

private:
    void TakePictures();

    std::filesystem::path m_folder;
    std::filesystem::path m_design;
    std::vector<std::string> m_pictures;
    bool m_allTaken = false;
};
