// sorvane10: start-up, the run mode the command line asks for, shutdown. The exit code tells
// cron and systemd whether the run did its work (app/ExitCode.h). main is the one place that
// links the console: it hands the console's windows to the application object.
#include "app/CSorvane10App.h"
#include "app/RunMode.h"
#include "console/ui/ConsoleStart.h"

int main(int argc, char** argv)
{
    const ExitCode code = [&] {
        CSorvane10App app;
        app.m_windows = {console::RunConsole, console::RunRegexTester, console::ShowDelayMessageBox};
        const ExitCode result = app.InitInstance(JoinArguments(argc, argv), JoinArguments(argc, argv, 0));
        app.ExitInstance();
        return result;
    }();
    return static_cast<int>(code);
}
