/*
 * Runs a table of cases through CValue::GetScaledWrappedValue, which yields value x scale / 100,
 * takes off 4608 when asked to, and adds 65535 to a result below zero.
 */
#include <gtest/gtest.h>

#include "foundation/CValue.h"
#include "foundation/FourCC.h"

namespace {

TEST(CValueScaledWrappedValue, SubtractsTheHueTurnAndWrapsNegativeResults) {
    struct Case {
        int32_t scale, value;
        bool subtract;
        int32_t expected;
    };
    const Case cases[] = {
        {7680, 100, true, 3072},    // 100 x 7680 / 100 = 7680, - 4608
        {7680, 60, true, 0},        // 4608 - 4608: exactly the turn stays 0
        {100, 4000, true, 64927},   // 4000 - 4608 = -608, + 65535
        {7680, 0, true, 60927},     // 0 - 4608 + 65535
        {7680, 200, true, 10752},   // 15360 - 4608
        {7680, 200, false, 15360},  // no turn: the scaled value
        {100, -20, false, 65515},   // negative without the turn still wraps: -20 + 65535
        {100, 0, false, 0},
    };
    for (const Case& c : cases) {
        // The range -100 to 4000 holds every value in the table; the same object then serves as
        // its own definition.
        const CValue definition(qv::FourCC("vlSh"), -100, 4000, c.value, 1, c.scale);
        EXPECT_EQ(definition.GetScaledWrappedValue(definition, c.subtract, false, -1), c.expected)
            << c.scale << " x " << c.value;
    }
}

}  // namespace
