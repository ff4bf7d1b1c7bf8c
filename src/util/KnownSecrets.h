// KnownSecrets: secret texts known by their value (a password, a credential line as it was
// sent) and the masking of a text that may carry them. Masking replaces every occurrence that
// stands as a value of its own by "***": not where it is a piece of a longer word ("p" in
// "packet"), so a short secret leaves the text readable and does not tell its letters. Only
// ASCII letters, digits and '_' join a word (util::IsWordCharacter): a secret before a full
// stop or a hyphen ("is hunter2.", "hunter2-x") stands alone, and so does one beside a
// typographic quote or ellipsis in UTF-8 or Latin-1 („hunter2“, «hunter2», hunter2…). Line
// ends separate as well, so a reply is masked with its line ends in place. The longest secret
// goes first, so one that is part of another leaves no tail behind. The copies are wiped when
// they are forgotten. A copyable value; const use from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace util {

class KnownSecrets {
public:
    KnownSecrets() = default;
    KnownSecrets(const KnownSecrets&) = default;
    KnownSecrets(KnownSecrets&&) = default;
    KnownSecrets& operator=(const KnownSecrets& other);
    KnownSecrets& operator=(KnownSecrets&& other) noexcept;
    ~KnownSecrets();

    // An empty text is ignored: it hides nothing. A secret known already is kept once.
    void Add(std::string_view secret);
    // Wipes and forgets every secret.
    void Clear() noexcept;
    bool Empty() const { return m_secrets.empty(); }
    // `text` with every occurrence of a known secret that stands alone replaced by "***", in
    // one pass from left to right, so "***" never becomes part of a later match.
    std::string Mask(std::string_view text) const;
    // Mask for a text the peer cut off (it closed or fell silent in the middle of a reply),
    // which may end in the first part of a secret: that part is masked too, as a whole, also
    // where a shorter secret stands at its start ("hunter2" in "hunter2-long-ta" of the secret
    // "hunter2-long-tail").
    std::string MaskCutOff(std::string_view text) const;
    // Mask for a text whose line ends are written as the escapes "\r" and "\n"
    // (util::EscapeLineBreaks, as in the entries of the log files): a secret right after such
    // an escape started a line and stands alone, although the escape ends in a letter.
    std::string MaskEscapedLines(std::string_view text) const;

private:
    struct Reading {
        bool cutOff = false;             // the text may end in the first part of a secret
        bool lineBreakEscapes = false;   // "\r" and "\n" before a secret separate
    };

    // How many bytes at `pos` of `text` are to be masked: the longest known secret that stands
    // there alone, or when the text may be cut off also the longest start of one that runs to
    // the text's end; 0 when none.
    size_t MatchAt(std::string_view text, size_t pos, Reading reading) const;
    std::string Masked(std::string_view text, Reading reading) const;

    std::vector<std::string> m_secrets;  // longest first
};

}  // namespace util
