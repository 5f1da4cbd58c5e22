#include "platform/settings/UserSettings.h"

#include "platform/folders/tests/ScopedUserFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace qv::platform;

constexpr const char* kKey = "Software\\Qorvane\\KD";

class UserSettings : public ::testing::Test {
protected:
    qv::testing::ScopedUserFolders folders_;
};

TEST_F(UserSettings, FileLivesInTheMakersConfigFolder) {
    EXPECT_EQ(GetUserSettingsFile(), folders_.config() / "Qorvane" / "Registry.ini");
}

TEST_F(UserSettings, ValuesRoundTripExactly) {
    const std::string values[] = {"abc", "0123456789abcdef0123456789abcdef",
                                  "Gr\xc3\xbc\xc3\x9f"
                                  "e, \"quoted\" = [x]; #not a comment"};
    for (const auto& value : values) {
        ASSERT_TRUE(WriteUserString(kKey, "Special1", value));
        EXPECT_EQ(ReadUserString(kKey, "Special1"), value);
    }
    EXPECT_TRUE(fs::is_regular_file(folders_.config() / "Qorvane" / "Registry.ini"));
}

TEST_F(UserSettings, ValuesOfThreeStoredBytesOrLessReadAsEmpty) {
    // The stored size counts the terminator: "ab" is 3 bytes and reads as empty,
    // "abc" is 4 bytes and reads back whole.
    ASSERT_TRUE(WriteUserString(kKey, "two", "ab"));
    ASSERT_TRUE(WriteUserString(kKey, "one", "a"));
    ASSERT_TRUE(WriteUserString(kKey, "three", "abc"));
    EXPECT_EQ(ReadUserString(kKey, "two"), "");
    EXPECT_EQ(ReadUserString(kKey, "one"), "");
    EXPECT_EQ(ReadUserString(kKey, "three"), "abc");
}

TEST_F(UserSettings, TextEndsAtItsFirstNul) {
    ASSERT_TRUE(WriteUserString(kKey, "nul", std::string("abcd\0efg", 8)));
    EXPECT_EQ(ReadUserString(kKey, "nul"), "abcd");
}

TEST_F(UserSettings, MissingValuesKeysAndFilesReadAsEmpty) {
    EXPECT_EQ(ReadUserString(kKey, "Special1"), "");
    ASSERT_TRUE(WriteUserString(kKey, "Special1", "value"));
    EXPECT_EQ(ReadUserString(kKey, "Other"), "");
    EXPECT_EQ(ReadUserString("Software\\Qorvane\\DQ", "Special1"), "");
}

TEST_F(UserSettings, KeysAreSeparateAndEmptyPathNamesAreIgnored) {
    ASSERT_TRUE(WriteUserString("Software\\Qorvane\\KD", "Id", "kelvadi"));
    ASSERT_TRUE(WriteUserString("Software\\Qorvane\\DQ", "Id", "dusmere"));
    EXPECT_EQ(ReadUserString("Software\\\\Qorvane\\KD\\", "Id"), "kelvadi");
    EXPECT_EQ(ReadUserString("Software\\Qorvane\\DQ", "Id"), "dusmere");
}

TEST_F(UserSettings, EmptyValueWritesNothing) {
    EXPECT_FALSE(WriteUserString(kKey, "Special1", ""));
    EXPECT_FALSE(fs::exists(folders_.config() / "Qorvane"));
}

TEST_F(UserSettings, UnwritableFileFails) {
    // A folder in the file's place cannot be replaced, even by root.
    fs::create_directories(folders_.config() / "Qorvane" / "Registry.ini");
    EXPECT_FALSE(WriteUserString(kKey, "Special1", "value"));
}

// Every distinct pair of key path and value name is its own entry, whatever bytes the names
// hold, and the file reads back whole. The INI layer takes "/" and "\" as group separators,
// refuses an empty name and turns invalid UTF-8 into one replacement character, so without
// escaping these pairs collided, vanished or wrote lines that could not be read again.
TEST_F(UserSettings, EveryDistinctNameIsItsOwnEntry) {
    const std::string paths[] = {
        "", "A", "A\\b", "A/b", "a", "%", "%2F", "\xff", "\xc3\xbc", "General",
    };
    const std::string names[] = {
        "",
        "/",
        "\\",
        "//",
        "b",
        "b/c",
        "c",
        "b\\c",
        "A\\b",
        "%",
        "%25",
        "%2F",
        "\xff",
        "\xfe",
        "\xc3",              // a sequence cut short
        "\xc0\xaf",          // "/" in a longer form than needed
        "\xed\xa0\x80",      // a surrogate
        "\xf4\x90\x80\x80",  // beyond U+10FFFF
        "\xef\xbf\xbd",      // the replacement character itself
        "\xc3\xbc",
        "\xf0\x9f\x98\x80",  // outside the basic plane
        std::string("a\0b", 3),
        "a\nb",
        "=",
        ";x",
        "#x",
        "[x]",
        " lead",
        "@Variant(x)",
        "General",
    };
    std::vector<std::pair<const std::string*, const std::string*>> pairs;
    for (const std::string& path : paths) {
        for (const std::string& name : names)
            pairs.emplace_back(&path, &name);
    }
    const auto valueOf = [](size_t i) { return "value " + std::to_string(i); };
    for (size_t i = 0; i < pairs.size(); ++i)
        ASSERT_TRUE(WriteUserString(*pairs[i].first, *pairs[i].second, valueOf(i))) << i;

    const auto expectAll = [&] {
        for (size_t i = 0; i < pairs.size(); ++i) {
            EXPECT_EQ(ReadUserString(*pairs[i].first, *pairs[i].second), valueOf(i))
                << "path \"" << *pairs[i].first << "\", name \"" << *pairs[i].second << "\"";
        }
    };
    expectAll();
    // The same file read afresh from another folder (nothing kept in memory) holds them all.
    const fs::path file = folders_.config() / "Qorvane" / "Registry.ini";
    qv::testing::ScopedUserFolders other;
    fs::create_directories(other.config() / "Qorvane");
    fs::copy_file(file, other.config() / "Qorvane" / "Registry.ini");
    expectAll();
}

// A line the settings layer cannot parse made a write store the value, drop the line and answer
// false. The write answers true, the other values stay and the file as it was is kept beside
// it, once for each time such a file is met.
TEST_F(UserSettings, UnparsableLinesAreKeptInACopyAndTheWriteHolds) {
    const fs::path folder = folders_.config() / "Qorvane";
    fs::create_directories(folder);
    const auto writeDamaged = [&](const std::string& line) {
        std::ofstream(folder / "Registry.ini") << "[Software]\nQorvane\\KD\\Special1=stored\n"
                                               << line << "\n";
    };
    const auto contents = [](const fs::path& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    writeDamaged("junk line");
    EXPECT_TRUE(WriteUserString(kKey, "Other", "value"));
    EXPECT_EQ(ReadUserString(kKey, "Other"), "value");
    EXPECT_EQ(ReadUserString(kKey, "Special1"), "stored");
    EXPECT_NE(contents(folder / "Registry.ini.unreadable").find("junk line"), std::string::npos);

    // The file now parses: a further write keeps no further copy.
    EXPECT_TRUE(WriteUserString(kKey, "Other", "again"));
    EXPECT_FALSE(fs::exists(folder / "Registry.ini.unreadable-2"));

    // A second damaged file, read before it is written, leaves the first copy alone.
    writeDamaged("[broken");
    EXPECT_EQ(ReadUserString(kKey, "Special1"), "stored");
    EXPECT_TRUE(WriteUserString(kKey, "Other", "third"));
    EXPECT_EQ(ReadUserString(kKey, "Other"), "third");
    EXPECT_NE(contents(folder / "Registry.ini.unreadable").find("junk line"), std::string::npos);
    EXPECT_NE(contents(folder / "Registry.ini.unreadable-2").find("[broken"), std::string::npos);
}

// Names stored before the escaping, plain and UTF-8, still read.
TEST_F(UserSettings, PlainNamesAreStoredAsTheyAre) {
    fs::create_directories(folders_.config() / "Qorvane");
    std::ofstream(folders_.config() / "Qorvane" / "Registry.ini")
        << "[Software]\nQorvane\\KD\\Special1=stored\nQorvane\\KD\\Gr%FC%DFe=utf\n";
    EXPECT_EQ(ReadUserString(kKey, "Special1"), "stored");
    EXPECT_EQ(ReadUserString(kKey,
                             "Gr\xc3\xbc\xc3\x9f"
                             "e"),
              "utf");
}

}  // namespace
