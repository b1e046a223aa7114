// Message boxes of the operator program, behind a seam: a test installs a
// hook that records each box and answers it instead of showing it.
#pragma once

#include <functional>
#include <string>

enum class MessageBoxButtons { Ok, OkCancel, YesNo };
enum class MessageBoxIcon { None, Information, Warning, Error };
enum class MessageBoxAnswer { Ok, Cancel, Yes, No };

struct MessageBoxRequest {
    std::string text;
    std::string caption; // empty: the application's display name
    MessageBoxButtons buttons = MessageBoxButtons::Ok;
    MessageBoxIcon icon = MessageBoxIcon::Warning;
};

using MessageBoxHook = std::function<MessageBoxAnswer(const MessageBoxRequest&)>;

// Shows the box modally (or hands it to the hook) and returns the answer.
MessageBoxAnswer ShowMessageBox(const MessageBoxRequest& request);

// Installs a hook (an empty one removes it). Returns the previous hook.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

// Installs a hook for one scope and restores the previous one afterwards.
class ScopedMessageBoxHook {
public:
    explicit ScopedMessageBoxHook(MessageBoxHook hook);
    ~ScopedMessageBoxHook();
    ScopedMessageBoxHook(const ScopedMessageBoxHook&) = delete;
    ScopedMessageBoxHook& operator=(const ScopedMessageBoxHook&) = delete;

private:
    MessageBoxHook m_previous;
};
