/*
 * Checks resource lookup against the bundles linked into the test program and into a separate
 * shared library. The tests pass a module handle, or null, to FindResource and compare the
 * returned bytes, or expect an empty span. The types, ids and names used here must match the
 * embedded bundles. Nothing is modified between tests, so they can run in any order.
 */
#include "platform/resources/ResourceModule.h"

#include "platform/resources/tests/module/TestModule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

using qv::platform::CurrentResourceModule;
using qv::platform::FindResource;

const std::string kText = "Qorvane resource text.\n";

// Builds the string from pointer and length, so a missing or extra byte, even a trailing newline
// or zero, fails the comparison.
std::string AsText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

TEST(ResourceModule, FindsNumberedResourcesWithTheirExactBytes) {
    const auto* module = CurrentResourceModule();
    EXPECT_EQ(AsText(FindResource(module, "TEXT", 1)), kText);

    // Every byte value survives embedding unchanged.
    auto bytes = FindResource(module, "BIN", 2);
    // Must stop the test on a mismatch, because the loop below indexes 256 bytes of the span.
    ASSERT_EQ(bytes.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(bytes[i], i);
    }
}

TEST(ResourceModule, CombinesEveryBundleLinkedIntoTheModule) {
    auto skin = FindResource(CurrentResourceModule(), "PNG", 10001);
    ASSERT_EQ(skin.size(), 256u);
    EXPECT_EQ(skin[255], 255);
}

TEST(ResourceModule, MatchesTypesAndNamesWithoutCase) {
    const auto* module = CurrentResourceModule();
    EXPECT_EQ(AsText(FindResource(module, "text", 1)), kText);
    EXPECT_EQ(AsText(FindResource(module, "RTF", "VLlicense.rtf")), kText);
    EXPECT_EQ(AsText(FindResource(module, "rtf", "VLLICENSE.RTF")), kText);
}

TEST(ResourceModule, MissingResourcesAreEmpty) {
    const auto* module = CurrentResourceModule();
    struct Case {
        std::string_view type;
        int id;
        const char* why;
    };
    // An empty span means both "not found" and "found but empty", so the EMPTY row looks like a
    // miss. Named entries carry id 0, so a lookup of RTF with 0 would match one if FindResource
    // did not refuse ids below 1 first.
    const Case cases[] = {
        {"TEXT", 2, "number of another type"},
        {"BIN", 1, "number of another type"},
        {"TEXT", 4, "unknown number"},
        {"TEXT", 0, "zero is never a resource number"},
        {"TEXT", -1, "negative number"},
        {"TEX", 1, "type is a prefix"},
        {"TEXTS", 1, "type is longer"},
        {"", 1, "empty type"},
        {"EMPTY", 3, "an empty file has no bytes"},
        {"RTF", 0, "a named resource has no number"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(FindResource(module, c.type, c.id).empty())
            << c.type << " " << c.id << ": " << c.why;
    }
    EXPECT_TRUE(FindResource(module, "RTF", "").empty());
    EXPECT_TRUE(FindResource(module, "RTF", "VLlicense").empty());
    EXPECT_TRUE(FindResource(module, "TEXT", "1").empty()) << "names and numbers are apart";
}

TEST(ResourceModule, NullModuleFindsNothing) {
    EXPECT_TRUE(FindResource(nullptr, "TEXT", 1).empty());
    EXPECT_TRUE(FindResource(nullptr, "RTF", "VLlicense.rtf").empty());
}

TEST(ResourceModule, EachModuleSeesOnlyItsOwnResources) {
    const auto* program = CurrentResourceModule();
    const auto* library = TestModuleResources();
    ASSERT_NE(library, nullptr);
    // Each module holds its own handle object, so equal pointers would mean the library's call had
    // resolved to the program's copy.
    EXPECT_NE(library, program);

    // Checked in both directions: neither module may find what only the other one embeds.
    EXPECT_EQ(AsText(FindResource(library, "MODEL", 301)), kText);
    EXPECT_TRUE(FindResource(program, "MODEL", 301).empty());
    EXPECT_TRUE(FindResource(library, "TEXT", 1).empty());
    EXPECT_TRUE(FindResource(library, "PNG", 10001).empty());
}

TEST(ResourceModule, TheModuleIsTheSameOnEveryCall) {
    EXPECT_EQ(CurrentResourceModule(), CurrentResourceModule());
    // Equal data pointers show that a lookup returns a view of the embedded bytes, not a fresh
    // copy.
    EXPECT_EQ(FindResource(CurrentResourceModule(), "TEXT", 1).data(),
              FindResource(CurrentResourceModule(), "TEXT", 1).data());
}

}  // namespace
