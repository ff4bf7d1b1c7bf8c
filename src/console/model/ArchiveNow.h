// "Archive Mails Now" and "Archive Logs Now": one manual archiving run of the archive library,
// started from a console page through ConsoleBackend::ArchiveNow. A manual run ignores the on
// switch; its texts go to the tasks pane (with the link to the receive log) as well as to the
// receive log. Main (UI) thread only; blocks until the run ends.
#pragma once

#include "console/model/ConsoleServices.h"
#include "platform/Clock.h"
#include "platform/RegistryStore.h"


namespace console {

// What a manual run needs besides the program: the clock that dates it, the store that
// keeps the time of the last run, and the tasks pane.
struct ArchiveNowServices {
    const platform::IClock& clock;
    platform::RegistryStore store;
    StatusPane& statusPane;
};

enum class ArchiveNowKind { Mails, Logs };


}  // namespace console
