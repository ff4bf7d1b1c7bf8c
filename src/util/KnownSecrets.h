// KnownSecrets: secret texts known by their value (a password, a credential line as it was
// sent) and the masking of a text that may carry them. A secret is known in the shapes of the
// one table of them (util/SecretShapes.h): AddInEveryShape adds each text the table makes of a
// value, and each character of a known text may stand written in any of its forms (a
// character reference, %XX, a backslash before a quote), in any mix.
//
// Masking replaces every occurrence that stands as a value of its own by "***": not where it
// is a piece of a longer word ("p" in "packet"), so a short secret leaves the text readable and
// does not tell its letters. Only ASCII letters, digits and '_' join a word
// (util::IsWordCharacter): a secret before a full stop or a hyphen ("is hunter2.", "hunter2-x")
// stands alone, and so does one beside a typographic quote or ellipsis in UTF-8 or Latin-1
// („hunter2“, «hunter2», hunter2…). Line ends separate as well, so a reply is masked with its
// line ends in place. Where several secrets start at one place the longest goes, so one that is
// part of another leaves no tail behind. Time linear in the text's length: at each place only
// the secrets whose first character stands there are tried. The copies are wiped when they are
// forgotten. A copyable value; const use from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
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

    // `secret` as it stands (a credential line as it was sent, a digest). An empty text is
    // ignored: it hides nothing. A secret known already is kept once.
    void Add(std::string_view secret);
    // Every text of the table of shapes for the secret `value` (util::SecretTexts); `user`
    // where the caller knows the user name it goes with, for the shapes of the credentials.
    void AddInEveryShape(std::string_view value, std::optional<std::string_view> user = std::nullopt);
    // Every secret `other` knows.
    void Add(const KnownSecrets& other);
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
    // The places in the text a secret's match may end at, as the match goes on; kept between
    // the places of one masking, so the search allocates nothing as it goes.
    struct Scratch {
        std::vector<size_t> ends;
        std::vector<size_t> next;
    };

    // How many bytes at `pos` of `text` are to be masked: the longest known secret that stands
    // there alone, or when the text may be cut off also the longest start of one that runs to
    // the text's end; 0 when none.
    size_t MatchAt(std::string_view text, size_t pos, Reading reading, Scratch& scratch) const;
    // Where the matches of `secret` that start at `pos` end, in scratch.ends; with `cutOff` the
    // text's end too, where it ends inside one.
    static void MatchEnds(std::string_view secret, std::string_view text, size_t pos, bool cutOff, Scratch& scratch);
    std::string Masked(std::string_view text, Reading reading) const;

    std::vector<std::string> m_secrets;
    // The index in m_secrets of each secret, by its first byte.
    std::array<std::vector<std::uint32_t>, 256> m_byFirstByte;
};

}  // namespace util
