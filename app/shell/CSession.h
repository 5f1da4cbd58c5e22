#pragma once
// The editing session of a photo application: the live parameter set that the filter
// window's controls edit, the values as they stood after the last-used settings were applied
// at start, the undo history and two values of the session's own. It lives inside the photo
// application. UI thread only.

#include <cstdint>

#include "app/presets/CSessionHistory.h"
#include "app/presets/FileStatus.h"
#include "app/presets/SettingsFile.h"
#include "foundation/CValueData.h"
#include "foundation/CValueDataList.h"
#include "foundation/CValueList.h"

class CPhotoApplication;

class CSession {
public:
    CSession() = default;
    CSession(const CSession&) = default;
    CSession& operator=(const CSession&) = default;
    virtual ~CSession() = default;

    virtual CPhotoApplication* GetApplication() { return application; }
    virtual void SetApplication(CPhotoApplication* newApplication) { application = newApplication; }
    virtual bool GetFlag() { return flag; }
    virtual void SetFlag(bool value) { flag = value; }
    virtual CValueData* GetSingleValue() { return &singleValue; }
    // Takes the level map, current level and key.
    virtual void SetSingleValue(const CValueData& value);
    virtual CValueList* GetValues() { return &values; }
    virtual void SetValues(const std::vector<CValue>& newValues) { values.entries = newValues; }
    virtual CValueDataList* GetStartValues() { return &startValues; }
    // Copies the values and the list's owner word.
    virtual void SetStartValues(const CValueDataList& newValues);
    virtual CSessionHistory* GetHistory() { return &history; }
    virtual void SetHistory(const CSessionHistory& newHistory) { history = newHistory; }

    // Writes "LastUsed.xml" from the session's filter parameters and selection value.
    FileStatus SaveLastUsed(const SettingsWriter& write = WriteSettingsText);
    // Reads "LastUsed.xml" into the session and selects its preset when it still exists
    // (else the application's first preset).
    FileStatus LoadLastUsed();
    // Applies the application's preset with this id (through the function object when one is
    // attached); false, changing nothing, for an unknown id.
    bool ApplyPreset(int64_t id);

    CPhotoApplication* application = nullptr;
    bool flag = false;
    CValueData singleValue;
    CValueList values;
    CValueDataList startValues;
    CSessionHistory history;
};
