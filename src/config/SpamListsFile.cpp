// The spam-lists file "TelmoraSpamLists.xml": regular expressions and keywords for routing
// conditions (maintained in the file itself) and the GOOD and BAD attachment types.
#include "config/CMasterConfig.h"
#include "config/ConfigXmlValues.h"

using namespace config;

namespace {

constexpr const char* kSpamListsFile = "TelmoraSpamLists.xml";

// Every `item` element below every `list` element of the root, its `attribute` in document order.
std::vector<std::string> ReadList(const XmlElement& root, const char* list, const char* item, const char* attribute)
{
    std::vector<std::string> values;
    for (const XmlElement& parent : root.Children(list))
        for (const XmlElement& element : parent.Children(item))
            if (auto value = element.Attribute(attribute))
                values.push_back(std::move(*value));
    return values;
}

void WriteAttachmentLists(const CMasterConfig& config, XmlElement& root)
{
    for (const XmlElement& old : root.Children("AttachmentList"))
        root.RemoveChild(old);
    XmlElement list = root.AppendChild("AttachmentList");
    for (const std::string& type : config.m_goodTypes)
        list.AppendChild("GOOD").SetAttribute("TYPE", type);
    for (const std::string& type : config.m_badTypes)
        list.AppendChild("BAD").SetAttribute("TYPE", type);
}

}  // namespace

int CMasterConfig::LoadSpamListsXML(const std::string& folder, const FileContext& context)
{
    const std::string path = (folder.empty() ? m_strDataFolder : folder) + kSpamListsFile;
    XmlDocument document;
    if (!LoadListFile(document, path, "LoadSpamListsXML", context.log))
        return 0;
    try {
        const XmlElement root = document.Root("Sorvane");
        m_regexList = ReadList(root, "RegexList", "REGEX", "EXPRESSION");
        m_keywordList = ReadList(root, "KeywordList", "KEYWORD", "WORD");
        m_goodTypes = ReadList(root, "AttachmentList", "GOOD", "TYPE");
        m_badTypes = ReadList(root, "AttachmentList", "BAD", "TYPE");
    } catch (const std::exception& error) {
        LogConfigLine(context.log, "Error : Exception on LoadSpamListsXML " + path + " " + error.what());
    }
    return 1;
}

platform::Result<void> CMasterConfig::SaveSpamListsXML(const FileContext& context)
{
    const std::string path = m_strDataFolder + kSpamListsFile;
    XmlDocument document;
    if (auto prepared = LoadForUpdate(document, path, "Sorvane", context.log, context.clock); !prepared) {
        LogConfigLine(context.log, "SaveSpamListsXML: " + prepared.Error().text);
        return prepared;
    }
    XmlElement root = document.GetOrCreateRoot("Sorvane");
    // The regex and keyword lists have no editor: they stay exactly as the file has them.
    if (m_bAttachmentListsChanged)
        WriteAttachmentLists(*this, root);
    if (auto saved = document.Save(path); !saved) {
        LogConfigLine(context.log, "SaveSpamListsXML: " + saved.Error().text);
        return saved;
    }
    m_bAttachmentListsChanged = 0;
    return {};
}
