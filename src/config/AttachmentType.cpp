#include "config/AttachmentType.h"


#include "platform/Invariant.h"
#include "util/Charset.h"
#include "util/Regex.h"
#include "util/Text.h"
#include "util/UnicodeCase.h"

namespace {

// Combining marks count as letters: several scripts cannot write a letter without one.
const util::Regex& TypeCharacters()
{
    static const util::Regex characters = [] {
        auto compiled = util::Regex::Compile("[\\p{L}\\p{M}\\p{Nd}_+\\-]+");
        INVARIANT(compiled.Ok());
        return std::move(compiled.Value());
    }();
    return characters;
}

bool IsType(std::string_view text)
{
    return !text.empty() && util::IsValidUtf8(text) && TypeCharacters().MatchWhole(text) == util::MatchOutcome::Match;
}

// Earlier consoles stored what was typed, dots and all; a written "*.pdf" means every PDF.
std::string WithoutLeadingDots(std::string text)
{
    text.erase(0, text.find_first_not_of('.'));
    if (text.starts_with("*."))
        text.erase(0, 2);
    text.erase(0, text.find_first_not_of('.'));
    return text;
}

// How to mend a text that is no type: the usual mistakes are a file name's whole ending
// ("tar.gz") and several types in one entry ("exe,bat").
std::string MendOf(const std::string& type)
{
    constexpr const char* kAfterTheLastDot = "a type is the text after the last dot of a file name, ";
    if (type.find_first_of(" \t,;") != std::string::npos)
        return "an entry holds one type; give each type an entry of its own";
    if (const auto dot = type.rfind('.'); dot != std::string::npos && IsType(type.substr(dot + 1)))
        return kAfterTheLastDot + std::string("such as ") + type.substr(dot + 1);
    return kAfterTheLastDot + std::string("written of letters, digits, '-', '_' or '+', such as pdf");
}

}  // namespace

AttachmentType ReadAttachmentType(std::string_view written)
{
    AttachmentType read{util::ToLowerAnyScript(WithoutLeadingDots(util::Trim(written))), {}};
    if (!IsType(read.type))
        read.fault = MendOf(read.type);
    return read;
}
