#include "console/model/CViewSettingsReceiveLimits.h"

#include <optional>

#include "config/CMasterConfig.h"
#include "console/model/ConsoleServices.h"
#include "console/model/PageText.h"
#include "console/model/PropertyRows.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "util/Text.h"

namespace console {

namespace {

// Two decimal digits at `at`, no more than `max`.
bool IsTwoDigits(const std::string& text, std::size_t at, int max)
{
    const auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
    return digit(at) && digit(at + 1) && (text[at] - '0') * 10 + (text[at + 1] - '0') <= max;
}

}  // namespace

bool IsTimeOfDay(const std::string& text)
{
    return text.size() == 8 && text[2] == ':' && text[5] == ':' && IsTwoDigits(text, 0, 23) &&
           IsTwoDigits(text, 3, 59) && IsTwoDigits(text, 6, 59);
}

CViewSettingsReceiveLimits::CViewSettingsReceiveLimits(CMasterConfig& config, Prompt& prompt)
    : CFormViewEx(config), m_prompt(prompt)
{
}

void CViewSettingsReceiveLimits::Fill()
{
    const CMasterConfig& config = Config();
    m_values = {config.m_bMailSizeOn != 0, FormatNumberRow(config.m_nMailSizeKB), config.m_strMailSizeFrom,
                config.m_strMailSizeTo,    config.m_bMailLimitOn != 0,            FormatNumberRow(config.m_nMailLimit)};
}

void CViewSettingsReceiveLimits::CommitSettings()
{
    CMasterConfig& config = Config();
    config.m_bMailSizeOn = m_values.sizeOn ? 1 : 0;
    CommitNumber(string_id::kSizeInKB, m_values.sizeKB, config.m_nMailSizeKB);
    config.m_bMailLimitOn = m_values.limitOn ? 1 : 0;
    CommitNumber(string_id::kNumber, m_values.limit, config.m_nMailLimit);
    CommitTime(string_id::kStartTime, m_values.from, config.m_strMailSizeFrom);
    CommitTime(string_id::kEndTime, m_values.to, config.m_strMailSizeTo);
}

void CViewSettingsReceiveLimits::CommitNumber(int captionId, std::string& text, int& target)
{
    if (text == FormatNumberRow(target))
        return;  // not edited: the stored value stays as it is
    // An emptied row is no number: taken as 0 it would turn an enabled limit into "pull nothing".
    const std::string trimmed = util::Trim(text);
    if (const auto number = trimmed.empty() ? std::nullopt : ParseNumberRow(trimmed, 0, kMaxLimit)) {
        target = *number;
        return;
    }
    m_prompt.Show(PageText(string_id::kNotANumber, {platform::LoadString(captionId), text, "0",
                                                    std::to_string(kMaxLimit), std::to_string(target)}),
                  PromptIcon::Exclamation);
    text = FormatNumberRow(target);  // told once: the save commits the shown receive page twice
}

void CViewSettingsReceiveLimits::CommitTime(int captionId, std::string& text, std::string& target)
{
    if (text == target)
        return;  // not edited: the stored value stays as it is
    if (IsTimeOfDay(text)) {
        target = text;
        return;
    }
    m_prompt.Show(PageText(string_id::kNotATime, {platform::LoadString(captionId), text, target}),
                  PromptIcon::Exclamation);
    text = target;  // told once: the save commits the shown receive page twice
}

}  // namespace console
