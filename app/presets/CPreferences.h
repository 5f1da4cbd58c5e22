#pragma once
// The preferences, the settings folder and the last-used settings file.
//
// Each product keeps its settings in a per-user, per-version folder under the roaming
// application data: Qorvane/<product code>/<version>/Settings. It holds "Preferences.xml"
// (the preferences: the preset folder and every 'pr..' value) and "LastUsed.xml" (the
// last-used settings, in the preset text form). The default preset folder is the settings
// folder itself. Both files are written through a temporary file and a rename, and a file
// that cannot be read leaves the values in memory as they were. UI thread only.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/presets/CPreset.h"
#include "app/presets/CPresetOwner.h"
#include "app/presets/FileStatus.h"
#include "app/presets/SettingsFile.h"
#include "foundation/CValueList.h"

class CPreferences : public CValueList {
public:
    // The namespace of the preferences text's "dms" elements; readers ignore it.
    static constexpr std::u16string_view kNamespace = u"http://www.qorvane.com/VL/2.0/prefs/";

    virtual ~CPreferences() = default;

    // Appends the preferences text: the preset folder ("PresetLocation", empty when it is
    // the settings folder) and every value. The value writer's answer (true).
    virtual bool WritePreferences(std::u16string& text);
    // Every preference found in the text takes its stored values (clamped to its range);
    // a non-empty absolute "PresetLocation" becomes the preset folder, anything else gives
    // the settings folder. Always true.
    virtual bool ReadPreferences(const std::u16string& text);
    virtual CPresetOwner* GetOwner() { return owner; }
    virtual void SetOwner(CPresetOwner* newOwner) { owner = newOwner; }

    // The preset folder becomes the owner's settings folder (empty without an owner).
    void ResetPresetFolder();

    CPresetOwner* owner = nullptr;
    std::u16string presetFolder;
};

// Qorvane/<productCode>/<version>/Settings under the roaming application data, made when
// missing; empty when that folder is unknown or cannot be made.
std::u16string BuildSettingsFolder(std::u16string_view productCode, std::u16string_view version);
// The owner's settings folder joined with the file name; empty without a settings folder.
std::filesystem::path GetSettingsFilePath(CPresetOwner& owner, std::u16string_view fileName);
// "LastUsed.xml" in the owner's settings folder.
std::filesystem::path GetLastUsedFilePath(CPresetOwner& owner);

// Resets the preset folder, then reads "Preferences.xml" into the preferences. Fails (the
// defaults and the default preset folder staying) without a settings folder or when the
// file cannot be read.
FileStatus LoadPreferences(CPreferences& preferences);
// Writes "Preferences.xml"; fails without a settings folder or when it cannot be written.
FileStatus SavePreferences(CPreferences& preferences);

// 'prJp' at its current level divided by the maximum of 'prJp' (11 of 6..12 gives
// 0.9166667); 0 without a 'prJp' or with a maximum of 0.
float GetJpegQuality(const CValueList& preferences);
// The TIFF compression code of 'prTC': 0 -> 0 (the source's), 2 -> 8 (Deflate, "Zip"),
// anything else or no 'prTC' -> 1 (none).
int GetTiffCompression(const CValueList& preferences);

// The last-used settings of a session. Save writes every filter parameter (scope 2) and the
// selection value of values into "LastUsed.xml", so the file's ID is the selected preset's
// id. Load sets the selection value to the first preset's id, reads the file (nothing else
// happens when that fails), gives the session's parameters the stored values and selects
// the stored preset when presets still holds one with its id. Save composes the text at
// once and hands it to write.
FileStatus SaveLastUsedSettings(CPresetOwner& owner, const CValueList& values,
                                const SettingsWriter& write = WriteSettingsText);
FileStatus LoadLastUsedSettings(CPresetOwner& owner, CValueList& values,
                                const std::vector<CPreset>& presets);
