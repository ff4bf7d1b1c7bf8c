// CrashHandler: installs the library's handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT
// on an alternate stack (so a stack overflow can still be reported), keeping the actions that
// were there before, and puts those back when uninstalled.
//
// On a crash the first crashing thread writes the report (ReportSections.h) with signal-safe
// calls only; other crashing threads wait for it. Then the previous actions are put back and
// the handler returns, so the faulting instruction runs again and the previous handler or the
// signal's default action follows: the process still ends with the signal. The variables of
// frames and modules come from a helper program that reads this process's memory and DWARF
// while the handler waits for it (SymbolHelper.h): nothing of that runs in the crashed
// process. The one step that is not signal-safe (source lines through a child process) runs
// last. The whole report runs
// under a watchdog alarm that ends the process with the crash signal when the report hangs.
// Only the thread that loaded the library gets the alternate stack (it is per thread): a stack
// overflow in another thread ends the process without a report.
//
// Install and Uninstall run at library load and unload (one thread).
#pragma once

namespace crashreport {

void InstallCrashHandler();
void UninstallCrashHandler();

}  // namespace crashreport
