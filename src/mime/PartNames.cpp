#include "mime/PartNames.h"

#include <algorithm>
#include <map>
#include <optional>

#include "mime/MimeHeaderValue.h"
#include "util/CUtility.h"
#include "util/Charset.h"
#include "util/Text.h"
#include "util/UrlPassword.h"

namespace kvSpamScanFramework {
namespace {

// RFC 2231 3: a value continued over more sections than this is not read.
constexpr size_t kMaxSections = 64;

// What a parameter name says: "filename", "filename*" (RFC 2231 extended), "filename*2"
// (section 2), "filename*2*" (section 2, extended).
struct ParameterKey {
    std::string base;  // lower-case
    bool extended = false;
    std::optional<size_t> section;
};

std::optional<ParameterKey> KeyOf(std::string_view name)
{
    const size_t star = name.find('*');
    ParameterKey key{util::ToLower(name.substr(0, star)), false, std::nullopt};
    if (key.base != "filename" && key.base != "name")
        return std::nullopt;
    if (star == std::string_view::npos)
        return key;
    std::string_view rest = name.substr(star + 1);
    key.extended = rest.empty() || rest.back() == '*';
    if (!rest.empty() && rest.back() == '*')
        rest.remove_suffix(1);
    if (rest.empty())
        return key;
    if (!std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Any number of more digits than this is past the section limit anyway.
    key.section = rest.size() > 4 ? kMaxSections + 1 : std::stoul(std::string(rest));
    return key;
}

// A reader may show what follows a NUL: the raw form keeps it, as '_'.
std::string NulsShown(std::string text)
{
    std::replace(text.begin(), text.end(), '\0', '_');
    return text;
}

// One extended value: "charset'language'%XX..." as text of its charset. A value without the
// two apostrophes is read as it is.
struct ExtendedValue {
    std::string charset;
    std::string bytes;
};

ExtendedValue ReadExtended(std::string_view value, bool first)
{
    if (!first)
        return {{}, util::PercentDecoded(value)};
    const size_t charsetEnd = value.find('\'');
    const size_t languageEnd = charsetEnd == std::string_view::npos ? charsetEnd : value.find('\'', charsetEnd + 1);
    if (languageEnd == std::string_view::npos)
        return {{}, std::string(value)};
    return {std::string(value.substr(0, charsetEnd)), util::PercentDecoded(value.substr(languageEnd + 1))};
}

std::string AsText(const ExtendedValue& value)
{
    if (value.charset.empty())
        return util::BytesToText(value.bytes);
    return CUtility::CharsetBytesToText(value.bytes, value.charset);
}

struct Section {
    bool extended = false;
    std::string value;
};

// The sections of one continued value, by number.
struct Continuation {
    std::map<size_t, Section> sections;
    bool repeated = false;
};

// The order in which a line's names are listed: the line's own parameter ("filename" for a
// Content-Disposition line, "name" for a Content-Type line) before the other, each in its
// RFC 2231 form before the plain one.
int RankOf(const ParameterKey& key, bool disposition)
{
    const bool own = key.base == (disposition ? "filename" : "name");
    const bool rfc2231 = key.extended || key.section.has_value();
    return (own ? 0 : 2) + (rfc2231 ? 0 : 1);
}

class LineNames {
public:
    explicit LineNames(bool disposition) : m_disposition(disposition) {}

    void Add(const MimeParameter& parameter)
    {
        const std::optional<ParameterKey> key = KeyOf(parameter.name);
        if (!key)
            return;
        if (key->section) {
            Continuation& continuation = ContinuationOf(*key);
            continuation.repeated = continuation.repeated || continuation.sections.count(*key->section) != 0;
            continuation.sections[*key->section] = Section{key->extended, parameter.value};
            return;
        }
        if (key->extended) {
            AddName(*key, AsText(ReadExtended(parameter.value, true)), parameter.value);
            return;
        }
        AddName(*key, CUtility::DecodeHeaderText(parameter.value), parameter.value);
        // A client may end an unquoted value at its first blank.
        const std::string firstWord = parameter.value.substr(0, parameter.value.find_first_of(" \t"));
        if (!parameter.quoted && firstWord != parameter.value)
            AddName(*key, CUtility::DecodeHeaderText(firstWord), firstWord);
    }

    // The line's names in their order; `unreadable` is set when a continued value is.
    void AppendTo(PartNames& names)
    {
        for (auto& [key, continuation] : m_continuations)
            JoinSections(key, continuation, names.unreadable);
        std::stable_sort(m_names.begin(), m_names.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [rank, name] : m_names)
            names.names.push_back(std::move(name));
    }

private:
    Continuation& ContinuationOf(const ParameterKey& key)
    {
        for (auto& [base, continuation] : m_continuations)
            if (base.base == key.base)
                return continuation;
        m_continuations.emplace_back(ParameterKey{key.base, true, 0}, Continuation{});
        return m_continuations.back().second;
    }

    void AddName(const ParameterKey& key, std::string decoded, std::string raw)
    {
        if (raw.empty())
            return;
        m_names.emplace_back(RankOf(key, m_disposition),
                             PartName{std::move(decoded), NulsShown(std::move(raw)), m_disposition});
    }

    void JoinSections(const ParameterKey& key, const Continuation& continuation, std::string& unreadable)
    {
        const size_t count = continuation.sections.size();
        const bool gap = !continuation.sections.empty() && continuation.sections.rbegin()->first != count - 1;
        if (continuation.repeated || gap || count > kMaxSections) {
            if (unreadable.empty())
                unreadable = "its " + key.base + "* value has " +
                             (continuation.repeated ? "a section given twice"
                              : count > kMaxSections ? "more than " + std::to_string(kMaxSections) + " sections"
                                                     : std::string("a gap between its sections"));
            return;
        }
        ExtendedValue joined;
        std::string raw;
        for (const auto& [number, section] : continuation.sections) {
            raw += section.value;
            if (!section.extended) {
                joined.bytes += section.value;
                continue;
            }
            ExtendedValue part = ReadExtended(section.value, number == 0);
            if (number == 0)
                joined.charset = part.charset;
            joined.bytes += part.bytes;
        }
        AddName(key, AsText(joined), raw);
    }

    bool m_disposition;
    std::vector<std::pair<ParameterKey, Continuation>> m_continuations;
    std::vector<std::pair<int, PartName>> m_names;
};

}  // namespace

PartNames NamesOfPart(const std::vector<_MimeHeaderLine>& headerLines)
{
    PartNames names;
    for (const bool disposition : {true, false}) {
        for (const _MimeHeaderLine& line : headerLines) {
            if (!util::EqualsNoCase(line.name, disposition ? "Content-Disposition" : "Content-Type"))
                continue;
            LineNames lineNames(disposition);
            for (const MimeParameter& parameter : HeaderParameters(line.value))
                lineNames.Add(parameter);
            lineNames.AppendTo(names);
        }
    }
    return names;
}

std::string TypeOfName(std::string_view name)
{
    name = name.substr(0, name.find('\0'));
    while (!name.empty() && std::string_view(". \t/\\").find(name.back()) != std::string_view::npos)
        name.remove_suffix(1);
    if (const size_t separator = name.find_last_of("/\\"); separator != std::string_view::npos)
        name.remove_prefix(separator + 1);
    if (const size_t dot = name.rfind('.'); dot != std::string_view::npos)
        name.remove_prefix(dot + 1);
    return util::ToLower(name);
}

}  // namespace kvSpamScanFramework
