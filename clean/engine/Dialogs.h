// The message boxes of clean: the empty-section error, the run's confirmation
// and the restart question.  The engine asks through ShowDialog and knows no
// window toolkit; the program installs a presenter that shows real boxes, and
// tests install a hook that answers instead of a user.
#pragma once

#include <functional>
#include <string>

enum class DialogIcon { Error, Question };
enum class DialogButtons { Ok, YesNo };
enum class DialogAnswer { Ok, Yes, No };

struct DialogRequest {
    std::wstring text;
    std::wstring caption; // empty: the system's default caption
    DialogIcon icon = DialogIcon::Error;
    DialogButtons buttons = DialogButtons::Ok;
    bool defaultNo = false;       // No is the default button (Yes/No only)
    bool centredOnScreen = false; // no owner window: centred on the screen
};

using DialogHandler = std::function<DialogAnswer(const DialogRequest&)>;

// Shows the box through the test hook if one is set, else through the
// presenter; with neither, writes the text to standard error and answers
// OK or No, so a run without a window never deletes on a guess.
DialogAnswer ShowDialog(const DialogRequest& request);

// The program's real message boxes.
void SetDialogPresenter(DialogHandler presenter);
// Test seam: answers every box while set; an empty handler removes it.
void SetDialogHook(DialogHandler hook);
