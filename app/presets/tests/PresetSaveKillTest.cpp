// A preset save killed at any moment (kill -9 while it writes, syncs or renames) leaves the
// preset file whole, old or new, with its mode, and a symbolic link to it still a link; the
// next save clears what the killed one left.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/presets/PresetFile.h"
#include "app/presets/SettingsFile.h"
#include "app/presets/tests/PresetTestOwner.h"

namespace {

using namespace presettest;
namespace fs = std::filesystem;

class PresetSaveKill : public PresetFolderTest {
protected:
    CPreset Preset(char16_t letter) {
        CPreset preset;
        preset.SetPresetOwner(&owner);
        preset.group = u"g";
        preset.name = u"Warm";
        // Long enough that writing it takes a while, so that kills land inside saves.
        preset.description = std::u16string(30000, letter);
        preset.entries.push_back(CValueData(kBlur, 5));
        return preset;
    }
    // The description of the preset the file holds; empty when it cannot be read whole.
    std::u16string DescriptionOf(const fs::path& path) {
        CPreset preset;
        preset.SetPresetOwner(&owner);
        preset.filePath = ToPathText(path);
        return LoadPresetFile(preset, false) ? preset.description : std::u16string();
    }
};

TEST_F(PresetSaveKill, KilledSaveLeavesTheOldOrTheNewFileWithItsModeAndLink) {
    // The preset's file is a link to a file kept elsewhere, readable by its group only.
    const fs::path kept = folders.root() / "kept";
    fs::create_directories(kept);
    const fs::path real = kept / "warm.xml";
    const fs::path link = Folder() / "g_Warm.xml";
    CPreset first = Preset(u'a');
    first.filePath = ToPathText(link);
    fs::create_directories(Folder());
    ASSERT_TRUE(WriteSettingsText(real, u"placeholder"));
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    ASSERT_TRUE(SavePresetFile(first, false, true));
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    const std::u16string oldText(30000, u'a'), newText(30000, u'b');

    for (int attempt = 0; attempt < 24; ++attempt) {
        SCOPED_TRACE(attempt);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves the two versions in turn until killed.
            for (int i = 0;; ++i) {
                CPreset preset = Preset(i % 2 == 0 ? u'b' : u'a');
                preset.filePath = ToPathText(link);
                if (!SavePresetFile(preset, false, true)) {
                    _exit(1);
                }
            }
        }
        // From at once to a few saves in, at different points of a save.
        std::this_thread::sleep_for(std::chrono::microseconds(attempt * 250));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process failed on its own";
        EXPECT_TRUE(fs::is_symlink(link));
        struct stat file;
        ASSERT_EQ(stat(real.c_str(), &file), 0);
        EXPECT_EQ(file.st_mode & 07777, 0640u);
        const std::u16string description = DescriptionOf(link);
        EXPECT_TRUE(description == oldText || description == newText);
    }
    // The next save removes the temporary files the killed ones left.
    CPreset last = Preset(u'c');
    last.filePath = ToPathText(link);
    ASSERT_TRUE(SavePresetFile(last, false, true));
    for (const fs::path& folder : {Folder(), kept}) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            EXPECT_EQ(entry.path().filename().string().find(".qvsave-"), std::string::npos)
                << entry.path();
        }
    }
    EXPECT_EQ(DescriptionOf(real), std::u16string(30000, u'c'));
}

}  // namespace
