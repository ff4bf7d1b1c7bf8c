#define PCRE2_CODE_UNIT_WIDTH 8
#include "util/Regex.h"

#include <pcre2.h>

namespace util {
namespace {

template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* object) const noexcept { Free(object); }
};
using MatchData = std::unique_ptr<pcre2_match_data, Freer<pcre2_match_data, pcre2_match_data_free>>;
using MatchContext = std::unique_ptr<pcre2_match_context, Freer<pcre2_match_context, pcre2_match_context_free>>;
using CompileContext = std::unique_ptr<pcre2_compile_context, Freer<pcre2_compile_context, pcre2_compile_context_free>>;

std::string ErrorMessage(int code)
{
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(code, buffer, sizeof buffer);
    return length < 0 ? "error " + std::to_string(code) : std::string(reinterpret_cast<char*>(buffer), length);
}

}  // namespace

void Regex::CodeDeleter::operator()(pcre2_real_code_8* code) const noexcept
{
    pcre2_code_free(code);
}

platform::Result<Regex> Regex::Compile(std::string_view pattern)
{
    const CompileContext context(pcre2_compile_context_create(nullptr));
    INVARIANT(context != nullptr);
    // ECMAScript ends lines at CR and LF alike.
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANYCRLF);
    // Whole-text match: anchored at both ends, whatever the pattern says; "$" only at the end.
    const uint32_t options = PCRE2_UTF | PCRE2_ANCHORED | PCRE2_ENDANCHORED | PCRE2_DOLLAR_ENDONLY | PCRE2_ALT_BSUX;
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error,
                                     &offset, context.get());
    if (code == nullptr)
        return platform::PermanentFailure(ErrorMessage(error) + " at offset " + std::to_string(offset));
    return Regex(code);
}

MatchOutcome Regex::MatchWhole(std::string_view text) const
{
    const MatchData data(pcre2_match_data_create_from_pattern(m_code.get(), nullptr));
    const MatchContext context(pcre2_match_context_create(nullptr));
    INVARIANT(data != nullptr && context != nullptr);
    pcre2_set_match_limit(context.get(), MatchLimit);
    pcre2_set_depth_limit(context.get(), DepthLimit);
    const int rc = pcre2_match(m_code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0,
                               data.get(), context.get());
    if (rc >= 0)
        return MatchOutcome::Match;
    if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT)
        return MatchOutcome::LimitReached;
    return MatchOutcome::NoMatch;
}

}  // namespace util
