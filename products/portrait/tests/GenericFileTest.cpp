/*
 * Checks the path building, reading, writing, listing and deleting of CGenericFile against real
 * files in temporary user folders. A file object carries just a path, set directly or by one of
 * the settings builders, and the operations then act on whatever is on disk under it. The tests
 * make and inspect files through the standard library, so that the class is not checked against
 * itself. Failures come back as false, with the caller's text or the object's path left as it was.
 * Text is stored as bare 16-bit units, low byte first, which the reading and writing tests spell
 * out byte by byte.
 */
#include "products/portrait/CGenericFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/presets/SettingsFile.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "products/portrait/PortraitSettingsFiles.h"

namespace {

namespace fs = std::filesystem;

class GenericFileTest : public ::testing::Test {
protected:
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next line runs. An existing file is cut to nothing first.
    static void WriteBytes(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Bytes(const fs::path& path) {
        // Reads unformatted, so zeros and white space are kept. A file that cannot be opened gives
        // an empty string.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Nothing has to exist under the path; some tests create the file after making the object.
    CGenericFile At(const fs::path& path) {
        CGenericFile file;
        file.SetPath(ToPathText(path));
        return file;
    }

    qv::testing::ScopedUserFolders folders;
};

TEST_F(GenericFileTest, SettingsPathsAreBuiltWithTheirFolders) {
    struct Case {
        bool (*build)(CPreferencesFile&);
        const char* expected;
    } cases[] = {
        {[](CPreferencesFile& f) { return BuildPreferencesPath(f); },
         "Qorvane/VL4/4.0/Settings/Preferences.xml"},
        {[](CPreferencesFile& f) { return BuildSettingsFolderPath(f); },
         "Qorvane/VL4/4.0/Settings"},
        {[](CPreferencesFile& f) { return BuildStatusFilePath(f); },
         "Qorvane/VL4/4.0/Settings/plugin_end.status"},
        {[](CPreferencesFile& f) { return BuildPreviousSettingsFolderPath(f); },
         "Qorvane/VL3/3.0/Settings"},
    };
    for (const Case& c : cases) {
        CPreferencesFile file;
        ASSERT_TRUE(c.build(file)) << c.expected;
        EXPECT_EQ(ToFilePath(file.GetPath()), folders.config() / c.expected);
        // The builders create the folders on the way as well as the text of the path. The last
        // element itself is not checked, since for two cases it is a file.
        EXPECT_TRUE(fs::is_directory(ToFilePath(file.GetPath()).parent_path())) << c.expected;
    }
    // A file where a folder should be ends the building; the path stays as it was.
    fs::remove_all(folders.config() / "Qorvane/VL4");
    // With a plain file named VL4, the folder 4.0 cannot be created below it.
    WriteBytes(folders.config() / "Qorvane/VL4", "x");
    CGenericFile blocked;
    blocked.SetPath(u"before");
    EXPECT_FALSE(blocked.BuildSettingsPath(u"Settings", u"Preferences", u"xml"));
    EXPECT_EQ(std::u16string(blocked.GetPath()), u"before");
}

// A separator is added unless the path is empty or already ends in a slash or a backslash.
TEST_F(GenericFileTest, PathPiecesAreJoinedWithOneSeparator) {
    struct Case {
        const char16_t* path;
        const char16_t* name;
        const char16_t* expected;
    } cases[] = {
        {u"", u"a", u"a"},
        {u"/x", u"a", u"/x/a"},
        {u"/x/", u"a", u"/x/a"},
        {u"/x\\", u"a", u"/x\\a"},
    };
    for (const Case& c : cases) {
        CGenericFile file;
        file.SetPath(c.path);
        EXPECT_EQ(file.MakePath(c.name), c.expected);
    }
    CGenericFile file;
    file.SetPath(u"/x/name");
    EXPECT_EQ(file.AppendExtension(u"dms"), u"/x/name.dms");
}

TEST_F(GenericFileTest, TextsAreReadAsStoredAndBytesAsUtf8) {
    const fs::path path = folders.root() / "text";
    struct Case {
        // Given with a length where zeros occur, because a plain literal would end at its first
        // zero byte.
        std::string bytes;
        std::u16string text;       // ReadText
        std::u16string bytesText;  // ReadBytesAsText
    } cases[] = {
        {"", u"", u""},
        {std::string("a\0b\0", 4), u"ab", u"a"},
        {std::string("a\0b\0c", 5), u"ab", u"a"},  // an odd count: its first n / 2 units
        {std::string("\xFF\xFE"
                     "a\0",
                     4),
         u"\xFEFF"
         u"a",
         u"\xFFFD\xFFFD"
         u"a"},                                      // the mark stays
        {std::string("a\0\0\0b\0", 6), u"a", u"a"},  // up to the first unit 0
        // Seven bytes: three units, the last byte alone is no unit.
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         u"\x7247\xBCC3\x9FC3", u"Grüße"},
    };
    for (const Case& c : cases) {
        WriteBytes(path, c.bytes);
        CGenericFile file = At(path);
        // Starts with other content to show that a read replaces the text, even with nothing for
        // the empty file. The second read must likewise replace the result of the first.
        std::u16string text = u"unchanged";
        ASSERT_TRUE(file.ReadText(text));
        EXPECT_EQ(text, c.text);
        ASSERT_TRUE(file.ReadBytesAsText(text));
        EXPECT_EQ(text, c.bytesText);
    }
    std::u16string untouched = u"unchanged";
    // A folder fails like a missing file, and neither touches the text.
    for (const fs::path& bad : {folders.root() / "missing", folders.root()}) {
        CGenericFile file = At(bad);
        EXPECT_FALSE(file.ReadText(untouched));
        EXPECT_FALSE(file.ReadBytesAsText(untouched));
    }
    EXPECT_EQ(untouched, u"unchanged");
}

TEST_F(GenericFileTest, WrittenTextIsItsCodeUnitsAndKeepsTheFileMode) {
    const fs::path path = folders.root() / "Preferences.xml";
    // 33 bytes against the 18 of the new text (9 units), so a tail left from the old content would
    // show up.
    WriteBytes(path, "old text, longer than the new one");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    CGenericFile file = At(path);
    ASSERT_TRUE(file.WriteText(u"<x>\x00E9\x20AC</x>"));
    // Low byte first: 0x20AC is stored as AC 20. There is no byte order mark in front and no zero
    // unit at the end.
    EXPECT_EQ(Bytes(path), std::string("<\0x\0>\0\xE9\0\xAC\x20<\0/\0x\0>\0", 18));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    CGenericFile none;
    EXPECT_FALSE(none.WriteText(u"x"));
}

// A writer killed at any moment leaves the whole old file or the whole new one.
TEST_F(GenericFileTest, WriteKilledAtAnyMomentLeavesAWholeFile) {
    const fs::path path = folders.root() / "Preferences.xml";
    const std::u16string oldText(1000, u'o');
    const std::u16string newText(4 << 20, u'n');  // 8 MiB, so that a kill lands mid-write
    int sawOld = 0;
    for (int delayMs : {0, 1, 2, 5, 10, 20, 40, 80}) {
        SCOPED_TRACE(delayMs);
        CGenericFile file = At(path);
        // Puts the old text back, since an earlier round may have finished its write.
        ASSERT_TRUE(file.WriteText(oldText));
        const pid_t pid = ::fork();
        // The child leaves through _exit so that it runs none of the exit handlers or stream
        // flushes inherited from the test process. Its exit status is not looked at, as both
        // outcomes are allowed.
        if (pid == 0)
            ::_exit(file.WriteText(newText) ? 0 : 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        std::u16string text;
        ASSERT_TRUE(file.ReadText(text));
        EXPECT_TRUE(text == oldText || text == newText) << text.size() << " units under the name";
        sawOld += text == oldText ? 1 : 0;
    }
    // At least one round must have ended before the new text took over the name; otherwise no
    // write was seen interrupted.
    EXPECT_GT(sawOld, 0);
}

// The extension matches in either case but as a whole: a.DMS counts, while c.dmsx and the bare
// name dms do not. The folder sub.dms is left out despite its name.
TEST_F(GenericFileTest, ListingTakesFilesOfTheExtensionOnly) {
    const fs::path folder = folders.root() / "presets";
    fs::create_directories(folder / "sub.dms");
    for (const char* name : {"b.dms", "a.DMS", "c.dmsx", "dms", "d.txt"})
        WriteBytes(folder / name, "x");
    CGenericFile file = At(folder);
    std::vector<std::u16string> list = {u"kept"};
    file.ListFiles(list, u"dms");
    const std::u16string base = ToPathText(folder) + u"/";
    // Found paths are added behind what the list already holds, in name order although b.dms was
    // created first.
    EXPECT_EQ(list, (std::vector<std::u16string>{u"kept", base + u"a.DMS", base + u"b.dms"}));
    list.clear();
    file.ListFiles(list, u"*");
    // The star takes the five files whatever their extension, still without the folder.
    EXPECT_EQ(list.size(), 5u);
    CGenericFile missing = At(folders.root() / "missing");
    missing.ListFiles(list, u"*");
    EXPECT_EQ(list.size(), 5u);
}

TEST_F(GenericFileTest, ExistsAndDelete) {
    const fs::path path = folders.root() / "plugin_end.status";
    CGenericFile file = At(path);
    EXPECT_FALSE(file.Exists());
    WriteBytes(path, "1\0");
    EXPECT_TRUE(file.Exists());
    const fs::path other = folders.root() / "other";
    WriteBytes(other, "x");
    EXPECT_TRUE(file.Delete(ToPathText(other)));  // the given path, not the object's
    EXPECT_FALSE(fs::exists(other));
    EXPECT_TRUE(file.Exists());
    // An empty argument stands for the object's own path.
    EXPECT_TRUE(file.Delete(u""));
    EXPECT_FALSE(file.Exists());
    EXPECT_FALSE(file.Delete(u""));                         // nothing left to delete
    EXPECT_FALSE(file.Delete(ToPathText(folders.root())));  // a folder is not deleted
    CGenericFile empty;
    EXPECT_FALSE(empty.Delete(u""));
}

}  // namespace
