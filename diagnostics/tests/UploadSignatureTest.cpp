#include "diagnostics/UploadSignature.h"

#include <gtest/gtest.h>

namespace {

using namespace diagnostics;

// Key bytes 00 01 .. 0F: words 0x03020100, 0x07060504, 0x0B0A0908, 0x0F0E0D0C.
const SignatureKey kCountingKey = *ParseSignatureKey("000102030405060708090A0B0C0D0E0F");

TEST(UploadSignature, XteaBlocksMatchThePublishedVectors) {
    struct Case {
        std::array<uint32_t, 2> block;
        SignatureKey key;
        std::array<uint32_t, 2> expected;
    } cases[] = {
        // All zero: the routine's well-known zero vector.
        {{0, 0}, {0, 0, 0, 0}, {0xDEE9D4D8u, 0xF7131ED9u}},
        // "ABCDEFGH" as two big-endian words under the words 00010203 .. 0C0D0E0F.
        {{0x41424344u, 0x45464748u},
         {0x00010203u, 0x04050607u, 0x08090A0Bu, 0x0C0D0E0Fu},
         {0x497DF3D0u, 0x72612CB5u}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XteaEncipherBlock(c.block, c.key), c.expected) << std::hex << c.block[0];
}

TEST(UploadSignature, Fnv1aDigestsOfKnownTexts) {
    EXPECT_EQ(Fnv1aDigest(""), 0xCBF29CE484222325ull);  // the offset basis
    EXPECT_EQ(Fnv1aDigest("a"), 0xAF63DC4C8601EC8Cull);
    EXPECT_EQ(Fnv1aDigest("foobar"), 0x85944171F73967E8ull);
}

TEST(UploadSignature, KeysAreReadLittleEndianFromTheirDigits) {
    EXPECT_EQ(kCountingKey, (SignatureKey{0x03020100u, 0x07060504u, 0x0B0A0908u, 0x0F0E0D0Cu}));
    EXPECT_EQ(ParseSignatureKey("000102030405060708090a0b0c0d0e0f"), kCountingKey);
    for (const char* bad :
         {"", "000102030405060708090A0B0C0D0E", "000102030405060708090A0B0C0D0E0F00",
          "000102030405060708090A0B0C0D0E0G", " 00102030405060708090A0B0C0D0E0F"})
        EXPECT_FALSE(ParseSignatureKey(bad)) << bad;
}

// Expected texts from an independent implementation of the same steps (zero padding to 8
// bytes, words little-endian), checked against the published vectors above.
TEST(UploadSignature, TextsArePaddedToWholeBlocks) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"", ""},                                           // no block
        {"ABCDE", "50ED97CFAE3394A5"},                      // 5 bytes and 3 zeros
        {"ABCDEFGH", "CAE7697E006EE921"},                   // one whole block
        {"ABCDEFGHI", "CAE7697E006EE921BD08BA2B81A538D8"},  // the same block, then "I"
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncipherToHex(c.text, kCountingKey), c.expected) << c.text;
    const uint8_t bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
    EXPECT_EQ(BytesToHex(bytes, 4), "000FA5FF");
}

TEST(UploadSignature, SignatureEnciphersTheDigestDigitsUnderTheDefaultKey) {
    struct Case {
        const char* log;
        const char* expected;
    } cases[] = {
        // Digest FF246BFA7520A553.
        {"TG9n", "38A63959620ABE5A8887C234650C4E8E"},
        // One character changed: digest FF246AFA7520A3A0.
        {"TG9o", "C399ACF3E81D3C65EBCC104E022284A5"},
        // Digest 0B7EF219AA408398: the leading zero is written, so still 32 characters.
        {"CAA", "F96AF30DAE29E8DB0F77BA18F724A84D"},
        // The offset basis CBF29CE484222325.
        {"", "FC7D1CB777DD850FB124E25C653BA55B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UploadSignature(c.log, DefaultSignatureKey()), c.expected) << c.log;
    EXPECT_EQ(DefaultSignatureKey(), *ParseSignatureKey("6A1F3C8E52D047B9A3E6195C0D7B28F4"));
}

}  // namespace
