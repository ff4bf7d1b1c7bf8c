// Fuzz target for the mail parser and the attachment extraction: any bytes must parse without
// a crash or a read outside the input, and an extraction must leave the mail file unchanged,
// write only inside its account folder and give every file it takes out a visible name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "logging/CLogging.h"
#include "mime/CAttachmentExtractor.h"
#include "mime/CMessage.h"

namespace {

namespace fs = std::filesystem;

struct FuzzWorld {
    FuzzWorld()
    {
        root = fs::temp_directory_path() / ("sorvane-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(root);
        // No type is good and every one is bad: everything with a name is taken out.
        settings.isGoodType = [](std::string_view) { return false; };
        settings.isBadType = [](std::string_view) { return true; };
        settings.accountFolder = (root / "fuzz").string();
        settings.securedName = "fuzz_secured.mail";
        settings.postmaster = "postmaster@localhost";
    }
    ~FuzzWorld() { fs::remove_all(root); }

    fs::path root;
    CLogging log;  // no data folder: nothing is logged
    kvSpamScanFramework::ExtractionSettings settings;
};

FuzzWorld& World()
{
    static FuzzWorld world;
    return world;
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorld& world = World();
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    kvSpamScanFramework::CMessage message({}, world.log);
    message.LoadFromString(bytes);

    const fs::path folder(world.settings.accountFolder);
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path mail = folder / "FUZZ.mail";
    std::ofstream(mail, std::ios::binary) << bytes;
    (void)message.LoadFromFile(mail.string());
    kvSpamScanFramework::CAttachmentExtractor extractor(world.settings, world.log);
    extractor.Extract(message, mail.string());
    if (ReadAll(mail) != bytes)
        std::abort();  // the mail file must never change
    for (const kvSpamScanFramework::_MsgAttachment& attachment : message.m_attachments)
        if (attachment.extracted != 0 && (attachment.name.empty() || attachment.name.front() == '.'))
            std::abort();  // an extracted file is never nameless or hidden
    for (const auto& entry : fs::recursive_directory_iterator(world.root))
        if (entry.path().string().rfind(folder.string(), 0) != 0)
            std::abort();  // nothing outside the account folder
    return 0;
}
