#pragma once
// The filter window's undo and redo control: Redo and Undo step buttons beside a drop-down
// that lists the session's whole history, from "<initial settings>" to the last change, with
// the current position selected. Each row says what changed in words; a step that applied a
// preset shows as "Preset" with its name, and a step over several parameter groups as
// "Multiple Group Changes" with its changes listed by group. Choosing a row moves the window
// to that position. The list is rebuilt, never patched, so it always mirrors the history.
// UI thread only.

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/shell/CThumbnailDropDown.h"
#include "foundation/ValueChange.h"
#include "ui/controls/CSpinDropDown.h"

class CPhotoApplication;
class CUndoRedoDropDown;

// One line of a "Multiple Group Changes" row: a group heading or one change.
struct HistoryDetailLine {
    std::u16string text;
    bool header = false;
    int32_t top = 0;  // the band of the line within its row, set when measured
    int32_t bottom = 0;
};
using HistoryDetailLines = std::vector<HistoryDetailLine>;

// Draws the "Multiple Group Changes" rows line by line; other rows go to the delegate.
class CHistoryTreeItemDrawer : public CTreeItemDrawer {
public:
    static constexpr int32_t kHeaderHeight = 20;
    static constexpr int32_t kLineGap = 4;

    CHistoryTreeItemDrawer(CUndoRedoDropDown* owner, CThumbnailDropDownItemDrawer* delegate)
        : owner(owner), delegate(delegate) {}

    void Measure(CTreeControl* tree, CTreeItem* item, int32_t widthLimit, int32_t* width,
                 int32_t* height) override;
    void Draw(CTreeControl* tree, CTreeItem* item, ControlDraw& draw, const UiRect& rect,
              uint32_t textColor, uint32_t emphasisColor, uint32_t secondaryColor) override;
    void BeginPaint() override { delegate->BeginPaint(); }
    void EndPaint() override { delegate->ResetCache(); }

private:
    CUndoRedoDropDown* owner;
    CThumbnailDropDownItemDrawer* delegate;
};

class CUndoRedoDropDown : public CSpinDropDown, public CThumbnailDropDownDataProvider {
public:
    static constexpr int32_t kListWidth = 250;
    // The command values of the buttons (press, release).
    static constexpr int32_t kRedoCommand = 10006;
    static constexpr int32_t kRedoReleaseCommand = 20006;
    static constexpr int32_t kUndoCommand = 10005;
    static constexpr int32_t kUndoReleaseCommand = 20005;

    CUndoRedoDropDown(CGenericContainer* container, const char16_t* caption,
                      CGenericDialog* ownerDialog);

    // Refills the list from the session's history.
    void BuildHistoryList();
    void BuildList() override { BuildHistoryList(); }
    void OnItemSelected(CTreeItem* item, bool byUser) override;
    // The window moves to the chosen row's position ("<initial settings>" is -1).
    void OnItemChosen(CTreeItem* item);

    // Redo is the forward (upper) button, Undo the back (lower) one.
    void StepForward() override;
    void StepBack() override;
    bool CanStepForward() override;
    bool CanStepBack() override;

    // Appends one parameter value in words: "On"/"Off" for a switch, the quoted item of an
    // enumeration, else the number with "+" for a positive value of a signed range and "%"
    // for percentages.
    void FormatHistoryValue(const ValueChange& change, int32_t value, std::u16string& text);

    // The line list of a "Multiple Group Changes" row, or null.
    HistoryDetailLines* GetDetailLines(const CTreeItem* item);

    bool HasThumbnail(CTreeItem*) override { return false; }
    const void* GetItemData(CTreeItem* item) override;
    int64_t GetItemId(CTreeItem* item) override { return item ? item->value : 0; }
    const char16_t* GetItemName(CTreeItem*) override { return nullptr; }

private:
    CPhotoApplication* PhotoApplication();
    // Whether the entry applied a preset that still exists; its name then goes to name.
    bool FindAppliedPreset(const std::vector<ValueChange>& changes, std::u16string& name);
    void AddEntryRow(CTreeControl* list, const std::vector<ValueChange>& changes, int64_t value);
    void AfterStep();

    CThumbnailDropDownItemDrawer thumbnailDrawer;
    CHistoryTreeItemDrawer historyDrawer;
    CThumbnailDropDown thumbnail;
    std::deque<HistoryDetailLines> details;
    std::unordered_map<const CTreeItem*, HistoryDetailLines*> rowDetails;
};
