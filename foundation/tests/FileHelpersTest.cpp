/*
 * Exercises the file helpers on real files below a scoped root folder: listing, reading and
 * writing bytes or UTF-16 text, and removing. The helpers report trouble through empty results or
 * false instead of exceptions. Files are prepared and inspected with plain binary streams, so the
 * helpers are not used to check themselves where exact bytes matter.
 */
#include "foundation/FileHelpers.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <numeric>
#include <random>

#include "platform/folders/tests/ScopedUserFolders.h"

namespace {

namespace fs = std::filesystem;

class FileHelpers : public ::testing::Test {
protected:
    // Binary mode keeps line feeds as given on Windows too. The stream is a temporary that closes
    // at the end of the statement, so the bytes are written before the path is returned.
    fs::path Put(const std::string& name, const std::string& bytes) {
        fs::path path = folders_.root() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string Bytes(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    qv::testing::ScopedUserFolders folders_;
};

TEST_F(FileHelpers, ListingIsInNameOrderAndTheLimitKeepsTheFirstNames) {
    fs::path folder = folders_.root() / "list";
    fs::create_directories(folder / "sub-folder");
    std::vector<int> numbers(25);
    std::iota(numbers.begin(), numbers.end(), 0);
    // Creates the files in a shuffled but repeatable order, so a sorted listing cannot simply
    // reflect the order of creation.
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(7));
    for (int n : numbers)
        std::ofstream(folder / fmt::format("f{}", 100 + n));

    // A null filter accepts all files and a limit of 0 means no limit.
    auto all = list_folder_files(folder, nullptr, 0);
    ASSERT_EQ(all.size(), 25u);  // the sub-folder is not listed
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));

    // The limit has to be applied after sorting; stopping after the first ten files found would
    // return an arbitrary ten.
    auto first = list_folder_files(folder, nullptr, 10);
    ASSERT_EQ(first.size(), 10u);
    EXPECT_EQ(first.front().filename(), "f100");
    EXPECT_EQ(first.back().filename(), "f109");

    // The character codes of digits are odd for odd digits ('1' is 49), so the filter keeps names
    // ending in an odd digit. A limit of -1 also means no limit.
    auto odd = list_folder_files(
        folder, [](const fs::path& p) { return p.filename().string().back() % 2 == 1; }, -1);
    EXPECT_EQ(odd.size(), 12u);  // f101, f103, ... f123
}

TEST_F(FileHelpers, ListingErrorsEndItQuietly) {
    EXPECT_TRUE(list_folder_files(folders_.root() / "missing", nullptr, 0).empty());
    EXPECT_TRUE(list_folder_files({}, nullptr, 0).empty());
    // Without a file in the folder the filter would not be called and could not throw.
    Put("a", "1");
    auto raising = [](const fs::path&) -> bool { throw std::runtime_error("filter failed"); };
    EXPECT_TRUE(list_folder_files(folders_.root(), raising, 0).empty());
}

TEST_F(FileHelpers, ReadFileBytesTakesTheMaximumOrTheWholeFile) {
    fs::path file = Put("bytes", std::string(4000, 'b'));
    // The maximum is an upper bound: a 4000-byte file gives 4000 bytes, without padding up to
    // 10240.
    EXPECT_EQ(ReadFileBytes(file, 10240).size(), 4000u);
    EXPECT_EQ(ReadFileBytes(file, 0).size(), 4000u);
    EXPECT_EQ(ReadFileBytes(file, 10), std::string(10, 'b'));
    EXPECT_EQ(ReadFileBytes(folders_.root() / "missing", 0), "");
    EXPECT_EQ(ReadFileBytes({}, 0), "");
    // The length 3 is given explicitly, as a string built from the bare literal would end at the
    // zero byte.
    EXPECT_EQ(ReadFileBytes(Put("nul", std::string("a\0b", 3)), 0), std::string("a\0b", 3));
}

TEST_F(FileHelpers, LengthsBeyondFourGibibytesAreMeasuredIn64Bits) {
    // 4 GiB + 5 bytes, sparse: a 32-bit length would read 5 and return 5 bytes.
    fs::path file = Put("large", "");
    std::error_code error;
    fs::resize_file(file, (uint64_t{1} << 32) + 5, error);
    if (error)
        GTEST_SKIP() << "this file system cannot hold a sparse 4 GiB file";
    EXPECT_EQ(ReadFileBytes(file, 10), std::string(10, '\0'));
    // Here the limit counts characters, not bytes: five characters are ten bytes.
    EXPECT_EQ(ReadFileText(file, 5), std::u16string(5, u'\0'));
}

TEST_F(FileHelpers, ReadFileTextTakesLittleEndianUnitsAsTheyStand) {
    // Seven bytes cannot be whole 16-bit units; the result is empty, not the first three
    // characters.
    EXPECT_EQ(ReadFileText(Put("odd", std::string(7, 'x')), 0), u"");  // odd byte count
    std::string hundred;
    for (int i = 0; i < 50; ++i)
        hundred += std::string{static_cast<char>('a' + i % 26), '\0'};
    EXPECT_EQ(ReadFileText(Put("hundred", hundred), 3), u"abc");
    // A byte-order mark stays as the first character; U+20AC is AC 20.
    EXPECT_EQ(ReadFileText(Put("bom", "\xff\xfe\xac\x20"), 0), u"\ufeff\u20ac");
}

TEST_F(FileHelpers, WriteFileBytesReplacesOrAppendsLines) {
    fs::path file = folders_.root() / "out";
    ASSERT_TRUE(WriteFileBytes(file, "old\n", false));
    EXPECT_EQ(Bytes(file), "old\n");  // replacing writes the bytes unchanged
    ASSERT_TRUE(WriteFileBytes(file, "new\n", false));
    // Appending turns each "\n" into "\r\n" but leaves the "new\n" already in the file alone.
    ASSERT_TRUE(WriteFileBytes(file, "line 1\nline 2\n", true));
    EXPECT_EQ(Bytes(file), "new\nline 1\r\nline 2\r\n");

    // Empty content counts as a failure and does not create the file.
    EXPECT_FALSE(WriteFileBytes(folders_.root() / "empty", "", false));
    EXPECT_FALSE(fs::exists(folders_.root() / "empty"));
    EXPECT_FALSE(WriteFileBytes({}, "x", true));
    // The parent folder has to exist; the helper fails here and does not create it.
    EXPECT_FALSE(WriteFileBytes(folders_.root() / "no-folder" / "file", "x", false));
}

TEST_F(FileHelpers, WriteFileTextWritesUtf16LittleEndianWithoutAMark) {
    fs::path file = folders_.root() / "text";
    ASSERT_TRUE(WriteFileText(file, u"A\u20ac", false));
    EXPECT_EQ(Bytes(file), std::string("A\0\xac\x20", 4));
    // U+010A holds a line-feed byte (0A 01); appending must not turn it into a line end.
    ASSERT_TRUE(WriteFileText(file, u"\u010a\n", true));
    // Unlike appended bytes, the real line feed 0A 00 gets no carriage return either, since an
    // inserted byte would shift the units after it.
    EXPECT_EQ(Bytes(file), std::string("A\0\xac\x20\x0a\x01\x0a\0", 8));
    EXPECT_EQ(ReadFileText(file, 0), u"A\u20ac\u010a\n");
}

TEST_F(FileHelpers, RemoveFileQuietly) {
    fs::path file = Put("gone", "x");
    EXPECT_TRUE(RemoveFileQuietly(file));
    EXPECT_FALSE(fs::exists(file));
    // The file is already gone, so there is nothing to remove and the result is false.
    EXPECT_FALSE(RemoveFileQuietly(file));
    // std::filesystem::remove would delete an empty folder, so the helper has to refuse folders
    // itself.
    fs::create_directories(folders_.root() / "folder");
    EXPECT_FALSE(RemoveFileQuietly(folders_.root() / "folder"));
    EXPECT_TRUE(fs::exists(folders_.root() / "folder"));
}

}  // namespace
