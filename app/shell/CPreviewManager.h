#pragma once
// The preview tabs of a filter window: numbered buttons that keep alternative settings side
// by side, each with its own parameter values and undo history, an "Add Preview" button and
// a remove button. Only the session's settings are live: switching previews stores the live
// values and history into the current preview and loads those of the chosen one. Shown
// previews are always the first k of the list; their data is never written to disk.
// UI thread only.

#include <cstdint>
#include <vector>

#include "foundation/CHistory.h"
#include "foundation/CValueDataList.h"
#include "ui/controls/UiGeometry.h"

class CFilterPreviewButton;
class CGenericContainer;
class CPhotoApplication;
class CPushButton;

struct PreviewRecord {
    CFilterPreviewButton* button = nullptr;  // owned by the button container
    CHistory history;                        // the session history's entries and current index
    CValueDataList values;
    // What the filter window last compared against: the old side of a recorded change.
    CValueDataList previousValues;
};

class CPreviewManager {
public:
    static constexpr int32_t kAddCommand = 40003;
    static constexpr int32_t kFirstPreviewCommand = 41003;  // preview i: 41002 + i
    static constexpr int32_t kRemoveCommand = 42003;

    CPreviewManager(CPhotoApplication* application, CGenericContainer* buttonContainer,
                    int32_t maximum);
    CPreviewManager(const CPreviewManager&) = delete;
    CPreviewManager& operator=(const CPreviewManager&) = delete;
    // Frees the records; the buttons stay with the container.
    virtual ~CPreviewManager();

    // Adds the add button, one hidden button per preview and the remove button to the
    // container; false without a container or with a maximum below 1.
    bool CreatePreviewButtons();
    // -1 without records, else the number of shown previews.
    int32_t VisibleCount();
    // The highest shown index, -1 when none.
    int32_t LastVisibleIndex();
    PreviewRecord* GetVisiblePreview(int32_t n);
    // Shows the next preview with the live settings (or the given values); the first
    // becomes current. The new preview is not selected: the add command selects it.
    bool AddPreview(const CValueDataList* values);
    bool SelectPreview(int32_t n);
    // Puts the values into preview n, recording the change in its own history unless it is
    // current; beyond the shown previews the next preview is added with them.
    bool SetPreviewValues(int32_t n, const CValueDataList* values);
    bool RestoreCurrentPreview();
    bool StoreCurrentPreview();
    // Asks, then closes the selected preview: the later ones move one place down.
    bool ClosePreview();
    void HidePreviewButtons();
    void UpdateButtons();

    // The filter window's last compared values, which a preview keeps as its previous
    // values when it stores the session; without them the session's values serve.
    void SetWindowPreviousValues(const CValueDataList* values) { windowPreviousValues = values; }
    int32_t GetCurrent() const { return current; }
    int32_t GetSelection() const { return selection; }
    CPushButton* GetAddButton() { return addButton; }
    CPushButton* GetRemoveButton() { return removeButton; }
    PreviewRecord* GetRecord(int32_t n);

protected:
    // The close confirmation; true only for Yes.
    virtual bool ConfirmClose();

private:
    bool IsShown(int32_t n);
    void StoreSessionInto(PreviewRecord& record);
    void LoadSessionFrom(PreviewRecord& record);
    void MoveRemoveButtonTo(const UiRect& rect);
    void NotifyWindow();

    CGenericContainer* buttonContainer;
    CPushButton* addButton = nullptr;
    CPushButton* removeButton = nullptr;
    UiRect removeHome{0, 0, 0, 0};  // all 0 until first saved
    int32_t selection = -1;
    std::vector<PreviewRecord*> previews;
    int32_t maximum;
    int32_t current = -1;
    CPhotoApplication* application;
    const CValueDataList* windowPreviousValues = nullptr;
};
