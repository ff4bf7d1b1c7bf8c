// CTaskManager: the scheduled run of the program (a systemd timer or cron entry). The
// configuration holds one; the scheduling itself is written by the scheduled-task support.
#pragma once

class CTaskManager {
public:
    virtual ~CTaskManager() = default;

    bool m_bSchedulerReady = false;  // the scheduler support was initialised
};
