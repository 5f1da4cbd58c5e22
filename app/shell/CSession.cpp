/*
 * Fills, saves and loads the parameter values of one editing session. Saving and loading hand the
 * live values to the settings functions together with the application, so SetApplication must come
 * first; without an application both answer a failure and touch nothing.
 */
#include "app/shell/CSession.h"

#include "app/presets/CPreferences.h"
#include "app/shell/CPhotoApplication.h"
#include "foundation/ValueDataCopy.h"

void CSession::SetSingleValue(const CValueData& value) {
    singleValue.values = value.values;
    singleValue.currentLevel = value.currentLevel;
    singleValue.key = value.key;
}

void CSession::SetStartValues(const CValueDataList& newValues) {
    startValues.entries = newValues.entries;
    startValues.owner = newValues.owner;
}

FileStatus CSession::SaveLastUsed(const SettingsWriter& write) {
    if (!application) {
        return FileStatus::Failure("The session has no application to save its settings for.");
    }
    return SaveLastUsedSettings(*application, values, write);
}

FileStatus CSession::LoadLastUsed() {
    if (!application) {
        return FileStatus::Failure("The session has no application to read its settings for.");
    }
    return LoadLastUsedSettings(*application, values, *application->GetPresets());
}

bool CSession::ApplyPreset(int64_t id) {
    const CPreset* preset = application ? application->FindPreset(id) : nullptr;
    if (!preset) {
        return false;
    }
    // With a function object attached, the preset goes through it; otherwise its entries are
    // applied straight to the live values. The start values stay as they were either way.
    if (CVLApplicationMeta* function = application->GetFunction()) {
        function->ApplyValues(*preset);
    } else {
        ApplyValueData(values.entries, preset->entries);
    }
    return true;
}
