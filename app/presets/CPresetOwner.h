#pragma once
// What presets, preferences and the undo history need of the application that owns them:
// the product's settings folder, the preferences (which name the preset folder), the
// session's live parameter set and the key of the session value that holds the selected
// preset's id. The application objects implement it; tests supply small stand-ins.

#include <cstdint>
#include <string>

class CPreferences;
class CValueList;

class CPresetOwner {
public:
    virtual ~CPresetOwner() = default;

    // The settings folder path; empty when it cannot be determined or made.
    virtual void GetSettingsFolder(std::u16string& folder) = 0;
    virtual CPreferences* GetPreferences() = 0;
    // The session's parameters with their current values; null when there is no session.
    virtual CValueList* GetLiveValues() = 0;
    // The four-character code of the session value holding the selected preset's id.
    virtual uint32_t GetSelectionKey() = 0;
};
