// The portrait program's preferences pages on the portrait product's own preferences: the
// four pages and their controls, the inverted mask-preview box, the captions that widen with
// the layout variant, and the function object opening the dialog.

#include "products/portrait/PortraitPreferencesPages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/presets/LayoutVariant.h"
#include "foundation/FourCC.h"
#include "platform/text/TextConversion.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WidgetApplication.h"
#include "products/portrait/tests/PortraitApplication.h"
#include "ui/controls/CFilterDropDown.h"
#include "ui/controls/CFilterParamGroup.h"
#include "ui/controls/CTabBar.h"
#include "ui/controls/tests/DialogTestSupport.h"
#include "ui/controls/tests/TextFitCheck.h"
#include "ui/declarative/tests/Ux2DialogTestSupport.h"

namespace {

using qv::FourCC;
using qv::controls::test::After;
using qv::controls::test::DropWaiting;

class PortraitPreferencesPages : public vlproduct::PortraitApplicationTest {
protected:
    void SetUp() override {
        // Comes before the base set-up, so the widget application exists by the time the portrait
        // application is prepared.
        ASSERT_TRUE(qv::platform::EnsureWidgetApplication());
        PortraitApplicationTest::SetUp();
    }
    void TearDown() override {
        // The layout variant outlives the fixture, so it is put back to 0 for the tests that
        // follow.
        SetLayoutVariant(0);
        DropWaiting();
    }
    // Returns the stored value object itself; Bound finds a control by comparing this pointer.
    CValue* Preference(int64_t key) { return application.GetPreferences()->Find(key); }
    int32_t Value(int64_t key) { return application.GetPreferences()->GetValue(key); }

    // Runs the dialog with the input, then cancels it.
    void Run(const std::function<void(CPortraitPreferencesDialog&)>& input) {
        CPortraitPreferencesDialog dialog(&application, application.GetPreferences());
        // The input is scheduled first because DoModal does not return until the dialog ends. The
        // references captured here stay valid for the same reason. A failed ASSERT in the input
        // leaves just that inner function, so EndWithCancel still runs and the dialog does not
        // stay open.
        After(20, [&] {
            input(dialog);
            dialog.EndWithCancel();
        });
        dialog.DoModal(nullptr, u"Preferences", false);
    }
    // Finds the control that edits the given value by the identity of its value source, not by
    // caption or position, so moving or renaming controls does not disturb the tests. A miss is
    // recorded as a non-fatal failure and gives null, so callers assert on the result before using
    // it.
    template <class T>
    static T* Bound(CGenericDialog& d, const CValue* value) {
        const CDialogControlCollection& controls = d.RegisteredControls();
        for (int32_t i = 0; i < controls.Count(); ++i) {
            auto* control = dynamic_cast<T*>(controls.At(i));
            // The control type and the value holder are looked up separately, since a registered
            // control need not be a CValueHolder at all.
            auto* holder = dynamic_cast<CValueHolder*>(controls.At(i));
            if (control != nullptr && holder != nullptr && holder->GetValueSource() == value)
                return control;
        }
        ADD_FAILURE() << "no control for " << qv::platform::Utf16ToUtf8(value->label);
        return nullptr;
    }
    // A drop-down may keep its caption in a label of its own; without one, the control's own text
    // is the caption.
    static std::u16string CaptionOf(CGenericControl* control) {
        auto* dropDown = dynamic_cast<CFilterDropDown*>(control);
        if (dropDown != nullptr && dropDown->CaptionLabel() != nullptr)
            return dropDown->CaptionLabel()->GetText();
        return control->GetText();
    }
};

TEST_F(PortraitPreferencesPages, FourPagesEditThePortraitsPreferences) {
    Run([&](CPortraitPreferencesDialog& d) {
        CTabBar* tabs = d.GetTabs();
        ASSERT_NE(tabs, nullptr);
        const char16_t* titles[] = {u"Masking", u"Interface", u"Performance", u"File Settings"};
        // Fatal, so that the loop below does not ask for tabs that are not there.
        ASSERT_EQ(tabs->ChildCount(), 4);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(std::u16string(static_cast<const char16_t*>(tabs->GetTabText(i, false))),
                      titles[i]);
        EXPECT_EQ(tabs->GetPageHeight(), CVLPreferencesDialog::kPageHeight);
        // Each control on the preference it edits, with its caption.
        struct Row {
            int64_t key;
            const char16_t* caption;
        } sliders[] = {{FourCC("prMl"), u"Default Latitude"},
                       {FourCC("prBl"), u"Brightness"},
                       {FourCC("prPb"), u"Background Color"},
                       {FourCC("prJp"), u"Quality"}},
          dropDowns[] = {{FourCC("prTm"), u"Select Theme"},
                         {FourCC("prTc"), u"Number of Threads"},
                         {FourCC("prTC"), u"Compression"}};
        for (const Row& row : sliders) {
            CFilterSlider* slider = Bound<CFilterSlider>(d, Preference(row.key));
            ASSERT_NE(slider, nullptr) << row.key;
            EXPECT_EQ(CaptionOf(slider), row.caption) << row.key;
        }
        // Keys differ by case: prTc is the number of threads, prTC the compression.
        for (const Row& row : dropDowns) {
            CFilterDropDown* dropDown = Bound<CFilterDropDown>(d, Preference(row.key));
            ASSERT_NE(dropDown, nullptr) << row.key;
            EXPECT_EQ(CaptionOf(dropDown), row.caption) << row.key;
        }
        // Bound looks for the base slider; the cast then checks that the quality preference got
        // the special one.
        EXPECT_NE(
            dynamic_cast<CJPEGQualitySlider*>(Bound<CFilterSlider>(d, Preference(FourCC("prJp")))),
            nullptr);
        for (int64_t key : {FourCC("prSe"), FourCC("prMm"), FourCC("prBo")}) {
            CPrefCheckButton* box = Bound<CPrefCheckButton>(d, Preference(key));
            ASSERT_NE(box, nullptr) << key;
            // These boxes show their preference directly: checked means 1. The inverted kind has
            // its own test below.
            EXPECT_EQ(dynamic_cast<CPrefRevCheckButton*>(box), nullptr) << key;
            EXPECT_EQ(box->IsChecked(), Value(key) == 1) << key;
        }
        EXPECT_NE(ux2::test::FindControl<CGenericControl>(
                      d,
                      u"Changes to \"Performance\" parameters will take effect next time you start "
                      u"the filter."),
                  nullptr);
        EXPECT_EQ(d.GetBackgroundLabel()->GetText(), u"Medium Gray");
        // The theme to "Silver" disables the brightness slider.
        Bound<CFilterDropDown>(d, Preference(FourCC("prTm")))->OnKeyDown(qv::platform::kKeyDown);
        EXPECT_FALSE(d.GetBrightnessSlider()->IsEnabled());
    });
    // The key press changed the theme in the dialog; after the cancel the preference has to read
    // 0.
    EXPECT_EQ(Value(FourCC("prTm")), 0) << "cancelled";
}

TEST_F(PortraitPreferencesPages, TheMaskPreviewBoxShowsThePreferenceInverted) {
    // The steps below start from this value, so another default would make them meaningless.
    ASSERT_EQ(Value(FourCC("prMe")), 1);  // the default: the mask preview expands by itself
    Run([&](CPortraitPreferencesDialog& d) {
        CPrefCheckButton* box = Bound<CPrefCheckButton>(d, Preference(FourCC("prMe")));
        ASSERT_NE(box, nullptr);
        EXPECT_NE(dynamic_cast<CPrefRevCheckButton*>(box), nullptr);
        EXPECT_NE(ux2::test::FindControl<CGenericControl>(d, u"Always Show Mask Preview"), nullptr);
        // The first step is the state before a click: value 1, box empty. One click gives value 0
        // and a checked box, a second click brings back 1 and empty.
        const struct {
            int32_t value;
            bool checked;
        } steps[] = {{1, false}, {0, true}, {1, false}};
        for (size_t i = 0; i < std::size(steps); ++i) {
            if (i > 0)
                box->OnClick(UiPoint{4, 4});
            // Read while the dialog is still open: a click writes to the preference at once, not
            // when the dialog is confirmed.
            EXPECT_EQ(Value(FourCC("prMe")), steps[i].value) << i;
            EXPECT_EQ(box->IsChecked(), steps[i].checked) << i;
            EXPECT_EQ(box->GetImage(), steps[i].checked ? CPrefCheckButton::kCheckedImage
                                                        : CPrefCheckButton::kUncheckedImage);
        }
    });
}

TEST_F(PortraitPreferencesPages, SomeCaptionsWidenWithTheLayoutVariant) {
    struct Case {
        int32_t variant;
        int32_t latitude, theme, background;
    } cases[] = {{0, 100, 100, 100}, {1, 160, 120, 115}, {2, 160, 120, 115}};
    for (const Case& c : cases) {
        // Set before Run, which builds a new dialog for each case, so that the dialog is laid out
        // under this variant.
        SetLayoutVariant(c.variant);
        Run([&](CPortraitPreferencesDialog& d) {
            // The three controls sit on the first two pages, and a page gets its layout when it is
            // selected; without this the widths below could not be relied on.
            for (int32_t page = 0; page < 2; ++page) {
                d.GetTabs()->SelectTab(page);  // laid out on the page
                DropWaiting();
            }
            CFilterSlider* latitude = Bound<CFilterSlider>(d, Preference(FourCC("prMl")));
            CFilterDropDown* theme = Bound<CFilterDropDown>(d, Preference(FourCC("prTm")));
            CFilterSlider* background = Bound<CFilterSlider>(d, Preference(FourCC("prPb")));
            // One check for the three pointers, as the lines below use them without a further
            // test.
            ASSERT_TRUE(latitude && theme && background);
            EXPECT_EQ(latitude->Caption().GetRect().Width(), c.latitude) << c.variant;
            EXPECT_EQ(theme->CaptionLabel()->GetRect().Width(), c.theme) << c.variant;
            EXPECT_EQ(background->Caption().GetRect().Width(), c.background) << c.variant;
        });
    }
}

TEST_F(PortraitPreferencesPages, TheFunctionObjectOpensThePortraitDialog) {
    bool shown = false;
    // Scheduled ahead because ShowPreferences blocks while the dialog is open. The Escape goes to
    // a second top-level window instead of the dialog, and still has to close it. If it did not,
    // the test would hang rather than fail.
    After(30, [&] {
        shown = true;
        qv::platform::NativeWindow* stray =
            qv::platform::CreateTopLevelWindow(nullptr, nullptr, 0, 0, 20, 20);
        qv::platform::SendKey(stray, qv::platform::kKeyEscape, true);
    });
    application.ShowPreferences();  // through the function object
    EXPECT_TRUE(shown) << "the dialog ran until Escape closed it";
}

// Paints each page with every text inside its box, at any display scale. Set
// QV_SCREENSHOT_DIR to keep pictures of the pages (taken at the unscaled run).
TEST_F(PortraitPreferencesPages, EachPagePaintsWithItsTextsInsideTheirBoxes) {
    // Made before the dialog runs, so that it is in place while the pages are painted.
    qv::controls::test::TextFitCheck fit;
    std::vector<std::unique_ptr<qv::platform::Canvas>> pictures;
    Run([&](CPortraitPreferencesDialog& d) {
        for (int32_t page = 0; page < 4; ++page) {
            d.GetTabs()->SelectTab(page);
            DropWaiting();
            // Rendered while the dialog is open, since its window is gone after Run; the pictures
            // themselves outlive it.
            pictures.push_back(qv::platform::RenderWindow(d.GetDialogWindow()));
        }
    });
    ASSERT_EQ(pictures.size(), 4u);
    for (const auto& picture : pictures)
        ASSERT_NE(picture, nullptr);
    // Without this, an empty list of clipped texts could also mean that no text was measured.
    EXPECT_GT(fit.Measured(), 0);
    EXPECT_EQ(fit.Clipped(), "");
    const char* dir = std::getenv("QV_SCREENSHOT_DIR");
    // The file names carry no scale, so pictures from a scaled run would overwrite the unscaled
    // ones.
    if (dir != nullptr && std::getenv(qv::controls::test::kScaledRunVariable) == nullptr) {
        // In tab order, one name for each of the four pictures asserted above.
        const char* names[] = {"masking", "interface", "performance", "file-settings"};
        for (size_t i = 0; i < pictures.size(); ++i)
            pictures[i]->SavePng(std::string(dir) + "/portrait-preferences-" + names[i] + ".png");
    }
    qv::controls::test::ExpectPassesAtOtherScales();
}

}  // namespace
