#pragma once
// A small modal dialog whose content is an element tree (Ux2Element.h). The dialog object
// owns a backer, a dialog window of the control library: when the window is made, the
// backer makes a root group on its content container and asks the dialog to build the
// content (construct); once the window exists it sizes and centres itself, lays the tree
// out over its client area and places the controls. UI thread only.

#include <cstdint>
#include <memory>

#include "ui/controls/CGenericDialog.h"
#include "ui/declarative/Ux2Element.h"

namespace ux2 {

class Dialog : public std::enable_shared_from_this<Dialog> {
public:
    class BackerDialog;

    Dialog();
    virtual ~Dialog();  // deletes the backer
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Runs the backer's modal loop over parent with the caption (null: none); true exactly
    // when the dialog ended with OK. False without a backer.
    virtual bool ShowModal(CGenericDialog* parent, const char16_t* caption, int64_t value);
    // Ends the dialog as Cancel would.
    virtual void Close();
    // Hooks for the content: after the content was refreshed, after the backer enabled or
    // disabled its controls, after it applied the elements' visibility again.
    virtual void OnRefreshed() {}
    virtual void OnEnabled() {}
    virtual void OnVisibilityApplied() {}
    // Builds the content into the backer's root group; false when it could not.
    virtual bool construct() = 0;

    // Makes the backer with the dialog's client size in logical units.
    BackerDialog* CreateBacker(float width, float height, CControlApplication* application);
    BackerDialog* GetBacker() { return backer.get(); }

    int64_t value = 0;  // handed to the modal loop

protected:
    std::unique_ptr<BackerDialog> backer;
};

class Dialog::BackerDialog : public CGenericDialog {
public:
    BackerDialog(Dialog* owner, float width, float height, CControlApplication* application);

    // Makes the content container and the root group, and asks the owner for the content
    // (once: a second run of the same dialog keeps the content it has).
    void CreateControls() override;
    // Sizes and centres the window, lays the content out and places it, applies visibility.
    void OnWindowCreated() override;
    // The library's enabling, then the elements' own disabled flags again, then the hook.
    void EnableChildren(bool enabled) override;

    // Lays the root group out over the client area and places the controls.
    void LayoutAndPlace();
    // Applies the elements' visibility again.
    void RefreshVisibility();
    // Places, enables and repaints everything.
    void RefreshAll();

    // Places the entries' controls from the origin; hidden elements are skipped with
    // everything in them.
    static void Place(const std::vector<LayoutEntry>& entries, float originX, float originY);

    std::shared_ptr<Group> root;
    Dialog* owner;
    float width;
    float height;
    int64_t value = 0;
    CGenericContainer* content = nullptr;
};

}  // namespace ux2
