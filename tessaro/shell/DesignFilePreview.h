// The Design Load chooser's preview pane filled with the highlighted
// design's thumbnail and summary, drawn by tessaro-cli.
#pragma once

#include "platform/window/FilePreviewPane.h"
#include "thumbnail/ChooserPreview.h"

#include <string>

// `toolsProgram`: tessaro-cli, by default the one next to this program.
platform::FilePreviewFactory
DesignFilePreview(const std::string& toolsProgram = ToolsProgramPath());
