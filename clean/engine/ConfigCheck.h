// The whole configuration checked before anything is deleted: every mistake
// that would make a run do something else than its author meant is listed
// at once, each with its file, line and text and what to write instead.
//
// Problems stop a run before its first step. Notes (a short root name such
// as HKLM, which clean understands as Windows' own tools do) are listed
// with them but stop nothing.
#pragma once

#include "support/IniFile.h"

#include <cstddef>
#include <string>
#include <vector>

struct ConfigProblem {
    enum class Kind { Problem, Note };
    Kind kind = Kind::Problem;
    std::wstring file;
    std::size_t line = 0; // counted from 1; 0 when no line is at fault
    std::wstring text;    // the line, blanks around it removed
    std::wstring what;    // what is wrong and what to write instead
};

struct ConfigCheckRequest {
    std::wstring file;      // the configuration as the user wrote it
    std::wstring mode;      // the mode section a normal run uses
    std::wstring modeShift; // the one holding Shift selects
    // The run uses modeShift: its section must exist even when ModeSHIFT
    // is not written (the default "Strong").
    bool shiftInUse = false;
    std::vector<std::wstring> macros; // every macro with its percent signs
};

std::vector<ConfigProblem> CheckConfiguration(const IniFile& aIni,
                                              const ConfigCheckRequest& aRequest);

bool HasProblems(const std::vector<ConfigProblem>& aProblems);

// One line: "<file>, line 4: "Mode=Light": there is no section ...", or
// "NOTE: <file>, line ..." for a note.
std::wstring FormatProblem(const ConfigProblem& aProblem);

// The candidate closest to aWord (letter case ignored) when it is close
// enough to be a typing mistake; empty otherwise.
std::wstring NearestName(const std::wstring& aWord, const std::vector<std::wstring>& aCandidates);
