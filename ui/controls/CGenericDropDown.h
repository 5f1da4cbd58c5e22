#pragma once
// A drop-down: a windowless container that lays out a row of controls in its parent
// container (an optional caption label, the caption area and the arrow button at the right
// end) and opens a pop-up list below or above itself. The pop-up is a modeless dialog of its
// own holding one tree control as the list; it is made with the drop-down's first Create,
// then only shown and hidden. A click on the owner window while the list is open first
// deactivates the pop-up, which closes the list and marks the click, so that the click
// closes the list instead of opening it again.

#include <cstdint>

#include "ui/controls/CGenericDialog.h"
#include "ui/controls/CTreeControl.h"

class CFilterLabel;
class CFilterParamGroup;
class CGenericDropDown;
class CMenuButton;

// The list: a tree in rows fitted to the pop-up's width.
class CGenericDropDownTreeControl : public CTreeControl {
public:
    CGenericDropDownTreeControl(CGenericContainer* parent, CGenericDropDown* dropDown);

    void OnSelectionChanged(bool byUser) override;
    void OnExpandedChanged() override;
    // The height of the laid-out rows.
    int32_t RowsHeight();

private:
    CGenericDropDown* dropDown;
};

class CGenericDropDownDlg : public CGenericDialog {
public:
    CGenericDropDownDlg();

    void SetRect(const UiRect& rect) override;
    void Create(bool refresh) override;
    uint32_t* GetBackgroundColor(uint32_t& out, ControlDraw& surface) override;
    bool OnKeyDown(int32_t key) override;
    void CreateControls() override;
    void OnResize(int32_t width, int32_t height) override;
    void OnActivate(bool active) override;
    bool CanCancel(bool fromClose) override;
    bool PaintsBackground() override { return false; }

    CGenericDropDownTreeControl* GetList() { return list; }
    CGenericDropDown* GetDropDown() { return dropDown; }
    void SetDropDown(CGenericDropDown* owner) { dropDown = owner; }

private:
    CGenericDropDownTreeControl* list = nullptr;
    CGenericDropDown* dropDown = nullptr;  // null until the window exists
};

class CGenericDropDown : public CGenericContainer {
public:
    // Without an owner dialog the pop-up floats above the container's dialog.
    CGenericDropDown(CGenericContainer* parent, const char16_t* caption,
                     CGenericDialog* ownerDialog);
    ~CGenericDropDown() override;

    virtual void OnListHook() {}
    virtual void OnListContainerCreated(CGenericContainer* container) {}
    // Derived drop-downs fill the list here; called at the end of Create.
    virtual void BuildList() {}
    virtual void ShowDropList(bool open);
    virtual void PlacePopup(bool place, bool moveLeft);
    virtual void OnItemSelected(CTreeItem* item, bool byUser) {}
    virtual int32_t GetNameEmphasisColor() { return 2; }
    virtual int32_t GetDescriptionEmphasisColor() { return 3; }
    // The rectangle without the arrow button.
    virtual void GetCaptionRect(UiRect& out);

    void SetRect(const UiRect& rect) override;
    void Create(bool refresh) override;
    void Show(bool visible) override;
    void Enable(bool enabled) override;
    void RefreshDisplay() override;
    bool IsHot() override;
    using CGenericControl::OnClick;
    virtual void OnClick(UiPoint point);
    void OnLButtonUp(UiPoint point) override;
    bool OnKeyUp(int32_t key) override;
    bool OnKeyDown(int32_t key) override;
    void OnMouseWheel(UiPoint point, int32_t notches) override;

    void SetLabelWidth(int32_t width);
    int32_t GetLabelWidth() const { return labelWidth; }
    void SetPopupWidth(int32_t width) { popupWidth = width; }
    void SetMaxPopupHeight(int32_t height) { maxPopupHeight = height; }
    bool IsClosed() const { return closed; }
    bool IgnoresNextClick() const { return ignoreNextClick; }
    void SetIgnoreNextClick(bool value) { ignoreNextClick = value; }
    CGenericDialog* GetOwnerDialog() const { return ownerDialog; }
    CGenericDropDownDlg& GetPopup() { return popup; }
    CGenericDropDownTreeControl* GetList() { return popup.GetList(); }
    CMenuButton* GetArrowButton() { return arrowButton; }
    CFilterLabel* GetLabel() { return label; }

private:
    CGenericDropDownDlg popup;
    int32_t popupWidth = 0;
    int32_t maxPopupHeight = 2000;
    CMenuButton* arrowButton = nullptr;
    CFilterLabel* label = nullptr;
    int32_t labelWidth = 85;
    UiRect rowRect;  // the whole row, label included, as last given
    bool ignoreNextClick = false;
    CGenericDialog* ownerDialog;
    bool closed = true;
    bool closing = false;
};
