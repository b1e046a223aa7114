#include "engine/ConfigCheck.h"

#include "engine/Clean.h"
#include "platform/Text.h"
#include "support/StrParser.h"

#include <algorithm>
#include <set>
#include <utility>

namespace {

using Section = IniFile::Section;
using Entry = IniFile::Entry;

// The keys of a mode section, and how each step reads its entries.
enum class EntryKind { Path, RegKey, RegValue, ComServer, None };

struct StepKey {
    const wchar_t* key;
    EntryKind kind;
};

const StepKey STEP_KEYS[] = {
    {L"Folders", EntryKind::Path},       {L"Files", EntryKind::Path},
    {L"FileMasks", EntryKind::Path},     {L"RegKeys", EntryKind::RegKey},
    {L"RegValues", EntryKind::RegValue}, {L"ComServers", EntryKind::ComServer},
    {L"Reboot", EntryKind::None},
};

const wchar_t* const LONG_ROOTS[] = {L"HKEY_CLASSES_ROOT", L"HKEY_CURRENT_USER",
                                     L"HKEY_LOCAL_MACHINE", L"HKEY_USERS"};

// Keys of the Config section whose values a run uses as they are read; a
// "; comment" after them changes what the run does. Caption and ConfirmMsg
// are texts for the user and may hold a semicolon.
const wchar_t* const RUN_CONFIG_KEYS[] = {L"Mode", L"ModeSHIFT", L"AllAppData", L"LogFile",
                                          L"LogAppend"};

std::wstring Joined(const std::vector<std::wstring>& aNames, const wchar_t* aSeparator) {
    std::wstring text;
    for (const std::wstring& name : aNames)
        text += (text.empty() ? L"" : aSeparator) + name;
    return text;
}

// Edits between two words, a swap of two neighbouring letters counting as
// one ("Ligth" for "Light").
std::size_t EditDistance(const std::wstring& a, const std::wstring& b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

class Checker {
public:
    Checker(const IniFile& aIni, const ConfigCheckRequest& aRequest)
        : mRequest(aRequest), mSections(aIni.Sections()) {
        for (const Section& section : mSections)
            mSectionNames.push_back(section.name);
    }

    std::vector<ConfigProblem> Run() {
        CheckDuplicates();
        if (const Section* config = Find(L"Config"))
            for (const wchar_t* key : RUN_CONFIG_KEYS)
                if (const Entry* entry = FindEntry(*config, key))
                    CheckComment(*entry, entry->value);
        CheckMacroDefinitions();
        CheckMode(L"Mode", mRequest.mode, true);
        if (!winepfx::EqualAsciiNoCase(winepfx::TrimBlanks(mRequest.mode),
                                       winepfx::TrimBlanks(mRequest.modeShift)))
            CheckMode(L"ModeSHIFT", mRequest.modeShift, mRequest.shiftInUse);
        std::stable_sort(
            mProblems.begin(), mProblems.end(),
            [](const ConfigProblem& a, const ConfigProblem& b) { return a.line < b.line; });
        return std::move(mProblems);
    }

private:
    // The first section of that name, as the reader finds it.
    const Section* Find(const std::wstring& aName) const {
        const std::wstring name = winepfx::TrimBlanks(aName);
        for (const Section& section : mSections)
            if (winepfx::EqualAsciiNoCase(section.name, name))
                return &section;
        return nullptr;
    }

    static const Entry* FindEntry(const Section& aSection, const std::wstring& aKey) {
        for (const Entry& entry : aSection.entries)
            if (winepfx::EqualAsciiNoCase(entry.name, aKey))
                return &entry;
        return nullptr;
    }

    void Add(ConfigProblem::Kind aKind, std::size_t aLine, const std::wstring& aText,
             const std::wstring& aWhat) {
        mProblems.push_back({aKind, mRequest.file, aLine, aText, aWhat});
    }
    void Problem(const Entry& aEntry, const std::wstring& aWhat) {
        Add(ConfigProblem::Kind::Problem, aEntry.line, aEntry.text, aWhat);
    }

    std::wstring SectionSuggestion(const std::wstring& aName) const {
        const std::wstring nearest = NearestName(aName, mSectionNames);
        return nearest.empty() ? L"" : L" Did you mean [" + nearest + L"]?";
    }

    // Two lines of one section with the same name (the reader compares
    // names as it finds them: trimmed, letter case ignored) give the first
    // line's value twice; a second header of a section is never read.
    void CheckDuplicates() {
        for (std::size_t s = 0; s < mSections.size(); ++s) {
            const Section& section = mSections[s];
            for (std::size_t earlier = 0; earlier < s; ++earlier) {
                if (!winepfx::EqualAsciiNoCase(mSections[earlier].name, section.name))
                    continue;
                Add(ConfigProblem::Kind::Problem, section.line, section.text,
                    L"the section [" + section.name + L"] begins on line " +
                        std::to_wstring(mSections[earlier].line) +
                        L" already, and clean reads only that one: the lines below this header "
                        L"are never used. Move them into the first [" +
                        section.name + L"] or give this section a name of its own.");
                break;
            }
            for (std::size_t e = 0; e < section.entries.size(); ++e) {
                const Entry& entry = section.entries[e];
                if (entry.name.empty())
                    continue;
                for (std::size_t earlier = 0; earlier < e; ++earlier) {
                    const Entry& first = section.entries[earlier];
                    if (!winepfx::EqualAsciiNoCase(first.name, entry.name))
                        continue;
                    Problem(entry, L"the name \"" + entry.name + L"\" is used on line " +
                                       std::to_wstring(first.line) + L" of [" + section.name +
                                       L"] already: clean reads that line's value for both and "
                                       L"never this one. Give this line a name of its own.");
                    break;
                }
            }
        }
    }

    // The reader keeps everything after "=" as the value, a "; comment"
    // included.
    void CheckComment(const Entry& aEntry, const std::wstring& aValue) {
        for (std::size_t at = aValue.find(L';'); at != std::wstring::npos;
             at = aValue.find(L';', at + 1)) {
            if (at != 0 && aValue[at - 1] > L' ')
                continue;
            Problem(aEntry,
                    L"\"" + aValue.substr(at) +
                        L"\" is no comment here: clean keeps it as part of the value, "
                        L"which becomes \"" +
                        aValue +
                        L"\". Put the comment on a line of its own that starts with \";\".");
            return;
        }
    }

    bool KnownMacro(const std::wstring& aMacro) const {
        for (const std::wstring& known : mRequest.macros)
            if (winepfx::EqualAsciiNoCase(known, aMacro))
                return true;
        return false;
    }

    // %NAME% that names no macro stays in the path as it is written; so
    // does every macro but one where a text holds several, since clean
    // expands one macro in a text (the first of its table, leftmost).
    void CheckMacros(const Entry& aEntry, const std::wstring& aText) {
        std::vector<std::wstring> known;
        std::size_t at = 0;
        while ((at = aText.find(L'%', at)) != std::wstring::npos) {
            const std::size_t end = aText.find(L'%', at + 1);
            if (end == std::wstring::npos)
                return;
            const std::wstring name = aText.substr(at + 1, end - at - 1);
            const bool word = !name.empty() && std::all_of(name.begin(), name.end(), [](wchar_t c) {
                return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') ||
                       (c >= L'0' && c <= L'9') || c == L'_';
            });
            if (!word) {
                at = end;
                continue;
            }
            const std::wstring macro = L"%" + name + L"%";
            if (!KnownMacro(macro)) {
                const std::wstring nearest = NearestName(macro, mRequest.macros);
                Problem(aEntry, macro +
                                    L" is no macro clean knows, so it would stay in the path "
                                    L"as written." +
                                    (nearest.empty() ? L"" : L" Did you mean " + nearest + L"?") +
                                    L" The macros are " + Joined(mRequest.macros, L", ") +
                                    L"; a macro of your own is a line NAME=value in [Macros].");
            } else {
                known.push_back(macro);
            }
            at = end + 1;
        }
        if (known.size() > 1)
            OneMacroOnly(aEntry, known);
    }

    void OneMacroOnly(const Entry& aEntry, const std::vector<std::wstring>& aKnown) {
        std::size_t expanded = 0;
        bool found = false;
        for (const std::wstring& macro : mRequest.macros) {
            for (std::size_t i = 0; i < aKnown.size() && !found; ++i)
                if (winepfx::EqualAsciiNoCase(aKnown[i], macro)) {
                    expanded = i;
                    found = true;
                }
            if (found)
                break;
        }
        std::vector<std::wstring> staying;
        for (std::size_t i = 0; i < aKnown.size(); ++i)
            if (i != expanded)
                staying.push_back(aKnown[i]);
        Problem(aEntry, L"clean expands one macro in a text, here " + aKnown[expanded] + L", so " +
                            Joined(staying, L", ") +
                            L" would stay in the path as written. Give the entry one macro: "
                            L"define a macro of your own in [Macros] whose value uses one "
                            L"macro (VENDORDIR=%PROGRAMFILESDIR%\\Vendor) and write the "
                            L"entry with it.");
    }

    void CheckMacroDefinitions() {
        if (const Section* macros = Find(L"Macros")) {
            for (const Entry& entry : macros->entries) {
                CheckComment(entry, entry.value);
                CheckMacros(entry, entry.value);
            }
        }
    }

    // A mode section: it must exist when a run uses it; its keys must be
    // step keys; each step's list must name sections that hold entries.
    void CheckMode(const wchar_t* aKey, const std::wstring& aMode, bool aUsed) {
        const Section* config = Find(L"Config");
        const Entry* written = config != nullptr ? FindEntry(*config, aKey) : nullptr;
        const Section* mode = Find(aMode);
        if (mode == nullptr) {
            if (written != nullptr) {
                Problem(*written, L"there is no section [" + winepfx::TrimBlanks(aMode) +
                                      L"], so a run with this mode would delete nothing." +
                                      SectionSuggestion(aMode));
            } else if (aUsed) {
                Add(ConfigProblem::Kind::Problem, 0, L"",
                    std::wstring(aKey) + L" is not set in [Config], so clean uses the section [" +
                        aMode + L"], and there is none: write " + aKey +
                        L"=<the name of your mode section> in [Config]." +
                        SectionSuggestion(aMode));
            }
            return;
        }
        std::vector<std::wstring> stepKeys;
        for (const StepKey& step : STEP_KEYS)
            stepKeys.push_back(step.key);
        for (const Entry& entry : mode->entries) {
            const StepKey* step = nullptr;
            for (const StepKey& candidate : STEP_KEYS)
                if (winepfx::EqualAsciiNoCase(entry.name, candidate.key))
                    step = &candidate;
            if (step == nullptr) {
                const std::wstring nearest = NearestName(entry.name, stepKeys);
                Problem(entry, L"\"" + entry.name + L"\" is no key of a mode section" +
                                   (nearest.empty() ? L"." : L": did you mean " + nearest + L"?") +
                                   L" The keys are " + Joined(stepKeys, L", ") + L".");
                continue;
            }
            CheckComment(entry, entry.value);
            if (step->kind != EntryKind::None)
                CheckList(entry, step->kind);
        }
    }

    void CheckList(const Entry& aModeEntry, EntryKind aKind) {
        const HStrParser names(aModeEntry.value);
        for (const std::wstring& name : names.SubStrings()) {
            if (name.empty()) {
                Problem(aModeEntry, L"the list names an empty section (two commas in a row, or a "
                                    L"comma at an end): remove the extra comma.");
                continue;
            }
            const Section* section = Find(name);
            if (section == nullptr) {
                Problem(aModeEntry,
                        L"there is no section [" + name + L"]." + SectionSuggestion(name));
                continue;
            }
            const bool holdsEntries =
                std::any_of(section->entries.begin(), section->entries.end(),
                            [](const Entry& entry) { return !entry.name.empty(); });
            if (!holdsEntries) {
                Add(ConfigProblem::Kind::Problem, section->line, section->text,
                    L"the section [" + section->name + L"], which " + aModeEntry.name +
                        L" names, holds no entries: write one name=value line per entry.");
                continue;
            }
            if (!mChecked.insert({winepfx::AsciiUpper(section->name), aKind}).second)
                continue;
            for (const Entry& entry : section->entries)
                if (!entry.name.empty())
                    CheckEntry(entry, aKind);
        }
    }

    void CheckEntry(const Entry& aEntry, EntryKind aKind) {
        CheckComment(aEntry, aEntry.value);
        if (aKind == EntryKind::Path || aKind == EntryKind::ComServer) {
            CheckMacros(aEntry, aEntry.value);
            return;
        }
        const HStrParser fields(aEntry.value);
        const std::size_t needed = aKind == EntryKind::RegKey ? 2 : 3;
        if (fields.SubStrings().size() < needed) {
            Problem(aEntry, aKind == EntryKind::RegKey
                                ? L"a registry key entry has two fields, the root and the key, "
                                  L"separated by a comma: HKEY_CURRENT_USER,Software\\Vendor"
                                : L"a registry value entry has three fields, the root, the key "
                                  L"and the value's name, separated by commas: "
                                  L"HKEY_CURRENT_USER,Software\\Vendor,Name");
            return;
        }
        CheckRoot(aEntry, fields.SubStrings()[0]);
        CheckMacros(aEntry, fields.SubStrings()[1]);
        if (aKind == EntryKind::RegValue)
            CheckMacros(aEntry, fields.SubStrings()[2]);
    }

    void CheckRoot(const Entry& aEntry, const std::wstring& aRoot) {
        const std::wstring upper = winepfx::AsciiUpper(aRoot);
        const std::uint32_t handle = RootKeyFromName(upper);
        std::vector<std::wstring> roots(std::begin(LONG_ROOTS), std::end(LONG_ROOTS));
        if (handle != 0) {
            const std::wstring full = LONG_ROOTS[handle & 0xF];
            if (upper != full)
                Add(ConfigProblem::Kind::Note, aEntry.line, aEntry.text,
                    aRoot + L" is understood as " + full +
                        L", as Windows' own tools understand it.");
            return;
        }
        if (upper == L"HKCC" || upper == L"HKEY_CURRENT_CONFIG") {
            Problem(aEntry, L"the prefix keeps no " + aRoot +
                                L" of its own: Wine keeps it as HKEY_LOCAL_MACHINE,System\\"
                                L"CurrentControlSet\\Hardware Profiles\\Current.");
            return;
        }
        const std::wstring nearest = NearestName(aRoot, roots);
        Problem(aEntry, L"\"" + aRoot + L"\" is no root key" +
                            (nearest.empty() ? L"." : L": did you mean " + nearest + L"?") +
                            L" The roots are " + Joined(roots, L", ") +
                            L" (or HKCR, HKCU, HKLM, HKU).");
    }

    const ConfigCheckRequest& mRequest;
    // A copy: the reader reads the file again when it changes on disk.
    const std::vector<Section> mSections;
    std::vector<std::wstring> mSectionNames;
    std::set<std::pair<std::wstring, EntryKind>> mChecked;
    std::vector<ConfigProblem> mProblems;
};

} // namespace

std::vector<ConfigProblem> CheckConfiguration(const IniFile& aIni,
                                              const ConfigCheckRequest& aRequest) {
    return Checker(aIni, aRequest).Run();
}

bool HasProblems(const std::vector<ConfigProblem>& aProblems) {
    return std::any_of(aProblems.begin(), aProblems.end(), [](const ConfigProblem& p) {
        return p.kind == ConfigProblem::Kind::Problem;
    });
}

std::wstring FormatProblem(const ConfigProblem& aProblem) {
    std::wstring line = aProblem.kind == ConfigProblem::Kind::Note ? L"NOTE: " : L"";
    line += aProblem.file;
    if (aProblem.line != 0)
        line += L", line " + std::to_wstring(aProblem.line) + L": \"" + aProblem.text + L"\"";
    return line + L": " + aProblem.what;
}

std::wstring NearestName(const std::wstring& aWord, const std::vector<std::wstring>& aCandidates) {
    const std::wstring word = winepfx::AsciiUpper(aWord);
    std::wstring best;
    std::size_t bestDistance = std::wstring::npos;
    for (const std::wstring& candidate : aCandidates) {
        const std::size_t distance = EditDistance(word, winepfx::AsciiUpper(candidate));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = candidate;
        }
    }
    // A third of the word may be mistyped (one letter of a short one), but
    // never the whole word.
    const std::size_t allowed = std::max<std::size_t>(1, word.size() / 3);
    return bestDistance != 0 && bestDistance <= allowed && bestDistance < word.size() ? best : L"";
}
