// The scheduled-deleting file "TelmoraScheduledDeleting.xml": the mails each account left on
// its server with the date from which to delete them there.
#include <new>

#include "config/CMasterConfig.h"
#include "config/ConfigXmlValues.h"
#include "config/MasterXmlSections.h"
#include "util/Text.h"

using namespace config;

namespace {

constexpr const char* kRoot = "ScheduledDeleting";

std::string ScheduledDeletingPath(const CMasterConfig& config)
{
    return config.m_strDataFolder + "TelmoraScheduledDeleting.xml";
}

// The file as it is now into `document`; false (and an empty document) when it is missing. A
// file that cannot be read, is not well-formed XML or has another root is the failure, naming
// the file and why: it holds the schedules of every account, and only the admin can mend it.
platform::Result<bool> LoadSchedulesFile(XmlDocument& document, const std::string& path)
{
    XmlLoadResult loaded = document.Load(path);
    if (loaded.failure == XmlLoadFailure::Missing)
        return false;
    if (loaded.Ok() && !document.Root(kRoot))
        loaded = {XmlLoadFailure::Unparsable, "the root element is not <" + std::string(kRoot) + ">"};
    if (loaded.Ok())
        return true;
    document.Clear();
    const char* fault = loaded.failure == XmlLoadFailure::Unreadable ? " cannot be read: " : " is damaged: ";
    return platform::TemporaryFailure("the scheduled-deleting file " + path + fault + util::Trim(loaded.text));
}

void ReadAccountSchedules(CAccounts& account, const XmlElement& element)
{
    for (const XmlElement& email : element.Children("EMAIL")) {
        const auto id = email.Attribute("ID");
        if (id)
            account.m_deleteSchedules.push_back({*id, email.Attribute("DATE").value_or(""), DeleteScheduleStored});
    }
}

// The account's element: by its "Name" attribute, or in the older form (no attribute) by the
// element's own name. The load reads every element of an account, so further elements of the
// same account (a file edited by hand) are merged into the first: an entry read from any of
// them is then removed where it stands.
XmlElement AccountElementForSave(XmlElement& root, const std::string& accountName)
{
    XmlElement element;
    for (const XmlElement& candidate : root.Children()) {
        if (!util::EqualsNoCase(AccountNameOfElement(candidate), accountName))
            continue;
        if (!element) {
            element = candidate;
            continue;
        }
        for (const XmlElement& child : candidate.Children())
            element.MoveChildToEnd(child);
        root.RemoveChild(candidate);
    }
    if (!element)
        element = root.AppendChild(AccountElementName(accountName));
    element.SetAttribute("Name", accountName);
    return element;
}

// Every element of the ID goes: one left behind would be loaded as due again on every run.
void RemoveEmailElements(XmlElement& element, const std::string& id)
{
    for (const XmlElement& email : element.Children("EMAIL"))
        if (email.Attribute("ID") == id)
            element.RemoveChild(email);
}

bool TakesPartInScheduledDeleting(const CAccounts& account)
{
    return account.usescheduleddeleting && account.leavemail && account.pull;
}

void WriteAccountSchedules(const CAccounts& account, XmlElement& root)
{
    XmlElement element = AccountElementForSave(root, account.m_strName);
    for (const DeleteSchedule& schedule : account.m_deleteSchedules) {
        if (schedule.status == DeleteScheduleNew) {
            XmlElement email = element.AppendChild("EMAIL");
            email.SetAttribute("ID", schedule.ID);
            email.SetAttribute("DATE", schedule.date);
        } else if (schedule.status == DeleteScheduleDeleted) {
            RemoveEmailElements(element, schedule.ID);
        }
    }
    root.MoveChildToEnd(element);
}

// After a successful save only: New entries are now stored, Deleted ones are gone.
void MarkSchedulesSaved(CAccounts& account)
{
    std::erase_if(account.m_deleteSchedules,
                  [](const DeleteSchedule& schedule) { return schedule.status == DeleteScheduleDeleted; });
    for (DeleteSchedule& schedule : account.m_deleteSchedules)
        schedule.status = DeleteScheduleStored;
}

}  // namespace

int CMasterConfig::LoadScheduledDeletingXML(const FileContext& context)
{
    const std::string path = ScheduledDeletingPath(*this);
    m_scheduledDeletingFault.clear();
    XmlDocument document;
    const auto loaded = LoadSchedulesFile(document, path);
    if (!loaded) {
        m_scheduledDeletingFault = loaded.Error().text;
        LogConfigLine(context.log, m_scheduledDeletingFault);
        return 0;
    }
    if (!loaded.Value()) {
        LogConfigLine(context.log, "Error : LoadScheduledDeletingXML not found " + path);
        return 0;
    }
    try {
        for (const XmlElement& element : document.Root(kRoot).Children()) {
            const std::string name = AccountNameOfElement(element);
            CAccounts* account = FindAccountByName(name);
            if (account == nullptr)
                LogConfigLine(context.log, "Account " + name + " not found");
            else
                ReadAccountSchedules(*account, element);
        }
    } catch (const std::bad_alloc&) {
        throw;  // the run tells it; schedules read only in part must never be saved over the file
    } catch (const std::exception& error) {
        LogConfigLine(context.log, "Error : Exception on LoadScheduledDeletingXML " + path + " " + error.what());
    }
    return 1;
}

platform::Result<void> CMasterConfig::SaveScheduledDeletingXML(const FileContext& context)
{
    const std::string path = ScheduledDeletingPath(*this);
    // A file that could not be taken as it is, at the last load or now, is never replaced: what
    // the program wrote over it would lose every schedule it holds.
    XmlDocument document;
    if (m_scheduledDeletingFault.empty())
        if (auto loaded = LoadSchedulesFile(document, path); !loaded) {
            m_scheduledDeletingFault = loaded.Error().text;
            LogConfigLine(context.log, m_scheduledDeletingFault);
        }
    if (!m_scheduledDeletingFault.empty())
        return platform::TemporaryFailure(m_scheduledDeletingFault + "; it is left as it is");
    XmlElement root = document.GetOrCreateRoot(kRoot);
    for (const auto& account : m_accounts)
        if (TakesPartInScheduledDeleting(*account))
            WriteAccountSchedules(*account, root);
    if (auto saved = document.Save(path); !saved) {
        LogConfigLine(context.log, "SaveScheduledDeletingXML: " + saved.Error().text);
        return saved;
    }
    for (const auto& account : m_accounts)
        if (TakesPartInScheduledDeleting(*account))
            MarkSchedulesSaved(*account);
    return {};
}
