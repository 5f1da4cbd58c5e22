// A dialog with two buttons, a text box and a progress bar, shown in a real window. Set
// QV_SCREENSHOT_DIR to keep a picture of it; run it under xvfb-run with QT_QPA_PLATFORM=xcb
// to see it on an X server.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/ui/Canvas.h"
#include "platform/ui/NativeControls.h"
#include "ui/controls/tests/DialogTestSupport.h"

namespace qv::controls::test {
namespace {

namespace ui = qv::platform;

// Paints a button face with its caption.
class FaceButton : public CGenericControl {
public:
    FaceButton(CGenericContainer* parent, const char16_t* caption, bool focused)
        : CGenericControl(parent, caption), focused_(focused) {}
    const NativeWindowClassInfo* NativeWindowClass() override { return &kOwnerDrawnButtonClass; }
    void Paint(ControlDraw& surface) override {
        UiRect r;
        GetPaintRect(r);
        surface.DrawButtonFace(r, true, false, false, false, focused_, nullptr, 0, nullptr);
        uint32_t text = 0, shadow = 0;
        surface.DrawText(GetText().c_str(), 0, r, *surface.TextColor(text), 1, false,
                         *surface.TextShadowColor(shadow), false, 0);
    }

private:
    bool focused_;
};

class TextBoxControl : public CGenericControl {
public:
    using CGenericControl::CGenericControl;
    const NativeWindowClassInfo* NativeWindowClass() override {
        static const NativeWindowClassInfo kEdit{u"EDIT", 0, 0x200};
        return &kEdit;
    }
    bool IsOwnerDrawn() override { return false; }
};

class ProgressControl : public CGenericControl {
public:
    using CGenericControl::CGenericControl;
    const NativeWindowClassInfo* NativeWindowClass() override { return &kProgressClass; }
    bool IsOwnerDrawn() override { return false; }
};

class SampleDialog : public CGenericDialog {
public:
    SampleDialog() : CGenericDialog(nullptr) {}
    void CreateControls() override {
        text = AddChildOrDelete(new TextBoxControl(this, u"Some text"));
        progress = AddChildOrDelete(new ProgressControl(this, nullptr));
        ok = AddChildOrDelete(new FaceButton(this, u"OK", true));
        cancel = AddChildOrDelete(new FaceButton(this, u"Cancel", false));
    }
    void Place() {
        SetSizeAndPlace(320, 140, false);
        text->SetRect({20, 20, 300, 44});
        progress->SetRect({20, 56, 300, 72});
        ok->SetRect({110, 100, 200, 122});
        cancel->SetRect({210, 100, 300, 122});
    }
    CGenericControl *text = nullptr, *progress = nullptr, *ok = nullptr, *cancel = nullptr;
};

TEST(DialogScreenshotTest, ButtonsATextBoxAndAProgressBarShowInTheirPlaces) {
    ASSERT_TRUE(ui::EnsureWidgetApplication());
    SampleDialog dialog;
    ASSERT_TRUE(dialog.CreateModeless(nullptr, u"Sample", false));
    dialog.Place();
    ui::SetProgressPosition(dialog.progress->GetWindow(), 60);
    ui::ShowWindow(dialog.GetDialogWindow(), true);
    DropWaiting();
    EXPECT_EQ(ui::GetControlText(dialog.text->GetWindow()), u"Some text");
    auto picture = ui::RenderWindow(dialog.GetDialogWindow());
    ASSERT_NE(picture, nullptr);
    if (const char* dir = std::getenv("QV_SCREENSHOT_DIR"))
        picture->SavePng(std::string(dir) + "/dialog.png");
    // The dialog's own background (the Black theme's window colour) between the controls,
    // the button faces' frame and gradient inside their rectangles.
    EXPECT_EQ(picture->PixelAt(10, 90), (ui::CanvasColor{0, 0, 0}));
    EXPECT_EQ(picture->PixelAt(110, 100), (ui::CanvasColor{32, 32, 32}));
    EXPECT_GT(picture->PixelAt(150, 102).r, 60);
    // The text box and the progress bar are drawn by their native controls.
    EXPECT_NE(picture->PixelAt(160, 30), (ui::CanvasColor{0, 0, 0}));
    EXPECT_NE(picture->PixelAt(40, 64), (ui::CanvasColor{0, 0, 0}));
    dialog.EndWithCancel();
}

}  // namespace
}  // namespace qv::controls::test
