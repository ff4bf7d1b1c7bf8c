/*
 * Every operation opens the version key afresh through OpenVersionKey, which builds the key path
 * and creates the key in m_store. The operation then reads or writes one value under that text
 * path.
 */
#include "util/CRegistry.h"

std::optional<std::string> CRegistry::OpenVersionKey(bool /*forWriting*/) const
{
    // The store has no access rights of its own: reading and writing open the same key.
    if (m_keyPath.empty())
        return std::nullopt;
    // Example: the key path "DRAVEL\SORVANE" gives "SOFTWARE\DRAVEL\SORVANE\V4".
    const std::string versionKey = "SOFTWARE\\" + m_keyPath + "\\V4";
    if (!m_store.CreateKey(versionKey).Ok())
        return std::nullopt;
    return versionKey;
}

bool CRegistry::ReadValue(std::string_view name, std::vector<std::uint8_t>& buffer) const
{
    // Cleared first, so each false return leaves the buffer empty.
    buffer.clear();
    const auto key = OpenVersionKey(false);
    if (!key)
        return false;
    const auto value = m_store.ReadValue(*key, name);
    // The outer result is the store call's success; the inner optional is empty when the value
    // does not exist.
    if (!value.Ok() || !value.Value())
        return false;
    buffer = platform::RegistryValueBytes(*value.Value());
    return true;
}

bool CRegistry::WriteTextValue(std::string_view name, const std::string& text) const
{
    const auto key = OpenVersionKey(true);
    return key && m_store.WriteValue(*key, name, text).Ok();
}

bool CRegistry::WriteBinaryValue(const platform::OleDateTime& record, std::string_view name) const
{
    const auto key = OpenVersionKey(true);
    return key && m_store.WriteValue(*key, name, record).Ok();
}
