// Compares two configurations by value, setting by setting, for the round-trip tests of the
// configuration files. Every difference is reported with the setting's name.
#pragma once

#include <gtest/gtest.h>

#include "config/CMasterConfig.h"

namespace testsupport {

// Compares two accounts field by field. SCOPED_TRACE attaches the account name to every failure
// raised inside, so a mismatch in a long account list shows which account differs.
inline void ExpectSameAccount(const CAccounts& a, const CAccounts& b)
{
    SCOPED_TRACE("account " + a.m_strName);
    EXPECT_EQ(a.m_strName, b.m_strName);
    EXPECT_EQ(a.m_bDomainAccount, b.m_bDomainAccount);
    EXPECT_EQ(a.leavemail, b.leavemail);
    EXPECT_EQ(a.datadir, b.datadir);
    EXPECT_EQ(a.dest, b.dest);
    EXPECT_EQ(a.m_destinations, b.m_destinations);
    EXPECT_EQ(a.destreplace, b.destreplace);
    EXPECT_EQ(a.m_POPHOST, b.m_POPHOST);
    EXPECT_EQ(a.servertype, b.servertype);
    EXPECT_EQ(a.m_bSSL, b.m_bSSL);
    EXPECT_EQ(a.m_PWD, b.m_PWD);
    EXPECT_EQ(a.m_UID, b.m_UID);
    EXPECT_EQ(a.pull, b.pull);
    EXPECT_EQ(a.allowanonymous, b.allowanonymous);
    EXPECT_EQ(a.sendtopostmaster, b.sendtopostmaster);
    EXPECT_EQ(a.ADImportOnlyPrimary, b.ADImportOnlyPrimary);
    EXPECT_EQ(a.m_nSmtpServer, b.m_nSmtpServer);
    EXPECT_EQ(a.port, b.port);
    EXPECT_EQ(a.timeout, b.timeout);
    EXPECT_EQ(a.usescheduleddeleting, b.usescheduleddeleting);
    EXPECT_EQ(a.scheduleddeletingdays, b.scheduleddeletingdays);
    EXPECT_EQ(a.m_strPinnedFingerprint, b.m_strPinnedFingerprint);
    // On a size mismatch, ASSERT_EQ returns from this helper only, so the member loop never
    // indexes past the shorter list. Members are compared by position, through their owning
    // pointers, on EMAIL and NAME alone.
    ASSERT_EQ(a.m_members.size(), b.m_members.size());
    for (size_t i = 0; i < a.m_members.size(); ++i) {
        EXPECT_EQ(a.m_members[i]->EMAIL, b.m_members[i]->EMAIL);
        EXPECT_EQ(a.m_members[i]->NAME, b.m_members[i]->NAME);
    }
}

inline void ExpectSameServer(const CSMTPConfig& a, const CSMTPConfig& b)
{
    // The trace names the server for every failure below. m_strTestResult is not compared, so a
    // round trip may differ in it without failing.
    SCOPED_TRACE("SMTP server " + a.Name);
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.DefaultServer, b.DefaultServer);
    EXPECT_EQ(a.Host, b.Host);
    EXPECT_EQ(a.Port, b.Port);
    EXPECT_EQ(a.Timeout, b.Timeout);
    EXPECT_EQ(a.UseSSL, b.UseSSL);
    EXPECT_EQ(a.Postmaster, b.Postmaster);
    EXPECT_EQ(a.AuthMethod, b.AuthMethod);
    EXPECT_EQ(a.User, b.User);
    EXPECT_EQ(a.Pass, b.Pass);
    EXPECT_EQ(a.smtpretries, b.smtpretries);
    EXPECT_EQ(a.sendfrompm, b.sendfrompm);
    EXPECT_EQ(a.SendNotificationsToPM, b.SendNotificationsToPM);
    EXPECT_EQ(a.POP3, b.POP3);
    EXPECT_EQ(a.SMTP, b.SMTP);
    EXPECT_EQ(a.m_strPinnedFingerprint, b.m_strPinnedFingerprint);
}

// Templates and rules are compared by position, so a reader must keep the order of the written
// file. Templates are checked first.
inline void ExpectSameRouting(const CMasterConfig& a, const CMasterConfig& b)
{
    // A template count mismatch returns from this helper, which also skips the rule comparison
    // below.
    ASSERT_EQ(a.m_routingTemplates.size(), b.m_routingTemplates.size());
    for (size_t i = 0; i < a.m_routingTemplates.size(); ++i) {
        const CMailRoutingTemplate& x = a.m_routingTemplates[i];
        const CMailRoutingTemplate& y = b.m_routingTemplates[i];
        SCOPED_TRACE("template " + x.TemplateID);
        EXPECT_EQ(x.TemplateID, y.TemplateID);
        EXPECT_EQ(x.DistributionType, y.DistributionType);
        EXPECT_EQ(x.AllConditionsMustMatch, y.AllConditionsMustMatch);
        EXPECT_EQ(x.Active, y.Active);
        EXPECT_EQ(x.Category, y.Category);
        EXPECT_EQ(x.m_strPluginName, y.m_strPluginName);
        // Template conditions are compared on type, operator and must-match flag only; rule
        // conditions below also compare Data.
        ASSERT_EQ(x.ConditionAttribute.size(), y.ConditionAttribute.size());
        for (size_t c = 0; c < x.ConditionAttribute.size(); ++c) {
            EXPECT_EQ(x.ConditionAttribute[c].Type, y.ConditionAttribute[c].Type);
            EXPECT_EQ(x.ConditionAttribute[c].Operator, y.ConditionAttribute[c].Operator);
            EXPECT_EQ(x.ConditionAttribute[c].ConditionMustMatch, y.ConditionAttribute[c].ConditionMustMatch);
        }
    }
    ASSERT_EQ(a.m_routingRules.size(), b.m_routingRules.size());
    for (size_t i = 0; i < a.m_routingRules.size(); ++i) {
        const MailRoutingRule& x = a.m_routingRules[i];
        const MailRoutingRule& y = b.m_routingRules[i];
        SCOPED_TRACE("rule " + x.TemplateID);
        EXPECT_EQ(x.TemplateID, y.TemplateID);
        EXPECT_EQ(x.Destination, y.Destination);
        EXPECT_EQ(x.Active, y.Active);
        EXPECT_EQ(x.Category, y.Category);
        // A condition count mismatch here returns from the whole helper, so any later rules go
        // unchecked as well.
        ASSERT_EQ(x.ConditionAttributeData.size(), y.ConditionAttributeData.size());
        for (size_t c = 0; c < x.ConditionAttributeData.size(); ++c) {
            EXPECT_EQ(x.ConditionAttributeData[c].Type, y.ConditionAttributeData[c].Type);
            EXPECT_EQ(x.ConditionAttributeData[c].Operator, y.ConditionAttributeData[c].Operator);
            EXPECT_EQ(x.ConditionAttributeData[c].ConditionMustMatch, y.ConditionAttributeData[c].ConditionMustMatch);
            EXPECT_EQ(x.ConditionAttributeData[c].Data, y.ConditionAttributeData[c].Data);
        }
    }
}

// Walks both linked chains in step and compares names, counts and addresses pair by pair. Each
// loop stops at the shorter chain, and the check after it catches a length difference, because
// then exactly one pointer is still non-null.
inline void ExpectSameMailingLists(const CMasterConfig& a, const CMasterConfig& b)
{
    const MailingList* x = a.m_mailingLists;
    const MailingList* y = b.m_mailingLists;
    for (; x != nullptr && y != nullptr; x = x->next, y = y->next) {
        EXPECT_EQ(x->name, y->name);
        EXPECT_EQ(x->count, y->count);
        const MailingListAddress* p = x->first;
        const MailingListAddress* q = y->first;
        for (; p != nullptr && q != nullptr; p = p->next, q = q->next)
            EXPECT_EQ(p->address, q->address);
        // At least one of p and q is null here, so equal nullness means both address chains ended
        // together.
        EXPECT_EQ(p == nullptr, q == nullptr) << "address count of " << x->name;
    }
    EXPECT_EQ(x == nullptr, y == nullptr) << "number of mailing lists";
}

// Compares a whole configuration. Integer and text settings go first, through name tables so each
// failure names its setting. Then come preparsed headers, accounts, SMTP servers, routing and
// mailing lists, in that order.
inline void ExpectSameConfig(const CMasterConfig& a, const CMasterConfig& b)
{
    // A setting missing from this table is never compared, so a round trip that loses it would
    // still pass.
    struct { const char* name; int x; int y; } ints[] = {
        {"m_bArchive", a.m_bArchive, b.m_bArchive},
        {"m_nArchivePeriod", a.m_nArchivePeriod, b.m_nArchivePeriod},
        {"m_bArchiveDelete", a.m_bArchiveDelete, b.m_bArchiveDelete},
        {"m_nArchiveDeleteMode", a.m_nArchiveDeleteMode, b.m_nArchiveDeleteMode},
        {"m_bArchiveDeleteOnly", a.m_bArchiveDeleteOnly, b.m_bArchiveDeleteOnly},
        {"m_bLogArchive", a.m_bLogArchive, b.m_bLogArchive},
        {"m_nLogArchivePeriod", a.m_nLogArchivePeriod, b.m_nLogArchivePeriod},
        {"m_bLogArchiveDelete", a.m_bLogArchiveDelete, b.m_bLogArchiveDelete},
        {"m_bLogArchiveDeleteOnly", a.m_bLogArchiveDeleteOnly, b.m_bLogArchiveDeleteOnly},
        {"m_nLogArchiveDeleteMode", a.m_nLogArchiveDeleteMode, b.m_nLogArchiveDeleteMode},
        {"poptimeout", a.poptimeout, b.poptimeout},
        {"smtptimeout", a.smtptimeout, b.smtptimeout},
        {"connecttimeout", a.connecttimeout, b.connecttimeout},
        {"m_bShortenLog", a.m_bShortenLog, b.m_bShortenLog},
        {"m_nShortenLogLength", a.m_nShortenLogLength, b.m_nShortenLogLength},
        {"OldLogFormat", a.OldLogFormat, b.OldLogFormat},
        {"LogLevel", a.LogLevel, b.LogLevel},
        {"Hyperlink", a.Hyperlink, b.Hyperlink},
        {"AutoUpdate", a.AutoUpdate, b.AutoUpdate},
        {"AutoResend", a.AutoResend, b.AutoResend},
        {"CheckUpdates", a.CheckUpdates, b.CheckUpdates},
        {"ScanAllExceptGoods", a.ScanAllExceptGoods, b.ScanAllExceptGoods},
        {"ExtractAttachments", a.ExtractAttachments, b.ExtractAttachments},
        {"ExtractAttachmentsNotifyUser", a.ExtractAttachmentsNotifyUser, b.ExtractAttachmentsNotifyUser},
        {"ExtractAttachmentsNotifyPM", a.ExtractAttachmentsNotifyPM, b.ExtractAttachmentsNotifyPM},
        {"m_bMailSizeOn", a.m_bMailSizeOn, b.m_bMailSizeOn},
        {"m_nMailSizeKB", a.m_nMailSizeKB, b.m_nMailSizeKB},
        {"m_bMailSizeOnCopy", a.m_bMailSizeOnCopy, b.m_bMailSizeOnCopy},
        {"m_bMailLimitOn", a.m_bMailLimitOn, b.m_bMailLimitOn},
        {"m_nMailLimit", a.m_nMailLimit, b.m_nMailLimit},
        {"PullDuplicates", a.PullDuplicates, b.PullDuplicates},
        {"DatabaseType", a.DatabaseType, b.DatabaseType},
        {"m_bWindowsAuth", a.m_bWindowsAuth, b.m_bWindowsAuth},
        {"UseDatabase", a.UseDatabase, b.UseDatabase},
        {"m_nAccounts", a.m_nAccounts, b.m_nAccounts},
    };
    for (const auto& value : ints)
        EXPECT_EQ(value.x, value.y) << value.name;
    // The rows hold references into a and b, which stay valid because both configurations outlive
    // the array.
    struct { const char* name; const std::string& x; const std::string& y; } texts[] = {
        {"m_strArchiveFolder", a.m_strArchiveFolder, b.m_strArchiveFolder},
        {"m_strLogArchiveFolder", a.m_strLogArchiveFolder, b.m_strLogArchiveFolder},
        {"datadir", a.datadir, b.datadir},
        {"TaskUser", a.TaskUser, b.TaskUser},
        {"TaskPassword", a.TaskPassword, b.TaskPassword},
        {"m_strMailSizeFrom", a.m_strMailSizeFrom, b.m_strMailSizeFrom},
        {"m_strMailSizeTo", a.m_strMailSizeTo, b.m_strMailSizeTo},
        {"CmdLineStart", a.CmdLineStart, b.CmdLineStart},
        {"CmdLineEnd", a.CmdLineEnd, b.CmdLineEnd},
        {"CmdLineVirusCheck", a.CmdLineVirusCheck, b.CmdLineVirusCheck},
        {"AccessDatabase", a.AccessDatabase, b.AccessDatabase},
        {"SqlServerUser", a.SqlServerUser, b.SqlServerUser},
        {"SqlServerPassword", a.SqlServerPassword, b.SqlServerPassword},
        {"SqlServerName", a.SqlServerName, b.SqlServerName},
        {"SqlDatabase", a.SqlDatabase, b.SqlDatabase},
    };
    for (const auto& value : texts)
        EXPECT_EQ(value.x, value.y) << value.name;
    // A count mismatch in preparsed headers, accounts or servers returns from ExpectSameConfig at
    // once, so every comparison after it is skipped.
    ASSERT_EQ(a.m_preparsed.size(), b.m_preparsed.size());
    for (size_t i = 0; i < a.m_preparsed.size(); ++i) {
        EXPECT_EQ(a.m_preparsed[i].header, b.m_preparsed[i].header);
        // Only the enabled check streams the header name, because the other two lines already show
        // it in their values.
        EXPECT_EQ(a.m_preparsed[i].enabled, b.m_preparsed[i].enabled) << a.m_preparsed[i].header;
        EXPECT_EQ(a.m_preparsed[i].isRecipientHeader, b.m_preparsed[i].isRecipientHeader);
    }
    ASSERT_EQ(a.m_accounts.size(), b.m_accounts.size());
    // Accounts are held through pointers and compared by position after dereferencing, so the
    // order must survive the round trip.
    for (size_t i = 0; i < a.m_accounts.size(); ++i)
        ExpectSameAccount(*a.m_accounts[i], *b.m_accounts[i]);
    ASSERT_EQ(a.m_smtpServers.size(), b.m_smtpServers.size());
    for (size_t i = 0; i < a.m_smtpServers.size(); ++i)
        ExpectSameServer(a.m_smtpServers[i], b.m_smtpServers[i]);
    // Routing and mailing lists come last because each may stop early on its own size mismatches
    // without hiding the differences already reported above.
    ExpectSameRouting(a, b);
    ExpectSameMailingLists(a, b);
}

}  // namespace testsupport
