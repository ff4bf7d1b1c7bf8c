// ForwardSearch: the first position, at or after a given one, where a text holds what a
// predicate looks for. It remembers the span it searched last, so a query that falls into it
// costs nothing: a reader that asks from left to right, as often as it likes, spends time
// linear in the text's length in all its searches. Holds a view of the text, which must
// outlive it; one thread.
#pragma once

#include <string_view>

namespace util {

class ForwardSearch {
public:
    // Whether `text` holds at `pos` what is looked for; `pos` < text.size().
    using Predicate = bool (*)(std::string_view text, size_t pos);

    ForwardSearch(std::string_view text, Predicate matches);

    // The first position p >= `from` where the predicate holds, text.size() when there is none.
    size_t From(size_t from);

private:
    size_t Scan(size_t from, size_t to) const;

    std::string_view m_text;
    Predicate m_matches;
    // Nothing matches in [m_from, m_found); m_found matches or is the text's end.
    size_t m_from;
    size_t m_found;
};

}  // namespace util
