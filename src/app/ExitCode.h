// The exit codes of sorvane10, so cron and systemd can tell a run that did its work from one
// that did not. A batch run ends with Success when every step did its work, whatever single
// mails did (their failures are in the logs and the warning mails); with StepFailed when a step
// ran but failed for an account, a server, a feed or an archive, or when its logs could not be
// written (one line each on standard error).
#pragma once

enum class ExitCode : int {
    Success = 0,
    StartFailure = 1,      // the data folder or its lock cannot be used
    UsageError = 2,        // the command line was refused: a word that is no option, or two or more
                           // steps and no option that takes precedence over them (RunMode.h); one
                           // line on standard error, then the usage text
    AlreadyRunning = 3,    // another instance runs (the second one says so, a third is silent)
    NoConfiguration = 4,   // a run that needs the configuration found none, or one it cannot use
    BadAccountIndex = 5,   // "/pullnow N" with N outside the account list
    NoDisplay = 6,         // the console or the regular-expression tester cannot open
    StepFailed = 7,        // a step could not do its work for an account, a server, a feed or an archive
};
