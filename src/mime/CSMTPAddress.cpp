/*
 * Parses an address text into a display name and an address. It tries angle brackets first, then
 * parentheses, then treats the whole text as the address. Format turns the pair back into header
 * form.
 */
#include "mime/CSMTPAddress.h"

#include "mime/SmtpHeaderText.h"
#include "util/Text.h"

namespace {

std::string RemoveQuotes(std::string text)
{
    // Strips one pair only when something lies between, so a text of exactly two quotes stays as
    // it is.
    if (text.size() > 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

// Splits at the first `open` and `close` when `close` comes more than one character later.
bool SplitAt(std::string_view text, char open, char close, std::string& before, std::string& inside)
{
    const size_t start = text.find(open);
    // Both searches start at the beginning; for "a>b<c" the close comes first and the split fails.
    const size_t end = text.find(close);
    if (start == std::string_view::npos || end == std::string_view::npos || end <= start + 1)
        return false;
    before = RemoveQuotes(util::Trim(text.substr(0, start)));
    inside = RemoveQuotes(util::Trim(text.substr(start + 1, end - start - 1)));
    return true;
}

}  // namespace

CSMTPAddress::CSMTPAddress(std::string_view text)
{
    const std::string trimmed = util::Trim(text);
    if (SplitAt(trimmed, '<', '>', m_sFriendlyName, m_sEmailAddress))
        return;
    if (SplitAt(trimmed, '(', ')', m_sEmailAddress, m_sFriendlyName))
        return;
    m_sFriendlyName.clear();
    m_sEmailAddress = trimmed;
}

CSMTPAddress::CSMTPAddress(std::string name, std::string address)
    : m_sFriendlyName(std::move(name)), m_sEmailAddress(std::move(address))
{
}

std::string CSMTPAddress::Format() const
{
    if (m_sFriendlyName.empty())
        return m_sEmailAddress;
    return kvEmailFramework::EncodeDisplayName(m_sFriendlyName) + " <" + m_sEmailAddress + ">";
}

bool IsSafeEnvelopeAddress(std::string_view address)
{
    // The explicit length keeps the NUL in the set; a plain literal would end at it.
    return address.find_first_of(std::string_view("\r\n<>\0", 5)) == std::string_view::npos;
}
