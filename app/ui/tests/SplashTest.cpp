/*
 * Checks that the splash caption gains one digit per tick, from 9 down to 0, then stays as it is,
 * and that all ticks together last 5000 ms.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/Splash.h"

namespace vireo::test {

TEST(SplashTest, CaptionCountsDown) {
    // The trailing spaces belong to the caption; the digits follow them.
    const std::string created = "PC BASED DIGITAL STORAGE OSCILLOSCOPE VIREO      ";
    struct Case {
        int ticks;
        const char* tail;
    };
    const Case cases[] = {
        {0, ""},
        {1, "-9"},
        {2, "-9-8"},
        {9, "-9-8-7-6-5-4-3-2-1"},
        {10, "-9-8-7-6-5-4-3-2-1-0"},
        {11, "-9-8-7-6-5-4-3-2-1-0"},  // the splash has closed; the caption counts no further
    };
    for (const Case& c : cases) EXPECT_EQ(SplashCaption(c.ticks), created + c.tail) << c.ticks;
    EXPECT_EQ(SPLASH_TICKS * SPLASH_TICK_MS, 5000);
}

}  // namespace vireo::test
