// Mailing lists, routing templates and rules, and plug-in entries of the main configuration file.
#include <cstring>

#include "config/ConfigXmlValues.h"
#include "config/MasterXmlSections.h"
#include "util/CUtility.h"
#include "util/Text.h"

namespace config {

namespace {

void ReadMailingList(CMasterConfig& config, const XmlElement& element)
{
    // The list name comes from the "Name" attribute of the "List" child. A missing or invalid name
    // skips the whole list, addresses included.
    const std::string name = element.Child("List").Attribute("Name").value_or("");
    if (!CUtility::IsValidEmailAddress(name))
        return;
    MailingList* list = config.AddMailingList(name);
    for (const XmlElement& child : element.Children()) {
        // Addresses are matched case-insensitively, so both "Address", as the writer emits it, and
        // "address" are read.
        if (!util::EqualsNoCase(child.Name(), "address"))
            continue;
        const std::string address = child.Text();
        // An invalid address is skipped alone; the rest of the list is kept.
        if (CUtility::IsValidEmailAddress(address))
            config.AddMailingListAddress(address, list);
    }
}

ConditionAttributesInfo ReadCondition(const XmlElement& element)
{
    // Attributes that are absent keep the values ConditionAttributesInfo starts with.
    ConditionAttributesInfo condition;
    ReadIntAttribute(element, "Type", condition.Type);
    ReadIntAttribute(element, "Operator", condition.Operator);
    ReadBoolAttribute(element, "ConditionMustMatch", condition.ConditionMustMatch);
    return condition;
}

void ReadTemplate(CMasterConfig& config, const XmlElement& element)
{
    CMailRoutingTemplate routingTemplate;
    // Defaults for attributes the element may lack. They are set before the id check, but a
    // template without "TemplateID" is dropped anyway.
    routingTemplate.DistributionType = MailCopy;
    routingTemplate.Category = 0;
    routingTemplate.AllConditionsMustMatch = 1;
    routingTemplate.Active = 1;
    const auto id = element.Attribute("TemplateID");
    if (!id)
        return;
    routingTemplate.TemplateID = *id;
    ReadIntAttribute(element, "DistributionType", routingTemplate.DistributionType);
    ReadBoolAttribute(element, "AllConditionsMustMatch", routingTemplate.AllConditionsMustMatch);
    ReadBoolAttribute(element, "Active", routingTemplate.Active);
    ReadIntAttribute(element, "Category", routingTemplate.Category);
    ReadTextAttribute(element, "PluginName", routingTemplate.m_strPluginName);
    // A condition without a "Type" attribute is skipped, and the template's other conditions are
    // kept.
    for (const XmlElement& condition : element.Children("ConditionAttribute"))
        if (condition.Attribute("Type"))
            routingTemplate.ConditionAttribute.push_back(ReadCondition(condition));
    config.m_routingTemplates.push_back(std::move(routingTemplate));
}

void ReadRule(CMasterConfig& config, const XmlElement& element)
{
    MailRoutingRule rule;
    // Rule defaults differ from template defaults: a rule is inactive with category 1 unless the
    // element says otherwise.
    rule.Active = 0;
    rule.Category = 1;
    const auto id = element.Attribute("TemplateID");
    if (!id)
        return;
    rule.TemplateID = *id;
    ReadTextAttribute(element, "Destination", rule.Destination);
    ReadBoolAttribute(element, "Active", rule.Active);
    ReadIntAttribute(element, "Category", rule.Category);
    for (const XmlElement& data : element.Children("ConditionAttributeData")) {
        // Entries without "Type" are skipped. "Data" stays empty when absent.
        if (!data.Attribute("Type"))
            continue;
        const ConditionAttributesInfo condition = ReadCondition(data);
        ConditionAttributeValue value{condition.Type, condition.Operator, condition.ConditionMustMatch, {}};
        ReadTextAttribute(data, "Data", value.Data);
        rule.ConditionAttributeData.push_back(std::move(value));
    }
    config.m_routingRules.push_back(std::move(rule));
}

// Shared by both writers, so template conditions and rule data use the same attribute names.
void SetConditionAttributes(XmlElement& element, int type, int op, int mustMatch)
{
    SetIntAttribute(element, "Type", type);
    SetIntAttribute(element, "Operator", op);
    SetBoolAttribute(element, "ConditionMustMatch", mustMatch);
}

void WriteTemplate(const CMailRoutingTemplate& routingTemplate, XmlElement& routing)
{
    XmlElement element = routing.AppendChild("RoutingRulesTemplate");
    element.SetAttribute("TemplateID", routingTemplate.TemplateID);
    SetIntAttribute(element, "DistributionType", routingTemplate.DistributionType);
    SetBoolAttribute(element, "AllConditionsMustMatch", routingTemplate.AllConditionsMustMatch);
    SetBoolAttribute(element, "Active", routingTemplate.Active);
    SetIntAttribute(element, "Category", routingTemplate.Category);
    // Lets the next start recognise the template it made for a plug-in instead of adding another.
    if (!routingTemplate.m_strPluginName.empty())
        element.SetAttribute("PluginName", routingTemplate.m_strPluginName);
    for (const ConditionAttributesInfo& condition : routingTemplate.ConditionAttribute) {
        XmlElement child = element.AppendChild("ConditionAttribute");
        SetConditionAttributes(child, condition.Type, condition.Operator, condition.ConditionMustMatch);
    }
}

void WriteRule(const MailRoutingRule& rule, XmlElement& routing)
{
    XmlElement element = routing.AppendChild("RoutingRules");
    element.SetAttribute("TemplateID", rule.TemplateID);
    // Destination is written even when empty. On reading, an empty attribute comes back as an
    // empty string.
    element.SetAttribute("Destination", rule.Destination);
    SetBoolAttribute(element, "Active", rule.Active);
    SetIntAttribute(element, "Category", rule.Category);
    for (const ConditionAttributeValue& value : rule.ConditionAttributeData) {
        XmlElement child = element.AppendChild("ConditionAttributeData");
        SetConditionAttributes(child, value.Type, value.Operator, value.ConditionMustMatch);
        child.SetAttribute("Data", value.Data);
    }
}

_PLUGININFO MakePluginEntry(const std::string& name, int active)
{
    _PLUGININFO entry;
    // Copies at most one character less than the array holds. Names from ReadPluginEntries are
    // already shorter than the array.
    std::strncpy(entry.name, name.c_str(), sizeof entry.name - 1);
    entry.Active = active;
    return entry;
}

bool HasPluginEntry(const CMasterConfig& config, const std::string& name)
{
    // Names are compared case-insensitively, so "A.so" and "a.so" count as one plug-in.
    for (const _PLUGININFO& entry : config.m_pluginManager.m_settings)
        if (util::EqualsNoCase(entry.name, name))
            return true;
    return false;
}

bool HasPluginTemplate(const CMasterConfig& config, const std::string& name)
{
    for (const CMailRoutingTemplate& routingTemplate : config.m_routingTemplates)
        if (util::EqualsNoCase(routingTemplate.m_strPluginName, name))
            return true;
    return false;
}

CMailRoutingTemplate MakePluginTemplate(const _PLUGININFO& entry)
{
    CMailRoutingTemplate routingTemplate;
    // Each call makes a fresh GUID, so two calls for one entry give two distinct templates.
    routingTemplate.TemplateID = CUtility::CreateGuidText();
    routingTemplate.Active = entry.Active;
    routingTemplate.DistributionType = DistributionPlugin;
    routingTemplate.AllConditionsMustMatch = 1;
    routingTemplate.Category = 1;
    routingTemplate.m_strPluginName = entry.name;
    // Only a kind equal to PluginKind::Body gives a body condition. Any other value, including a
    // kind never set from a loaded plug-in, gives a header condition.
    const int type = entry.kind == static_cast<int>(PluginKind::Body) ? MailBody : MailHeader;
    routingTemplate.ConditionAttribute.push_back({type, OperatorPlugin, 1});
    return routingTemplate;
}

}  // namespace

void ReadMailingLists(CMasterConfig& config, const XmlElement& root)
{
    // Every child of "MailingLists" is read, whatever its element name.
    for (const XmlElement& element : root.Child("MailingLists").Children())
        ReadMailingList(config, element);
}

void WriteMailingLists(const CMasterConfig& config, XmlElement& root)
{
    XmlElement lists = root.AppendChild("MailingLists");
    int number = 0;
    for (const MailingList* list = config.m_mailingLists; list != nullptr; list = list->next) {
        // Elements are numbered from 1 in linked-list order, giving "MailList1", "MailList2" and
        // so on. ReadMailingLists ignores these names.
        XmlElement element = lists.AppendChild("MailList" + std::to_string(++number));
        element.AppendChild("List").SetAttribute("Name", list->name);
        for (const MailingListAddress* address = list->first; address != nullptr; address = address->next)
            AppendTextElement(element, "Address", address->address);
    }
}

void ReadRouting(CMasterConfig& config, const XmlElement& root)
{
    // Two passes: all templates from every "Routing" element come first, then all rules. The read
    // order does not depend on how the file interleaves them.
    const std::vector<XmlElement> routings = root.Children("Routing");
    for (const XmlElement& routing : routings)
        for (const XmlElement& element : routing.Children("RoutingRulesTemplate"))
            ReadTemplate(config, element);
    for (const XmlElement& routing : routings)
        for (const XmlElement& element : routing.Children("RoutingRules"))
            ReadRule(config, element);
}

void WriteRouting(const CMasterConfig& config, XmlElement& root)
{
    // One "Routing" element holds all templates followed by all rules, matching the order
    // ReadRouting reads them.
    XmlElement routing = root.AppendChild("Routing");
    for (const CMailRoutingTemplate& routingTemplate : config.m_routingTemplates)
        WriteTemplate(routingTemplate, routing);
    for (const MailRoutingRule& rule : config.m_routingRules)
        WriteRule(rule, routing);
}

void ReadPluginEntries(CMasterConfig& config, const XmlElement& root, const CMasterConfig::FileContext& context)
{
    for (const XmlElement& element : root.Children("Plugins")) {
        const std::string name = element.Attribute("FileName").value_or("");
        // Entries without a file name are skipped silently.
        if (name.empty())
            continue;
        // A name that fills the whole array is refused and logged, so every stored name fits with
        // room to spare.
        if (name.size() >= sizeof(_PLUGININFO::name)) {
            LogConfigLine(context.log, "Plugins entry \"" + name + "\" skipped: the name is longer than 79 characters");
            continue;
        }
        // An entry without "Active" counts as active. Duplicate file names are not checked, so
        // each one adds an entry.
        int active = 1;
        ReadBoolAttribute(element, "Active", active);
        config.m_pluginManager.m_settings.push_back(MakePluginEntry(name, active));
        config.m_pluginManager.SetPluginActive(name, active);
    }
}

void MatchPluginsAndMakeTemplates(CMasterConfig& config)
{
    CPluginManager& plugins = config.m_pluginManager;
    // Matched by name every time: equal counts do not mean the same plug-ins.
    for (const LoadedPlugin& loaded : plugins.Loaded())
        if (!HasPluginEntry(config, loaded.info->name))
            plugins.m_settings.push_back(MakePluginEntry(loaded.info->name, 1));
    for (_PLUGININFO& entry : plugins.m_settings)
        if (const LoadedPlugin* loaded = plugins.FindLoadedPlugin(entry.name))
            entry.kind = loaded->info->type;
    for (const _PLUGININFO& entry : plugins.m_settings)
        if (!HasPluginTemplate(config, entry.name))
            config.m_routingTemplates.push_back(MakePluginTemplate(entry));
}

}  // namespace config
