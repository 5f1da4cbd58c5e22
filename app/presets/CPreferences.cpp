/*
 * Moves preferences and last-used settings between memory and two XML files in the owner's
 * settings folder. The preferences functions resolve their path through GetSettingsFilePath and
 * fail on an empty one before reading or writing. CPreferences builds and parses its own text,
 * while the last-used settings travel through a temporary CPreset that is given the same owner.
 * The two getters at the end turn the JPEG and TIFF preferences into the numbers callers need.
 */
#include "app/presets/CPreferences.h"

#include <system_error>

#include "app/presets/PresetFile.h"
#include "app/presets/SettingsFile.h"
#include "app/presets/TextElement.h"
#include "foundation/FourCC.h"
#include "foundation/PathHelpers.h"
#include "foundation/RdfNames.h"
#include "foundation/RdfText.h"
#include "foundation/ValueDataCopy.h"

namespace fs = std::filesystem;

namespace {

constexpr std::u16string_view kPresetLocation = u"PresetLocation";
constexpr std::u16string_view kPreferencesFile = u"Preferences.xml";
constexpr std::u16string_view kLastUsedFile = u"LastUsed.xml";
constexpr int64_t kJpegQuality = qv::FourCC("prJp");
constexpr int64_t kTiffCompression = qv::FourCC("prTC");
constexpr int32_t kFilterParameter = 2;  // CValue::scope of the filter's own parameters

// Gives an empty text for a null owner, so callers have only the folder to test.
std::u16string SettingsFolderOf(CPresetOwner* owner) {
    std::u16string folder;
    if (owner) {
        owner->GetSettingsFolder(folder);
    }
    return folder;
}

// Whether two folder texts name the same folder, compared as paths (separators and runs of
// them alike, letters with case).
bool IsSameFolder(std::u16string_view a, std::u16string_view b) {
    // lexically_normal works on the text alone, so the folders need not exist and the disk is not
    // read.
    return ToFilePath(a).lexically_normal() == ToFilePath(b).lexically_normal();
}

// Ids are held as 64-bit numbers but stored as 32-bit values, hence the narrowing.
void SetSelection(CValueList& values, int64_t key, int64_t id) {
    values.SetRawValue(key, static_cast<int32_t>(id));
}

}  // namespace

bool CPreferences::WritePreferences(std::u16string& text) {
    WriteRdfRootStart(text);
    WriteRdfDescriptionStart(text, qv::rdf::kValuePrefix, kNamespace);
    const std::u16string settings = SettingsFolderOf(owner);
    // The default folder is stored as an empty text, not as a path. ReadPreferences then asks the
    // owner for it again, so the default follows the settings folder if that changes.
    const bool isDefault = presetFolder.empty() || IsSameFolder(presetFolder, settings);
    WriteTextElement(text, kPresetLocation, isDefault ? std::u16string() : presetFolder);
    const bool written = Write(text);
    WriteRdfDescriptionEnd(text);
    WriteXmlCloseTag(text, qv::rdf::kListPrefix, qv::rdf::kRoot);
    return written;
}

bool CPreferences::ReadPreferences(const std::u16string& text) {
    // The answer is not used: a text without any known value can still supply the preset folder
    // below.
    Read(text);
    std::u16string folder;
    // A relative folder would depend on the directory the program was started from.
    if (ReadTextElement(folder, text, kPresetLocation) && !folder.empty() &&
        ToFilePath(folder).is_absolute()) {
        presetFolder = folder;
    } else {
        ResetPresetFolder();
    }
    return true;
}

void CPreferences::ResetPresetFolder() {
    presetFolder = SettingsFolderOf(owner);
}

std::u16string BuildSettingsFolder(std::u16string_view productCode, std::u16string_view version) {
    return ToPathText(MakeSettingsPath(u"Settings", u"", u"", u"Qorvane", productCode, version));
}

fs::path GetSettingsFilePath(CPresetOwner& owner, std::u16string_view fileName) {
    const std::u16string folder = SettingsFolderOf(&owner);
    // Joining an empty folder with the name would give a bare relative name, which resolves
    // against the current directory. Callers get an empty path to test instead.
    if (folder.empty()) {
        return {};
    }
    return ToFilePath(folder) / ToFilePath(fileName);
}

fs::path GetLastUsedFilePath(CPresetOwner& owner) {
    return GetSettingsFilePath(owner, kLastUsedFile);
}

FileStatus LoadPreferences(CPreferences& preferences) {
    // Comes before the checks and the read, so that each failure below leaves the default preset
    // folder in place.
    preferences.ResetPresetFolder();
    if (!preferences.owner) {
        return FileStatus::Failure("The preferences have no application to be read for.");
    }
    const fs::path path = GetSettingsFilePath(*preferences.owner, kPreferencesFile);
    if (path.empty()) {
        return FileStatus::Failure("There is no settings folder to read the preferences from.");
    }
    std::u16string text;
    if (FileStatus read = ReadSettingsText(path, text); !read) {
        return read;
    }
    preferences.ReadPreferences(text);
    return FileStatus::Success();
}

FileStatus SavePreferences(CPreferences& preferences) {
    if (!preferences.owner) {
        return FileStatus::Failure("The preferences have no application to be saved for.");
    }
    const fs::path path = GetSettingsFilePath(*preferences.owner, kPreferencesFile);
    if (path.empty()) {
        return FileStatus::Failure("There is no settings folder to save the preferences in.");
    }
    std::u16string text;
    preferences.WritePreferences(text);
    return WriteSettingsText(path, text);
}

float GetJpegQuality(const CValueList& preferences) {
    const CValue* quality = preferences.Find(kJpegQuality);
    // The maximum is the divisor, so 0 has to be caught. The minimum plays no part: 9 in 6..12
    // gives 9 / 12 = 0.75, and the lowest setting, 6, gives 0.5 and not 0.
    if (!quality || quality->max == 0) {
        return 0.0f;
    }
    return static_cast<float>(quality->GetValue(quality->currentLevel)) /
           static_cast<float>(quality->max);
}

int GetTiffCompression(const CValueList& preferences) {
    switch (preferences.GetValue(kTiffCompression)) {
        case 0:
            return 0;
        case 2:
            return 8;
        default:
            return 1;
    }
}

FileStatus SaveLastUsedSettings(CPresetOwner& owner, const CValueList& values,
                                const SettingsWriter& write) {
    const int64_t selectionKey = owner.GetSelectionKey();
    CPreset preset;
    // WritePreset looks up the selection key through the owner, so the owner must be set before
    // the preset is saved.
    preset.SetPresetOwner(&owner);
    for (const CValue& value : values.entries) {
        // The selection value is taken whatever its scope, because WritePreset derives the
        // preset's id from it.
        if (value.scope == kFilterParameter || value.key == selectionKey) {
            preset.entries.push_back(value);  // the value record part only
        }
    }
    return SavePresetFile(preset, true, true, write);
}

FileStatus LoadLastUsedSettings(CPresetOwner& owner, CValueList& values,
                                const std::vector<CPreset>& presets) {
    const int64_t selectionKey = owner.GetSelectionKey();
    const int64_t firstId = presets.empty() ? 0 : presets.front().id;
    // Done before the read, so a failed load still leaves a defined selection: the first preset,
    // or 0 when there are none.
    SetSelection(values, selectionKey, firstId);
    CPreset preset;
    preset.SetPresetOwner(&owner);
    if (FileStatus loaded = LoadPresetFile(preset, true); !loaded) {
        return loaded;
    }
    ApplyValueData(values.entries, preset.entries);
    // The stored values can include the selection value, so it is put back before the search. With
    // presets 10 and 20, a stored id of 20 selects 20, while a stored id of 30 matches nothing and
    // leaves 10.
    SetSelection(values, selectionKey, firstId);
    for (const CPreset& known : presets) {
        if (known.id == preset.id) {
            SetSelection(values, selectionKey, preset.id);
            break;
        }
    }
    return FileStatus::Success();
}
