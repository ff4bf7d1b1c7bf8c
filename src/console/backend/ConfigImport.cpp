#include "console/backend/ConfigImport.h"

#include <filesystem>

#include "app/CSorvane10App.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "util/FormatText.h"

namespace console {

platform::Result<void> ImportConfiguration(CSorvane10App& app, std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    const std::string legacy = folder + "zanticfg.xml";
    const std::string main = folder + "TelmoraSorvane.xml";
    const CMasterConfig::FileContext files{app.m_logging, app.m_strProgramFolder};
    std::error_code error;
    if (std::filesystem::exists(legacy, error)) {
        app.m_config.ReadMasterXmlOld(legacy, files);
    } else if (std::filesystem::exists(main, error)) {
        app.m_config.ReadMasterXml(main, files);
        (void)app.m_config.LoadSpamListsXML(folder, files);
        (void)app.m_config.ReadRSSXML(folder, files);
        // So that the save writes the imported attachment lists into the data folder too; lists
        // that could not be read are none, and nothing is written over the file there.
        app.m_config.m_bAttachmentListsChanged = app.m_config.m_spamListsFault.empty() ? 1 : 0;
    } else {
        return platform::PermanentFailure(FormatText(platform::LoadString(string_id::kConfigNotFound).c_str(),
                                                     legacy.c_str(), main.c_str()));
    }
    app.ApplyConfiguration();
    app.m_bNoConfiguration = 0;
    app.m_config.m_bModified = 1;
    return {};
}

std::string ImportStartFolder(const std::string& dataFolder)
{
    const size_t at = dataFolder.find("Telmora Sorvane 10");
    return at == std::string::npos ? std::string() : dataFolder.substr(0, at);
}

}  // namespace console
