// A window that shows a list of lines: the problems of a configuration, or
// what a preview would delete. Shown modally through a seam that tests
// answer instead of a user; without a window (no presenter installed) the
// lines go to standard error.
#pragma once

#include <wx/string.h>

#include <functional>
#include <string>
#include <vector>

struct ListRequest {
    std::wstring caption;
    std::wstring heading; // one sentence above the list
    std::vector<std::wstring> lines;
};

using ListHandler = std::function<void(const ListRequest&)>;

void ShowList(const ListRequest& aRequest);

// The program's real window; with a screenshot file it saves its picture
// there once shown and closes by itself.
void InstallListPresenter(const wxString& aScreenshotFile = wxString());
// Test seam: receives every list while set; an empty handler removes it.
void SetListHook(ListHandler aHook);
