#include <gtest/gtest.h>

#include "platform/ui/Canvas.h"
#include "platform/ui/PopupWindow.h"
#include "ui/controls/CFilterLabel.h"
#include "ui/controls/CGenericDropDown.h"
#include "ui/controls/CMenuButton.h"
#include "ui/controls/WinControlDC.h"
#include "ui/controls/tests/DialogTestSupport.h"

namespace qv::controls::test {
namespace {

namespace ui = qv::platform;

// A drop-down whose list holds the given number of names and that logs its selections.
class NamesDropDown : public CGenericDropDown {
public:
    NamesDropDown(CGenericContainer* parent, const char16_t* caption, int32_t count)
        : CGenericDropDown(parent, caption, nullptr), count_(count) {}
    void BuildList() override {
        if (GetList() == nullptr || GetList()->root.GetChildCount() > 0)
            return;
        for (int32_t i = 0; i < count_; ++i) {
            const std::u16string name = u"Name " + std::u16string(1, char16_t(u'A' + i % 26));
            GetList()->root.AddChild(name.c_str(), i);
        }
    }
    void OnItemSelected(CTreeItem* item, bool byUser) override {
        selections.push_back(item != nullptr ? static_cast<int32_t>(item->value) : -1);
        byUserFlags.push_back(byUser);
    }
    std::vector<int32_t> selections;
    std::vector<bool> byUserFlags;

private:
    int32_t count_;
};

class DropDownTest : public ::testing::Test {
protected:
    void Open(int32_t items, const char16_t* caption = u"") {
        ASSERT_TRUE(ui::EnsureWidgetApplication());
        dialog = std::make_unique<TestDialog>(&log);
        dialog->extraControls.push_back([this, items, caption](TestDialog& d) {
            dropDown = static_cast<NamesDropDown*>(
                d.AddChildOrDelete(new NamesDropDown(&d, caption, items)));
        });
        ASSERT_TRUE(dialog->CreateModeless(nullptr, u"Drop-downs", false));
        ui::ShowWindow(dialog->GetDialogWindow(), true);
        dropDown->SetRect({10, 10, 130, 30});
        DropWaiting();
    }
    // Moves the owner window so that the drop-down's top lies this far below the work
    // area's top.
    void PlaceOwner(int32_t fromTop) {
        const UiRect w = dialog->GetMonitorWorkArea();
        ui::SetWindowGeometry(dialog->GetDialogWindow(), w.left + 20, w.top + fromTop - 10, 300,
                              200);
        DropWaiting();
    }
    UiRect PopupScreenRect() {
        const ui::WindowRect r = ui::GetWindowScreenRect(dropDown->GetPopup().GetDialogWindow());
        return {r.left, r.top, r.right, r.bottom};
    }
    void TearDown() override {
        dialog.reset();
        DropWaiting();
    }
    Log log;
    NamesDropDown* dropDown = nullptr;
    std::unique_ptr<TestDialog> dialog;
};

TEST_F(DropDownTest, TheRowIsLabelCaptionAndASquareArrowAndAnEmptyCaptionMakesNoLabel) {
    Open(3, u"Preset");
    ASSERT_NE(dropDown->GetLabel(), nullptr);
    dropDown->SetRect({10, 10, 230, 30});
    EXPECT_EQ(dropDown->GetLabel()->GetRect(), (UiRect{10, 10, 95, 30}));
    EXPECT_EQ(dropDown->GetRect(), (UiRect{95, 10, 230, 30}));
    EXPECT_EQ(dropDown->GetArrowButton()->GetRect(), (UiRect{210, 10, 230, 30}));
    UiRect caption;
    dropDown->GetCaptionRect(caption);
    EXPECT_EQ(caption, (UiRect{95, 10, 210, 30}));
    dropDown->SetLabelWidth(50);
    EXPECT_EQ(dropDown->GetRect(), (UiRect{60, 10, 230, 30}));

    TearDown();
    Open(3);
    EXPECT_EQ(dropDown->GetLabel(), nullptr);
    EXPECT_EQ(dropDown->GetRect(), (UiRect{10, 10, 130, 30}));
    EXPECT_EQ(dropDown->GetArrowButton()->GetRect(), (UiRect{110, 10, 130, 30}));
}

TEST_F(DropDownTest, TheListFillsAGroupInsideThePopupsButtonBar) {
    Open(3);
    dropDown->ShowDropList(true);
    DropWaiting();
    CGenericDropDownDlg& popup = dropDown->GetPopup();
    CGenericContainer* bar = popup.GetButtonBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetParent(), &popup);
    CGenericContainer* group = dropDown->GetList()->GetParent();
    EXPECT_EQ(group->GetParent(), bar);
    UiRect client;
    popup.GetClientRect(client);
    const int32_t w = client.right - client.left;
    const int32_t h = client.bottom - client.top;
    popup.OnResize(w, h);  // what the window's size message does (the test drops messages)
    // The bar and the group cover the client area; the list keeps its padding of 1.
    EXPECT_EQ(bar->GetRect(), (UiRect{0, 0, w, h}));
    EXPECT_EQ(group->GetRect(), (UiRect{0, 0, w, h}));
    EXPECT_EQ(dropDown->GetList()->GetRect(), (UiRect{1, 1, w - 1, h - 1}));
    dropDown->ShowDropList(false);
}

TEST_F(DropDownTest, APopupOpensUpwardsOnlyWhenThereIsMoreRoomAbove) {
    Open(40);  // 800 units of rows: taller than either side
    const UiRect w = dialog->GetMonitorWorkArea();
    PlaceOwner(w.Height() - 60);  // near the bottom
    dropDown->ShowDropList(true);
    UiRect s;
    dropDown->GetScreenRect(s);
    UiRect p = PopupScreenRect();
    EXPECT_EQ(p.bottom, s.top);
    EXPECT_GE(p.top, w.top);
    EXPECT_EQ(p.Width(), s.Width());  // as wide as the drop-down, arrow included
    dropDown->ShowDropList(false);

    PlaceOwner(60);  // near the top: more room below
    dropDown->ShowDropList(true);
    dropDown->GetScreenRect(s);
    p = PopupScreenRect();
    EXPECT_EQ(p.top, s.bottom);
    EXPECT_LE(p.bottom, w.bottom);
    dropDown->ShowDropList(false);
}

TEST_F(DropDownTest, AShortListOpensBelowEvenNearTheBottomWhenItFits) {
    Open(2);
    const UiRect w = dialog->GetMonitorWorkArea();
    PlaceOwner(w.Height() - 90);
    dropDown->ShowDropList(true);
    UiRect s;
    dropDown->GetScreenRect(s);
    const UiRect p = PopupScreenRect();
    EXPECT_EQ(p.top, s.bottom);
    EXPECT_GE(p.Height(), 40);  // both rows
}

TEST_F(DropDownTest, AWidePopupKeepsInsideTheWorkArea) {
    Open(3);
    const UiRect w = dialog->GetMonitorWorkArea();
    PlaceOwner(100);
    dropDown->SetPopupWidth(w.Width() + 500);
    dropDown->ShowDropList(true);
    UiRect p = PopupScreenRect();
    EXPECT_EQ(p.Width(), w.Width());
    EXPECT_LE(p.right, w.right);
    EXPECT_GE(p.left, w.left);
    dropDown->ShowDropList(false);
    dropDown->SetPopupWidth(w.Width() - 10);
    dropDown->ShowDropList(true);
    p = PopupScreenRect();
    EXPECT_EQ(p.Width(), w.Width() - 10);
    EXPECT_LE(p.right, w.right);  // moved left rather than beyond the edge
}

TEST_F(DropDownTest, TheClickThatClosesAnOpenListDoesNotOpenItAgain) {
    Open(3);
    CMenuButton* arrow = dropDown->GetArrowButton();
    arrow->OnLButtonDown({5, 5});
    arrow->OnLButtonUp({5, 5});
    ASSERT_FALSE(dropDown->IsClosed());
    EXPECT_TRUE(ui::IsWindowVisible(dropDown->GetPopup().GetDialogWindow()));
    EXPECT_EQ(dialog->GetActivePopup(), &dropDown->GetPopup());
    EXPECT_TRUE(dialog->IsForceCaptionActive());

    EXPECT_TRUE(ui::IsPopupWindow(dropDown->GetPopup().GetDialogWindow()));

    // A press on the arrow while the list is open lands on the pop-up, outside it: the
    // pop-up closes, and the press does not reach the arrow to open it again.
    UiRect arrowScreen;
    arrow->GetScreenRect(arrowScreen);
    const UiRect popup = PopupScreenRect();
    ui::SendMouse(dropDown->GetPopup().GetDialogWindow(), ui::MouseAction::kLeftDown,
                  {arrowScreen.left + 5 - popup.left, arrowScreen.top + 5 - popup.top});
    RouteWaiting(*dialog);
    EXPECT_TRUE(dropDown->IsClosed());
    EXPECT_FALSE(dropDown->IgnoresNextClick());
    EXPECT_FALSE(ui::IsWindowVisible(dropDown->GetPopup().GetDialogWindow()));
    EXPECT_EQ(dialog->GetActivePopup(), nullptr);
    EXPECT_FALSE(dialog->IsForceCaptionActive());
    // The next click opens it.
    arrow->OnLButtonDown({5, 5});
    arrow->OnLButtonUp({5, 5});
    EXPECT_FALSE(dropDown->IsClosed());
    // A deactivation closes it; a marked click only clears the mark.
    arrow->SetHot(true);
    dropDown->GetPopup().OnActivate(false);
    EXPECT_TRUE(dropDown->IsClosed());
    EXPECT_FALSE(dropDown->IgnoresNextClick());
    dropDown->SetIgnoreNextClick(true);
    dropDown->OnClick({});
    EXPECT_TRUE(dropDown->IsClosed());
    EXPECT_FALSE(dropDown->IgnoresNextClick());
    // A request to close the pop-up's window closes the list and keeps the window.
    dropDown->ShowDropList(true);
    EXPECT_FALSE(dropDown->GetPopup().CanCancel(true));
    EXPECT_TRUE(dropDown->IsClosed());
    EXPECT_TRUE(ui::IsLiveWindow(dropDown->GetPopup().GetDialogWindow()));
    // While the pop-up keeps its caption active its deactivation is ignored.
    dropDown->ShowDropList(true);
    dropDown->GetPopup().SetKeepCaptionActive(true);
    dropDown->GetPopup().OnActivate(false);
    EXPECT_FALSE(dropDown->IsClosed());
}

TEST_F(DropDownTest, EnterAndEscapeCloseAnOpenListAndArrowsAndTheWheelMoveTheSelection) {
    Open(5);
    EXPECT_FALSE(dropDown->OnKeyDown(13));  // closed: not the drop-down's
    EXPECT_FALSE(dropDown->OnKeyDown(27));
    struct Case {
        int32_t key, selected;
    } cases[] = {{40, 0}, {40, 1}, {38, 0}, {35, 4}, {36, 0}};
    for (const Case& c : cases) {
        EXPECT_TRUE(dropDown->OnKeyDown(c.key)) << c.key;
        EXPECT_EQ(dropDown->selections.back(), c.selected) << c.key;
        EXPECT_FALSE(dropDown->byUserFlags.back());
    }
    EXPECT_TRUE(dropDown->IsClosed());  // moving the selection does not open the list
    dropDown->OnMouseWheel({}, -1);
    EXPECT_EQ(dropDown->selections.back(), 1);
    dropDown->OnMouseWheel({}, 2);
    EXPECT_EQ(dropDown->selections.back(), 0);
    const size_t before = dropDown->selections.size();
    dropDown->OnMouseWheel({}, 0);
    EXPECT_EQ(dropDown->selections.size(), before);
    EXPECT_FALSE(dropDown->OnKeyDown(65));
    for (int32_t key : {13, 27}) {
        dropDown->ShowDropList(true);
        EXPECT_TRUE(dropDown->OnKeyDown(key));
        EXPECT_TRUE(dropDown->IsClosed());
    }
    dropDown->ShowDropList(true);
    EXPECT_TRUE(dropDown->GetPopup().OnKeyDown(27));
    EXPECT_TRUE(dropDown->IsClosed());
}

TEST_F(DropDownTest, APickByTheUserClosesTheListAndTheDropDownGoesWithItsPopup) {
    Open(3);
    dropDown->ShowDropList(true);
    CGenericDropDownTreeControl* list = dropDown->GetList();
    ASSERT_NE(list, nullptr);
    list->SetSelectedItem(list->root.GetChild(2), true, true);
    EXPECT_EQ(dropDown->selections.back(), 2);
    EXPECT_TRUE(dropDown->byUserFlags.back());
    EXPECT_TRUE(dropDown->IsClosed());
    // Deleting the drop-down with its list open leaves the owner without a pop-up.
    dropDown->ShowDropList(true);
    ASSERT_EQ(dialog->GetActivePopup(), &dropDown->GetPopup());
    dialog->DeleteChild(dialog->ChildCount() - 1);
    EXPECT_EQ(dialog->GetActivePopup(), nullptr);
    EXPECT_FALSE(dialog->IsForceCaptionActive());
}

TEST_F(DropDownTest, TheArrowButtonDrawsAnArrowInItsTextColour) {
    Open(1);
    CMenuButton* arrow = dropDown->GetArrowButton();
    arrow->SetFaceStyle(0);  // the plain face: the arrow is drawn, not a skin image
    arrow->SetImage(0);
    auto canvas = ui::Canvas::Create(20, 20);
    WinControlDC dc(arrow, canvas.get());
    arrow->Paint(dc);
    EXPECT_EQ(dc.Nesting(), 0);
    // The tip of the arrow at the centre differs from the face beside it.
    EXPECT_NE(canvas->PixelAt(10, 10), canvas->PixelAt(3, 10));
}

}  // namespace
}  // namespace qv::controls::test
