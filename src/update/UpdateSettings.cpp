#include "update/UpdateSettings.h"

namespace update {

namespace {

// The maker's release signing key. Its private half is kept by the release process and never
// enters this repository; the tests sign with a key of their own and pass its public half in.
constexpr const char* kReleasePublicKey =
    "-----BEGIN PUBLIC KEY-----\n"
    "MCowBQYDK2VwAyEAKCm5MDoczF11R92x9kMHUVG+Rmnji7en2FxeOocnS9M=\n"
    "-----END PUBLIC KEY-----\n";

}  // namespace

UpdateSettings DefaultUpdateSettings()
{
    UpdateSettings settings;
    settings.servers = {"https://updates1.dravel.example", "https://updates2.dravel.example"};
    settings.listFolder = "/dwnld/updates/sorvane10/x86/rode/";
    settings.versionHistoryUrl = "https://www.dravel.example/sorvane10/version-history.html";
    settings.supportForumUrl = "https://www.dravel.example/sorvane10/forum/";
    settings.publicKeyPem = kReleasePublicKey;
    return settings;
}

}  // namespace update
