// Helpers for driving dialogs through the modal hook and recording message boxes.
#pragma once

#include "platform/dialog/DialogBase.h"
#include "platform/dialog/MessageBox.h"
#include "run/RunSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Runs `dialog` modally with `drive` as the hook and returns DoModal's result.
// `drive` must leave the dialog ended.
inline int RunDialog(DialogBase& dialog, const std::function<void(DialogBase&)>& drive) {
    bool ended = false;
    ScopedModalHook hook([&](DialogBase& live) {
        drive(live);
        ended = live.HasEnded();
    });
    const int result = dialog.DoModal();
    EXPECT_TRUE(ended) << "the handlers did not close the dialog";
    return result;
}

// Records every message box and answers it with OK.
class MessageBoxRecorder {
public:
    MessageBoxRecorder()
        : m_hook([this](const MessageBoxRequest& request) {
              texts.push_back(request.text);
              return MessageBoxAnswer::Ok;
          }) {}
    std::vector<std::string> texts;

private:
    ScopedMessageBoxHook m_hook;
};

// Every test starts from the program-start run settings.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override { ResetRunSettings(); }
    void TearDown() override { ResetRunSettings(); }
};
