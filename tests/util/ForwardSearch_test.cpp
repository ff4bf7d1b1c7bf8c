// The search that remembers its last span answers every query as a plain search from that
// position would, whatever order the queries come in (forward, repeated, backward into or
// before the span it remembers, past the text's end).
#include "util/ForwardSearch.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

bool IsBlank(std::string_view text, size_t pos)
{
    return text[pos] == ' ';
}

TEST(ForwardSearch, AnswersEveryQueryAsAPlainSearchInAnyOrder)
{
    constexpr std::string_view text = "ab cd  efg h";
    const auto plain = [&](size_t from) {
        return from >= text.size() ? text.size() : std::min(text.find(' ', from), text.size());
    };
    util::ForwardSearch search(text, IsBlank);
    const size_t queries[] = {0, 1, 2, 3, 5, 4, 3, 0, 7, 6, 11, 12, 40, 2, 8, 5, 6};
    for (const size_t from : queries)
        EXPECT_EQ(search.From(from), plain(from)) << "from " << from;
}

}  // namespace
