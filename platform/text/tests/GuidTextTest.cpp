/*
 * Checks two generated texts against the version 4 pattern and against each other.
 */
#include "platform/text/GuidText.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

TEST(GuidText, IsAVersion4UuidInLowerCaseStandardForm) {
    // With the top two bits fixed at 10, that digit can only be 8 to b.
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::string first = qv::platform::NewGuidText();
    std::string second = qv::platform::NewGuidText();
    EXPECT_TRUE(std::regex_match(first, form)) << first;
    EXPECT_TRUE(std::regex_match(second, form)) << second;
    EXPECT_NE(first, second);
}

}  // namespace
