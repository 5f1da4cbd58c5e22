#pragma once
// What the preset tests share: an application stand-in with a settings folder under a
// private temporary home, preferences whose preset folder is that settings folder, and a
// small parameter set (two filter parameters, one with levels, an internal selection value
// and a preference-like value outside every category but the last-used settings).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/presets/CPreferences.h"
#include "app/presets/CPresetOwner.h"
#include "app/presets/SettingsFile.h"
#include "foundation/CValueList.h"
#include "foundation/FourCC.h"
#include "platform/folders/tests/ScopedUserFolders.h"

namespace presettest {

inline constexpr int64_t kSelection = qv::FourCC("stvS");
inline constexpr int64_t kDensity = qv::FourCC("kdGd");
inline constexpr int64_t kBlur = qv::FourCC("kdBl");
inline constexpr int64_t kOpacity = qv::FourCC("pdNo");

inline CValue Parameter(int64_t key, int32_t min, int32_t max, int32_t value, int32_t scope,
                        bool perLevel = false) {
    CValue parameter(key, u"label", u"short", u"long", min, max, value, 1, 100, 0, scope, -1, -1,
                     u"", perLevel);
    return parameter;
}

class TestOwner : public CPresetOwner {
public:
    TestOwner() {
        preferences.SetOwner(this);
        values.entries.push_back(Parameter(kSelection, 0, 40, 0, 0));
        values.entries.push_back(Parameter(kDensity, 0, 3, 1, 2, true));
        values.entries.push_back(Parameter(kBlur, 0, 400, 0, 2));
        CValue opacity = Parameter(kOpacity, 0, 100, 100, 2);
        opacity.categoryFlags = 0xD90000;  // kept out of presets and last-used settings
        values.entries.push_back(opacity);
    }
    void GetSettingsFolder(std::u16string& folder) override {
        folder = BuildSettingsFolder(u"KD", u"3.0");
    }
    CPreferences* GetPreferences() override { return &preferences; }
    CValueList* GetLiveValues() override { return &values; }
    uint32_t GetSelectionKey() override { return static_cast<uint32_t>(kSelection); }

    CPreferences preferences;
    CValueList values;
};

class PresetFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        owner.preferences.ResetPresetFolder();
        ASSERT_FALSE(owner.preferences.presetFolder.empty());
    }
    std::filesystem::path Folder() const { return ToFilePath(owner.preferences.presetFolder); }

    qv::testing::ScopedUserFolders folders;  // first: the owner's folders live inside
    TestOwner owner;
};

}  // namespace presettest
