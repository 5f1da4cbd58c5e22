// The film-grain window's product controls on a dialog in a real window: the zoom group,
// the toning box, the curve box, the automatic-resolution controls, the choice drop-downs
// and a slider with the shared slider menu, laid out in two columns over the session of a
// film-grain application. The picture is checked where the controls' own colours are
// fixed (the toning marker, the curve box's histogram and marker) and kept as
// FilmGrainControls.png in $QV_SCREENSHOT_DIR when that is set.

#include <gtest/gtest.h>

#include <string>

#include "app/shell/FilterContextMenus.h"
#include "foundation/FourCC.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/WidgetApplication.h"
#include "products/grain/CCurveBox.h"
#include "products/grain/CToningBox.h"
#include "products/grain/FilmGrainPanelControls.h"
#include "products/grain/ToneCurves.h"
#include "products/grain/tests/FilmGrainApplication.h"
#include "ui/controls/CGenericDialog.h"
#include "ui/controls/tests/WindowShot.h"
#include "ui/viewer/CImageViewerZoomBase.h"

namespace {

namespace ui = qv::platform;
using qv::FourCC;
using namespace kelvadi;

constexpr int32_t kWindowWidth = 700, kWindowHeight = 420;

// A zoom kept in the dialog, as a product's zoom controller would keep it.
struct Zoom {
    int32_t percent = 50;
    int32_t fit = 37;
};

class Slider : public CImageViewerZoomSliderBase {
public:
    Slider(CGenericContainer* parent, Zoom& zoom)
        : CImageViewerZoomSliderBase(parent), zoom(zoom) {}
    void ZoomInStep() override { zoom.percent = std::min(400, zoom.percent * 2); }
    void ZoomOutStep() override { zoom.percent = std::max(10, zoom.percent / 2); }
    float GetZoom() override { return static_cast<float>(zoom.percent); }
    void SetZoom(int32_t percent) override { zoom.percent = percent; }
    void NotifyChanged() override { Redraw(true, false); }
    bool HasZoomTarget() override { return true; }
    Zoom& zoom;
};

class Box : public CImageViewerZoomDropDownBoxBase {
public:
    explicit Box(Zoom& zoom) : zoom(zoom) {
        AddItem(u"Best Fit", kFitItem, true);
        for (const auto& [text, percent] :
             {std::pair{u"10%", 10}, std::pair{u"25%", 25}, std::pair{u"50%", 50},
              std::pair{u"100%", 100}, std::pair{u"200%", 200}, std::pair{u"400%", 400}})
            AddItem(text, percent, true);
    }
    void SetZoom(int32_t percent) override { zoom.percent = percent; }
    int32_t GetZoom() override { return zoom.percent; }
    int32_t GetFitZoom() override { return zoom.fit; }
    Zoom& zoom;
};

class ZoomGroup : public CImageViewerZoomBase {
public:
    ZoomGroup(CGenericContainer* parent, Zoom& zoom)
        : CImageViewerZoomBase(parent, nullptr), zoom(zoom) {}
    void RefreshControls() override { Redraw(true, false); }
    void CreateControls() override { MakeParts(new Slider(this, zoom), new Box(zoom)); }
    bool HasZoomTarget() override { return true; }
    void ZoomIn() override { zoom.percent = std::min(400, zoom.percent * 2); }
    void ZoomOut() override { zoom.percent = std::max(10, zoom.percent / 2); }
    Zoom& zoom;
};

class ControlsDialog : public CGenericDialog {
public:
    ControlsDialog(CPhotoApplication* application, CValueList& values)
        : CGenericDialog(application), values(values) {}
    void CreateControls() override {
        zoom = static_cast<ZoomGroup*>(AddChildOrDelete(new ZoomGroup(this, zoomState)));
        zoom->CreateControls();
        toning = AddToningBox(this, nullptr, FourCC("kdSm"), values);
        curve = static_cast<CCurveBox*>(
            AddChildOrDelete(new CCurveBox(this, u"Tone Adjustment Curve")));
        automatic = Add<CAutoResCheckBox>("kdAr", u"Auto Resolution");
        resolution = Add<CResolutionSlider>("kdRs", nullptr);
        blur = Add<CBlurSlider>("kdBl", nullptr);
        format = Add<CFilmFormatSelectComboBox>("kdFf", nullptr);
        tone = Add<CToneSelectComboBox>("kdTc", nullptr);
        shadows = AddToningSelectComboBox(this, nullptr, FourCC("kdCz"), values);
        lens = Add<CLensFilterSelectComboBox>("kdFp", nullptr);
        grain = AddSlider(this, nullptr, FourCC("stvK"), 1, values);
        grain->SetContextMenuProvider(
            C1239ContextMenuProvider::Instance(C1239ContextMenuProvider::kName));
    }
    void Place() {
        zoom->SetRect({0, 8, kWindowWidth, 48});
        int32_t y = 64;
        auto row = [&](CGenericControl* c, int32_t height) {
            c->SetRect({16, y, 336, y + height});
            y += height + 8;
        };
        row(automatic, 26);
        row(resolution, 26);
        row(blur, 26);
        row(format, 23);
        row(tone, 23);
        row(shadows, 23);
        row(lens, 23);
        row(grain, 26);
        // The toning box takes its label's column at the left.
        toning->SetRect({460, 64, 597, 94});
        if (CParamLabel* label = toning->GetLabel())
            label->SetRect({360, 64, 456, 94});
        curve->SetRect({400, 120, 656, 376});
    }

    template <typename Control>
    Control* Add(const char (&key)[5], const char16_t* caption) {
        CValue* value = values.Find(FourCC(key));
        return static_cast<Control*>(AddChildOrDelete(
            new Control(this, caption != nullptr ? caption : value->label.c_str(), value)));
    }

    CValueList& values;
    Zoom zoomState;
    ZoomGroup* zoom = nullptr;
    CToningBox* toning = nullptr;
    CCurveBox* curve = nullptr;
    CAutoResCheckBox* automatic = nullptr;
    CFilterSlider *resolution = nullptr, *blur = nullptr, *grain = nullptr;
    CFilterDropDown *format = nullptr, *tone = nullptr, *shadows = nullptr, *lens = nullptr;
};

class ControlsWindowTest : public kdproduct::FilmGrainApplicationTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui::EnsureWidgetApplication());
        FilmGrainApplicationTest::SetUp();
    }
};

TEST_F(ControlsWindowTest, TheProductControlsDrawOnARealWindow) {
    // A sepia split toning and a low-contrast curve with a mid point moved right.
    for (const auto& [key, v] :
         {std::pair{"kdTr", 40}, std::pair{"kdTb", 40}, std::pair{"kdTi", 100},
          std::pair{"keTi", 0}, std::pair{"kdSm", 0}, std::pair{"kdGp", 30}, std::pair{"kdCz", 1},
          std::pair{"kdTc", 1}, std::pair{"kdAr", 1}, std::pair{"stvK", 40}})
        Values().Find(kdproduct::KeyOf(key))->SetValue(v);
    ApplyToneChoice(Values(), 1, {});
    Values().Find(FourCC("kdGp"))->SetValue(30);

    ControlsDialog dialog(&application, Values());
    ASSERT_TRUE(dialog.CreateModeless(nullptr, u"Film Grain Controls", false));
    dialog.SetSizeAndPlace(kWindowWidth, kWindowHeight, false);
    dialog.Place();
    const ToningCurves curves = BuildToningCurves(Values());
    dialog.toning->Curves() = curves;
    const LevelCurve tone = BuildToneCurve(ReadToneValues(Values()));
    dialog.curve->Curve().assign(tone.begin(), tone.end());
    for (int32_t i = 0; i < CCurveBox::kBins; ++i)
        dialog.curve->Histogram()[i] = static_cast<uint32_t>(100 + i * (255 - i) / 8);
    ui::ShowWindow(dialog.GetDialogWindow(), true);

    auto picture =
        qv::controls::test::WindowShot(dialog, dialog.GetDialogWindow(), "FilmGrainControls");
    ASSERT_NE(picture, nullptr);
    // The toning box's marker at 460 + 2 + 133 x 200 / 400, yellow.
    EXPECT_EQ(picture->PixelAt(460 + 2 + 66, 79), (ui::CanvasColor{255, 255, 0}));
    // The curve box: histogram grey low in its area, the mid-point marker at
    // trunc(252 x 0.5 x 115 / 100 + 402) = 546.
    const ui::CanvasColor area = picture->PixelAt(400 + 30, 120 + 240);
    EXPECT_NEAR(area.g, 0xe7, 3);
    EXPECT_NEAR(picture->PixelAt(546, 140).g, 0x8f, 12);
    // The zoom group centred at 200 .. 500: the white plus and minus on the buttons and the
    // zoom's text ("50%") in the drop-down, which takes its whole width.
    auto lightPixels = [&](UiRect r) {
        int count = 0;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                count += picture->PixelAt(x, y).r >= 200 ? 1 : 0;
        return count;
    };
    EXPECT_GT(lightPixels({359, 11, 393, 45}), 20);  // zoom in
    EXPECT_GT(lightPixels({200, 11, 234, 45}), 10);  // zoom out
    EXPECT_GT(lightPixels({400, 13, 470, 43}), 10);  // the zoom's text
    dialog.EndWithCancel();
}

}  // namespace
