// What the archive tests share: reading an archive back with Python's zipfile, incompressible
// file content, and a file-size limit that makes a write fail as a full disk would.
#pragma once

#include <csignal>
#include <functional>
#include <sys/resource.h>

#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <string>

#include "peers/RunCommand.h"

namespace testsupport {

inline std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Every entry's name and bytes as Python's zipfile (an implementation other than the one that
// wrote the archive) reads them, after it checked every entry's CRC. A name stored without the
// UTF-8 flag comes back in code page 437 and so differs from ours.
inline std::map<std::string, std::string> ReadZipEntries(const std::filesystem::path& archive)
{
    const std::string script =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "bad = z.testzip()\n"
        "if bad is not None: sys.exit('bad entry ' + bad)\n"
        "for i in z.infolist():\n"
        "    print(i.filename.encode('utf-8').hex() + ' ' + z.read(i).hex())\n";
    const std::string output = RunCommand({"/usr/bin/python3", "-c", script, archive.string()});
    std::map<std::string, std::string> entries;
    size_t start = 0;
    while (start < output.size()) {
        const size_t end = output.find('\n', start);
        const std::string line = output.substr(start, end - start);
        const size_t blank = line.find(' ');
        if (blank == std::string::npos)
            throw std::runtime_error("unexpected zipfile output: " + line);
        entries[FromHex(line.substr(0, blank))] = FromHex(line.substr(blank + 1));
        start = end == std::string::npos ? output.size() : end + 1;
    }
    return entries;
}

// Bytes that deflate cannot shrink, so an archive of them is at least as large.
inline std::string IncompressibleBytes(size_t count)
{
    std::mt19937 generator(4711);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// Runs `work` with writes limited to files of `bytes` (SIGXFSZ ignored, so a write past the
// limit fails with EFBIG); the old limit is back afterwards.
inline void WithFileSizeLimit(rlim_t bytes, const std::function<void()>& work)
{
    rlimit old{};
    if (getrlimit(RLIMIT_FSIZE, &old) != 0)
        throw std::runtime_error("getrlimit failed");
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::runtime_error("setrlimit failed");
    work();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
}

// The entry name our archives give the file at `path`: its path without the leading '/'.
inline std::string EntryNameOf(const std::filesystem::path& path)
{
    return path.lexically_normal().relative_path().generic_string();
}

}  // namespace testsupport
