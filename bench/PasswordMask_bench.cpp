// Time of the password mask over large texts, at doubling sizes, so that its growth shows: a
// mask linear in the text's length takes about twice the time for twice the text. Two texts:
// a log of link lines (the support report masks each log file as one text, with the known
// passwords of a configuration: two, and a configuration of many accounts, each password with
// its user name in every shape of the table of secret shapes) and one line of nothing but "://"
// (a server's error reply that goes to the log). Run by hand; the figures are printed. Build type Release (or
// RelWithDebInfo) gives meaningful numbers.
#include <chrono>
#include <cstdio>
#include <string>

#include "support/PasswordMask.h"
#include "util/PasswordValues.h"

namespace {

// Lines as the RSS log writes them for feeds that fail: links without a login, one in eight
// with a password parameter; only the first line has a login (an '@' far behind every later
// link).
std::string LinkLog(size_t bytes)
{
    std::string log = "2026-12-14 09:59:00  GET https://reader:s3cret@feeds.example.test/rss: Could not connect\n";
    log.reserve(bytes + 200);
    for (size_t n = 0; log.size() < bytes; ++n) {
        log += "2026-12-14 10:00:00  RSS feed http://127.0.0.1:8080/feed" + std::to_string(n) + ".xml";
        if (n % 8 == 0)
            log += "?pass=x";
        log += ": GET http://127.0.0.1:8080/feed" + std::to_string(n) + ".xml: Could not connect to server\n";
    }
    return log;
}

std::string SchemeSeparators(size_t bytes)
{
    std::string text = "-ERR ";
    while (text.size() < bytes)
        text += "://";
    return text;
}

template <class Mask>
void Measure(const char* what, std::string (*make)(size_t), size_t fromBytes, size_t toBytes, const Mask& mask)
{
    std::printf("%s\n", what);
    double previous = 0;
    for (size_t bytes = fromBytes; bytes <= toBytes; bytes *= 2) {
        const std::string text = make(bytes);
        const auto start = std::chrono::steady_clock::now();
        const std::string masked = mask(text);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double megabytes = static_cast<double>(text.size()) / 1e6;
        std::printf("  %9zu bytes: %9.4f s  %8.1f MB/s", text.size(), seconds, megabytes / seconds);
        if (previous > 0)
            std::printf("  x%.1f", seconds / previous);
        std::printf("  (%zu bytes out)\n", masked.size());
        previous = seconds;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // The largest size of each text; a smaller one keeps a slow mask bearable.
    const size_t logBytes = argc > 1 ? std::stoul(argv[1]) : 8u << 20;
    const size_t lineBytes = argc > 2 ? std::stoul(argv[2]) : 512u << 10;

    support::PasswordMask known;
    known.AddPassword("s3cret");
    known.AddPassword("hunter2");
    Measure("a log of link lines, masked as the support report masks a log file", LinkLog, logBytes >> 5, logBytes,
            [&known](const std::string& text) { return known.Mask(text); });
    support::PasswordMask many;
    for (int account = 0; account < 200; ++account)
        many.AddPassword("s3cret&<" + std::to_string(account) + "> +x", "user" + std::to_string(account));
    Measure("the same log, masked with the passwords of 200 accounts", LinkLog, logBytes >> 5, logBytes,
            [&many](const std::string& text) { return many.Mask(text); });
    Measure("one line of \"://\", masked as a log line", SchemeSeparators, lineBytes >> 5, lineBytes,
            [](const std::string& text) { return util::MaskPasswordValues(text); });
    return 0;
}
