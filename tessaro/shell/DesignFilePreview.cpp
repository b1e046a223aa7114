/*
 * Builds the factory that a file chooser calls with a path and size. Each call yields its own job,
 * whose Draw hands m_cancel to the drawing so that Cancel can reach it.
 */
#include "shell/DesignFilePreview.h"

namespace {

class DesignFilePreviewJob : public platform::FilePreviewJob {
public:
    DesignFilePreviewJob(std::string tools, std::string path, int size)
        : m_tools(std::move(tools)), m_path(std::move(path)), m_size(size) {}

    platform::FilePreview Draw() override {
        ChooserPreview preview = DrawChooserPreview(m_tools, m_path, m_size, m_cancel);
        return {std::move(preview.png), std::move(preview.line)};
    }
    void Cancel() override { m_cancel.Cancel(); }

private:
    std::string m_tools;
    std::string m_path;
    int m_size;
    PreviewCancel m_cancel;
};

} // namespace

platform::FilePreviewFactory DesignFilePreview(const std::string& toolsProgram) {
    // Captured by copy, since the factory outlives the caller's string.
    return [toolsProgram](const std::string& path, int size) {
        return std::make_shared<DesignFilePreviewJob>(toolsProgram, path, size);
    };
}
