// CSchedulerPage: the model of the scheduler page. Each showing opens the scheduled task (a
// missing task is not created: the page then shows the default trigger) and loads its enabled
// state, its trigger (as a SchedulerForm), its run times and the run-as user. A commit after
// the admin changed a value of the page writes the enabled state and the form's trigger back
// through tasks::ScheduledTask and loads again, so the page shows what the task really holds;
// a commit of an unchanged page writes nothing. Each showing also tells when the task cannot be
// written on this machine or by this user, or when no run-as user is set, why, and what to do
// instead. A commit that stored nothing (a form the task could not run as shown, or a task that
// could not be written) says so in a message box and keeps the page's values, also over later
// showings, so a later save tries again. The task's own failures are logged by ScheduledTask;
// the tasks pane's status line says that the task was not saved and why, with a link to the
// admin log. The task properties dialog of a first start edits the task through this model
// too. Main (UI) thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "console/model/CFormViewEx.h"
#include "console/model/ConsoleServices.h"
#include "console/model/ConsoleTask.h"
#include "console/model/SchedulerForm.h"

namespace console {

class CSchedulerPage : public CFormViewEx {
public:
    CSchedulerPage(ConsoleTask task, Prompt& prompt, StatusPane& statusPane);

    void OnShow() override { Load(); }
    void CommitSettings() override;
    bool KeepsUnstoredValues() const override { return m_bUnstored; }

    // Reads the task into the page; changes nothing when there is no task or it cannot be
    // read. The form and the enabled state keep values a commit could not store.
    void Load();

    const SchedulerForm& Form() const { return m_form; }
    // The user changed the form's controls.
    void SetForm(const SchedulerForm& form);
    bool Enabled() const { return m_bEnabled; }
    void SetEnabled(bool enabled);
    // The answer of the "Run as ..." question; no value: it was cancelled, which empties the
    // shown name and keeps TaskUser. An account this machine does not have is refused.
    void RunAs(const std::optional<std::string>& user);

    // After the set-up wizard of a first start: asks for the run-as user when none is set,
    // creates the task (a present one keeps its trigger), loads it and shows the task's
    // properties dialog, whose OK commits the page. 0 on success and when the run-as question
    // was cancelled (no task is made then); 1 when the task could not be created (the dialog is
    // not shown then).
    int ShowTaskSchedulerWizard(const std::function<std::optional<std::string>()>& askRunAs,
                                const std::function<bool()>& showDialog);

    bool IsLoaded() const { return m_bLoaded; }
    const std::string& LastRunText() const { return m_lastRun; }
    const std::string& NextRunText() const { return m_nextRun; }
    const std::string& RunAsText() const { return m_runAs; }
    // Why the task cannot be written here (no scheduler, a folder this user may not write, no
    // run-as user) and what to do instead; empty when it can.
    const std::string& WriteLimitText() const { return m_writeLimit; }

private:
    void LoadTrigger(tasks::ScheduledTask& task);
    void ReadWriteLimit(const tasks::ScheduledTask& task);
    // The commit stored nothing: tells the user why and keeps the form as it is.
    void KeepUnstored(const std::string& reason);

    ConsoleTask m_task;
    Prompt& m_prompt;
    StatusPane& m_statusPane;
    SchedulerForm m_form;
    tasks::TaskTrigger m_trigger;  // the task's trigger as last loaded
    bool m_bEnabled = true;
    bool m_bLoaded = false;
    bool m_bChanged = false;  // the admin changed a value since the task was loaded
    bool m_bUnstored = false;  // the last commit stored nothing; the form holds what it tried
    std::string m_writeLimit;
    std::string m_lastRun;
    std::string m_nextRun;
    std::string m_runAs;
};

}  // namespace console
