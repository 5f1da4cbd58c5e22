/*
 * Checks a table of fixed client sizes: 1280 x 752 times the display scale, each side cut
 * separately to the work area less the frame.
 */
#include <gtest/gtest.h>

#include "products/grain/CRandomizeDialog.h"

namespace kelvadi {
namespace {

TEST(VariantsDialogSize, TheFixedSizeScalesAndStaysOnTheScreen) {
    using Size = CRandomizeDialog::Size;
    struct Case {
        DisplayScale scale;
        UiRect work;
        Size frame, expected;
        const char* how;
    };
    // Work areas are edges, so the second screen is 2732 - 1366 = 1366 wide and 1280 fits, while
    // 728 - 24 = 704 cuts the height. An empty area still expects 1 x 1, not zero.
    const Case cases[] = {
        {{1.0f, 1.0f}, {0, 0, 1920, 1040}, {0, 0}, {1280, 752}, "room enough"},
        {{1.25f, 1.25f}, {0, 0, 2560, 1400}, {4, 30}, {1600, 940}, "1280 and 752 x 1.25"},
        // 1.5: 1920 x 1128 wanted; the work area less the frame leaves 1916 x 1020.
        {{1.5f, 1.5f}, {0, 0, 1920, 1050}, {4, 30}, {1916, 1020}, "larger than the screen"},
        {{1.0f, 1.0f}, {1366, 0, 2732, 728}, {0, 24}, {1280, 704}, "a short second screen"},
        {{2.0f, 2.0f}, {0, 0, 0, 0}, {0, 0}, {1, 1}, "no work area"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRandomizeDialog::FixedClientSize(c.scale, c.work, c.frame), c.expected) << c.how;
}

}  // namespace
}  // namespace kelvadi
