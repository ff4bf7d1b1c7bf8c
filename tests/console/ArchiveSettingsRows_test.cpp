// The archiving rows of the archiving and the log page: the interval and delete texts map to
// their values by position in English and in German, and a text that is none of the options
// stores "Daily" and "never delete" instead of deleting without archiving.
#include <gtest/gtest.h>

#include "ConsoleFakes.h"
#include "PageFixture.h"
#include "console/model/CArchivingPage.h"
#include "console/model/CLogPage.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/ScopedEnv.h"

using namespace console;

namespace {

// Each test builds one page of the given kind under a locale, drives its archive rows through text
// setters, commits, and reads the stored values back through Fields(). ArchivePageFixture sets
// LC_ALL before it builds either page, because the option texts are fixed when a page is made.
// Both pages are always built, but only the one picked by the kind is filled and committed. Two
// parameter suites check single texts in both languages, and a third checks fill and commit round
// trips, including values outside the options.
enum class PageKind { Mails, Logs };

struct Language {
    const char* locale;
};
// The cases below expect English option texts under this locale and German ones under kGerman.
constexpr Language kEnglish{"C.UTF-8"};
constexpr Language kGerman{"de_DE.UTF-8"};

// A page of either kind on a fresh data folder, filled from the configuration in the language
// of `locale` (the option texts are read when the page is made).
class ArchivePageFixture {
public:
    // Members are built in declaration order, so m_language sets LC_ALL before m_mails and m_logs
    // read their option texts, and m_pane exists before m_services takes it.
    ArchivePageFixture(PageKind kind, const char* locale)
        : m_language("LC_ALL", locale), m_kind(kind), m_services{platform::DefaultClock(), platform::RegistryStore(), m_pane},
          m_mails(m_fixture.config, m_fixture.backend, m_services),
          m_logs(m_fixture.config, m_fixture.backend, m_launcher, m_services)
    {
        // Starting from DeleteWithoutArchiving means a case that expects DeleteNever can only pass
        // if the commit wrote it, not by leaving the starting value in place.
        Config().m_nArchiveDeleteMode = DeleteWithoutArchiving;
        Config().m_nLogArchiveDeleteMode = DeleteWithoutArchiving;
        Page().InitialUpdate();
    }
    CMasterConfig& Config() { return m_fixture.config; }
    // The mails page is cast to the common base so both branches of the conditional have one type;
    // m_logs converts implicitly.
    CFormViewEx& Page() { return m_kind == PageKind::Mails ? static_cast<CFormViewEx&>(m_mails) : m_logs; }
    ArchiveSettingsRows& Rows() { return m_kind == PageKind::Mails ? m_mails.Rows() : m_logs.Rows(); }
    // The tests write through the returned fields and see the configuration change, and they see a
    // commit's values in a copy made before it, so the fields refer into the configuration rather
    // than holding values.
    ArchiveSettingsFields Fields()
    {
        return m_kind == PageKind::Mails ? MailArchiveFields(Config()) : LogArchiveFields(Config());
    }

private:
    // Declared first so the locale is in force before the pages are built and is restored only
    // after they are destroyed.
    testsupport::ScopedEnv m_language;
    PageKind m_kind;
    consoletest::FakeBackendPageFixture m_fixture;
    consoletest::RecordingStatusPane m_pane;
    consoletest::RecordingLauncher m_launcher;
    ArchiveNowServices m_services;
    CArchivingPage m_mails;
    CLogPage m_logs;
};

// deleteFlag and deleteOnly are stored beside the mode: "Without Archiving" gives 1 and 1, "After
// Archiving" 1 and 0, and "No" 0 and 0.
struct DeleteCase {
    const char* label;
    PageKind page;
    const char* locale;
    const char* text;
    int mode;
    int deleteFlag;
    int deleteOnly;
};

class ArchiveDeleteModeTest : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(ArchiveDeleteModeTest, TextStoresModeAndFlags)
{
    const DeleteCase& c = GetParam();
    ArchivePageFixture fixture(c.page, c.locale);
    // The text reaches the configuration only at CommitSettings; before that only the rows hold
    // it.
    fixture.Rows().SetDeleteText(c.text);
    fixture.Page().CommitSettings();
    const ArchiveSettingsFields fields = fixture.Fields();
    EXPECT_EQ(fields.deleteMode, c.mode);
    EXPECT_EQ(fields.deleteFlag, c.deleteFlag);
    EXPECT_EQ(fields.deleteOnly, c.deleteOnly);
}

// Matching ignores case ("after archiving") but holds only in the page's own language, so "Ohne
// Archivierung" under English falls to DeleteNever with both flags 0, as do an empty text and an
// unknown one.
INSTANTIATE_TEST_SUITE_P(
    Texts, ArchiveDeleteModeTest,
    ::testing::Values(
        DeleteCase{"MailsNo", PageKind::Mails, kEnglish.locale, "No", DeleteNever, 0, 0},
        DeleteCase{"MailsAfter", PageKind::Mails, kEnglish.locale, "After Archiving", DeleteAfterArchiving, 1, 0},
        DeleteCase{"MailsWithout", PageKind::Mails, kEnglish.locale, "Without Archiving", DeleteWithoutArchiving, 1, 1},
        DeleteCase{"MailsOtherCase", PageKind::Mails, kEnglish.locale, "after archiving", DeleteAfterArchiving, 1, 0},
        DeleteCase{"MailsEmptyNeverDeletes", PageKind::Mails, kEnglish.locale, "", DeleteNever, 0, 0},
        DeleteCase{"MailsGermanTextInEnglish", PageKind::Mails, kEnglish.locale, "Ohne Archivierung", DeleteNever, 0, 0},
        DeleteCase{"MailsGermanNein", PageKind::Mails, kGerman.locale, "Nein", DeleteNever, 0, 0},
        DeleteCase{"MailsGermanAfter", PageKind::Mails, kGerman.locale, "Nach der Archivierung", DeleteAfterArchiving, 1, 0},
        DeleteCase{"MailsGermanWithout", PageKind::Mails, kGerman.locale, "Ohne Archivierung", DeleteWithoutArchiving, 1, 1},
        DeleteCase{"MailsEnglishTextInGerman", PageKind::Mails, kGerman.locale, "Without Archiving", DeleteNever, 0, 0},
        DeleteCase{"LogsNo", PageKind::Logs, kEnglish.locale, "No", DeleteNever, 0, 0},
        DeleteCase{"LogsAfter", PageKind::Logs, kEnglish.locale, "After Archiving", DeleteAfterArchiving, 1, 0},
        DeleteCase{"LogsWithout", PageKind::Logs, kEnglish.locale, "Without Archiving", DeleteWithoutArchiving, 1, 1},
        DeleteCase{"LogsUnknownNeverDeletes", PageKind::Logs, kEnglish.locale, "Sometimes", DeleteNever, 0, 0},
        DeleteCase{"LogsGermanAfter", PageKind::Logs, kGerman.locale, "Nach der Archivierung", DeleteAfterArchiving, 1, 0},
        DeleteCase{"LogsGermanWithout", PageKind::Logs, kGerman.locale, "Ohne Archivierung", DeleteWithoutArchiving, 1, 1},
        DeleteCase{"LogsEnglishTextInGerman", PageKind::Logs, kGerman.locale, "After Archiving", DeleteNever, 0, 0}),
    testsupport::ByLabel());

struct PeriodCase {
    const char* label;
    PageKind page;
    const char* locale;
    const char* text;
    int period;
};

class ArchivePeriodTest : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(ArchivePeriodTest, TextStoresPeriod)
{
    const PeriodCase& c = GetParam();
    ArchivePageFixture fixture(c.page, c.locale);
    // Set after the page was filled, so for any case whose expected period is not Monthly, a pass
    // shows that the commit wrote the period.
    fixture.Fields().period = ArchiveMonthly;
    fixture.Rows().SetPeriodText(c.text);
    fixture.Page().CommitSettings();
    EXPECT_EQ(fixture.Fields().period, c.period);
}

// "hourly", and "Monthly" under German, are not options and store ArchiveDaily, the first option.
INSTANTIATE_TEST_SUITE_P(
    Texts, ArchivePeriodTest,
    ::testing::Values(PeriodCase{"MailsDaily", PageKind::Mails, kEnglish.locale, "Daily", ArchiveDaily},
                      PeriodCase{"MailsWeekly", PageKind::Mails, kEnglish.locale, "weekly", ArchiveWeekly},
                      PeriodCase{"MailsMonthly", PageKind::Mails, kEnglish.locale, "Monthly", ArchiveMonthly},
                      PeriodCase{"MailsUnknownIsDaily", PageKind::Mails, kEnglish.locale, "hourly", ArchiveDaily},
                      PeriodCase{"LogsGermanDaily", PageKind::Logs, kGerman.locale, "Täglich", ArchiveDaily},
                      PeriodCase{"LogsGermanWeekly", PageKind::Logs, kGerman.locale, "wöchentlich", ArchiveWeekly},
                      PeriodCase{"LogsGermanMonthly", PageKind::Logs, kGerman.locale, "monatlich", ArchiveMonthly},
                      PeriodCase{"LogsEnglishTextInGerman", PageKind::Logs, kGerman.locale, "Monthly", ArchiveDaily}),
    testsupport::ByLabel());

struct FillCase {
    const char* label;
    PageKind page;
    const char* locale;
};

class ArchiveFillTest : public ::testing::TestWithParam<FillCase> {};

// Values outside the options show the first option and are stored as it on the next save;
// values inside come back unchanged.
TEST_P(ArchiveFillTest, ShowsAndStoresConfiguredValues)
{
    const FillCase& c = GetParam();
    {
        ArchivePageFixture fixture(c.page, c.locale);
        // 7 and -1 lie outside the options, and the second InitialUpdate refills the rows from
        // these changed values.
        fixture.Fields().period = 7;
        fixture.Fields().deleteMode = -1;
        fixture.Page().InitialUpdate();
        EXPECT_EQ(fixture.Rows().PeriodText(), fixture.Rows().PeriodOptions()[0]);
        EXPECT_EQ(fixture.Rows().DeleteText(), fixture.Rows().DeleteOptions()[0]);
        fixture.Page().CommitSettings();
        EXPECT_EQ(fixture.Fields().period, ArchiveDaily);
        EXPECT_EQ(fixture.Fields().deleteMode, DeleteNever);
    }
    ArchivePageFixture fixture(c.page, c.locale);
    fixture.Fields().on = 1;
    fixture.Fields().period = ArchiveWeekly;
    fixture.Fields().deleteMode = DeleteAfterArchiving;
    fixture.Fields().folder = "/srv/archive";
    fixture.Page().InitialUpdate();
    // Index 1 of each option list is the one for ArchiveWeekly and DeleteAfterArchiving, which
    // shows the mapping by position in either language.
    EXPECT_EQ(fixture.Rows().PeriodText(), fixture.Rows().PeriodOptions()[1]);
    EXPECT_EQ(fixture.Rows().DeleteText(), fixture.Rows().DeleteOptions()[1]);
    // The values are overwritten before the commit, so finding 1, ArchiveWeekly,
    // DeleteAfterArchiving and "/srv/archive" afterwards shows the commit wrote each one back from
    // the rows.
    ArchiveSettingsFields fields = fixture.Fields();
    fields.on = 0;
    fields.period = ArchiveDaily;
    fields.deleteMode = DeleteNever;
    fields.folder.clear();
    fixture.Page().CommitSettings();
    EXPECT_EQ(fields.on, 1);
    EXPECT_EQ(fields.period, ArchiveWeekly);
    EXPECT_EQ(fields.deleteMode, DeleteAfterArchiving);
    EXPECT_EQ(fields.folder, "/srv/archive");
}

// Each page kind runs in each language, giving four runs of the fill test.
INSTANTIATE_TEST_SUITE_P(Pages, ArchiveFillTest,
                         ::testing::Values(FillCase{"MailsEnglish", PageKind::Mails, kEnglish.locale},
                                           FillCase{"MailsGerman", PageKind::Mails, kGerman.locale},
                                           FillCase{"LogsEnglish", PageKind::Logs, kEnglish.locale},
                                           FillCase{"LogsGerman", PageKind::Logs, kGerman.locale}),
                         testsupport::ByLabel());

}  // namespace
