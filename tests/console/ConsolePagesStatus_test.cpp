// The home, scheduler, RSS feeds and version page models: the home verdict and today's counts
// with an injected clock, the trigger shown and committed by the scheduler page (on a task in a
// temporary folder), the feed list's edits, and the version page over the backend's updater and two
// local HTTP servers.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>

#include "ConsoleFakes.h"
#include "console/backend/AppBackend.h"
#include "console/model/CHomePage.h"
#include "console/model/CRSSFeedsPage.h"
#include "console/model/CSchedulerPage.h"
#include "console/model/CVersionPage.h"
#include "console/model/PageText.h"
#include "peers/HttpServer.h"
#include "peers/PeerProcess.h"
#include "platform/LogLine.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "tasks/TaskTestSupport.h"
#include "testsupport/FileText.h"
#include "testsupport/ImmutableFile.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitUntil.h"

namespace {

using namespace console;
using consoletest::RecordingLauncher;
using consoletest::RecordingStatusPane;
using consoletest::ScriptedPrompt;
using tasks::TaskTrigger;
using tasks::TaskTriggerType;

// Every command succeeds without output: the task's files are what the tests read.
struct QuietRunner final : tasks::ICommandRunner {
    // The arguments are ignored: each call returns an empty, successful output.
    platform::Result<tasks::CommandOutput> Run(const std::vector<std::string>&) override { return tasks::CommandOutput{}; }
};

// An application object on a temporary data folder whose clock the test sets, and a task
// machine (cron) in another temporary folder.
class PageFixture : public testing::Test {
protected:
    // Members are built in declaration order: the clock, the three temporary folders, then m_app.
    // The folders therefore exist before m_app takes their paths. The clock starts at 2027-03-10
    // 09:30, which the run-time and end-date checks below expect.
    PageFixture()
        : m_clock(taskstest::At(2027, 3, 10, 9, 30)), m_app(m_data.Path().string(), m_program.Path().string(), m_clock)
    {
        // A cron.d folder makes the machine folder look like one with cron. Tests remove or lock
        // this folder to play a machine without a scheduler, or one the user may not write.
        std::filesystem::create_directory(m_machine.Path() / "cron.d");
        // A run-as user is set, so a save can write the task without asking. Tests that need the
        // missing-user path clear it again.
        m_app.m_config.TaskUser = taskstest::CurrentUser();
        m_app.ApplyConfiguration();
    }

    // Each call builds a fresh ConsoleTask over the machine folder. Reading back through
    // Task().Open() therefore shows what is on disk, not state held by the page's own task object.
    ConsoleTask Task()
    {
        ConsoleTask task = MachineTask();
        EXPECT_TRUE(task.Open().InitTaskScheduler().Ok());
        return task;
    }

    // The task on the machine folder as the test left it, before InitTaskScheduler.
    ConsoleTask MachineTask()
    {
        // The task machine shares the fixture's clock, so next-run times follow m_clock.Set.
        // QuietRunner stands in for every external command.
        return ConsoleTask(m_app.m_config, m_app.m_logging, taskstest::MachineIn(m_machine.Path(), m_clock),
                           std::make_unique<QuietRunner>());
    }

    platform::FixedClock m_clock;
    testsupport::TempDir m_data;
    testsupport::TempDir m_program;
    testsupport::TempDir m_machine;
    CSorvane10App m_app;
    // Declared after m_app, so the backend is built over an application that already exists.
    console::AppBackend m_backend{m_app};
    ScriptedPrompt m_prompt;
    RecordingStatusPane m_pane;
    RecordingLauncher m_launcher;
};

// --- home page ---

TEST(HomeVerdict, ByTodaysCounts)
{
    struct Case {
        TodayCounts counts;
        TodayVerdict verdict;
    };
    // Each case is {pulled, delivered, failed}. Any failure gives Error, even with nothing pulled.
    // {10, 8, 0} gives Warning because two pulled mails were not delivered and none failed. Equal
    // counts give Good, and so do all zeros.
    for (const Case& c : {Case{{10, 8, 0}, TodayVerdict::Warning}, Case{{10, 10, 0}, TodayVerdict::Good},
                          Case{{10, 10, 1}, TodayVerdict::Error}, Case{{0, 0, 3}, TodayVerdict::Error},
                          Case{{0, 0, 0}, TodayVerdict::Good}})
        EXPECT_EQ(VerdictOf(c.counts), c.verdict)
            << c.counts.pulled << "/" << c.counts.delivered << "/" << c.counts.failed;
}

class HomePageTest : public PageFixture {
protected:
    // Each page gets a fresh Task(). The update-check callback returns a fixed text, which the
    // database-off test reads back unchanged.
    CHomePage Home() { return CHomePage(m_app.m_config, m_backend, Task(), m_pane, m_launcher, [] { return std::string("01-03-2027 08:00:00"); }); }

    // A report row for account "sales" with the given status. The tests set the clock before each
    // row, so the row falls on the day they chose.
    void AddRow(const char* file, int status)
    {
        _ReportMail mail;
        mail.File = file;
        mail.Account = "sales";
        mail.MailStatus = status;
        ASSERT_TRUE(m_app.m_reporting.WriteMailIDToDB({}, mail));
    }
};

TEST_F(HomePageTest, CountsOnlyTodaysRows)
{
    // Reporting must use a database for rows to be written and counted. ApplyConfiguration makes
    // the change take effect.
    m_app.m_config.UseDatabase = 1;
    m_app.ApplyConfiguration();
    // At 23:50 on the 9th, these two rows belong to the day before the page's today.
    m_clock.Set(taskstest::At(2027, 3, 9, 23, 50));  // yesterday
    AddRow("old-1", MailStatusFailed);
    AddRow("old-2", MailStatusDelivered);
    m_clock.Set(taskstest::At(2027, 3, 10, 9, 30));
    AddRow("new-1", MailStatusDelivered);
    AddRow("new-2", MailStatusPulled);
    CHomePage home = Home();
    home.InitialUpdate();
    // Today has one delivered row and one pulled row, and both count as pulled: 2 pulled, 1
    // delivered, 0 failed. Like {10, 8, 0}, this is a Warning.
    EXPECT_EQ(home.Today().pulled, 2);
    EXPECT_EQ(home.Today().delivered, 1);
    EXPECT_EQ(home.Today().failed, 0) << "yesterday's failure is not today's";
    EXPECT_EQ(home.Verdict(), TodayVerdict::Warning);
    // The database opened, so the status pane was told nothing.
    EXPECT_TRUE(m_pane.tasks.empty());
}

TEST_F(HomePageTest, DatabaseOffShowsZeroAndNeverRun)
{
    for (const char* name : {"a", "b", "c"})
        (void)m_app.m_config.AddAccount(name);
    m_app.m_config.m_accounts[1]->pull = 0;
    CHomePage home = Home();
    home.InitialUpdate();
    EXPECT_EQ(home.Today().pulled + home.Today().delivered + home.Today().failed, 0);
    EXPECT_EQ(home.Verdict(), TodayVerdict::Good);
    EXPECT_EQ(home.Accounts(), 3);
    EXPECT_EQ(home.ActiveAccounts(), 2);
    EXPECT_EQ(home.LastUpdateCheck(), "01-03-2027 08:00:00");
    // No task exists yet, so the last-run and next-run texts both show the same string-table
    // entry.
    EXPECT_EQ(home.LastRunText(), platform::LoadString(166));
    EXPECT_EQ(home.NextRunText(), platform::LoadString(166)) << "no task yet";
}

TEST_F(HomePageTest, DatabaseSwitchedOffForTheRunIsShown)
{
    m_app.m_config.UseDatabase = 1;
    // A database file in a folder that does not exist cannot be opened.
    m_app.m_config.AccessDatabase = (m_data.Path() / "missing" / "sorvane.db").string();
    m_app.ApplyConfiguration();
    CHomePage home = Home();
    home.InitialUpdate();
    EXPECT_EQ(home.Today().pulled, 0);
    ASSERT_EQ(m_pane.tasks.size(), 1u);
    EXPECT_EQ(m_pane.tasks[0].text, kDatabaseDisabledText);
    EXPECT_EQ(m_pane.tasks[0].logKind, LogKindReporting);
}

TEST_F(HomePageTest, LaterShowingReadsTheTaskAgain)
{
    CHomePage home = Home();
    home.InitialUpdate();
    home.OnShow();  // the first showing follows the first display
    // The task is created between two showings. Only the second showing sees it, which proves
    // OnShow reads the task again instead of keeping the first result.
    ASSERT_TRUE(Task().Open().CreateTaskScheduler().Ok());
    home.OnShow();
    EXPECT_EQ(home.NextRunText(), "10.03.2027 09:30:00") << "the default trigger runs every 5 minutes, now included";
}

TEST_F(HomePageTest, ErrorInformationCreatesAndOpensLogs)
{
    CHomePage home = Home();
    // The logs folder may not exist in a fresh data folder. The launcher must receive an existing
    // directory named Logs.
    home.ShowErrorInformation();
    ASSERT_EQ(m_launcher.opened.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(m_launcher.opened[0]));
    EXPECT_EQ(std::filesystem::path(m_launcher.opened[0]).filename(), "Logs");
}

TEST_F(HomePageTest, CheckUpdatesBoxIsSaved)
{
    CHomePage home = Home();
    home.InitialUpdate();
    // The flag is cleared after the first update, so the 1 checked below can come only from
    // SetCheckUpdates.
    m_app.m_config.m_bModified = 0;
    home.SetCheckUpdates(false);
    EXPECT_EQ(m_app.m_config.CheckUpdates, 0);
    EXPECT_EQ(m_app.m_config.m_bModified, 1);
}

// --- scheduler page: trigger <-> page values ---

TaskTrigger Repeating(int interval, int duration)
{
    // Daily takes the duration before the interval, while Repeating takes them the other way
    // round.
    TaskTrigger trigger = taskstest::Daily(8, 0, duration, interval);
    return trigger;
}

TEST(SchedulerForm, IntervalShownInItsUnit)
{
    struct Case {
        int interval;
        int value;
        RepeatUnit unit;
    };
    // 120 minutes is a whole number of hours, so it shows as 2 Hours. 90 and 5 are not, so they
    // stay in minutes. Each form, converted back over the same trigger, must equal the original
    // trigger.
    for (const Case& c : {Case{120, 2, RepeatUnit::Hours}, Case{90, 90, RepeatUnit::Minutes}, Case{5, 5, RepeatUnit::Minutes}}) {
        const SchedulerForm form = FormFromTrigger(Repeating(c.interval, 600));
        EXPECT_TRUE(form.repeat);
        EXPECT_EQ(form.repeatValue, c.value) << c.interval;
        EXPECT_EQ(form.unit, c.unit) << c.interval;
        auto back = TriggerFromForm(form, Repeating(c.interval, 600));
        ASSERT_TRUE(back.Ok()) << back.Error().text;
        EXPECT_EQ(back.Value(), Repeating(c.interval, 600)) << "the trigger survives the page";
    }
}

TEST(SchedulerForm, UntilBeforeStartWrapsPastMidnight)
{
    SchedulerForm form = FormFromTrigger(taskstest::Daily(22, 0, 60, 30));
    form.durationMode = false;
    form.untilHour = 2;
    form.untilMinute = 0;
    // The run starts at 22:00 and ends at 02:00 the next day: 120 minutes to midnight plus 120
    // after it gives 240.
    auto trigger = TriggerFromForm(form, taskstest::Daily(22, 0, 60, 30));
    ASSERT_TRUE(trigger.Ok()) << trigger.Error().text;
    EXPECT_EQ(trigger.Value().MinutesDuration, 240);
}

TEST(SchedulerForm, RefusedValues)
{
    struct Case {
        const char* label;
        void (*edit)(SchedulerForm&);
    };
    // Each case spoils one field of a valid form built from a 5-minute, 600-minute repetition, so
    // a refusal can come only from that field.
    const Case cases[] = {
        {"every 0 days", [](SchedulerForm& f) { f.every = 0; }},
        {"repeat interval 0", [](SchedulerForm& f) { f.repeatValue = 0; }},
        {"monthly day 32", [](SchedulerForm& f) { f.period = RunPeriod::Monthly; f.every = 32; }},
        {"until equals start", [](SchedulerForm& f) { f.durationMode = false; f.untilHour = f.startHour; f.untilMinute = f.startMinute; }},
    };
    for (const Case& c : cases) {
        SchedulerForm form = FormFromTrigger(Repeating(5, 600));
        c.edit(form);
        EXPECT_FALSE(TriggerFromForm(form, Repeating(5, 600)).Ok()) << c.label;
    }
}

TEST(SchedulerForm, WeeklyRunsOnADayAndMonthlyStoresTheDay)
{
    SchedulerForm form = FormFromTrigger(taskstest::Daily(8, 0));  // 2027-01-01 is a Friday
    form.period = RunPeriod::Weekly;
    form.every = 2;
    auto weekly = TriggerFromForm(form, taskstest::Daily(8, 0));
    ASSERT_TRUE(weekly.Ok()) << weekly.Error().text;
    EXPECT_EQ(weekly.Value().TriggerType, TaskTriggerType::Weekly);
    EXPECT_EQ(weekly.Value().WeeksInterval, 2);
    // Bit 5 is the start date's day. The Monday case below uses bit 1, so bit 0 is Sunday.
    EXPECT_EQ(weekly.Value().rgfDaysOfTheWeek, 1 << 5) << "the start date's Friday";

    TaskTrigger mondays = weekly.Value();
    mondays.rgfDaysOfTheWeek = 1 << 1;
    // The form is built from a weekly trigger and converted back over that same trigger. The days
    // it already had survive instead of being reset to the start date's day.
    auto kept = TriggerFromForm(FormFromTrigger(mondays), mondays);
    ASSERT_TRUE(kept.Ok());
    EXPECT_EQ(kept.Value().rgfDaysOfTheWeek, 1 << 1) << "a weekly task keeps its days";

    form.period = RunPeriod::Monthly;
    form.every = 15;
    auto monthly = TriggerFromForm(form, taskstest::Daily(8, 0));
    ASSERT_TRUE(monthly.Ok()) << monthly.Error().text;
    EXPECT_EQ(monthly.Value().TriggerType, TaskTriggerType::MonthlyDate);
    // Monthly by date stores day n as bit n-1, so day 15 is 1 << 14. Reading it back into a form
    // gives 15 again.
    EXPECT_EQ(monthly.Value().rgfDays, 1 << 14) << "day 15, not the number 15 as a mask";
    EXPECT_EQ(FormFromTrigger(monthly.Value()).every, 15);
}

class SchedulerPageTest : public PageFixture {};

TEST_F(SchedulerPageTest, ShowingNeverCreatesTheTaskASaveDoes)
{
    // The task does not exist yet. Showing the page and committing it unchanged must not create
    // the cron file.
    CSchedulerPage page(Task(), m_prompt, m_pane);
    page.InitialUpdate();
    page.OnShow();
    EXPECT_FALSE(std::filesystem::exists(m_machine.Path() / "cron.d" / "sorvane10"));
    EXPECT_EQ(page.NextRunText(), "");
    page.CommitSettings();
    EXPECT_FALSE(std::filesystem::exists(m_machine.Path() / "cron.d" / "sorvane10"))
        << "the frame's save of another page creates no task";
    EXPECT_TRUE(m_pane.tasks.empty());
    page.SetEnabled(true);
    page.CommitSettings();
    // Enabling the page is a change, so this commit writes the task with the defaults checked
    // below: daily, every day, repeating every 5 minutes for 24 hours.
    EXPECT_TRUE(std::filesystem::exists(m_machine.Path() / "cron.d" / "sorvane10"));
    const SchedulerForm& form = page.Form();
    EXPECT_EQ(form.period, RunPeriod::Daily);
    EXPECT_EQ(form.every, 1);
    EXPECT_TRUE(form.repeat);
    EXPECT_EQ(form.repeatValue, 5);
    EXPECT_EQ(form.durationHours, 24);
    EXPECT_EQ(form.durationMinutes, 0);
    // The default trigger's next run is the clock's own minute, and the run-as text is the
    // fixture's user.
    EXPECT_EQ(page.NextRunText(), "10.03.2027 09:30:00");
    EXPECT_EQ(page.RunAsText(), taskstest::CurrentUser());
}

TEST_F(SchedulerPageTest, CommitWritesTheTriggerAndReloads)
{
    CSchedulerPage page(Task(), m_prompt, m_pane);
    page.InitialUpdate();
    page.OnShow();
    SchedulerForm form = page.Form();
    form.repeatValue = 2;
    form.unit = RepeatUnit::Hours;
    // SetForm marks the configuration modified at once, so the frame knows a save is due before
    // CommitSettings runs.
    page.SetForm(form);
    EXPECT_EQ(m_app.m_config.m_bModified, 1);
    page.CommitSettings();
    ASSERT_FALSE(m_pane.tasks.empty());
    EXPECT_EQ(m_pane.tasks.back().text, tasks::kTaskSavedText);
    // A fresh task object reads the file: 2 hours is stored as 120 minutes, and the page shows it
    // again in hours.
    auto stored = Task().Open().GetTaskTrigger();
    ASSERT_TRUE(stored.Ok());
    EXPECT_EQ(stored.Value().MinutesInterval, 120);
    EXPECT_EQ(page.Form().unit, RepeatUnit::Hours);
}

// The day interval's box and the repetition's check box: what they hold is written to the
// task and read back; repetition switched off keeps the fields it showed for switching it on
// again.
TEST_F(SchedulerPageTest, DayIntervalAndRepetitionAreSavedAndLoaded)
{
    ASSERT_TRUE(Task().Open().CreateTaskScheduler().Ok());
    CSchedulerPage page(Task(), m_prompt, m_pane);
    page.InitialUpdate();
    page.OnShow();
    // The task was created with the defaults, so the first case starts from repetition on.
    ASSERT_TRUE(page.Form().repeat);

    const struct {
        const char* label;
        RunPeriod period;
        int every;
        bool repeat;
        int interval;  // MinutesInterval stored
        int duration;  // MinutesDuration stored
    } cases[] = {
        {"every 3 days without repetition", RunPeriod::Daily, 3, false, 0, 0},
        {"repetition on again", RunPeriod::Daily, 3, true, 5, 1440},
        {"every 2 weeks, repeating", RunPeriod::Weekly, 2, true, 5, 1440},
        {"every 2 weeks without repetition", RunPeriod::Weekly, 2, false, 0, 0},
    };
    // The cases run in order on one page, each starting from the form the previous one left.
    // Repetition switched off stores 0 for the interval and the duration, yet the form keeps 5
    // minutes and 24 hours to show when it is switched on again. Switched on, it stores 5 and 1440
    // (24 × 60).
    for (const auto& c : cases) {
        SchedulerForm form = page.Form();
        form.period = c.period;
        form.every = c.every;
        form.repeat = c.repeat;
        page.SetForm(form);
        page.CommitSettings();
        const TaskTrigger stored = Task().Open().GetTaskTrigger().Value();
        EXPECT_EQ(stored.TriggerType, c.period == RunPeriod::Weekly ? TaskTriggerType::Weekly : TaskTriggerType::Daily)
            << c.label;
        EXPECT_EQ(c.period == RunPeriod::Weekly ? stored.WeeksInterval : stored.DaysInterval, c.every) << c.label;
        EXPECT_EQ(stored.MinutesInterval, c.interval) << c.label;
        EXPECT_EQ(stored.MinutesDuration, c.duration) << c.label;

        page.OnShow();  // read back from the task
        EXPECT_EQ(page.Form().every, c.every) << c.label;
        EXPECT_EQ(page.Form().repeat, c.repeat) << c.label;
        EXPECT_EQ(page.Form().repeatValue, 5) << c.label << ": the interval field keeps its value";
        EXPECT_EQ(page.Form().durationHours, 24) << c.label;
    }
    // The text after << is built only when the check fails, that is when shown has an element to
    // read.
    EXPECT_TRUE(m_prompt.shown.empty()) << m_prompt.shown[0].text;
}

// The form shows a monthly trigger by week day as "Monthly" and cannot show the trigger's own
// flags; a save of the configuration while the page was only looked at leaves them alone.
TEST_F(SchedulerPageTest, UnchangedPageLeavesATriggerItCannotShow)
{
    // A monthly trigger by week day: the last week, on Fridays, in all twelve months, with a
    // kill-at-end flag. The form can only show it as Monthly.
    TaskTrigger byWeekDay = taskstest::Daily(6, 15);
    byWeekDay.TriggerType = TaskTriggerType::MonthlyDow;
    byWeekDay.wWhichWeek = tasks::kLastWeek;
    byWeekDay.rgfDaysOfTheWeek = 1 << 5;
    byWeekDay.rgfMonths = 0xFFF;
    byWeekDay.rgFlags = tasks::kTriggerKillAtDurationEnd;
    ASSERT_TRUE(Task().Open().SetTaskTrigger(byWeekDay).Ok());
    // The task is also disabled, so an unchanged commit must not enable it either.
    ASSERT_TRUE(Task().Open().EnableTask(false).Ok());
    const TaskTrigger stored = Task().Open().GetTaskTrigger().Value();

    CSchedulerPage page(Task(), m_prompt, m_pane);
    page.InitialUpdate();
    page.OnShow();
    EXPECT_EQ(page.Form().period, RunPeriod::Monthly);
    EXPECT_FALSE(page.Enabled());
    page.CommitSettings();
    // The commit after a mere look leaves the trigger equal to what was stored, flags included.
    EXPECT_EQ(Task().Open().GetTaskTrigger().Value(), stored);
    EXPECT_FALSE(Task().Open().IsTaskEnabled().Value());
    EXPECT_TRUE(m_pane.tasks.empty()) << "nothing saved, nothing reported";

    // Showing the page again reads the task again: an edit left unsaved is not written later.
    SchedulerForm form = page.Form();
    form.startHour = 7;
    page.SetForm(form);
    // OnShow reads the task over the unsaved start-hour edit, so the commit that follows has
    // nothing to write.
    page.OnShow();
    page.CommitSettings();
    EXPECT_EQ(Task().Open().GetTaskTrigger().Value(), stored);
}

// The end-date field of a trigger without an end date showed 01.01.1970; it offers today, and
// a trigger's own end date as it is.
TEST_F(SchedulerPageTest, EndDateShowsTodayWhenTheTaskHasNone)
{
    CSchedulerPage page(Task(), m_prompt, m_pane);
    page.InitialUpdate();
    TaskTrigger ending = taskstest::Daily(8, 0);
    ending.wEndYear = 2028;
    ending.wEndMonth = 6;
    ending.wEndDay = 30;
    ending.rgFlags = tasks::kTriggerHasEndDate;
    const struct {
        const char* label;
        std::optional<TaskTrigger> stored;
        bool hasEnd;
        int year, month, day;
    } shown[] = {
        {"no task yet", std::nullopt, false, 2027, 3, 10},
        {"a task without end date", taskstest::Daily(8, 0), false, 2027, 3, 10},
        {"a task with an end date", ending, true, 2028, 6, 30},
    };
    // The cases run in order. The first shows no task at all, and each later case stores its
    // trigger before showing. Without an end date, the form offers the clock's date, 2027-03-10.
    for (const auto& c : shown) {
        if (c.stored) {
            ASSERT_TRUE(Task().Open().SetTaskTrigger(*c.stored).Ok()) << c.label;
        }
        page.OnShow();
        const SchedulerForm& form = page.Form();
        EXPECT_EQ(form.hasEndDate, c.hasEnd) << c.label;
        EXPECT_EQ(form.endYear, c.year) << c.label;
        EXPECT_EQ(form.endMonth, c.month) << c.label;
        EXPECT_EQ(form.endDay, c.day) << c.label;
    }
}

TEST_F(SchedulerPageTest, RefusedFormKeepsTheTask)
{
    ASSERT_TRUE(Task().Open().CreateTaskScheduler().Ok());
    CSchedulerPage page(Task(), m_prompt, m_pane);
    page.InitialUpdate();
    page.OnShow();
    SchedulerForm form = page.Form();
    form.every = 0;
    // Every 0 is refused on commit. One message explains the limit, the 0 stays in the form, and
    // the task keeps DaysInterval 1.
    page.SetForm(form);
    page.CommitSettings();
    ASSERT_EQ(m_prompt.shown.size(), 1u);
    EXPECT_NE(m_prompt.shown[0].text.find("at least 1"), std::string::npos);
    EXPECT_EQ(page.Form().every, 0) << "the user's value stays to be corrected";
    // The page reports that it holds values not yet stored, so the save does not clear the
    // configuration's modified mark.
    EXPECT_TRUE(page.KeepsUnstoredValues()) << "the save keeps the configuration marked modified";
    EXPECT_EQ(Task().Open().GetTaskTrigger().Value().DaysInterval, 1);
}

// A console whose user may not write the task, or a machine without a scheduler, used to show
// the page as if a save would work and to end the save without a word. The page says why and
// what to do; a save stores nothing, says so with that advice, and keeps the values entered.
TEST_F(SchedulerPageTest, TaskThatCannotBeWrittenIsToldAndTheValuesKept)
{
    const std::string cronFolder = (m_machine.Path() / "cron.d").string();
    const std::string advice = "Start the console as a user who may write that folder, or set up the runs by hand as "
                               "README's section \"Scheduling by hand\" shows.";
    const struct {
        const char* label;
        // Each case prepares the machine and may return a lock. Removing cron.d leaves no
        // scheduler; an ImmutableFile on cron.d blocks writing to it.
        std::function<std::unique_ptr<testsupport::ImmutableFile>()> machine;
        std::string note;
    } cases[] = {
        {"no scheduler",
         [&] {
             std::filesystem::remove(cronFolder);
             return nullptr;
         },
         "The scheduled task cannot be saved on this machine: neither systemd (" +
             (m_machine.Path() / "run-systemd").string() + ") nor a cron folder (" + cronFolder +
             ") was found. Set up the runs by hand as README's section \"Scheduling by hand\" shows."},
        // Stands in for a folder of root's: the tests run as root.
        {"a cron folder the user may not write",
         [&] { return std::make_unique<testsupport::ImmutableFile>(cronFolder); },
         "The scheduled task cannot be saved by this user: user '" + taskstest::CurrentUser() + "' cannot write " +
             cronFolder + ": Operation not permitted. " + advice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each run recreates cron.d, because the first case removes it, and clears the prompts of
        // the run before.
        std::filesystem::create_directories(cronFolder);
        m_prompt.shown.clear();
        // Kept until the end of the iteration, so the folder stays locked while the page saves.
        const auto locked = c.machine();
        ConsoleTask task = MachineTask();
        (void)task.Open().InitTaskScheduler();
        CSchedulerPage page(std::move(task), m_prompt, m_pane);
        page.InitialUpdate();
        page.OnShow();
        EXPECT_EQ(page.WriteLimitText(), c.note);

        SchedulerForm form = page.Form();
        form.durationHours = 23;
        page.SetForm(form);
        page.CommitSettings();
        ASSERT_EQ(m_prompt.shown.size(), 1u);
        EXPECT_EQ(m_prompt.shown[0].text.rfind("The scheduled task was not saved: ", 0), 0u) << m_prompt.shown[0].text;
        // The failed save's message joins the kept-values sentence to the same advice the page
        // showed before the save.
        EXPECT_NE(m_prompt.shown[0].text.find("The scheduler page keeps the values you entered.\n\n" + c.note),
                  std::string::npos)
            << m_prompt.shown[0].text;
        EXPECT_TRUE(page.KeepsUnstoredValues());
        EXPECT_EQ(page.Form().durationHours, 23);
        EXPECT_FALSE(std::filesystem::exists(m_machine.Path() / "cron.d" / "sorvane10"));
    }

    // Once the task can be written, the next save stores what the page kept.
    CSchedulerPage page(Task(), m_prompt, m_pane);
    page.InitialUpdate();
    page.OnShow();
    EXPECT_EQ(page.WriteLimitText(), "");
    SchedulerForm form = page.Form();
    form.durationHours = 23;
    page.SetForm(form);
    page.CommitSettings();
    EXPECT_FALSE(page.KeepsUnstoredValues());
    EXPECT_EQ(Task().Open().GetTaskTrigger().Value().MinutesDuration, 23 * 60);
}

// A save that could not write the task kept the page's values only until the page was shown
// again: the showing read the task over them and the next save stored nothing and reported
// success. The values stay, with the task's run times and warning read again, until a save
// stores them.
TEST_F(SchedulerPageTest, ValuesOfAFailedSaveSurviveShowingThePageAgain)
{
    const std::filesystem::path cronFolder = m_machine.Path() / "cron.d";
    ASSERT_TRUE(Task().Open().CreateTaskScheduler().Ok());
    CSchedulerPage page(Task(), m_prompt, m_pane);
    page.InitialUpdate();
    page.OnShow();
    ASSERT_TRUE(page.Enabled());
    SchedulerForm form = page.Form();
    form.durationHours = 23;
    page.SetForm(form);
    // Both the duration edit and switching the task off must outlast the failed save and the
    // showings after it.
    page.SetEnabled(false);
    {
        // The lock lasts only for this block. The showing inside it finds the folder still locked;
        // the showing after it finds the folder writable.
        testsupport::ImmutableFile locked(cronFolder);  // stands in for a folder of root's
        page.CommitSettings();
        ASSERT_TRUE(page.KeepsUnstoredValues());
        page.OnShow();  // the admin looks at another page and comes back
        EXPECT_NE(page.WriteLimitText(), "") << "the warning is read again";
    }
    // The warning is read again and is now empty, yet the form still holds the kept values and the
    // disabled state.
    page.OnShow();
    EXPECT_EQ(page.WriteLimitText(), "");
    EXPECT_EQ(page.Form().durationHours, 23);
    EXPECT_FALSE(page.Enabled());
    EXPECT_TRUE(page.KeepsUnstoredValues()) << "the save keeps the configuration marked modified";

    // This save stores both kept values. Only the failed save showed a message.
    page.CommitSettings();
    EXPECT_FALSE(page.KeepsUnstoredValues());
    EXPECT_EQ(Task().Open().GetTaskTrigger().Value().MinutesDuration, 23 * 60);
    EXPECT_FALSE(Task().Open().IsTaskEnabled().Value());
    EXPECT_EQ(m_prompt.shown.size(), 1u) << "only the failed save was told";
}

// Without a run-as user a save writes no task; only the message box after the save said so.
// The page says it when it is shown, and no more once a user is chosen.
TEST_F(SchedulerPageTest, MissingRunAsUserIsToldBeforeASave)
{
    m_app.m_config.TaskUser.clear();
    CSchedulerPage page(Task(), m_prompt, m_pane);
    page.InitialUpdate();
    page.OnShow();
    // Without a run-as user the warning shows as soon as the page does. Choosing a user clears it,
    // and the next commit writes the task without a message.
    EXPECT_EQ(page.WriteLimitText(), "No run-as account is set, so a save writes no scheduled task. Choose the user "
                                     "the runs start as with \"Run as ...\".");

    page.RunAs(taskstest::CurrentUser());
    EXPECT_EQ(page.WriteLimitText(), "");
    page.CommitSettings();
    EXPECT_TRUE(std::filesystem::exists(m_machine.Path() / "cron.d" / "sorvane10"));
    EXPECT_TRUE(m_prompt.shown.empty());
}

TEST_F(SchedulerPageTest, RunAsCancelAndUnknownUser)
{
    CSchedulerPage page(Task(), m_prompt, m_pane);
    page.InitialUpdate();
    page.OnShow();
    // A cancelled choice empties the shown run-as text but leaves the configured user unchanged.
    page.RunAs(std::nullopt);
    EXPECT_EQ(page.RunAsText(), "");
    EXPECT_EQ(m_app.m_config.TaskUser, taskstest::CurrentUser());
    // A user the system does not know is refused with one message, and the configured user stays.
    page.RunAs(std::string("no-such-user-c27a"));
    EXPECT_EQ(m_prompt.shown.size(), 1u);
    EXPECT_EQ(m_app.m_config.TaskUser, taskstest::CurrentUser());
}

// A task that runs as a user who cannot write the data folder would fail every run.
TEST_F(SchedulerPageTest, RunAsUserWhoCannotWriteTheDataFolderIsRefused)
{
    CSchedulerPage page(Task(), m_prompt, m_pane);
    page.InitialUpdate();
    page.OnShow();
    page.RunAs(std::string("nobody"));  // the data folder is the test's 0700 folder
    ASSERT_EQ(m_prompt.shown.size(), 1u);
    EXPECT_EQ(m_prompt.shown[0].text,
              "The task cannot run as \"nobody\": user 'nobody' cannot write the data folder " + m_data.Path().string());
    EXPECT_EQ(m_app.m_config.TaskUser, taskstest::CurrentUser());

    // The first-start dialog asks through the same page: the task is not created.
    m_app.m_config.TaskUser.clear();
    // The wizard asks for the same user, is refused through the same check with a second message,
    // returns 1 and creates no task.
    EXPECT_EQ(page.ShowTaskSchedulerWizard([] { return std::optional<std::string>("nobody"); }, [] { return true; }), 1);
    EXPECT_EQ(m_prompt.shown.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(m_machine.Path() / "cron.d" / "sorvane10"));

    // Once the data folder is open to all, the same user is accepted without a message and becomes
    // the task's user.
    std::filesystem::permissions(m_data.Path(), std::filesystem::perms::all);
    page.RunAs(std::string("nobody"));
    EXPECT_EQ(m_prompt.shown.size(), 2u);
    EXPECT_EQ(m_app.m_config.TaskUser, "nobody");
}

TEST_F(SchedulerPageTest, FirstStartCreatesThenShowsTheDialog)
{
    m_app.m_config.TaskUser.clear();
    CSchedulerPage page(Task(), m_prompt, m_pane);
    int asked = 0;
    bool shown = false;
    // The run-as question is asked once. The task is written before the dialog shows, so the
    // wizard returns 0 even though the dialog returns false.
    const int result = page.ShowTaskSchedulerWizard(
        [&] {
            ++asked;
            return std::optional<std::string>(taskstest::CurrentUser());
        },
        [&] {
            shown = true;
            return false;
        });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(Task().Open().GetTaskTrigger().Ok());

    m_app.m_config.TaskUser.clear();
    std::filesystem::remove(m_machine.Path() / "cron.d" / "sorvane10");
    shown = false;
    // Cancelling the run-as question ends the wizard with 0. No dialog shows, no task is written
    // and nothing is told.
    EXPECT_EQ(page.ShowTaskSchedulerWizard([] { return std::optional<std::string>(); }, [&] { return shown = true; }), 0)
        << "a cancelled run-as question is no error";
    EXPECT_FALSE(shown);
    EXPECT_FALSE(std::filesystem::exists(m_machine.Path() / "cron.d" / "sorvane10"));
    EXPECT_TRUE(m_prompt.shown.empty());
}

// The first start's dialog whose values cannot be stored shows them again; cancelled then, the
// start is told that no task was set up. Fault guarded: the dialog closed, the message said the
// page kept the values, the page was gone with them and the start reported success.
TEST_F(SchedulerPageTest, FirstStartDialogThatStoredNothingShowsItsValuesAgain)
{
    m_app.m_config.TaskUser.clear();
    CSchedulerPage page(Task(), m_prompt, m_pane);
    std::vector<int> shownEvery;
    // The first showing sets every to 0 and confirms, so the save fails. The dialog then shows
    // again with that 0, and the second showing cancels. The wizard returns 1 and the prompt names
    // the refused field.
    const int result = page.ShowTaskSchedulerWizard([] { return std::optional<std::string>(taskstest::CurrentUser()); },
                                                    [&] {
                                                        shownEvery.push_back(page.Form().every);
                                                        if (shownEvery.size() > 1)
                                                            return false;  // cancelled
                                                        SchedulerForm form = page.Form();
                                                        form.every = 0;
                                                        page.SetForm(form);
                                                        return true;
                                                    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(shownEvery, (std::vector<int>{1, 0}));
    ASSERT_EQ(m_prompt.shown.size(), 1u);
    EXPECT_EQ(m_prompt.shown[0].text.rfind("The scheduled task was not saved: \"Every\" must be at least 1.", 0), 0u)
        << m_prompt.shown[0].text;
}

// --- RSS feeds page ---

class RssPageTest : public PageFixture {
protected:
    // Two feeds, A and B, each with a link ending in its own name and refresh rate 1.
    RssPageTest()
    {
        for (const char* name : {"A", "B"}) {
            kvRSSFramework::CFeedSource feed;
            feed.Description = name;
            feed.Link = std::string("https://example.com/") + name;
            feed.RefreshRate = 1;
            m_app.m_config.m_feeds.push_back(feed);
        }
    }
};

TEST_F(RssPageTest, EditedFeedKeepsItsEditWhenNewIsPressed)
{
    CRSSFeedsPage page(m_app.m_config);
    page.InitialUpdate();
    page.OnSelectionChanged(0);
    EXPECT_EQ(page.Shown().refreshRate, platform::LoadString(344));
    page.SetField(kFeedLink, "https://example.com/edited");
    // Adding a feed first commits the edit of the shown feed, then shows the new one. The new
    // feed's refresh text becomes rate 3 at the commit.
    page.OnItemAdded(2, "C");
    EXPECT_EQ(m_app.m_config.m_feeds[0].Link, "https://example.com/edited");
    ASSERT_EQ(m_app.m_config.m_feeds.size(), 3u);
    EXPECT_EQ(page.Shown().refreshRate, platform::LoadString(478)) << "a new feed shows every hour";
    page.CommitSettings();
    EXPECT_EQ(m_app.m_config.m_feeds[2].RefreshRate, 3);
    EXPECT_EQ(m_app.m_config.m_feeds[2].Description, "C");
}

TEST_F(RssPageTest, SelectingAnotherFeedCommitsTheShownOne)
{
    CRSSFeedsPage page(m_app.m_config);
    page.InitialUpdate();
    page.OnSelectionChanged(0);
    page.SetField(kFeedRefreshRate, platform::LoadString(475));
    // Selecting another feed commits the shown one: the chosen text becomes rate 2 on feed A, and
    // B keeps rate 1.
    page.OnSelectionChanged(1);
    EXPECT_EQ(m_app.m_config.m_feeds[0].RefreshRate, 2);
    EXPECT_EQ(page.Shown().description, "B");
    EXPECT_EQ(m_app.m_config.m_feeds[1].RefreshRate, 1);
}

TEST_F(RssPageTest, DeletingTheShownFeedEmptiesTheGrid)
{
    CRSSFeedsPage page(m_app.m_config);
    page.InitialUpdate();
    page.OnSelectionChanged(0);
    page.SetField(kFeedDescription, "typed after");
    // The shown feed is removed, so the grid shows nothing and the selection is -1. The edit typed
    // before the removal is lost with the feed.
    page.OnItemRemoved(0);
    EXPECT_FALSE(page.HasShownFeed());
    EXPECT_EQ(page.Selected(), -1);
    // With no feed shown, this edit and the commit reach no feed, and B, now first, stays
    // unchanged.
    page.SetField(kFeedDescription, "into nothing");
    page.CommitSettings();
    ASSERT_EQ(m_app.m_config.m_feeds.size(), 1u);
    EXPECT_EQ(m_app.m_config.m_feeds[0].Description, "B") << "the feed that moved up is untouched";
}

TEST_F(RssPageTest, RenameReachesTheFeedAtTheCommit)
{
    CRSSFeedsPage page(m_app.m_config);
    page.InitialUpdate();
    page.OnSelectionChanged(0);
    // The shown feed's new name waits for the commit, because the grid may still write the feed's
    // fields.
    page.OnItemRenamed(0, "A2");
    EXPECT_EQ(m_app.m_config.m_feeds[0].Description, "A");
    page.CommitSettings();
    EXPECT_EQ(m_app.m_config.m_feeds[0].Description, "A2");
    page.OnItemRenamed(1, "B2");
    EXPECT_EQ(m_app.m_config.m_feeds[1].Description, "B2") << "a feed not shown takes the name at once";
}

// Click sequences on an emptied list and on selections outside it: an edit reaches only the feed
// the grid shows, and committing twice changes nothing more. Feeds as "description|link".
TEST_F(RssPageTest, SequencesOnEmptyAndOutsideSelectionsWriteOnlyTheShownFeed)
{
    struct Sequence {
        const char* label;
        void (*clicks)(CRSSFeedsPage& page);
        std::vector<std::string> feeds;
    };
    const Sequence sequences[] = {
        {"DeleteEveryFeedThenEditAndNew",
         [](CRSSFeedsPage& page) {
             for (int i = 0; i < 2; ++i) {
                 page.OnSelectionChanged(0);
                 page.OnItemRemoved(0);
             }
             // After both feeds are gone, the edit with nothing selected is lost. The new feed C
             // therefore gets an empty link.
             page.OnSelectionChanged(-1);
             page.SetField(kFeedLink, "https://example.com/lost");
             page.OnItemAdded(0, "C");
         },
         {"C|"}},
        {"EditThenSelectPastTheEnd",
         [](CRSSFeedsPage& page) {
             page.OnSelectionChanged(1);
             page.SetField(kFeedLink, "https://example.com/kept");
             // Selecting past the end commits B's edited link. The description edit and the rename
             // at index 5 reach no feed.
             page.OnSelectionChanged(5);
             page.SetField(kFeedDescription, "into nothing");
             page.OnItemRenamed(5, "nothing");
             page.OnSelectionChanged(-1);
         },
         {"A|https://example.com/A", "B|https://example.com/kept"}},
    };
    const auto stored = m_app.m_config.m_feeds;
    // The stored feeds are restored before each sequence. The commit runs twice, so a second
    // commit that changed anything would fail the comparison.
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.label);
        m_app.m_config.m_feeds = stored;
        CRSSFeedsPage page(m_app.m_config);
        page.InitialUpdate();
        sequence.clicks(page);
        page.CommitSettings();
        page.CommitSettings();
        std::vector<std::string> feeds;
        for (const auto& feed : m_app.m_config.m_feeds)
            feeds.push_back(feed.Description + "|" + feed.Link);
        EXPECT_EQ(feeds, sequence.feeds);
    }
}

// A feed keeps what the runs stored of it through the console's edits and save, its keys also
// when its link changes.
TEST_F(RssPageTest, AFeedKeepsItsRunStateThroughEditsAndTheSave)
{
    // A reference to the live first feed. Its run state is compared below with what a fresh
    // configuration reads back.
    kvRSSFramework::CFeedSource& stored = m_app.m_config.m_feeds[0];
    stored.ItemKeys = kvRSSFramework::RememberedKeys{{std::string(64, 'e'), 1772532000}};
    stored.LastCheck = "Tue, 03 Mar 2026 10:00:00 GMT";
    stored.LastDownload = 1772532000;
    stored.Status = "Invalid Link";
    CRSSFeedsPage page(m_app.m_config);
    page.InitialUpdate();
    page.OnSelectionChanged(0);
    page.SetField(kFeedLink, "https://example.com/moved");
    page.SetField(kFeedDescription, "A moved");
    // Selecting B commits A's new link and description into the configuration before the save.
    page.OnSelectionChanged(1);

    ASSERT_TRUE(m_backend.SaveConfiguration().Ok());

    // A second configuration reads the saved file from the same data folder, so the comparisons
    // see what the save wrote. B stored no keys, so it reads none back.
    CMasterConfig again;
    again.m_strDataFolder = m_app.m_config.m_strDataFolder;
    again.ReadRSSXML("", {m_app.m_logging, ""});
    ASSERT_EQ(again.m_feeds.size(), 2u);
    EXPECT_EQ(again.m_feeds[0].Link, "https://example.com/moved");
    EXPECT_EQ(again.m_feeds[0].ItemKeys, stored.ItemKeys);
    EXPECT_EQ(again.m_feeds[0].LastCheck, stored.LastCheck);
    EXPECT_EQ(again.m_feeds[0].LastDownload, stored.LastDownload);
    EXPECT_EQ(again.m_feeds[0].Status, stored.Status);
    EXPECT_EQ(again.m_feeds[1].ItemKeys, std::nullopt);
}

// A list file that could not be read: the page says why and takes no feed, which no save would write.
TEST_F(RssPageTest, AnUnreadableListIsShownAsSuchAndTakesNoNewFeed)
{
    // Before the file below is written, the page reports no unreadable list.
    CRSSFeedsPage readable(m_app.m_config);
    EXPECT_EQ(readable.UnreadableListText(), "");
    // The root element is not <RSSFeeds>, so reading the list fails, and the configuration keeps
    // the reason that the page shows.
    testsupport::WriteFileText(m_app.m_config.m_strDataFolder + "TelmoraSorvaneRss.xml", "<Feeds/>");
    m_app.m_config.ReadRSSXML("", {m_app.m_logging, ""});

    CRSSFeedsPage page(m_app.m_config);
    page.InitialUpdate();

    EXPECT_EQ(page.UnreadableListText(),
              PageText(string_id::kRssListUnreadable, {"The RSS feed list " + m_app.m_config.m_strDataFolder +
                                                       "TelmoraSorvaneRss.xml cannot be read: its root element is "
                                                       "not <RSSFeeds>"}));
    EXPECT_TRUE(page.FeedDescriptions().empty());
    // While the list is unreadable, adding a feed changes nothing, because no save would write the
    // list.
    page.OnItemAdded(0, "C");
    EXPECT_TRUE(m_app.m_config.m_feeds.empty());
    EXPECT_FALSE(page.HasShownFeed());
}

// --- version page over the backend's updater and local servers ---

std::string SourceFile(const std::string& path)
{
    // The whole file is read as bytes, from below the folder named by SORVANE_TEST_SOURCE_DIR.
    std::ifstream file(std::string(std::getenv("SORVANE_TEST_SOURCE_DIR")) + "/" + path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

class VersionPageTest : public PageFixture {
protected:
    VersionPageTest()
    {
        // A list signed with the test key that names one file, whose package is never served.
        m_serving.Put("updates.txt", SourceFile("tests/fixtures/console/updates.txt"));
        m_serving.Put("updates.txt.sig", SourceFile("tests/fixtures/console/updates.txt.sig"));
        // With update checks off, the first display makes no request. The tests decide when a
        // check happens.
        m_app.m_config.CheckUpdates = 0;
    }

    // The page over a backend whose updater asks `servers`.
    CVersionPage Page(std::vector<std::string> servers)
    {
        // Settings a test puts in m_tune are applied after the generous defaults, so it can
        // shorten the timeouts or change the list path.
        UpdateSetup setup;
        setup.settings.servers = std::move(servers);
        setup.settings.listFolder = "/";
        setup.settings.publicKeyPem = SourceFile("tests/fixtures/update/test-signing-key.pub.pem");
        // Every server here answers at once: the bound only has to outlast a busy machine.
        setup.settings.connectTimeout = testsupport::kGenerousWait;
        setup.settings.serverTimeout = testsupport::kGenerousWait;
        setup.settings.commandTimeout = testsupport::kGenerousWait;
        if (m_tune)
            m_tune(setup.settings);
        setup.settings.versionHistoryUrl = "https://example.com/history";
        // The updater's registry lives in the machine folder, so no test touches a real store.
        setup.registry = CRegistry(kUpdateRegistryKey, platform::RegistryStore(m_machine.Path() / "registry.ini"));
        // The backend is held by the fixture, so the page's reference to it outlives this call.
        // Each call replaces the previous backend.
        m_updates.emplace(m_app, std::move(setup));
        return CVersionPage(m_app.m_config, *m_updates, m_prompt, m_pane, m_launcher);
    }

    // A closed local port, so each request to it fails at connect.
    static std::string Down() { return "http://127.0.0.1:" + std::to_string(testsupport::ClosedTcpPort()); }
    std::string Serving() const { return "http://127.0.0.1:" + std::to_string(m_serving.Port()); }

    testsupport::HttpServer m_serving;
    std::optional<AppBackend> m_updates;
    std::function<void(update::UpdateSettings&)> m_tune;
};

TEST_F(VersionPageTest, FirstServerDownSecondServing)
{
    CVersionPage page = Page({Down(), Serving()});
    page.InitialUpdate();
    EXPECT_EQ(page.AvailableText(), "?") << "CheckUpdates off: no check at the first display";
    EXPECT_EQ(page.State(), UpdateState::NotChecked);
    // The closed first server is passed over and the second serves the signed list, which names
    // one file. The pane stays empty.
    page.CheckForUpdates();
    EXPECT_EQ(page.State(), UpdateState::Available);
    EXPECT_EQ(page.AvailableText(), "1");
    EXPECT_TRUE(page.CanGetLatestVersion());
    EXPECT_TRUE(m_pane.tasks.empty());
}

TEST_F(VersionPageTest, GetLatestVersionReportsEachEntry)
{
    CVersionPage page = Page({Down(), Serving()});
    page.InitialUpdate();
    // The update is fetched without a check first. The listed package is never served, so its
    // entry reports a failed download, no restart is offered and no working folder is left in the
    // program folder.
    page.GetLatestVersion();
    ASSERT_FALSE(m_pane.tasks.empty());
    const std::string& text = m_pane.tasks.back().text;
    EXPECT_NE(text.find("sorvane10: " + std::string(update::ToString(update::EntryState::DownloadFailed))), std::string::npos)
        << text;
    EXPECT_NE(text.find("No update was installed"), std::string::npos) << text;
    EXPECT_EQ(m_pane.tasks.back().logKind, LogKindUpdate);
    ASSERT_EQ(m_prompt.shown.size(), 1u);
    EXPECT_EQ(m_prompt.shown[0].text.find("restart"), std::string::npos) << "nothing was installed";
    EXPECT_FALSE(std::filesystem::exists(m_program.Path() / update::kWorkingFolderName));
}

TEST_F(VersionPageTest, NoServerAnswers)
{
    CVersionPage page = Page({Down(), Down()});
    page.InitialUpdate();
    // No server answers: the state is NoServer, the count shows -1 and the pane has one message.
    page.CheckForUpdates();
    EXPECT_EQ(page.State(), UpdateState::NoServer);
    EXPECT_EQ(page.AvailableText(), "-1");
    ASSERT_EQ(m_pane.tasks.size(), 1u);
    EXPECT_EQ(m_pane.tasks[0].text, "Open connection error 1");
    // The later command ends with the failure count in both the box and the pane, and no check
    // time is stored.
    page.GetLatestVersion();
    ASSERT_EQ(m_prompt.shown.size(), 1u);
    EXPECT_EQ(m_prompt.shown[0].text, "Update check failed 5 times, please check the log file for details.");
    EXPECT_EQ(m_pane.tasks.back().text, "Update check failed 5 times.");
    EXPECT_EQ(page.LastUpdateCheck(), "") << "no check time stored without an answer";
}

// A server that never answers held the console's start (the check of the first display) 10
// minutes. It is asked once at the start, dropped, and asked once more by "Get Latest
// Version" (not five times), whose box says that no server answered in time.
TEST_F(VersionPageTest, ServersThatNeverAnswerAreAskedOncePerCommand)
{
    testsupport::HttpServer silent;
    // The list path points where the silent server does not answer within the 1 s bounds.
    m_tune = [](update::UpdateSettings& settings) {
        settings.connectTimeout = std::chrono::seconds(1);
        settings.serverTimeout = std::chrono::seconds(1);
        settings.listFolder = "/delay/600000/";
    };
    // With checks on, the first display asks the silent server once. "Get Latest Version" asks it
    // once more, so two requests in all.
    m_app.m_config.CheckUpdates = 1;
    const std::string silentServer = "http://127.0.0.1:" + std::to_string(silent.Port());
    CVersionPage page = Page({silentServer});
    page.InitialUpdate();
    EXPECT_EQ(page.State(), UpdateState::NoServer);
    EXPECT_EQ(silent.Requests().size(), 1u);
    page.GetLatestVersion();
    EXPECT_EQ(silent.Requests().size(), 2u);
    ASSERT_EQ(m_prompt.shown.size(), 1u);
    EXPECT_EQ(m_prompt.shown[0].text,
              "Update check failed: no update server answered within 1 s, please check the log file for details.");
    EXPECT_EQ(m_pane.tasks.back().text, "Update check failed: no update server answered within 1 s.");
}

TEST_F(VersionPageTest, VersionHistoryOpensItsPage)
{
    CVersionPage page = Page({Serving()});
    // The link comes from versionHistoryUrl in the settings and goes to the launcher unchanged.
    page.VersionHistory();
    EXPECT_EQ(m_launcher.opened, std::vector<std::string>{"https://example.com/history"});
}

}  // namespace
