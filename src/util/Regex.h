// Regex: one compiled regular expression (PCRE2 in UTF mode) that tests whether a whole text
// matches. Patterns use the ECMAScript-like syntax PCRE2 shares with it ("\w", "\-", classes,
// groups, "^" and "$", "\uhhhh"); "$" matches only at the very end. Every match runs with a
// backtracking limit and a depth limit, so a pathological pattern ends with
// MatchOutcome::LimitReached instead of hanging or exhausting the stack. Owns the compiled
// code (move-only); a const Regex may be used by several threads at once.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/Result.h"

struct pcre2_real_code_8;

namespace util {

enum class MatchOutcome { Match, NoMatch, LimitReached };

class Regex {
public:
    // Fails with the compiler's message and the offset for a pattern that does not compile.
    [[nodiscard]] static platform::Result<Regex> Compile(std::string_view pattern);

    // The text must be valid UTF-8.
    MatchOutcome MatchWhole(std::string_view text) const;

    static constexpr unsigned MatchLimit = 1000000;
    static constexpr unsigned DepthLimit = 10000;

private:
    struct CodeDeleter {
        void operator()(pcre2_real_code_8* code) const noexcept;
    };
    explicit Regex(pcre2_real_code_8* code) : m_code(code) {}

    std::unique_ptr<pcre2_real_code_8, CodeDeleter> m_code;
};

}  // namespace util
