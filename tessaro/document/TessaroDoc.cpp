/*
 * Tracks only the path of the current document; opening and saving test that the file is
 * accessible and change the path only on success.
 */
#include "document/TessaroDoc.h"

#include <filesystem>
#include <fstream>

CTessaroDoc::CTessaroDoc() = default;

bool CTessaroDoc::OnNewDocument() {
    m_strPathName.clear();
    return true;
}

bool CTessaroDoc::OnOpenDocument(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    m_strPathName = path;
    return true;
}

bool CTessaroDoc::OnSaveDocument(const std::string& path) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    // Closed explicitly so that a failure while closing is seen before the path is taken over.
    file.close();
    if (!file)
        return false;
    m_strPathName = path;
    return true;
}

std::string CTessaroDoc::GetTitle() const {
    if (m_strPathName.empty())
        return "Untitled";
    return std::filesystem::path(m_strPathName).filename().string();
}
