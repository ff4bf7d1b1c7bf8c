// The support report's mail session against the aiosmtpd sink: the console that sends it waits
// no longer than the report's session limit, the end of data included, and a server that took
// the whole report without answering it leaves the report not confirmed (it may have arrived),
// unlike a refusal, which is a failure, and an answer, which is a success.
#include "support/SupportReportMail.h"

#include <gtest/gtest.h>

#include "config/CMasterConfig.h"
#include "support/DefaultSmtpServer.h"
#include "peers/SmtpSink.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/FileText.h"
#include "testsupport/ParamLabel.h"
#include "testsupport/TempDir.h"

using namespace std::chrono_literals;
using support::ReportMailResult;

namespace {

struct SessionCase {
    const char* label;
    std::string dataReply;  // the sink's answer to the end of data
    std::chrono::milliseconds timeout;
    std::chrono::milliseconds sessionLimit;
    ReportMailResult result;
    std::string logged;  // the line the outcome leaves in the send log
};

class SupportReportSession : public ::testing::TestWithParam<SessionCase> {};

TEST_P(SupportReportSession, EndsWithinItsLimitAndTellsAMissingAnswerAsNotConfirmed)
{
    const SessionCase& c = GetParam();
    testsupport::SmtpSinkOptions options;
    options.dataReply = c.dataReply;
    testsupport::SmtpSink sink(options);
    CapturedLog log;
    CMasterConfig config;
    config.m_smtpServers.push_back(supporttest::DefaultSmtpServer("localhost", sink.Port()));
    support::SupportContext context;
    context.log = &log.Log();
    context.productTitle = "Telmora Sorvane 10.0.0.1100";
    context.timeout = c.timeout;
    context.sessionLimit = c.sessionLimit;
    testsupport::TempDir folder;
    const auto zip = folder.Path() / "Sorvane_Support_2026_03_10.zip";
    testsupport::WriteFileText(zip, "PK not really a zip");

    EXPECT_EQ(support::SendSupportReportMail(config, context, "Sorvane Support Report", "anna@example.test",
                                             "\r\nSupportID: SR-4711", zip.string()),
              c.result);
    EXPECT_NE(log.AllText().find(c.logged), std::string::npos) << log.AllText();
    if (c.result == ReportMailResult::NotConfirmed) {
        EXPECT_EQ(log.AllText().find("Failed to send the SMTP message"), std::string::npos) << log.AllText();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SupportReportSession,
    ::testing::Values(
        SessionCase{"SilentUntilTheSessionEnds", "stall", 60s, 8s, ReportMailResult::NotConfirmed,
                    "Support Report E-Mail not confirmed: the report may have arrived (no reply to the end of data "
                    "before the session's time ran out)"},
        SessionCase{"SilentForTheWholeWait", "stall", 5s, 120s, ReportMailResult::NotConfirmed,
                    "Support Report E-Mail not confirmed: the report may have arrived (no reply to the end of data "
                    "within 5 s)"},
        SessionCase{"ClosedWithoutAnswer", "drop", 20s, 120s, ReportMailResult::NotConfirmed,
                    "Support Report E-Mail not confirmed: the report may have arrived (connection closed)"},
        SessionCase{"Refused", "554 5.7.1 no reports today", 20s, 120s, ReportMailResult::NotSent,
                    "Failed to send the SMTP message, error: 554 5.7.1 no reports today"},
        SessionCase{"Accepted", "", 20s, 120s, ReportMailResult::Sent, "Support Report E-Mail successfully sent to "}),
    testsupport::ByLabel());

}  // namespace
