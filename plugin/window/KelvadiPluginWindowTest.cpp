// The Kelvadi 3 plug-in's filter window opened by the test host's Start call, as a user runs it
// inside the photo editor: picked by synthetic clicks, a new-layer output and OK are recorded
// in the action's descriptor with the preset text, and playing that record back without the
// window filters the layer as the window's run did. Without the console in the process the
// new-layer output writes into the current layer. CTest runs it under xvfb-run.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/presets/LicenseAcceptance.h"
#include "foundation/FourCC.h"
#include "platform/loop/UiLoop.h"
#include "platform/ui/WidgetApplication.h"
#include "platform/ui/testsupport/WindowsByTitle.h"
#include "products/grain/tests/FilmGrainApplication.h"
#include "tools/plugin-host/DocumentFile.h"
#include "tools/plugin-host/TestHost.h"

namespace {

using qv::pluginhost::Document;
using qv::pluginhost::TestHost;

class KelvadiPluginWindowTest : public kdproduct::FilmGrainApplicationTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(qv::platform::EnsureWidgetApplication());
        FilmGrainApplicationTest::SetUp();
        application.LoadPresets(true);
        application.GetSession()->LoadLastUsed();
    }

    std::unique_ptr<TestHost> Load(Document document, bool silent) {
        auto host = std::make_unique<TestHost>(std::move(document));
        EXPECT_TRUE(host->Load(QV_KELVADI3_PLUGIN)) << host->Error();
        host->SetSilent(silent);
        return host;
    }
};

TEST_F(KelvadiPluginWindowTest, AWindowedRunRecordsItsOutputAndPlaysBackToTheSamePixels) {
    const Document document = qv::pluginhost::MakeSyntheticDocument(330, 330, 8, 3);
    auto host = Load(document, false);
    // Every 50 ms: accept the licence agreement if it shows; then, once the filter window shows
    // its output buttons, pick the output to a new layer and press OK until its loop ends.
    static std::function<void()> tick;
    int32_t shownTicks = 0;
    bool pickedNewLayer = false;
    tick = [&] {
        using namespace qv::platform::test;
        if (ClickShownWindowTitled(u"Accept") || !IsWindowTitledShown(u"New\nLayer")) {
            return;
        }
        // The steps wait some ticks of the shown window, so that it has laid out and painted.
        ++shownTicks;
        if (shownTicks == 5) {
            pickedNewLayer = ClickShownWindowTitled(u"New\nLayer");
        } else if (shownTicks >= 10) {
            ClickShownWindowTitled(u"OK");
        }
    };
    const int32_t driver = qv::platform::StartUiTimer(50, [](int32_t) { tick(); });
    const int16_t started = host->Call(pshost::kFilterSelectorStart);
    qv::platform::KillUiTimer(driver);
    tick = [] {};
    ASSERT_EQ(started, 0);
    EXPECT_TRUE(pickedNewLayer);
    const Document windowed = host->GetDocument();
    EXPECT_NE(windowed.pixels, document.pixels);

    ASSERT_NE(host->RecordedDescriptor(), nullptr);
    const qv::pluginhost::Descriptor recorded = *host->RecordedDescriptor();
    EXPECT_EQ(recorded.Integer(qv::FourCC("pdOu"), -1), 1);
    ASSERT_NE(recorded.Find(qv::FourCC("pdRw")), nullptr);
    EXPECT_FALSE(recorded.Find(qv::FourCC("pdRw"))->bytes.empty());

    auto player = Load(document, true);
    player->SetPlayedDescriptor(recorded);
    ASSERT_EQ(player->Call(pshost::kFilterSelectorStart), 0);
    EXPECT_EQ(player->GetDocument().pixels, windowed.pixels);
    // Both as a silent run with the settings the window started with (the engine's pixels).
    auto plain = Load(document, true);
    ASSERT_EQ(plain->Call(pshost::kFilterSelectorStart), 0);
    EXPECT_EQ(plain->GetDocument().pixels, windowed.pixels);
    EXPECT_EQ(host->OpenSuites(), 0);
}

}  // namespace
