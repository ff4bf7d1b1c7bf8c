// sorvane10: start-up, the run mode the command line asks for, shutdown. The exit code tells
// cron and systemd whether the run did its work (app/ExitCode.h). The console's windows come
// from a module the application object loads only when one is to open (app/ConsoleEntry.h),
// so the batch program links no desktop library.
#include "app/CSorvane10App.h"
#include "app/RunMode.h"

int main(int argc, char** argv)
{
    const ExitCode code = [&] {
        CSorvane10App app;
        const ExitCode result = app.InitInstance(JoinArguments(argc, argv), JoinArguments(argc, argv, 0));
        app.ExitInstance();
        return result;
    }();
    return static_cast<int>(code);
}
