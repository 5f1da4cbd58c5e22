#pragma once
// The parameter group that shows a ux panel: it owns the panel, makes its controls once
// (BindPanel) and lays the panel out and places the controls whenever its own rectangle is
// set, and again for one element that asks for it. Its own flow layout is off: the panel's
// strip layout places every child. UI thread only.

#include <memory>

#include "ui/controls/CFilterParamGroup.h"
#include "ui/declarative/UxBinder.h"

namespace ux {
class Panel;
}

class CLayoutGroupUX : public CFilterParamGroup {
public:
    CLayoutGroupUX(CGenericContainer* parent, const char16_t* caption);
    ~CLayoutGroupUX() override;

    // Deletes the panel before, keeps this one and lets it declare its elements.
    void SetPanel(ux::Panel* panel);
    ux::Panel* GetPanel() const { return panel.get(); }
    // Makes the controls of the whole panel inside the group.
    void BindPanel();
    // Lays the panel out for the rectangle (the dialog's when it is empty) and places it.
    void LayoutPanel(const UiRect& rect);
    // Lays one element out again within its control's rectangle and repaints the control.
    void RelayoutElement(ux::element& e);

    void SetRect(const UiRect& rect) override;
    // The owning dialog's window size.
    int32_t GetLayoutHeight() override;
    int32_t GetLayoutWidth() override;

    const ux::controls_map& GetControls() const { return controls; }

private:
    UiRect DialogRect();

    std::unique_ptr<ux::Panel> panel;
    ux::controls_map controls;
    ux::builder_map builders;
    ux::setter_map setters;
};
