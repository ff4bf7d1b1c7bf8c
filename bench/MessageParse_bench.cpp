// Parse throughput of the parsed mail over a mixed corpus (small text mails and mails with a
// 5 MB attachment) in MB/s, and the peak memory of loading one 50 MB mail. Run by hand; the
// figures are printed. Build type Release (or RelWithDebInfo) gives meaningful numbers.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "logging/CLogging.h"
#include "mime/CMessage.h"

namespace fs = std::filesystem;

namespace {

std::string Base64Lines(size_t bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::mt19937 random(7);
    std::string text;
    text.reserve(bytes * 4 / 3 + bytes / 38);
    for (size_t encoded = 0; encoded < bytes * 4 / 3; encoded += 76) {
        for (int i = 0; i < 76; ++i)
            text += alphabet[random() % 64];
        text += "\r\n";
    }
    return text;
}

std::string TextMail(int n)
{
    std::string mail = "From: a@example.com\r\nTo: b@example.org\r\nSubject: small mail " + std::to_string(n) +
                       "\r\nDate: Mon, 06 Nov 2023 09:58:12 +0100\r\nContent-Type: text/plain\r\n\r\n";
    for (int i = 0; i < 60; ++i)
        mail += "A line of ordinary text in a small mail, nothing special about it.\r\n";
    return mail;
}

// Written in pieces so that making the file does not itself raise the peak memory.
void WriteAttachmentMail(const fs::path& path, size_t attachmentBytes)
{
    std::ofstream out(path, std::ios::binary);
    out << "From: a@example.com\r\nTo: b@example.org\r\nSubject: big\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nsee\r\n"
           "--b\r\nContent-Type: application/pdf; name=a.pdf\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    const size_t piece = 1u << 20;
    const std::string lines = Base64Lines(piece);
    for (size_t done = 0; done < attachmentBytes; done += piece)
        out << lines;
    out << "--b--\r\n";
}

void Write(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

double PeakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss counts KiB
}

}  // namespace

int main()
{
    const fs::path folder = fs::temp_directory_path() / "sorvane-parse-bench";
    fs::create_directories(folder);
    CLogging log;

    // The big mail first, while the peak is still that of an idle process.
    const fs::path huge = folder / "huge.mail";
    WriteAttachmentMail(huge, 50u * 1000 * 1000 * 3 / 4);
    const double before = PeakRssMiB();
    {
        kvSpamScanFramework::CMessage message({}, log);
        message.LoadFromFile(huge.string());
    }
    std::printf("one %.1f MB mail: peak RSS %.1f MiB (%.1f MiB before loading)\n", static_cast<double>(fs::file_size(huge)) / 1e6,
                PeakRssMiB(), before);

    std::vector<fs::path> corpus;
    for (int i = 0; i < 400; ++i) {
        corpus.push_back(folder / ("text" + std::to_string(i) + ".mail"));
        Write(corpus.back(), TextMail(i));
    }
    for (int i = 0; i < 4; ++i) {
        corpus.push_back(folder / ("big" + std::to_string(i) + ".mail"));
        WriteAttachmentMail(corpus.back(), 5u << 20);
    }
    double bytes = 0;
    for (const fs::path& path : corpus)
        bytes += static_cast<double>(fs::file_size(path));

    const auto started = std::chrono::steady_clock::now();
    const int rounds = 5;
    for (int round = 0; round < rounds; ++round)
        for (const fs::path& path : corpus) {
            kvSpamScanFramework::CMessage message({}, log);
            if (message.LoadFromFile(path.string()) != 0)
                std::fprintf(stderr, "failed: %s\n", path.c_str());
        }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("parse throughput: %.1f MB/s over %zu mails (%.1f MB) x %d\n", bytes * rounds / seconds / 1e6,
                corpus.size(), bytes / 1e6, rounds);

    fs::remove_all(folder);
    return 0;
}
