// The document: it holds no data. New resets it, Open takes the chosen file's
// name and reads nothing, Save writes an empty file; none of them touches the
// machine.
#pragma once

#include <string>

class CTessaroDoc {
public:
    CTessaroDoc();

    // New: forgets the file name; true.
    bool OnNewDocument();
    // Open: nothing is read from the file, but the document takes its name.
    // False, and nothing changed, when the file cannot be opened.
    bool OnOpenDocument(const std::string& path);
    // Save: writes the empty document; false when the file cannot be written.
    bool OnSaveDocument(const std::string& path);

    // "Untitled" until a file was opened or saved, then the file's name.
    std::string GetTitle() const;
    const std::string& GetPathName() const { return m_strPathName; }
    bool HasPathName() const { return !m_strPathName.empty(); }

private:
    std::string m_strPathName;
};
