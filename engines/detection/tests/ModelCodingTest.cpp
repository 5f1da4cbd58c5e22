/*
 * Exercises the two reversible codings under which networks are stored as resources: a cipher over
 * the head of the data, and an exchange of blocks followed by a fixed trailer. Small counting
 * arrays show each step on bytes that can be followed by hand. The last test takes the packed
 * resources, undoes the coding that belongs to each id and compares the result with the model
 * files. Neither coding changes the length, so sizes are compared before contents.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <numeric>

#include "engines/detection/ModelCoding.h"
#include "platform/resources/ResourceModule.h"

namespace {

using qv::cvmodel::BlockExchange;

// The length runs up to the terminating zero, which stays out of the result; hashing it too would
// not give the expected values.
std::vector<uint8_t> Bytes(const char* text) {
    return std::vector<uint8_t>(text, text + std::char_traits<char>::length(text));
}

// Byte i holds i modulo 256, since the uint8_t counter wraps. Up to 256 bytes, each value
// therefore names its original position, which makes moved blocks easy to recognise.
std::vector<uint8_t> Counting(size_t size) {
    std::vector<uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), uint8_t{0});
    return bytes;
}

TEST(ModelCoding, Fnv1aOfKnownTexts) {
    // The published FNV-1a 64-bit test values.
    EXPECT_EQ(qv::cvmodel::Fnv1a64({}), 0xCBF29CE484222325ull);
    EXPECT_EQ(qv::cvmodel::Fnv1a64(Bytes("a")), 0xAF63DC4C8601EC8Cull);
    EXPECT_EQ(qv::cvmodel::Fnv1a64(Bytes("foobar")), 0x85944171F73967E8ull);
}

TEST(ModelCoding, HeadDecodingIsItsOwnInverse) {
    const std::vector<uint8_t> plain = Counting(8192);
    // Applying the function twice gives the first bytes back, so one function serves both packing
    // and loading: the first pass makes the stored form, the second undoes it.
    const std::vector<uint8_t> stored = qv::cvmodel::DecodeModelHead(plain.data(), plain.size());
    ASSERT_EQ(stored.size(), plain.size());
    EXPECT_NE(stored, plain);
    EXPECT_EQ(qv::cvmodel::DecodeModelHead(stored.data(), stored.size()), plain);
    EXPECT_TRUE(qv::cvmodel::DecodeModelHead(nullptr, 8).empty());
    EXPECT_TRUE(qv::cvmodel::DecodeModelHead(plain.data(), 0).empty());
    // A length that is no multiple of the key stream's 8 bytes is deciphered to its end.
    EXPECT_EQ(qv::cvmodel::DecodeModelHead(stored.data(), 13),
              std::vector<uint8_t>(plain.begin(), plain.begin() + 13));
}

TEST(ModelCoding, UnscrambleExchangesBlocksThenWritesTheTrailer) {
    std::vector<uint8_t> bytes = Counting(20);
    // An entry is length, first offset, second offset, and entries are applied in table order.
    // With {3, 4, 15} the values 4, 5, 6 move to 15 .. 17 and are then overwritten, because the
    // six trailer bytes go in last, from 20 - 6 = 14.
    const BlockExchange table[] = {{2, 0, 10}, {3, 4, 15}};
    const std::array<uint8_t, 6> trailer = {'t', 'r', 'a', 'i', 'l', '!'};
    ASSERT_TRUE(qv::cvmodel::UnscramblePersonModel(bytes.data(), bytes.size(), table, trailer));
    // Blocks [0, 2) <-> [10, 12), then [4, 7) <-> [15, 18); the trailer then covers [14, 20).
    const std::vector<uint8_t> expected = {10, 11, 2,  3,  15,  16,  17,  7,   8,   9,
                                           0,  1,  12, 13, 't', 'r', 'a', 'i', 'l', '!'};
    EXPECT_EQ(bytes, expected);
}

TEST(ModelCoding, UnscrambleRefusesBlocksOutsideTheData) {
    const std::array<uint8_t, 6> trailer = {1, 2, 3, 4, 5, 6};
    struct Case {
        std::vector<BlockExchange> table;
        size_t length;
        bool ok;
        const char* why;
    };
    // A block fits when offset + length does not exceed the data: 16 + 4 = 20 passes, 17 + 4 = 21
    // fails. In the five-byte case both blocks fit (2 + 2 = 4) but the six trailer bytes do not.
    const Case cases[] = {
        {{{4, 0, 16}}, 20, true, "second block ends at the last byte"},
        {{{4, 0, 17}}, 20, false, "second block one past the end"},
        {{{4, 17, 0}}, 20, false, "first block one past the end"},
        {{{0, 0, 4}}, 20, false, "empty block"},
        {{}, 20, false, "empty table"},
        {{{2, 0, 2}}, 5, false, "shorter than the trailer"},
        {{{1, 0, 1}}, 0, false, "no data"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = Counting(c.length);
        EXPECT_EQ(qv::cvmodel::UnscramblePersonModel(c.length ? bytes.data() : nullptr, c.length,
                                                     c.table, trailer),
                  c.ok)
            << c.why;
    }
    // The first block is exchanged before the second is found outside the data.
    std::vector<uint8_t> bytes = Counting(20);
    // The second entry would reach 18 + 4 = 22. A false result can therefore leave the data partly
    // exchanged, neither in its stored nor in its restored form.
    const BlockExchange table[] = {{2, 0, 10}, {4, 0, 18}};
    EXPECT_FALSE(qv::cvmodel::UnscramblePersonModel(bytes.data(), bytes.size(), table, trailer));
    EXPECT_EQ(bytes[0], 10);
    EXPECT_EQ(bytes[10], 0);
    EXPECT_EQ(bytes[19], 19) << "no trailer after a failure";
}

TEST(ModelCoding, ScrambledModelsRestoreExactly) {
    std::vector<uint8_t> network = Counting(40);
    const std::array<uint8_t, 6> trailer = {34, 35, 36, 37, 38, 39};
    // Overlapping blocks, and one over the trailer, still come back in order.
    const BlockExchange table[] = {{6, 0, 34}, {8, 4, 20}};
    std::vector<uint8_t> stored = network;
    // Positions 4 and 5 belong to both first blocks, so the two exchanges do not commute: the
    // stored form has to undo the table from its last entry to its first.
    ASSERT_TRUE(qv::cvmodel::ScramblePersonModel(stored, table, trailer));
    EXPECT_NE(stored, network);
    ASSERT_TRUE(qv::cvmodel::UnscramblePersonModel(stored.data(), stored.size(), table, trailer));
    EXPECT_EQ(stored, network);

    std::vector<uint8_t> otherEnd = Counting(40);
    // Restoring writes 39 into the last byte whatever it held, so this 0 would be lost.
    otherEnd.back() = 0;
    EXPECT_FALSE(qv::cvmodel::ScramblePersonModel(otherEnd, table, trailer))
        << "a network that does not end in the trailer could not be restored";
}

std::vector<uint8_t> ReadModelFile(const char* name) {
    std::ifstream in(std::string(QV_MODELS_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> StoredResource(int id) {
    auto stored = qv::platform::FindResource(qv::platform::CurrentResourceModule(), "MODEL", id);
    return {stored.begin(), stored.end()};
}

// The resources the build packs restore to the shipped networks byte for byte.
TEST(ModelCoding, PackedResourcesRestoreToTheShippedNetworks) {
    for (const auto& [id, name] :
         {std::pair{301, "face_detector.onnx"}, std::pair{601, "face_features.onnx"}}) {
        const std::vector<uint8_t> network = ReadModelFile(name);
        std::vector<uint8_t> stored = StoredResource(id);
        ASSERT_EQ(stored.size(), network.size()) << name;
        EXPECT_NE(stored, network) << name << " is stored enciphered";
        // Only the head is deciphered and put back; the rest must already match the network as
        // stored.
        const auto head =
            qv::cvmodel::DecodeModelHead(stored.data(), qv::cvmodel::kModelHeadLength);
        std::copy(head.begin(), head.end(), stored.begin());
        EXPECT_EQ(stored, network) << name;
    }
    const std::vector<uint8_t> network = ReadModelFile("person_detector.onnx");
    std::vector<uint8_t> stored = StoredResource(701);
    ASSERT_EQ(stored.size(), network.size());
    EXPECT_NE(stored, network);
    ASSERT_TRUE(qv::cvmodel::UnscramblePersonModel(
        stored.data(), stored.size(), qv::cvmodel::kPersonBlockTable, qv::cvmodel::kPersonTrailer));
    EXPECT_EQ(stored, network);
}

}  // namespace
