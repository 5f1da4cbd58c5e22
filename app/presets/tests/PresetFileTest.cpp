/*
 * Checks that presets survive the trip to disk and back, and that a failure on the way costs
 * neither the preset nor its file. Saving makes a file name out of group and name, writes into the
 * folder the owner's preferences name and leaves the path in filePath; loading goes by that path,
 * so the tests save, load into a fresh preset and compare. To bring about a failed write they
 * point the preferences at a missing folder or put a directory in the file's place. The rules for
 * file names are tested on plain strings, without a folder.
 */
#include "app/presets/PresetFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>

#include "app/presets/SettingsFile.h"
#include "app/presets/tests/PresetTestOwner.h"
#include "foundation/FileHelpers.h"
#include "foundation/TextHelpers.h"

namespace {

using namespace presettest;
namespace fs = std::filesystem;

// The presets made here share the fixture's owner, and with it the preset folder. FolderNames
// takes in everything in that folder, so comparing it with an exact set also catches stray files.
class PresetFileTest : public PresetFolderTest {
protected:
    CPreset NewPreset(std::u16string group, std::u16string name, int32_t blur) {
        CPreset preset;
        preset.SetPresetOwner(&owner);
        preset.group = std::move(group);
        preset.name = std::move(name);
        preset.id = 500 + blur;
        CValueData density(kDensity, 2);
        // Gives the entry a second level: setting 3 at level 1 also turns the 2 at level -1 into
        // 3, so a round trip has to carry two levels of one value.
        density.currentLevel = 1;
        density.SetValue(3);  // levels -1 and 1
        preset.entries.push_back(density);
        // Stays second in the list; tests reach the blur as entries[1].
        preset.entries.push_back(CValueData(kBlur, blur));
        return preset;
    }
    CPreset Load(const fs::path& path, FileStatus* status = nullptr) {
        CPreset preset;
        preset.SetPresetOwner(&owner);
        preset.filePath = ToPathText(path);
        const FileStatus loaded = LoadPresetFile(preset, false);
        if (status) {
            *status = loaded;
        }
        return preset;
    }
    std::set<std::string> FolderNames() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(Folder())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
};

TEST(PresetFileName, ReplacesWhatNoFileNameMayHold) {
    struct Case {
        std::u16string group, name;
        std::u16string file;
    };
    // Group and name are joined by an underscore, and a forbidden character becomes one
    // underscore: the name of six such characters gives seven in a row with the joining one. Dots
    // stay, since ".." means a parent folder only as a whole path part.
    const Case cases[] = {
        {u"Film/Color", u"A:B", u"Film_Color_A_B.xml"},
        {u"", u"Warm", u"_Warm.xml"},
        {u"..", u"../../x", u".._.._.._x.xml"},
        {u"a\\b", u"*?\"<>|", u"a_b_______.xml"},
        {u"tab\there", u"nl\nbell\a\x7f", u"tab_here_nl_bell__.xml"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PresetFileName(c.group, c.name), c.file) << WideToAnsi(c.name);
    }
}

TEST(PresetFileName, LongNamesFitTheFileSystemWithoutSplittingCharacters) {
    // Both names are too long for the 205 bytes tested below: 300 euro signs take 900 bytes, and
    // the second name comes to 2 + 150 + 13 * 4 + 4 = 208 with its group and extension. A cut near
    // the limit falls among its four-byte emoji, which are also surrogate pairs in UTF-16.
    const std::u16string euro(300, u'\u20AC');  // three UTF-8 bytes each
    const std::u16string emoji = std::u16string(150, u'a') +
                                 u"\U0001F600\U0001F600\U0001F600"
                                 u"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"
                                 u"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600";
    for (const std::u16string& name : {euro, emoji}) {
        const std::string file = WideToAnsi(PresetFileName(u"g", name));
        EXPECT_LE(file.size(), 205u);
        EXPECT_EQ(AnsiToWide(file).find(u'\uFFFD'), std::u16string::npos);  // whole characters
        EXPECT_EQ(file.substr(file.size() - 4), ".xml");
    }
}

TEST_F(PresetFileTest, SavedPresetReadsBackWithEveryValue) {
    CPreset preset = NewPreset(u"Film/Color", u"A:B", 120);
    // XML parsing normally turns a raw CR LF into LF, so this pair shows whether line ends come
    // back unchanged.
    preset.description = u"line 1\r\nline 2";
    ASSERT_TRUE(SavePresetFile(preset, false, true));
    EXPECT_EQ(ToFilePath(preset.filePath), Folder() / "Film_Color_A_B.xml");
    FileStatus status;
    const CPreset read = Load(ToFilePath(preset.filePath), &status);
    ASSERT_TRUE(status) << status.message;
    EXPECT_EQ(read.name, u"A:B");
    EXPECT_EQ(read.group, u"Film/Color");
    EXPECT_EQ(read.description, preset.description);
    EXPECT_EQ(read.id, 620);
    EXPECT_EQ(read.Find(kDensity)->values, (std::map<int64_t, int32_t>{{-1, 3}, {1, 3}}));
    EXPECT_EQ(read.Find(kBlur)->GetValue(-1), 120);
    EXPECT_EQ(FolderNames(), (std::set<std::string>{"Film_Color_A_B.xml"}));  // no temporary
}

// Four different presets whose names come out alike as Film_Color_A_B.xml. Overwriting is allowed
// in these calls, yet it covers a preset's own file and not one that holds another preset, so the
// later ones get a number.
TEST_F(PresetFileTest, PresetsWhoseFileNamesCollideKeepTheirOwnFiles) {
    CPreset presets[] = {NewPreset(u"Film/Color", u"A:B", 1), NewPreset(u"Film/Color", u"A?B", 2),
                         NewPreset(u"Film_Color", u"A:B", 3), NewPreset(u"Film_Color", u"A_B", 4)};
    for (CPreset& preset : presets) {
        ASSERT_TRUE(SavePresetFile(preset, false, true));
    }
    EXPECT_EQ(FolderNames(),
              (std::set<std::string>{"Film_Color_A_B.xml", "Film_Color_A_B (2).xml",
                                     "Film_Color_A_B (3).xml", "Film_Color_A_B (4).xml"}));
    // Saving each again rewrites its own file only.
    for (CPreset& preset : presets) {
        const std::u16string before = preset.filePath;
        preset.entries[1].SetValue(preset.entries[1].GetValue(-1) + 10);
        ASSERT_TRUE(SavePresetFile(preset, false, true));
        EXPECT_EQ(preset.filePath, before);
    }
    EXPECT_EQ(FolderNames().size(), 4u);
    for (const CPreset& preset : presets) {
        const CPreset read = Load(ToFilePath(preset.filePath));
        EXPECT_EQ(read.name, preset.name);
        EXPECT_EQ(read.group, preset.group);
        EXPECT_EQ(read.Find(kBlur)->GetValue(-1), preset.entries[1].GetValue(-1));
    }
}

TEST_F(PresetFileTest, WithoutOverwriteAnExistingCopyIsLeftAlone) {
    CPreset preset = NewPreset(u"g", u"n", 5);
    ASSERT_TRUE(SavePresetFile(preset, false, false));
    std::u16string before;
    ASSERT_TRUE(ReadSettingsText(ToFilePath(preset.filePath), before));
    // Same group and name, other blur and id: this counts as the same preset, so it is refused
    // with exists set and does not get a numbered file of its own.
    CPreset again = NewPreset(u"g", u"n", 9);
    const FileStatus refused = SavePresetFile(again, false, false);
    EXPECT_FALSE(refused);
    EXPECT_TRUE(refused.exists);
    std::u16string after;
    ReadSettingsText(ToFilePath(preset.filePath), after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(FolderNames().size(), 1u);
}

TEST_F(PresetFileTest, SaveRefusesWhatCouldNeverBeReadBack) {
    CPreset unnamed = NewPreset(u"g", u"", 5);
    EXPECT_FALSE(SavePresetFile(unnamed, false, true));
    CPreset orphan = NewPreset(u"g", u"n", 5);
    orphan.SetPresetOwner(nullptr);
    EXPECT_FALSE(SavePresetFile(orphan, false, true));
    EXPECT_TRUE(FolderNames().empty());
}

TEST_F(PresetFileTest, FailedWritesAreReportedAndKeepTheOldFile) {
    CPreset preset = NewPreset(u"g", u"n", 5);
    // The save fails for want of the folder; filePath has to stay empty, since a path would claim
    // a file that does not exist.
    owner.preferences.presetFolder = ToPathText(Folder() / "missing");
    FileStatus status = SavePresetFile(preset, false, true);
    EXPECT_FALSE(status);
    EXPECT_NE(status.message.find("missing"), std::string::npos) << status.message;
    EXPECT_TRUE(preset.filePath.empty());

    // A folder where the preset's own file should be cannot be replaced.
    owner.preferences.ResetPresetFolder();
    fs::create_directory(Folder() / "g_n.xml");
    preset.filePath = ToPathText(Folder() / "g_n.xml");
    status = SavePresetFile(preset, false, true);
    EXPECT_FALSE(status);
    EXPECT_TRUE(fs::is_directory(Folder() / "g_n.xml"));
    EXPECT_EQ(FolderNames(), (std::set<std::string>{"g_n.xml"}));  // the temporary is gone
}

TEST_F(PresetFileTest, NamesWithSeparatorsStayInThePresetFolder) {
    // The name is kept unchanged inside the file and the file name gets the replaced form, so
    // loading gives back the name exactly.
    for (const std::u16string name : {u"../../escape", u"..", u"/etc/passwd", u"a/../../b"}) {
        CPreset preset = NewPreset(u"../..", name, 1);
        ASSERT_TRUE(SavePresetFile(preset, false, true));
        EXPECT_EQ(ToFilePath(preset.filePath).parent_path(), Folder());
        EXPECT_EQ(Load(ToFilePath(preset.filePath)).name, name);
    }
    EXPECT_EQ(FolderNames().size(), 4u);
}

TEST_F(PresetFileTest, ReplacingWritesTheNewFileBeforeRemovingTheOld) {
    CPreset preset = NewPreset(u"g", u"warm", 5);
    ASSERT_TRUE(SavePresetFile(preset, false, true));
    // The names differ in case alone. Where the file system ignores case both are one file, and
    // removing the old one after writing must not take the new one with it.
    preset.name = u"Warm";
    preset.description = u"new notes";
    ASSERT_TRUE(ReplacePresetFile(preset));
    EXPECT_EQ(FolderNames(), (std::set<std::string>{"g_Warm.xml"}));
    EXPECT_EQ(Load(ToFilePath(preset.filePath)).description, u"new notes");

    // When the new file cannot be written, the old one and the file path stay.
    const std::u16string kept = preset.filePath;
    owner.preferences.presetFolder = ToPathText(Folder() / "missing");
    preset.name = u"Cold";
    EXPECT_FALSE(ReplacePresetFile(preset));
    EXPECT_EQ(preset.filePath, kept);
    EXPECT_TRUE(fs::exists(ToFilePath(kept)));
}

TEST_F(PresetFileTest, BadFilesFailClearlyAndLeaveThePresetAlone) {
    CPreset good = NewPreset(u"g", u"good", 5);
    ASSERT_TRUE(SavePresetFile(good, false, true));
    std::u16string goodText;
    ASSERT_TRUE(ReadSettingsText(ToFilePath(good.filePath), goodText));

    const auto writeBytes = [&](const char* name, const std::string& bytes) {
        const fs::path path = Folder() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    const auto writeText = [&](const char* name, const std::u16string& text) {
        const fs::path path = Folder() / name;
        EXPECT_TRUE(WriteFileText(path, text, false));
        return path;
    };
    std::mt19937 random(7);
    std::string binary(4096, '\0');
    for (char& c : binary) {
        c = static_cast<char>(random());
    }
    std::u16string nested;
    // 300,000 elements opened and none closed: a reader that calls itself for each level would run
    // out of stack here.
    for (int i = 0; i < 100000; ++i) {
        nested += u"<dms:VM_1801732716><rdf:Seq><rdf:_1>";
    }
    const fs::path huge = Folder() / "huge.xml";
    { std::ofstream(huge, std::ios::binary) << "<"; }
    fs::resize_file(huge, 100u << 20);  // 100 MB
    std::u16string later = goodText;
    later.replace(later.find(u"/VL/2.0/"), 8, u"/VL/3.0/");
    std::u16string foreign = goodText;
    for (const char16_t* key : {u"1801733988", u"1801732716"}) {  // 'kdGd', 'kdBl'
        // Replaces until the key is found no more, which leaves a preset file without a value
        // under either of the preset's two keys.
        for (size_t at; (at = foreign.find(key)) != std::u16string::npos;) {
            foreign.replace(at, 10, u"1111111111");
        }
    }

    // The cases run from damaged text to no file at all. odd.xml has 2n - 1 bytes, which cannot be
    // whole 16-bit units, and the last entry is the folder itself.
    const fs::path cases[] = {
        writeText("truncated.xml", goodText.substr(0, goodText.size() / 3)),
        writeBytes("odd.xml", std::string(goodText.size() * 2 - 1, 'a')),
        writeBytes("binary.xml", binary),
        writeText("nested.xml", nested),
        huge,
        writeText("malformed.xml", u"<rdf:RDF><dms:Name><![CDATA[x</dms:VM_1801732716>"),
        writeText("later.xml", later),
        writeText("foreign.xml", foreign),
        writeBytes("empty.xml", ""),
        Folder() / "missing.xml",
        Folder(),
    };
    for (const fs::path& path : cases) {
        // Starts from a filled preset, so a load that took over part of a bad file before failing
        // would show in the name or in the count of two entries.
        CPreset preset = good;
        preset.filePath = ToPathText(path);
        const FileStatus status = LoadPresetFile(preset, false);
        EXPECT_FALSE(status) << path;
        EXPECT_NE(status.message.find(path.filename().string()), std::string::npos)
            << status.message;
        EXPECT_EQ(preset.name, u"good") << path;
        EXPECT_EQ(preset.entries.size(), 2u) << path;
    }
    // The good file itself is untouched by all this.
    std::u16string after;
    ReadSettingsText(ToFilePath(good.filePath), after);
    EXPECT_EQ(after, goodText);
}

TEST_F(PresetFileTest, ListingKeepsPresetFilesGreatestFirst) {
    for (const char* name : {"b.xml", "A.xml", "c.dms", "d.txt", "Last Used.dms", "LastUsed.xml",
                             "Notes.XML", ".xml", "x.xml.tmp1"}) {
        std::ofstream(Folder() / name) << "x";
    }
    fs::create_directory(Folder() / "folder.xml");
    std::vector<std::u16string> files;
    CPresetFile::GetPresetFileNames(&owner, files);
    std::vector<std::string> names;
    for (const std::u16string& file : files) {
        names.push_back(ToFilePath(file).filename().string());
    }
    // Sorted downwards without regard to case: by character code the capital N would come after c
    // and b. The two last-used files, the bare extension, the temporary file and the directory are
    // left out along with the text file.
    EXPECT_EQ(names, (std::vector<std::string>{"Notes.XML", "c.dms", "b.xml", "A.xml"}));

    owner.preferences.presetFolder.clear();
    // The list still holds four names from the call above, so this also shows that it is emptied
    // when no folder is set.
    CPresetFile::GetPresetFileNames(&owner, files);
    EXPECT_TRUE(files.empty());
}

TEST(IsListedPresetFile, TakesXmlAndDmsInAnyCase) {
    struct Case {
        const char* path;
        bool listed;
    };
    // Judges the path's text alone, so none of these has to exist. The last extension counts, a
    // name that is nothing but an extension does not, and text after a colon is not taken for part
    // of the extension.
    for (const Case& c :
         {Case{"/p/a.xml", true}, Case{"/p/a.DMS", true}, Case{"/p/a.XmL", true},
          Case{"/p/.xml", false}, Case{"/p/a.xml.bak", false}, Case{"/p/a.xml:stream", true},
          Case{"/p/xml", false}, Case{"/p/a.txt", false}, Case{"/p/..", false}}) {
        EXPECT_EQ(IsListedPresetFile(c.path), c.listed) << c.path;
    }
}

}  // namespace
