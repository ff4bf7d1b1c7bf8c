/*
 * Tests MX and SRV lookups against a local DnsResponder that serves a fixed JSON zone. They check
 * record order, case handling, and how NXDOMAIN, SERVFAIL and a silent server map to permanent or
 * temporary failures and resolver error codes. The responder is started once per suite, and
 * Options() reads its port, so the fixture tests rely on SetUpTestSuite having run. Reply parsing
 * and the resolver-configuration helpers are also tested directly, without a server.
 */
#include "platform/Dns.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include "peers/DnsResponder.h"
#include "peers/PeerProcess.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitUntil.h"

namespace {

using platform::DnsOptions;
using platform::LookupMx;
using platform::MxRecord;

class LookupMxTest : public testing::Test {
protected:
    // Starts one responder for the whole suite. example.test has four MX records served out of
    // preference order: two share preference 20, and one points back at the domain itself. The SRV
    // name mixes priorities 0 and 10 with unequal weights. Names under "nxdomain" and "servfail"
    // are answered with those response codes.
    static void SetUpTestSuite()
    {
        s_server = new testsupport::DnsResponder(R"({
            "mx": {"example.test": [[20, "mx2.example.test"], [5, "mx0.example.test"],
                                    [20, "mx3.elsewhere.test"], [10, "example.test"]],
                   "single.test": [[0, "mail.single.test"]]},
            "a": {"only-a.test": "192.0.2.1"},
            "srv": {"_ldap._tcp.example.test": [[10, 5, 389, "dc3.example.test"], [0, 10, 636, "dc1.example.test"],
                                                [10, 50, 389, "dc2.elsewhere.test"], [0, 10, 3269, "gc.example.test"]]},
            "nxdomain": ["missing.test"],
            "servfail": ["broken.test"]})");
    }
    // Clears the pointer after deleting it, so a later Options() call would hit a null pointer
    // rather than a freed responder.
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }

    // Builds fresh options on each call from the running responder's port, so it is only usable
    // between the suite hooks. The generous timeout keeps a slow host from turning a real answer
    // into a temporary failure.
    static DnsOptions Options()
    {
        DnsOptions options;
        options.server = platform::NameServer{"127.0.0.1", s_server->Port()};
        options.timeout = testsupport::kGenerousWait;
        return options;
    }

    static testsupport::DnsResponder* s_server;
};

testsupport::DnsResponder* LookupMxTest::s_server = nullptr;

// Renders each record as "preference host" in the returned order, so one vector comparison checks
// both content and order. For example, {5, "mx0.example.test"} becomes "5 mx0.example.test".
std::vector<std::string> Hosts(const std::vector<MxRecord>& records)
{
    std::vector<std::string> hosts;
    for (const MxRecord& record : records)
        hosts.push_back(std::to_string(record.preference) + " " + record.host);
    return hosts;
}

// Served as 20, 5, 20, 10; expected as 5, 10, 20, 20, with mx2 still ahead of mx3 as served, so
// equal preferences must keep their order.
TEST_F(LookupMxTest, ExchangersComeOrderedByPreferenceKeepingTheServerOrderOfEqualOnes)
{
    auto records = LookupMx("example.test", Options());
    // ASSERT stops the test before Value() is read from a failed result, and the error text is
    // printed.
    ASSERT_TRUE(records) << records.Error().text;
    // The server sends them unordered and with compressed names; the most preferred comes first.
    EXPECT_EQ(Hosts(records.Value()), (std::vector<std::string>{"5 mx0.example.test", "10 example.test",
                                                                "20 mx2.example.test", "20 mx3.elsewhere.test"}));
}

TEST_F(LookupMxTest, DomainNamesAreMatchedWithoutRegardToCase)
{
    // The query spelling differs in case from the zone's "single.test", so the match must ignore
    // case.
    auto records = LookupMx("SINGLE.Test", Options());
    ASSERT_TRUE(records) << records.Error().text;
    // The compressed name points at the question, so it keeps the question's spelling.
    EXPECT_EQ(Hosts(records.Value()), std::vector<std::string>{"0 mail.SINGLE.Test"});
}

TEST_F(LookupMxTest, DomainWithoutMxRecordsGivesAnEmptyList)
{
    // One name has only an A record and the other is unknown to the responder but not listed as
    // NXDOMAIN. Both must succeed with an empty list and no resolver error.
    for (const char* domain : {"only-a.test", "nothing.test"}) {
        platform::MxLookupStatus status;
        auto records = LookupMx(domain, Options(), &status);
        ASSERT_TRUE(records) << domain << ": " << records.Error().text;
        EXPECT_TRUE(records.Value().empty()) << domain;
        EXPECT_EQ(status.resolverError, 0) << domain;
    }
}

// NXDOMAIN is reported as a Permanent failure whose text names the code, and the status carries
// netdb's HOST_NOT_FOUND.
TEST_F(LookupMxTest, NonexistentDomainIsAPermanentFailure)
{
    platform::MxLookupStatus status;
    auto records = LookupMx("missing.test", Options(), &status);
    ASSERT_FALSE(records);
    EXPECT_EQ(records.Error().kind, platform::FailureKind::Permanent);
    EXPECT_NE(records.Error().text.find("NXDOMAIN"), std::string::npos) << records.Error().text;
    EXPECT_EQ(status.resolverError, HOST_NOT_FOUND);
}

// SERVFAIL is reported as a Temporary failure, and the status carries TRY_AGAIN.
TEST_F(LookupMxTest, ServerFailureIsTemporary)
{
    platform::MxLookupStatus status;
    auto records = LookupMx("broken.test", Options(), &status);
    ASSERT_FALSE(records);
    EXPECT_EQ(records.Error().kind, platform::FailureKind::Temporary);
    EXPECT_EQ(status.resolverError, TRY_AGAIN);
}

// Servers of a service come by priority, the heavier weight first within one; a name without
// such servers, even one that does not exist, is no failure; a failing name server is.
TEST_F(LookupMxTest, ServiceServersByPriorityThenWeight)
{
    struct Case {
        const char* name;
        std::vector<std::string> servers;  // "priority weight host:port"
        bool failed;
    };
    // Priority 0 comes first. Within it, both records have weight 10, so server order stands: dc1
    // before gc. Within priority 10, weight 50 precedes weight 5. Unlike MX, missing.test is no
    // failure here.
    const std::vector<Case> cases = {
        {"_ldap._tcp.example.test",
         {"0 10 dc1.example.test:636", "0 10 gc.example.test:3269", "10 50 dc2.elsewhere.test:389",
          "10 5 dc3.example.test:389"},
         false},
        {"_ldap._tcp.only-a.test", {}, false},
        {"missing.test", {}, false},
        {"broken.test", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto records = platform::LookupSrv(c.name, Options());
        // A failed case must be an error and any other case a value; the ASSERT ends the whole
        // loop on a mismatch.
        ASSERT_EQ(!records, c.failed);
        if (c.failed) {
            EXPECT_EQ(records.Error().kind, platform::FailureKind::Temporary);
            // rfind with position 0 only matches at the start, so this checks that the text begins
            // with the "SRV query for <name>: " prefix.
            EXPECT_EQ(records.Error().text.rfind(std::string("SRV query for ") + c.name + ": ", 0), 0u)
                << records.Error().text;
            continue;
        }
        std::vector<std::string> servers;
        for (const platform::SrvRecord& record : records.Value())
            servers.push_back(std::to_string(record.priority) + " " + std::to_string(record.weight) + " " +
                              record.host + ":" + std::to_string(record.port));
        EXPECT_EQ(servers, c.servers);
    }
}

// SilentUdpPort never answers, so the one-second timeout must expire into a Temporary failure that
// says "no answer".
TEST(LookupMx, SilentNameServerEndsInATemporaryFailureAfterTheTimeout)
{
    DnsOptions options;
    options.server = platform::NameServer{"127.0.0.1", testsupport::SilentUdpPort()};
    options.timeout = std::chrono::seconds(1);
    auto records = LookupMx("example.test", options);

    ASSERT_FALSE(records);
    EXPECT_EQ(records.Error().kind, platform::FailureKind::Temporary);
    EXPECT_NE(records.Error().text.find("no answer"), std::string::npos) << records.Error().text;
}

// The server address does not parse, and the second call passes an empty domain; both calls must
// fail.
TEST(LookupMx, BadInputIsRefusedWithoutAQuery)
{
    DnsOptions badServer;
    badServer.server = platform::NameServer{"not-an-address", 53};
    EXPECT_FALSE(LookupMx("example.test", badServer));
    EXPECT_FALSE(LookupMx("", DnsOptions{platform::NameServer{"127.0.0.1", 9}, std::chrono::seconds(1)}));
}

TEST(ParseMxAnswer, TruncatedReplyIsRefused)
{
    // Only eight bytes, short of a complete DNS header, so parsing must report failure.
    const unsigned char reply[] = {0x12, 0x34, 0x81, 0x80, 0x00, 0x01, 0x00, 0x01};
    EXPECT_FALSE(platform::ParseMxAnswer(reply, sizeof reply));
}

// The domain is lowercased. A search list counts by its last entry. A domain line beats search
// whatever their order, and the last domain line wins. Commented or bare keywords, and empty text,
// give "".
TEST(DnsDomainFromResolverConf, Table)
{
    struct Case {
        const char* label;
        const char* text;
        const char* domain;
    } cases[] = {
        {"domain line", "nameserver 10.0.0.1\ndomain Corp.Example.COM\n", "corp.example.com"},
        {"search list counts by its last element", "search a.example  B.Example\n", "b.example"},
        {"domain wins over search", "search a.example\ndomain d.example\n", "d.example"},
        {"last domain line wins", "domain one.example\ndomain two.example\n", "two.example"},
        {"comments and bare keywords", "# domain no.example\ndomain\nnameserver 1.1.1.1\n", ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::DnsDomainFromResolverConf(c.text), c.domain) << c.label;
}

// SORVANE_ROOT redirects the system root to a temp folder. With no etc/resolv.conf the result is
// "", and after one is written, the last search entry comes back lowercased.
TEST(LocalDnsDomain, ReadsTheResolverConfigurationBelowTheSystemRoot)
{
    testsupport::TempDir root;
    testsupport::ScopedEnv env("SORVANE_ROOT", root.Path().c_str());
    EXPECT_EQ(platform::LocalDnsDomain(), "");
    std::filesystem::create_directories(root.Path() / "etc");
    std::ofstream(root.Path() / "etc/resolv.conf") << "search x.example Sorvane.Test\n";
    EXPECT_EQ(platform::LocalDnsDomain(), "sorvane.test");
}

}  // namespace
