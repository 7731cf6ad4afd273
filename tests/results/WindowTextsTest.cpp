#include "results/WindowTexts.h"

#include <gtest/gtest.h>

#include "results/ResultsList.h"

namespace {

// The texts themselves are checked where they are shown (the window, the exports, the
// terminal table); here only what lies outside them.
TEST(WindowTexts, OutOfRangeIsTheEmptyText) {
    EXPECT_EQ(results::columnCaption(-1), "");
    EXPECT_EQ(results::columnCaption(results::kColumnCount), "");
    EXPECT_NE(results::columnCaption(results::kColumnCount - 1), "");
    EXPECT_EQ(results::initialStatusText(-1), "");
    EXPECT_EQ(results::initialStatusText(results::kStatusPartCount), "");
    EXPECT_NE(results::initialStatusText(results::kStatusPartCount - 1), "");
    EXPECT_EQ(results::initialBoxText(static_cast<results::Box>(results::kBoxCount)), "");
    EXPECT_NE(results::initialBoxText(results::Box::SearchKeywords), "");
}

} // namespace
