// A panel described as elements - a strip with a label, sliders, a check box, a drop-down,
// an edit box and a preview viewer - shown as skinned controls in a real window. CTest runs
// it under xvfb-run with the X11 platform (offscreen where no xvfb-run is installed). Set
// QV_SCREENSHOT_DIR to keep the window's pictures.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/loop/tests/PumpUntil.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/NativeWindow.h"
#include "ui/controls/tests/DialogTestSupport.h"
#include "ui/declarative/UxControls.h"
#include "ui/declarative/tests/UxPanelSupport.h"
#include "ui/viewer/CImageViewerEx.h"

namespace uxtest {
namespace {

namespace pf = qv::platform;

class PanelWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pf::EnsureWidgetApplication());
        ASSERT_TRUE(dialog.CreateModeless(nullptr, u"Panel", true));
        Resize(800, 320);
        pf::ShowWindow(dialog.GetDialogWindow(), true);
    }
    void TearDown() override { dialog.EndWithCancel(); }
    void Resize(int32_t width, int32_t height) {
        dialog.SetSizeAndPlace(width, height, false);
        dialog.group->SetRect({0, 0, width, height});
    }
    std::unique_ptr<pf::Canvas> Shot(const std::string& name) {
        qv::controls::test::DropWaiting();
        pf::test::PumpFor(std::chrono::milliseconds(50));
        auto picture = pf::RenderWindow(dialog.GetDialogWindow());
        EXPECT_NE(picture, nullptr);
        if (picture != nullptr)
            if (const char* dir = std::getenv("QV_SCREENSHOT_DIR"))
                picture->SavePng(std::string(dir) + "/" + name + ".png");
        return picture;
    }
    // How many colours the picture shows inside the element's control.
    static size_t Colours(const pf::Canvas& picture, const ux::element& e) {
        const UiRect r = e.control()->GetRect();
        std::set<uint32_t> seen;
        for (int32_t y = r.top + 1; y < r.bottom - 1; y += 2)
            for (int32_t x = r.left + 1; x < r.right - 1; x += 2) {
                const pf::CanvasColor c = picture.PixelAt(x, y);
                seen.insert(uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b);
            }
        return seen.size();
    }

    PanelDialog dialog;
};

TEST_F(PanelWindowTest, TheElementsShowAsControlsAndFollowAResize) {
    TestPanel& panel = *dialog.panel;
    auto* viewer = dynamic_cast<CImageViewerEx*>(panel.viewer->control());
    ASSERT_NE(viewer, nullptr);
    panel.viewer->set_progress(40);
    auto picture = Shot("panel");
    ASSERT_NE(picture, nullptr);
    // Every control painted something of its own: a caption, a track, a box, a face.
    for (const ux::element* e : std::vector<const ux::element*>{
             panel.caption, panel.amount, panel.check, panel.zoom, panel.edit, panel.level})
        EXPECT_GT(Colours(*picture, *e), 1u) << static_cast<int>(e->kind());
    // The viewer shows its progress box (dark, over the preview background).
    EXPECT_GT(Colours(*picture, *panel.viewer), 1u);

    const UiRect viewerBefore = viewer->GetRect();
    const UiRect checkBefore = panel.check->control()->GetRect();
    Resize(640, 420);
    auto resized = Shot("panel-resized");
    ASSERT_NE(resized, nullptr);
    EXPECT_NE(viewer->GetRect(), viewerBefore);
    EXPECT_LE(viewer->GetRect().right, 640);
    EXPECT_GT(viewer->GetRect().bottom, viewerBefore.bottom);
    EXPECT_NE(panel.check->control()->GetRect(), checkBefore);
    EXPECT_GT(Colours(*resized, *panel.check), 1u);
}

TEST_F(PanelWindowTest, TenSliderMovesGiveOneCallbackWithTheTenthValue) {
    TestPanel& panel = *dialog.panel;
    std::vector<int> calls;
    panel.level->changed = [&](int v) { calls.push_back(v); };
    // The moves come 20 ms apart; a delay well above that keeps them one burst on a loaded
    // machine, whose pumps may take longer than asked.
    panel.level->delay = 1000;
    auto* slider = dynamic_cast<CFilterSliderUX*>(panel.level->control());
    ASSERT_NE(slider, nullptr);
    for (int move = 1; move <= 10; ++move) {
        slider->SetValue(move * 9);
        slider->NotifyValueChanged();
        pf::test::PumpFor(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(panel.level->own, 90);
    ASSERT_TRUE(pf::test::PumpUntil([&] { return !calls.empty(); }, std::chrono::seconds(30)));
    pf::test::PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(calls, std::vector<int>{90});
}

}  // namespace
}  // namespace uxtest
