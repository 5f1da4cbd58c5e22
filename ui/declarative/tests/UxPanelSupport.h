#pragma once
// A panel of every control kind the products describe, shown by a layout group in a
// dialog: a strip with a label, a parameter slider, a check box, a drop-down, an edit box, a
// spacer and an integer slider, and a preview viewer.

#include <memory>

#include "foundation/CValueList.h"
#include "foundation/FourCC.h"
#include "platform/ui/WidgetApplication.h"
#include "ui/controls/CGenericDialog.h"
#include "ui/declarative/CLayoutGroupUX.h"
#include "ui/declarative/UxLeafElements.h"
#include "ui/declarative/UxPyramidViewer.h"
#include "ui/declarative/UxStrip.h"

namespace uxtest {

inline constexpr int64_t kAmountKey = qv::FourCC("kdGd");
inline constexpr int64_t kMissingKey = qv::FourCC("zzzz");

class TestPanel : public ux::Panel {
public:
    explicit TestPanel(std::shared_ptr<CValueList> list) { parameters = std::move(list); }
    void Declare() override {
        auto* controls = new ux::hvstrip;
        controls->set_orientation(0);
        controls->size(0, 40).max_width(100000);
        caption = new ux::label;
        caption->text(u"Amount").min_width(60);
        amount = new ux::slider;
        amount->key = kAmountKey;
        amount->text(u"Grain").min_width(200);
        missing = new ux::slider;
        missing->key = kMissingKey;
        check = new ux::checkbox;
        check->text(u"Mono").size(80, 24);
        zoom = new ux::drop_down;
        zoom->items = {{u"50%", 50}, {u"100%", 100}};
        zoom->size(90, 24);
        edit = new ux::edit_box;
        edit->size(50, 24);
        gap = new ux::spacer;
        gap->size(20, 20);
        viewer = new ux::pyramid_viewer;
        viewer->min_size(200, 150);
        viewer->set_split_mode(2);
        viewer->set_active_pane(0);
        // The row joins the panel first, so it has the panel's list to hand on.
        add({controls, viewer});
        level = new ux::slider;
        level->integer_bound = true;
        level->minimum = 0;
        level->maximum = 100;
        level->text(u"Level").min_width(200);
        controls->add({caption, amount, missing, check, zoom, edit, gap, level});
        row = controls;
    }

    ux::hvstrip* row = nullptr;
    ux::label* caption = nullptr;
    ux::slider* amount = nullptr;
    ux::slider* missing = nullptr;
    ux::checkbox* check = nullptr;
    ux::drop_down* zoom = nullptr;
    ux::edit_box* edit = nullptr;
    ux::spacer* gap = nullptr;
    ux::slider* level = nullptr;  // bound to its own integer
    ux::pyramid_viewer* viewer = nullptr;
};

class PanelDialog : public CGenericDialog {
public:
    PanelDialog() : CGenericDialog(nullptr) {
        values->entries.emplace_back(kAmountKey, 0, 100, 30, 1, 100);
        values->entries.back().label = u"Amount";
    }
    void CreateControls() override {
        group = static_cast<CLayoutGroupUX*>(AddChildOrDelete(new CLayoutGroupUX(this, u"")));
        panel = new TestPanel(values);
        group->SetPanel(panel);
        // The edit box edits the list's value (the binder reads it from the element).
        panel->edit->parameter = values->Find(kAmountKey);
        group->BindPanel();
    }
    CGenericControl* ControlOf(const ux::element& e) { return e.control(); }

    std::shared_ptr<CValueList> values = std::make_shared<CValueList>();
    CLayoutGroupUX* group = nullptr;
    TestPanel* panel = nullptr;  // owned by the group
};

}  // namespace uxtest
