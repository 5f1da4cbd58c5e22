#pragma once
// A control that lays out children: the base of dialogs, parameter groups and every other
// control with parts. Operations that visit the children (show, enable, drawing, refresh,
// thaw, create, notify) pass the call to every child in chain order. Logical units; UI
// thread only.

#include <cstdint>
#include <vector>

#include "ui/controls/CGenericControl.h"

class CBlankControl;
class CCancelButton;
class CFilterLabel;
class CImageCheckbox;
class CImageCheckButton;
class CValueList;
class COKButton;
class CPushButton;
class CStaticBox;
class CSysInfoPushButton;

class CGenericContainer : public CGenericControl {
public:
    CGenericContainer(CGenericContainer* parent, const char16_t* text);

    void Thaw(bool reapplyRect) override;
    void Create(bool refresh) override;
    void RefreshDisplay() override;
    void RefreshValueDisplays() override;
    void Show(bool visible) override;
    void ReShow() override;
    void Enable(bool enabled) override;
    void SetDrawingEnabled(bool enabled) override;
    void Redraw(bool updateNow, bool erase) override;
    void BroadcastNotify(bool value) override;

    virtual CGenericControl* GetCapturedControl();
    virtual void SetCapturedControl(CGenericControl* control);
    // The flow layout. Modes: 0 column top down, 1 row left to right, 2 every child over the
    // whole area with both alignments, 3 column bottom up, 4 row right to left, 5 and above
    // every child gets the whole area. With boundsOut nothing moves and boundsOut receives
    // the union of the places; only, when given, limits the layout to those children; a
    // null area is the client rectangle.
    virtual void LayoutChildren(const UiRect* area, int32_t mode, int32_t gap, UiRect* boundsOut,
                                const std::vector<CGenericControl*>* only, bool reverse);
    virtual void EnableChildren(bool enabled);

    // Factories: the control made with this container as parent and added to it; null when
    // the container refused it.
    CPushButton* AddPushButton(const char16_t* text);
    CStaticBox* AddStaticBox(const char16_t* text);
    CFilterLabel* AddLabel(const char16_t* text);
    // A button that opens the application's system-information dialog.
    CSysInfoPushButton* AddSysInfoButton(const char16_t* text);
    // An image check box on the int, 26 high with square corners.
    CImageCheckbox* AddImageCheckbox(const char16_t* text, int32_t* value);
    // An image check button on the parameter with key in list, captioned label or, when label
    // is null, the parameter's own label; null when list holds no such parameter.
    CImageCheckButton* AddImageCheckButton(const char16_t* label, int64_t key, CValueList& list);
    // A spacer size units wide and high.
    CBlankControl* AddBlankControl(int32_t size);
    COKButton* CreateOKButton(const char16_t* text);
    CCancelButton* CreateCancelButton(const char16_t* text);

protected:
    CGenericControl* capturedControl = nullptr;
};
