// The console's start-up and the windows sorvane10 opens outside it: the administrator notice,
// the splash, the import offer at a first start, the message for a file that failed to load,
// the screen-size warning, the frame with its pages; the regular-expression tester; the
// self-closing box of a second instance. sorvane10 reaches these through the console module's
// entry point (ConsoleModuleEntry.cpp), so app never includes the console. Main thread only;
// wx must be running (StartWx) before any of them.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/ExitCode.h"
#include "console/model/ConsoleServices.h"
#include "platform/RegistryStore.h"

class CSorvane10App;

namespace console {

class CMainFrame;

// Starts wx for this process (false when GTK cannot open the display); StopWx ends it.
bool StartWx();
void StopWx();

struct ConsoleStartOptions {
    Prompt& prompt;
    Launcher& launcher;
    // The folder browser of the import offer: the chosen folder, or nothing.
    std::function<std::optional<std::string>(const std::string& title, const std::string& start)> chooseFolder;
    platform::RegistryStore registry = platform::RegistryStore();
};

// Part of the start-up before and around the frame; returns the frame (shown, pages built),
// or the exit code when the start ends early (the screen-size warning answered No: 1).
struct ConsoleStartResult {
    CMainFrame* frame = nullptr;
    ExitCode code = ExitCode::Success;
};
ConsoleStartResult StartConsole(CSorvane10App& app, ConsoleStartOptions options);

// The whole console run for sorvane10 /admin: start-up, then the event loop until the frame
// closes.
ExitCode RunConsole(CSorvane10App& app);
// The regular-expression tester, modal; the process ends when it closes.
ExitCode RunRegexTester(CSorvane10App& app);
// The self-closing information box (five seconds).
void ShowDelayMessageBox(const std::string& text, const std::string& captionPrefix);

}  // namespace console
