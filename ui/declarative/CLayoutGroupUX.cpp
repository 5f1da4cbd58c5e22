/*
 * Hosts a panel of declared elements in a group and turns its computed layout into rectangles for
 * real controls. SetPanel has to come before BindPanel, which builds the controls, and SetRect
 * then places them; without a panel both leave the children alone. Builders, setters and
 * RelayoutElement share the one controls map.
 */
#include "ui/declarative/CLayoutGroupUX.h"

#include "ui/controls/CGenericDialog.h"
#include "ui/declarative/UxStrip.h"

CLayoutGroupUX::CLayoutGroupUX(CGenericContainer* parent, const char16_t* caption)
    : CFilterParamGroup(parent, caption) {
    // The panel's layout places the children; the group's flow layout would move them.
    SetNoAutoLayout(true);
    ux::make_builders(builders, &controls);
    ux::make_setters(setters, &controls);
}

CLayoutGroupUX::~CLayoutGroupUX() = default;

void CLayoutGroupUX::SetPanel(ux::Panel* newPanel) {
    panel.reset(newPanel);
    if (panel != nullptr) {
        // The group is set before Declare, so the panel already has it while declaring.
        panel->set_group(this);
        panel->Declare();
    }
}

void CLayoutGroupUX::BindPanel() {
    if (panel != nullptr)
        builders.build(*panel, panel->kind(), u"", this);
}

UiRect CLayoutGroupUX::DialogRect() {
    UiRect r;
    if (CGenericDialog* dialog = GetDialog())
        dialog->GetWindowRect(r);
    return {0, 0, r.Width(), r.Height()};
}

void CLayoutGroupUX::LayoutPanel(const UiRect& given) {
    if (panel == nullptr)
        return;
    // Only a rectangle of zero width and zero height falls back to the dialog; 300 by 0 is laid
    // out as given.
    const UiRect r = given.right == given.left && given.bottom == given.top ? DialogRect() : given;
    const ux::layout_result result =
        panel->Layout(static_cast<float>(r.right - r.left), static_cast<float>(r.bottom - r.top));
    setters.apply(panel.get(), r, result);
}

void CLayoutGroupUX::SetRect(const UiRect& r) {
    CFilterParamGroup::SetRect(r);
    // Control rectangles are in the dialog's space, as the group's own is.
    LayoutPanel(r);
}

void CLayoutGroupUX::RelayoutElement(ux::element& e) {
    // An element that has no control is passed over without an error.
    const auto found = controls.find(e.id());
    if (found == controls.end() || found->second == nullptr)
        return;
    CGenericControl* control = found->second;
    const UiRect r = control->GetRect();
    const ux::layout_result result =
        e.Layout(static_cast<float>(r.Width()), static_cast<float>(r.Height()));
    setters.apply(&e, r, result);
    control->Redraw(true, true);
}

int32_t CLayoutGroupUX::GetLayoutHeight() {
    return DialogRect().Height();
}

int32_t CLayoutGroupUX::GetLayoutWidth() {
    return DialogRect().Width();
}
