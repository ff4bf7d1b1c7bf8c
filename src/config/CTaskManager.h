// CTaskManager: the configuration's record of the scheduled run of the program. It holds only
// which scheduler the machine offers, found when the task support is initialised; the task
// itself (systemd timer or cron file) is written and read by tasks::ScheduledTask, which works
// on this record. Constructed and destroyed with the configuration; main thread only.
#pragma once

enum class TaskSchedulerKind {
    None,     // not initialised, or the machine offers neither scheduler
    Systemd,  // systemd units and systemctl
    Cron,     // a file in the cron.d folder
};

class CTaskManager {
public:
    virtual ~CTaskManager() = default;

    TaskSchedulerKind m_scheduler = TaskSchedulerKind::None;
};
