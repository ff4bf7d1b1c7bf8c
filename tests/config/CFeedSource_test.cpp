/*
 * Checks that CFeedSource copies keep their own text fields but share one CTaskItem schedule
 * through a shared pointer. It also checks a new feed's empty defaults and the helpers that turn
 * rate text into a rate and a rate into display text.
 */
#include "config/CFeedSource.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kvRSSFramework;

TEST(CFeedSourceTest, CopiesHaveTheirOwnTextsAndShareOneSchedule)
{
    // A weak pointer watches the schedule without keeping it alive, so it expires only after every
    // copy in the block is gone.
    std::weak_ptr<CTaskItem> watch;
    {
        std::vector<CFeedSource> feeds(1);
        feeds[0].Description = "News";
        feeds[0].Schedule = std::make_shared<CTaskItem>();
        watch = feeds[0].Schedule;

        CFeedSource copy = feeds[0];
        copy.Description = "Changed";
        feeds.push_back(copy);  // the list may reallocate and copy again
        EXPECT_EQ(feeds[0].Description, "News");
        EXPECT_EQ(feeds[0].Schedule, copy.Schedule);
        EXPECT_EQ(feeds[1].Schedule, copy.Schedule);
    }
    // Freed exactly once, when the last copy went.
    EXPECT_TRUE(watch.expired());
}

TEST(CFeedSourceTest, NewFeedHasNoScheduleAndNoRate)
{
    const CFeedSource feed;
    EXPECT_EQ(feed.Schedule, nullptr);
    EXPECT_EQ(feed.RefreshRate, 0);
    EXPECT_EQ(feed.LastCheck, "");
    EXPECT_EQ(feed.CurrentCheck, "");
    EXPECT_EQ(CTaskItem().m_days.size(), 7u);
}

TEST(CFeedSourceTest, RefreshRateText)
{
    // Only "1", "2" and "3" are read as rates; empty, zero-padded or non-numeric text falls back
    // to 3.
    struct { const char* text; int rate; } cases[] = {{"1", 1}, {"2", 2}, {"3", 3}, {"", 3}, {"01", 3}, {"x", 3}};
    for (const auto& c : cases)
        EXPECT_EQ(RefreshRateFromText(c.text), c.rate) << '"' << c.text << '"';
    EXPECT_EQ(RefreshRateDisplayText(RefreshHourly), "every hour");
    EXPECT_EQ(RefreshRateDisplayText(0), "");
}
