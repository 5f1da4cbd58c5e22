/*
 * Fills a drop-down with the session's history and steps or jumps through it by calling the
 * window. A rebuild gives the initial settings value 0 and entry i value i + 1; that number leads
 * from a row back to its entry when the row is chosen or its data is asked for. Rows with a single
 * description use the thumbnail drawer. Rows with changes in several groups keep their lines in
 * details, found through rowDetails, and the history drawer measures these before it draws them.
 * Both steps end in AfterStep, so list and buttons follow the window.
 */
#include "app/shell/CUndoRedoDropDown.h"

#include <algorithm>
#include <map>

#include "app/shell/CPhotoApplication.h"
#include "foundation/FourCC.h"
#include "foundation/TextHelpers.h"
#include "ui/controls/CGenericDialog.h"
#include "ui/controls/ControlDraw.h"

namespace {

// A change with this key carries a preset's id as its new value; it is never listed as a parameter
// change.
const int64_t kSelectionKey = qv::FourCC("stvS");

std::u16string Decimal(int32_t number) {
    return AnsiToWide(std::to_string(number));
}

// The new value holds a number per level, and the current level's counts; the old value is already
// a plain number.
int32_t NewValueOf(const ValueChange& change) {
    return change.newValue.GetValue(change.newValue.currentLevel);
}

}  // namespace

// Stores each line's band in the shared detail lines as it adds up the row height. Draw only reads
// these bands, so a row has to be measured before it is drawn, and again when its width changes.
void CHistoryTreeItemDrawer::Measure(CTreeControl* tree, CTreeItem* item, int32_t widthLimit,
                                     int32_t* width, int32_t* height) {
    HistoryDetailLines* lines = owner->GetDetailLines(item);
    if (lines == nullptr) {
        delegate->Measure(tree, item, widthLimit, width, height);
        return;
    }
    int32_t rowWidth = 0, rowHeight = 0;
    for (HistoryDetailLine& line : *lines) {
        line.top = rowHeight;
        const bool wrap = !line.header && widthLimit != -1;
        int32_t w = wrap ? widthLimit : 0, h = 0;
        tree->MeasureText(line.text.c_str(), line.header ? 3 : 7, w, h, wrap);
        // A heading takes 20 whatever its text measures, a change its wrapped height plus the gap:
        // a heading and then a change 16 high get the bands 0 to 20 and 20 to 40.
        rowHeight += line.header ? kHeaderHeight : h + kLineGap;
        line.bottom = rowHeight;
        rowWidth = std::max(rowWidth, w);
    }
    *width = rowWidth;
    *height = rowHeight;
}

void CHistoryTreeItemDrawer::Draw(CTreeControl* tree, CTreeItem* item, ControlDraw& draw,
                                  const UiRect& rect, uint32_t textColor, uint32_t emphasisColor,
                                  uint32_t secondaryColor) {
    HistoryDetailLines* lines = owner->GetDetailLines(item);
    if (lines == nullptr) {
        delegate->Draw(tree, item, draw, rect, textColor, emphasisColor, secondaryColor);
        return;
    }
    // Bands count from the top of the block, so the last one's bottom is the height of the whole
    // block.
    const int32_t blockHeight = lines->empty() ? 0 : lines->back().bottom;
    const int32_t top = rect.top + (rect.bottom - rect.top - blockHeight) / 2;
    for (const HistoryDetailLine& line : *lines) {
        const UiRect band{rect.left, top + line.top, rect.right, top + line.bottom};
        if (line.header)
            draw.DrawText(line.text.c_str(), 3, band, textColor, 0, true, emphasisColor, false, 0);
        else
            draw.DrawText(line.text.c_str(), 7, band, secondaryColor, 0, false, 0, true, 0);
    }
}

// The drawers are members and get pointers to this object and to each other. thumbnailDrawer is
// declared first, so it exists before historyDrawer and thumbnail take its address.
CUndoRedoDropDown::CUndoRedoDropDown(CGenericContainer* container, const char16_t* caption,
                                     CGenericDialog* ownerDialog)
    : CSpinDropDown(container, caption, ownerDialog),
      thumbnailDrawer(this, this),
      historyDrawer(this, &thumbnailDrawer),
      thumbnail{this, this, &thumbnailDrawer} {
    struct ButtonSetup {
        CSpinDropDownButton* button;
        const char16_t* tooltip;
        int32_t command;
    };
    for (const ButtonSetup& setup : {ButtonSetup{GetForwardButton(), u"Redo", kRedoCommand},
                                     ButtonSetup{GetBackButton(), u"Undo", kUndoCommand}}) {
        if (setup.button == nullptr)
            continue;
        setup.button->SetTooltipText(setup.tooltip);
        setup.button->SetCommandId(setup.command);
        setup.button->SetFontKind(7);
    }
    SetPopupWidth(kListWidth);
}

CPhotoApplication* CUndoRedoDropDown::PhotoApplication() {
    return dynamic_cast<CPhotoApplication*>(GetApplication());
}

HistoryDetailLines* CUndoRedoDropDown::GetDetailLines(const CTreeItem* item) {
    const auto found = rowDetails.find(item);
    return found == rowDetails.end() ? nullptr : found->second;
}

const void* CUndoRedoDropDown::GetItemData(CTreeItem* item) {
    CPhotoApplication* application = PhotoApplication();
    if (application == nullptr)
        return nullptr;
    CSessionHistory* history = application->GetSession()->GetHistory();
    // Row value 1 is entry 0. No item, value 0 or a value past the end all give the initial
    // values. The pointer leads into the history itself, not to a copy.
    const int64_t position = item ? item->value - 1 : -1;
    if (position < 0 || position >= static_cast<int64_t>(history->entries.size()))
        return &history->initialValues;
    return &history->entries[static_cast<size_t>(position)].snapshot;
}

// Appends to text, so that the caller can build "label from old to new" in one string. The
// definition is found by key among the session's values; without one the bare number is written.
void CUndoRedoDropDown::FormatHistoryValue(const ValueChange& change, int32_t value,
                                           std::u16string& text) {
    CPhotoApplication* application = PhotoApplication();
    const CValue* definition =
        application ? application->GetSession()->GetValues()->Find(change.newValue.key) : nullptr;
    if (definition == nullptr) {
        text += Decimal(value);
    } else if (definition->kind == 0 && definition->min == 0 && definition->max == 1) {
        text += value != 0 ? u"On" : u"Off";
    } else if (definition->kind == 4 && value >= 0 &&
               value < static_cast<int32_t>(definition->items.size())) {
        text += u"'" + definition->items[static_cast<size_t>(value)] + u"'";
    } else {
        // With a minimum of -100, 20 becomes "+20", and "+20%" for kind 1 or 3. Zero gets no sign,
        // and a negative number brings its own.
        if (definition->min < 0 && value > 0)
            text += u"+";
        text += Decimal(value);
        if (definition->kind == 1 || definition->kind == 3)
            text += u"%";
    }
}

// Needs an application, which BuildHistoryList has checked before it adds rows. A selection whose
// preset is not found is passed over and the search goes on.
bool CUndoRedoDropDown::FindAppliedPreset(const std::vector<ValueChange>& changes,
                                          std::u16string& name) {
    CPhotoApplication* application = PhotoApplication();
    for (const ValueChange& change : changes) {
        if (change.newValue.key != kSelectionKey)
            continue;
        if (const CPreset* preset = application->FindPreset(NewValueOf(change))) {
            name = preset->name;
            return true;
        }
    }
    return false;
}

void CUndoRedoDropDown::AddEntryRow(CTreeControl* list, const std::vector<ValueChange>& changes,
                                    int64_t value) {
    std::u16string presetName;
    // A preset's name stands for the whole entry: its other changes are not listed.
    if (FindAppliedPreset(changes, presetName)) {
        CTreeItem* row = list->root.AddChild(u"Preset", value);
        row->SetDescription(presetName.c_str());
        row->heading = true;
        row->drawer = &thumbnailDrawer;
        return;
    }
    // The map sorts groups by label, so headings come in that order and not in the order of the
    // changes; within a group the changes keep theirs.
    std::map<std::u16string, std::vector<std::u16string>> groups;
    for (const ValueChange& change : changes) {
        if (change.newValue.key == kSelectionKey)
            continue;
        std::u16string line = change.label + u" from ";
        FormatHistoryValue(change, change.oldValue, line);
        line += u" to ";
        FormatHistoryValue(change, NewValueOf(change), line);
        // A change without a group label forms a group under its own label.
        groups[change.groupLabel.empty() ? change.label : change.groupLabel].push_back(line);
    }
    if (groups.size() == 1) {
        std::u16string joined;
        for (const std::u16string& line : groups.begin()->second)
            joined += (joined.empty() ? u"" : u"\n") + line;
        CTreeItem* row = list->root.AddChild(groups.begin()->first.c_str(), value);
        row->SetDescription(joined.c_str());
        row->heading = true;
        row->drawer = &thumbnailDrawer;
        return;
    }
    CTreeItem* row = list->root.AddChild(u"Multiple Group Changes", value);
    row->heading = true;
    row->drawer = &historyDrawer;
    // When the only change is a selection without a preset, no group is left. The row then has no
    // detail lines, and historyDrawer passes it to its delegate, which draws just the name.
    if (groups.empty())
        return;
    // rowDetails keeps pointers to these lists. A deque does not move its elements when it grows
    // at the end, as a vector could.
    HistoryDetailLines& lines = details.emplace_back();
    for (const auto& [key, changeLines] : groups) {
        lines.push_back({key, true});
        for (const std::u16string& line : changeLines)
            lines.push_back({line, false});
    }
    rowDetails[row] = &lines;
}

void CUndoRedoDropDown::BuildHistoryList() {
    CTreeControl* list = GetList();
    CPhotoApplication* application = PhotoApplication();
    if (list == nullptr || application == nullptr)
        return;
    // The selection is dropped before the rows it could refer to are deleted. rowDetails is keyed
    // by row pointers, so it must be emptied along with them.
    list->SetSelectedItem(nullptr, false, false);
    list->root.DeleteChildren();
    rowDetails.clear();
    details.clear();
    CTreeItem* initial = list->root.AddChild(u"<initial settings>", 0);
    initial->heading = true;
    initial->drawer = &thumbnailDrawer;
    const CSessionHistory* history = application->GetSession()->GetHistory();
    for (size_t i = 0; i < history->entries.size(); ++i)
        AddEntryRow(list, history->entries[i].changes, static_cast<int64_t>(i) + 1);
    thumbnailDrawer.ResetCache();
    list->UpdateLayout();
    list->Redraw(true, false);
    // The history's current position is -1 at the initial settings, which gives child 0; position
    // 2 gives child 3.
    list->SetSelectedItem(list->root.GetChild(history->current + 1), false, false);
}

void CUndoRedoDropDown::OnItemSelected(CTreeItem* item, bool byUser) {
    // A selection not made by the user does not move the window, so code can select a row without
    // changing the history position.
    if (byUser && item != nullptr)
        OnItemChosen(item);
}

void CUndoRedoDropDown::OnItemChosen(CTreeItem* item) {
    if (CGenericDialog* window = GetDialog())
        window->GoToHistoryEntry(static_cast<int32_t>(item->value) - 1);
}

// Rebuilds the list as well as the buttons, since a step changes which row is current.
void CUndoRedoDropDown::AfterStep() {
    BuildHistoryList();
    UpdateButtonStates();
}

void CUndoRedoDropDown::StepForward() {
    if (CGenericDialog* window = GetDialog())
        window->Redo();
    AfterStep();
}

void CUndoRedoDropDown::StepBack() {
    if (CGenericDialog* window = GetDialog())
        window->Undo();
    AfterStep();
}

// Without a window there is nothing to step, so the button counts as unavailable.
bool CUndoRedoDropDown::CanStepForward() {
    CGenericDialog* window = GetDialog();
    return window != nullptr && window->CanRedo();
}

bool CUndoRedoDropDown::CanStepBack() {
    CGenericDialog* window = GetDialog();
    return window != nullptr && window->CanUndo();
}
