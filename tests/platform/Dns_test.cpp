#include "platform/Dns.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include "peers/DnsResponder.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitUntil.h"

namespace {

using platform::DnsOptions;
using platform::LookupMx;
using platform::MxRecord;

class LookupMxTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_server = new testsupport::DnsResponder(R"({
            "mx": {"example.test": [[20, "mx2.example.test"], [5, "mx0.example.test"],
                                    [20, "mx3.elsewhere.test"], [10, "example.test"]],
                   "single.test": [[0, "mail.single.test"]]},
            "a": {"only-a.test": "192.0.2.1"},
            "nxdomain": ["missing.test"],
            "servfail": ["broken.test"]})");
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }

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

std::vector<std::string> Hosts(const std::vector<MxRecord>& records)
{
    std::vector<std::string> hosts;
    for (const MxRecord& record : records)
        hosts.push_back(std::to_string(record.preference) + " " + record.host);
    return hosts;
}

TEST_F(LookupMxTest, ExchangersComeOrderedByPreferenceKeepingTheServerOrderOfEqualOnes)
{
    auto records = LookupMx("example.test", Options());
    ASSERT_TRUE(records) << records.Error().text;
    // The server sends them unordered and with compressed names; the most preferred comes first.
    EXPECT_EQ(Hosts(records.Value()), (std::vector<std::string>{"5 mx0.example.test", "10 example.test",
                                                                "20 mx2.example.test", "20 mx3.elsewhere.test"}));
}

TEST_F(LookupMxTest, DomainNamesAreMatchedWithoutRegardToCase)
{
    auto records = LookupMx("SINGLE.Test", Options());
    ASSERT_TRUE(records) << records.Error().text;
    // The compressed name points at the question, so it keeps the question's spelling.
    EXPECT_EQ(Hosts(records.Value()), std::vector<std::string>{"0 mail.SINGLE.Test"});
}

TEST_F(LookupMxTest, DomainWithoutMxRecordsGivesAnEmptyList)
{
    for (const char* domain : {"only-a.test", "nothing.test"}) {
        platform::MxLookupStatus status;
        auto records = LookupMx(domain, Options(), &status);
        ASSERT_TRUE(records) << domain << ": " << records.Error().text;
        EXPECT_TRUE(records.Value().empty()) << domain;
        EXPECT_EQ(status.resolverError, 0) << domain;
    }
}

TEST_F(LookupMxTest, NonexistentDomainIsAPermanentFailure)
{
    platform::MxLookupStatus status;
    auto records = LookupMx("missing.test", Options(), &status);
    ASSERT_FALSE(records);
    EXPECT_EQ(records.Error().kind, platform::FailureKind::Permanent);
    EXPECT_NE(records.Error().text.find("NXDOMAIN"), std::string::npos) << records.Error().text;
    EXPECT_EQ(status.resolverError, HOST_NOT_FOUND);
}

TEST_F(LookupMxTest, ServerFailureIsTemporary)
{
    platform::MxLookupStatus status;
    auto records = LookupMx("broken.test", Options(), &status);
    ASSERT_FALSE(records);
    EXPECT_EQ(records.Error().kind, platform::FailureKind::Temporary);
    EXPECT_EQ(status.resolverError, TRY_AGAIN);
}

TEST(LookupMx, SilentNameServerEndsInATemporaryFailureAfterTheTimeout)
{
    // A bound UDP port that never answers.
    const int silent = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);

    DnsOptions options;
    options.server = platform::NameServer{"127.0.0.1", ntohs(address.sin_port)};
    options.timeout = std::chrono::seconds(1);
    auto records = LookupMx("example.test", options);
    close(silent);

    ASSERT_FALSE(records);
    EXPECT_EQ(records.Error().kind, platform::FailureKind::Temporary);
    EXPECT_NE(records.Error().text.find("no answer"), std::string::npos) << records.Error().text;
}

TEST(LookupMx, BadInputIsRefusedWithoutAQuery)
{
    DnsOptions badServer;
    badServer.server = platform::NameServer{"not-an-address", 53};
    EXPECT_FALSE(LookupMx("example.test", badServer));
    EXPECT_FALSE(LookupMx("", DnsOptions{platform::NameServer{"127.0.0.1", 9}, std::chrono::seconds(1)}));
}

TEST(ParseMxAnswer, TruncatedReplyIsRefused)
{
    const unsigned char reply[] = {0x12, 0x34, 0x81, 0x80, 0x00, 0x01, 0x00, 0x01};
    EXPECT_FALSE(platform::ParseMxAnswer(reply, sizeof reply));
}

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
