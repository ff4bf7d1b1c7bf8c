/*
 * Answers repeated first-match queries from the span searched last, scanning only positions
 * outside it.
 */
#include "util/ForwardSearch.h"

namespace util {

// The empty span at the end makes the first query scan.
ForwardSearch::ForwardSearch(std::string_view text, Predicate matches)
    : m_text(text), m_matches(matches), m_from(text.size()), m_found(text.size())
{
}

size_t ForwardSearch::From(size_t from)
{
    if (from >= m_text.size())
        return m_text.size();
    // Past the known match the cache tells nothing. Example: with span [0,5), From(7) scans [7,
    // end).
    if (from > m_found) {
        m_found = Scan(from, m_text.size());
        m_from = from;
    } else if (from < m_from) {
        // Only the part before the span searched last is new.
        const size_t found = Scan(from, m_from);
        if (found < m_from)
            m_found = found;
        m_from = from;
    }
    return m_found;
}

size_t ForwardSearch::Scan(size_t from, size_t to) const
{
    while (from < to && !m_matches(m_text, from))
        ++from;
    return from;
}

}  // namespace util
