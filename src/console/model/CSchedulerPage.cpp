#include "console/model/CSchedulerPage.h"

#include <ctime>

#include "console/model/PageText.h"
#include "platform/Clock.h"
#include "platform/LogLine.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "tasks/RunAsAccount.h"

namespace console {

namespace {

// A trigger without an end date has none to show: the end-date field offers today, the date
// a newly ticked end date starts from.
void OfferTodayAsEndDate(SchedulerForm& form, platform::TimePoint now)
{
    if (form.hasEndDate)
        return;
    const std::tm today = platform::LocalTime(now);
    form.endYear = today.tm_year + 1900;
    form.endMonth = today.tm_mon + 1;
    form.endDay = today.tm_mday;
}

}  // namespace

CSchedulerPage::CSchedulerPage(ConsoleTask task, Prompt& prompt, StatusPane& statusPane)
    : CFormViewEx(task.Config()), m_task(std::move(task)), m_prompt(prompt), m_statusPane(statusPane),
      m_trigger(tasks::DefaultTaskTrigger(m_task.Clock().Now()))
{
    m_form = FormFromTrigger(m_trigger);
    OfferTodayAsEndDate(m_form, m_task.Clock().Now());
}

void CSchedulerPage::Load()
{
    tasks::ScheduledTask task = m_task.Open();
    ReadWriteLimit(task);
    // Looking at the page never creates a missing task (that would start runs nobody asked
    // for); the page then shows the default trigger and a save creates the task.
    if (auto exists = task.TaskExists(); exists && exists.Value()) {
        // Values a save could not store stay until a save stores them: reading the task over
        // them would lose them while the configuration still shows as modified.
        if (!m_bUnstored) {
            if (auto enabled = task.IsTaskEnabled())
                m_bEnabled = enabled.Value();
            LoadTrigger(task);
        }
        m_lastRun = RunTimeText(task.GetLastRunTime(), "");
        m_nextRun = RunTimeText(task.GetNextRunTime(), "");
        m_runAs = Config().TaskUser;
    }
    m_bLoaded = true;
}

void CSchedulerPage::LoadTrigger(tasks::ScheduledTask& task)
{
    auto trigger = task.GetTaskTrigger();
    if (!trigger)
        return;
    m_trigger = trigger.Value();
    SchedulerForm loaded = FormFromTrigger(m_trigger);
    if (!loaded.repeat)
        KeepRepeatFields(loaded, m_form);
    OfferTodayAsEndDate(loaded, m_task.Clock().Now());
    m_form = loaded;
    m_bChanged = false;
    m_bUnstored = false;
}

void CSchedulerPage::ReadWriteLimit(const tasks::ScheduledTask& task)
{
    const auto limit = task.WriteLimit();
    if (limit)
        m_writeLimit = PageText(limit->kind == tasks::TaskWriteLimit::Kind::NotOnThisMachine ? string_id::kTaskNoScheduler
                                                                                        : string_id::kTaskUserMayNotWrite,
                                {limit->reason});
    else if (Config().TaskUser.empty())
        m_writeLimit = platform::LoadString(string_id::kTaskNoRunAs);  // a save would be refused
    else
        m_writeLimit.clear();
}

void CSchedulerPage::SetForm(const SchedulerForm& form)
{
    m_form = form;
    m_bChanged = true;
    MarkModified();
}

void CSchedulerPage::SetEnabled(bool enabled)
{
    m_bEnabled = enabled;
    m_bChanged = true;
    MarkModified();
}

void CSchedulerPage::RunAs(const std::optional<std::string>& user)
{
    if (!user) {
        m_runAs.clear();
        return;
    }
    if (auto known = tasks::CheckRunAsAccountCanWrite(*user, Config().m_strDataFolder); !known) {
        m_prompt.Show("The task cannot run as \"" + *user + "\": " + known.Error().text, PromptIcon::Exclamation);
        return;
    }
    Config().TaskUser = *user;
    m_runAs = *user;
    ReadWriteLimit(m_task.Open());
    m_bChanged = true;
    MarkModified();
}

void CSchedulerPage::CommitSettings()
{
    // The frame's save commits every page. A page the admin only looked at writes nothing: the
    // form cannot show every trigger (a monthly trigger by week day, the trigger's own flags),
    // so rewriting it would change the task, and a missing task would be created.
    if (!m_bLoaded || !m_bChanged)
        return;
    tasks::ScheduledTask task = m_task.Open();
    auto trigger = TriggerFromForm(m_form, m_trigger);
    if (!trigger) {
        // The task keeps its trigger; the page keeps the user's values so they can be corrected.
        m_task.Log().WriteOldLogEntry(LogLevelNormal, LogKindAdmin, "Scheduled task not saved: " + trigger.Error().text);
        KeepUnstored(trigger.Error().text);
        return;
    }
    auto saved = task.SetTaskTrigger(trigger.Value());
    if (saved)
        saved = task.EnableTask(m_bEnabled);
    if (!saved) {
        // The status line says what the message box says first; the box adds what to do.
        m_statusPane.SetLogTask(PageText(string_id::kTaskNotSaved, {saved.Error().text}), true, LogKindAdmin);
        ReadWriteLimit(task);  // the advice that holds now, not at the page's last load
        KeepUnstored(saved.Error().text);  // logged by the task
        return;
    }
    m_statusPane.SetLogTask(tasks::kTaskSavedText, true, -1);
    m_bUnstored = false;
    Load();
}

void CSchedulerPage::KeepUnstored(const std::string& reason)
{
    m_bUnstored = true;
    std::string text = PageText(string_id::kTaskNotSaved, {reason});
    if (!m_writeLimit.empty())
        text += "\n\n" + m_writeLimit;
    m_prompt.Show(text, PromptIcon::Exclamation);
}

int CSchedulerPage::ShowTaskSchedulerWizard(const std::function<std::optional<std::string>()>& askRunAs,
                                            const std::function<bool()>& showDialog)
{
    if (Config().TaskUser.empty()) {
        const std::optional<std::string> user = askRunAs();
        if (!user) {
            // Declined, not failed: the scheduler page's save creates the task later.
            m_task.Log().WriteOldLogEntry(LogLevelNormal, LogKindAdmin,
                                          "Scheduled task not created: the run-as question was cancelled");
            return 0;
        }
        RunAs(user);
    }
    if (!m_task.Open().CreateTaskScheduler())
        return 1;  // logged by the task
    Load();
    // A commit that stored nothing keeps the values in the page: the dialog shows them again,
    // until they are stored or the admin cancels, which the start then tells.
    while (showDialog()) {
        CommitSettings();
        if (!m_bUnstored)
            return 0;
    }
    return m_bUnstored ? 1 : 0;
}

}  // namespace console
