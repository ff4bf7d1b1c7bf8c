// What the console model tests share: a scripted Prompt, a recording StatusPane and Launcher.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "console/model/ConsoleServices.h"

namespace consoletest {

// Records each shown message with its icon and the text of each question. Answers come from a
// queue the test fills beforehand.
struct ScriptedPrompt : console::Prompt {
    void Show(const std::string& text, console::PromptIcon icon) override { shown.push_back({text, icon}); }
    bool AskYesNo(const std::string& text, console::PromptIcon icon) override
    {
        asked.push_back(text);
        (void)icon;
        // Each question takes the next queued answer. Once the queue is empty, every question is
        // answered no.
        const bool answer = !answers.empty() && answers.front();
        if (!answers.empty())
            answers.pop_front();
        return answer;
    }
    struct Message {
        std::string text;
        console::PromptIcon icon;
    };
    std::vector<Message> shown;
    std::vector<std::string> asked;
    std::deque<bool> answers;
};

// Keeps every SetLogTask call in order, so tests can read the last message's text and log kind, or
// check that nothing was reported.
struct RecordingStatusPane : console::StatusPane {
    void SetLogTask(const std::string& text, bool expand, int logKind) override { tasks.push_back({text, expand, logKind}); }
    struct Task {
        std::string text;
        bool expand;
        int logKind;
    };
    std::vector<Task> tasks;
};

// Records each path it is asked to open and opens nothing.
struct RecordingLauncher : console::Launcher {
    void Open(const std::string& path) override { opened.push_back(path); }
    std::vector<std::string> opened;
};

}  // namespace consoletest
