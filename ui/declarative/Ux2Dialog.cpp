/*
 * Shows a tree of elements in a native modal dialog and moves their controls to the computed
 * places. CreateBacker has to run before ShowModal, which otherwise returns false at once.
 * CreateControls makes the root group and lets the owner fill it, OnWindowCreated sizes the window
 * and places the controls, and the refresh methods repeat parts of that work later, ending in a
 * call to the owner.
 */
#include "ui/declarative/Ux2Dialog.h"

#include <cmath>

#include "ui/declarative/Ux2Backers.h"

namespace ux2 {

Dialog::Dialog() = default;

Dialog::~Dialog() = default;

bool Dialog::ShowModal(CGenericDialog* parent, const char16_t* caption, int64_t modalValue) {
    if (!backer)
        return false;
    backer->value = modalValue;
    return backer->DoModal(parent, caption != nullptr ? caption : u"", false);
}

void Dialog::Close() {
    if (backer)
        backer->EndWithCancel();
}

Dialog::BackerDialog* Dialog::CreateBacker(float width, float height,
                                           CControlApplication* application) {
    backer = std::make_unique<BackerDialog>(this, width, height, application);
    return backer.get();
}

Dialog::BackerDialog::BackerDialog(Dialog* owner, float width, float height,
                                   CControlApplication* application)
    : CGenericDialog(application), owner(owner), width(width), height(height) {}

void Dialog::BackerDialog::CreateControls() {
    if (content == nullptr)
        content = static_cast<CGenericContainer*>(AddChildOrDelete(new StackContainer(this, u"")));
    // An existing root marks the tree as built, so a second call does not construct it again.
    if (root || content == nullptr)
        return;
    root = Group::Create(content);
    if (owner != nullptr)
        owner->construct();
}

void Dialog::BackerDialog::OnWindowCreated() {
    SetSizeAndPlace(static_cast<int32_t>(width), static_cast<int32_t>(height), true);
    LayoutAndPlace();
    if (root)
        root->stack->ApplyHidden();
}

void Dialog::BackerDialog::EnableChildren(bool enabled) {
    CGenericDialog::EnableChildren(enabled);
    // Enabling the children would also switch on elements marked as disabled, so those are turned
    // off again.
    if (enabled && root)
        root->stack->ApplyDisabled();
    if (owner != nullptr)
        owner->OnEnabled();
}

void Dialog::BackerDialog::LayoutAndPlace() {
    if (!root)
        return;
    UiRect client;
    GetClientRect(client);
    const LayoutEntries entries =
        root->Layout(static_cast<float>(client.Width()), static_cast<float>(client.Height()));
    if (entries)
        Place(*entries, static_cast<float>(client.left), static_cast<float>(client.top));
}

void Dialog::BackerDialog::Place(const std::vector<LayoutEntry>& entries, float originX,
                                 float originY) {
    for (const LayoutEntry& entry : entries) {
        const float x = originX + entry.x;
        const float y = originY + entry.y;
        // Skips the nested entries too, so nothing inside a hidden element is moved.
        if (entry.element->IsHidden())
            continue;
        // Both edges are cut after adding, not the width: x 10.6 with width 20.5 runs from 10 to
        // 31, and a neighbour starting at 31.1 also begins at 31. Nested entries get the uncut x
        // and y, so the fractions lost here do not add up.
        if (CGenericControl* control = entry.element->GetControl())
            control->SetRect({static_cast<int32_t>(std::trunc(x)),
                              static_cast<int32_t>(std::trunc(y)),
                              static_cast<int32_t>(std::trunc(x + entry.w)),
                              static_cast<int32_t>(std::trunc(y + entry.h))});
        if (entry.nested)
            Place(*entry.nested, x, y);
    }
}

void Dialog::BackerDialog::RefreshVisibility() {
    if (root)
        root->stack->ApplyHidden();
    if (owner != nullptr)
        owner->OnVisibilityApplied();
}

void Dialog::BackerDialog::RefreshAll() {
    // Layout comes first so that the repaint shows the new places.
    LayoutAndPlace();
    EnableChildren(true);
    Redraw(true, true);
    for (int32_t i = 0; i < RegisteredControls().Count(); ++i)
        RegisteredControls().At(i)->RefreshDisplay();
    if (owner != nullptr)
        owner->OnRefreshed();
}

}  // namespace ux2
