/*
 * Compares the product lookup and the three builders with expected bytes and text written out by
 * hand. The codes are spelled backwards in the literals instead of being produced by the writer
 * under test, so a mistake in byte order cannot cancel itself out. The binary tests pin the start
 * or the end of a resource, at offsets that follow from the sizes of the parts before or after.
 */
#include "tools/plugindesc/PluginDescription.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::plugindesc {
namespace {

// Uses EXPECT because ASSERT needs a function returning void. An unknown name is therefore
// reported, and the test goes on with an empty description.
ProductDescription Product(std::string_view program) {
    ProductDescription product;
    EXPECT_TRUE(FindProductDescription(program, product)) << program;
    return product;
}

// A plain literal ends at its first zero byte, so the tests append zeros separately.
std::vector<uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// Does not check its range: from + count must not exceed the size, which some callers assert
// first.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
    return {bytes.begin() + static_cast<std::ptrdiff_t>(from),
            bytes.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

TEST(PluginDescription, ProductsAreKnownByTheirProgramNames) {
    ProductDescription product;
    EXPECT_FALSE(FindProductDescription("Kelvadi2", product));
    EXPECT_EQ(Product("Kelvadi3").parameters.size(), 27u);
    EXPECT_EQ(Product("Velisse5").parameters.size(), 27u);
    const ProductDescription noise = Product("Dusmere6");
    // 25 shared rows, 40 noise rows and 2 closing rows. ASSERT stops the test here, because the
    // lines below index up to 66.
    ASSERT_EQ(noise.parameters.size(), 67u);
    // The first 25 shared rows, the noise rows, then the profile rows.
    EXPECT_EQ(noise.parameters[24].key, "vlMt");
    EXPECT_EQ(noise.parameters[25].key, "stvS");
    // The key stvS also belongs to the shared row at index 1, so the description proves that this
    // is the noise row.
    EXPECT_EQ(noise.parameters[25].description, "Noise Filter Settings");
    EXPECT_EQ(noise.parameters[64].key, "stvA");
    EXPECT_EQ(noise.parameters[65].key, "npYG");
    EXPECT_EQ(noise.parameters[66].key, "npYH");
    // One scope per product.
    EXPECT_NE(Product("Kelvadi3").scope, noise.scope);
    EXPECT_NE(Product("Kelvadi3").scope, Product("Velisse5").scope);
}

TEST(PluginDescription, PropertyListStartsWithItsCountKindAndName) {
    const std::vector<uint8_t> pipl = BuildPropertyList(Product("Kelvadi3"));
    const std::vector<uint8_t> header = {1, 0, 0, 0, 0, 0, 10, 0, 0, 0};
    EXPECT_EQ(Slice(pipl, 0, 10), header);
    // 'kind': vendor and key byte-reversed, id 0, length 4, '8BFM' byte-reversed.
    std::vector<uint8_t> kind = Bytes("MIB8dnik");
    kind.insert(kind.end(), {0, 0, 0, 0, 4, 0, 0, 0});
    const std::vector<uint8_t> filter = Bytes("MFB8");
    kind.insert(kind.end(), filter.begin(), filter.end());
    // Starts after the 10-byte header; a 16-byte property head and 4 bytes of data make 20.
    EXPECT_EQ(Slice(pipl, 10, 20), kind);
    // 'name': the Pascal string "Kelvadi 3..." (13 bytes) padded to 16.
    std::vector<uint8_t> name = Bytes("MIB8eman");
    // 16 is the padded data length, while 12 is the Pascal length byte, which already belongs to
    // the data.
    name.insert(name.end(), {0, 0, 0, 0, 16, 0, 0, 0, 12});
    const std::vector<uint8_t> text = Bytes("Kelvadi 3...");
    name.insert(name.end(), text.begin(), text.end());
    name.insert(name.end(), {0, 0, 0});
    // Offset 30 is the header plus the 20 bytes of 'kind'; the head and the padded name take 16
    // each.
    EXPECT_EQ(Slice(pipl, 30, 32), name);
    EXPECT_EQ(pipl.size() % 4, 2u);  // the 10-byte header, then whole words
}

TEST(PluginDescription, PropertyListEndsWithTheSevenFilterCases) {
    const std::vector<uint8_t> pipl = BuildPropertyList(Product("Dusmere6"));
    const std::vector<uint8_t> cases = {1, 1, 0x06, 0, 1, 1, 0x0E, 0, 1, 1, 0x0E, 0, 1, 1, 0x06, 0,
                                        1, 1, 0x0E, 0, 1, 1, 0x06, 0, 1, 1, 0x0E, 0};
    // The last property takes 16 + 28 = 44 bytes. A shorter result would make the unsigned
    // subtractions below wrap around.
    ASSERT_GT(pipl.size(), 44u);
    EXPECT_EQ(Slice(pipl, pipl.size() - 28, 28), cases);
    std::vector<uint8_t> head = Bytes("MIB8icif");
    head.insert(head.end(), {0, 0, 0, 0, 28, 0, 0, 0});
    EXPECT_EQ(Slice(pipl, pipl.size() - 44, 16), head);
}

TEST(PluginDescription, TerminologyHeaderSuiteAndFirstParameter) {
    const std::vector<uint8_t> aete = BuildTerminology(Product("Kelvadi3"));
    std::vector<uint8_t> expected = {1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 7};
    auto append = [&expected](std::string_view text) {
        expected.insert(expected.end(), text.begin(), text.end());
    };
    append("Qorvane");
    expected.push_back(23);
    append("Qorvane Kelvadi Plug-in");
    append("1Rmd");
    // Level, version and event count, each 1, then the length of "Kelvadi 3".
    expected.insert(expected.end(), {1, 0, 1, 0, 1, 0, 9});
    append("Kelvadi 3");
    expected.push_back(23);
    append("Qorvane Kelvadi Plug-in");
    append("1Rmd1Rmdllun");
    expected.insert(expected.end(), {0, 0, 0});
    append("RmI#");
    // An empty string, the flags 0xB000, 27 parameters, and the length of the first parameter's
    // name.
    expected.insert(expected.end(), {0, 0x00, 0xB0, 27, 0, 17});
    append("filter Parameters");
    append("wRdpatdt");
    expected.push_back(17);
    append("Filter Parameters");
    expected.insert(expected.end(), {0, 0, 8});
    append("settings");
    append("SvtstSpt");
    expected.push_back(15);
    append("Filter Settings");
    expected.insert(expected.end(), {0x00, 0x20});
    ASSERT_GE(aete.size(), expected.size());
    EXPECT_EQ(Slice(aete, 0, expected.size()), expected);
}

// The length byte \x06 has a literal of its own because the C of "Custom" is a hexadecimal digit
// and would otherwise be read as part of the escape.
TEST(PluginDescription, TerminologyEndsWithTheSettingsEnumeration) {
    const std::vector<uint8_t> aete = BuildTerminology(Product("Velisse5"));
    // The last item: "Custom" 'setF' "Custom".
    std::vector<uint8_t> tail = Bytes(
        "\x06"
        "CustomFtes"
        "\x06"
        "Custom");
    EXPECT_EQ(Slice(aete, aete.size() - tail.size(), tail.size()), tail);
}

TEST(PluginDescription, JsonNamesTheProductAndItsCases) {
    const std::string json = BuildJsonDescription(Product("Velisse5"));
    EXPECT_NE(json.find("\"Name\": \"Velisse 5\""), std::string::npos);
    EXPECT_NE(json.find("\"ComponentName\": \"Velisse 5\""), std::string::npos);
    EXPECT_NE(json.find("\"ScopeString\": \"" + std::string(Product("Velisse5").scope) + "\""),
              std::string::npos);
    std::string outside;
    for (size_t at = json.find("\"WriteOutsideSelection\": "); at != std::string::npos;
         at = json.find("\"WriteOutsideSelection\": ", at + 1)) {
        // The searched text is 25 characters long, so this picks the first letter of true or
        // false.
        outside += json[at + 25];
    }
    // One letter per case, in the order of the table, which checks their number as well as their
    // values.
    EXPECT_EQ(outside, "fttftft");
    EXPECT_EQ(json.back(), '\n');
}

}  // namespace
}  // namespace qv::plugindesc
