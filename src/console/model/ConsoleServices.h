// The outside effects of the console's page models, as small interfaces: questions and message
// boxes (Prompt), the tasks pane's status text (StatusPane), opening a file or folder with the
// desktop (Launcher) and the member dialogs (MemberPicker). The wx layer implements them with
// real windows; tests script them.
// Main (UI) thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace console {

enum class PromptIcon { Information, Question, Exclamation, Error };

class Prompt {
public:
    virtual ~Prompt() = default;
    virtual void Show(const std::string& text, PromptIcon icon) = 0;
    // True for "Yes".
    virtual bool AskYesNo(const std::string& text, PromptIcon icon) = 0;
};

class StatusPane {
public:
    virtual ~StatusPane() = default;
    // The message group's text, shown with the passwords of links and connection texts masked
    // (util::MaskPasswordValues); `logKind` -1 adds no "View log file..." link.
    virtual void SetLogTask(const std::string& text, bool expand, int logKind) = 0;
};

class Launcher {
public:
    virtual ~Launcher() = default;
    virtual void Open(const std::string& path) = 0;
};

// The member dialogs: one name picked from the accounts, or several (mode 0: accounts with their
// members, mode 1: directory users). No value: the dialog was cancelled.
class MemberPicker {
public:
    virtual ~MemberPicker() = default;
    virtual std::optional<std::string> PickOne() = 0;
    virtual std::optional<std::vector<std::string>> PickMany(int mode) = 0;
};

}  // namespace console
