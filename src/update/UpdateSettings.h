// UpdateSettings: where the update feature looks for updates and how it trusts them, with the
// defaults of the program in one place (DefaultUpdateSettings). Tests point the servers at
// 127.0.0.1 and the key at the test fixtures' key. A plain value; any thread.
//
// The update list on a server is "<server><listFolder>updates.txt" beside its detached
// signature "updates.txt.sig" (Base64 of the Ed25519 signature of the list's exact bytes,
// made with the private key that belongs to `publicKeyPem`). The list names the SHA-256 of
// every package, so the signature covers every file that can be installed.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace update {

inline constexpr const char* kUpdateListName = "updates.txt";
inline constexpr const char* kSignatureSuffix = ".sig";
// The folder below the program folder that holds downloads until they are installed.
inline constexpr const char* kWorkingFolderName = "updates";

struct UpdateSettings {
    // Base addresses of the update servers, tried in this order ("https://host[:port]").
    std::vector<std::string> servers;
    // Object path of the folder of the list and the default folder of the packages.
    std::string listFolder;
    // The web page of the version history (the "Version History" command opens it).
    std::string versionHistoryUrl;
    // The maker's support forum (the console's Support Forum page links to it).
    std::string supportForumUrl;
    // The Ed25519 (or RSA) public key, PEM, that the update list must be signed with.
    std::string publicKeyPem;

    // The bounds of an update command (the check at the console's start, or "Get Latest
    // Version" with its retries), so that a server that never answers cannot hold the console.
    // Each request connects within `connectTimeout` (a proxy's CONNECT and the TLS handshake
    // included). The list and its signature of one server get `serverTimeout` in all within
    // one command; a server that timed out is not asked again by that command. No attempt at a
    // server starts once `commandTimeout` has passed since the command began. Time spent in a
    // credential prompt counts for none of them.
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(10)};
    std::chrono::milliseconds serverTimeout{std::chrono::seconds(30)};
    std::chrono::milliseconds commandTimeout{std::chrono::seconds(60)};
    // A package download ends where fewer than `minimumRate` came over the last `rateWindow`,
    // past its listed size at `sizeRate` plus `sizeGrace` in all, or past `maxDownloadBytes`.
    std::uint64_t minimumRate = 1024;  // bytes a second
    std::chrono::milliseconds rateWindow{std::chrono::seconds(60)};
    std::uint64_t sizeRate = 16 * 1024;  // bytes a second
    std::chrono::milliseconds sizeGrace{std::chrono::seconds(60)};
    std::uint64_t maxDownloadBytes = 256ULL * 1024 * 1024;
};

UpdateSettings DefaultUpdateSettings();

}  // namespace update
