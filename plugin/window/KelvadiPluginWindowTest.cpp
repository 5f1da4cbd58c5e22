// The Kelvadi 3 plug-in's filter window opened by the test host's Start call, as a user runs it
// inside the photo editor: picked by synthetic clicks, a new-layer output and OK are recorded
// in the action's descriptor with the preset texts, and playing that record back without the
// window filters the layer as the window's run did. Without the console in the process the
// new-layer output writes into the current layer; with it, the console makes a filtered layer
// for each preview the record holds. CTest runs it under xvfb-run.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/presets/CPreset.h"
#include "app/presets/LicenseAcceptance.h"
#include "app/presets/TextElement.h"
#include "console/ConsoleNotifier.h"
#include "foundation/FourCC.h"
#include "foundation/TextHelpers.h"
#include "platform/loop/UiLoop.h"
#include "platform/pshost/ActionSuites.h"
#include "platform/ui/WidgetApplication.h"
#include "platform/ui/testsupport/WindowsByTitle.h"
#include "products/grain/tests/FilmGrainApplication.h"
#include "tools/plugin-host/ActionHost.h"
#include "tools/plugin-host/DocumentFile.h"
#include "tools/plugin-host/TestHost.h"

namespace {

using qv::pluginhost::ActionHost;
using qv::pluginhost::Descriptor;
using qv::pluginhost::Document;
using qv::pluginhost::TestHost;

constexpr uint32_t kOutputMode = qv::FourCC("pdOu");
constexpr uint32_t kOutputType = qv::FourCC("pdOt");
constexpr uint32_t kPresetTexts = qv::FourCC("pdRw");
constexpr uint32_t kOpacity = qv::FourCC("pdNo");

// The preset names in recorded 'pdRw' bytes, one per NUL-separated text.
std::vector<std::u16string> PresetNames(const std::string& bytes) {
    std::vector<std::u16string> names;
    size_t start = 0;
    while (start <= bytes.size()) {
        const size_t end = std::min(bytes.find('\0', start), bytes.size());
        std::u16string name;
        ReadTextElement(name, AnsiToWide(bytes.substr(start, end - start)), u"Name");
        names.push_back(name);
        start = end + 1;
    }
    return names;
}

class KelvadiPluginWindowTest : public kdproduct::FilmGrainApplicationTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(qv::platform::EnsureWidgetApplication());
        FilmGrainApplicationTest::SetUp();
        application.LoadPresets(true);
        application.GetSession()->LoadLastUsed();
        document = qv::pluginhost::MakeSyntheticDocument(330, 330, 8, 3);
    }

    std::unique_ptr<TestHost> Load(bool silent) {
        auto host = std::make_unique<TestHost>(document);
        EXPECT_TRUE(host->Load(QV_KELVADI3_PLUGIN)) << host->Error();
        host->SetSilent(silent);
        return host;
    }

    // The pixels of a run without the window, with the last-used settings or the played
    // descriptor.
    std::vector<uint8_t> SilentRun(const Descriptor* played = nullptr) {
        auto host = Load(true);
        if (played) {
            host->SetPlayedDescriptor(*played);
        }
        EXPECT_EQ(host->Call(pshost::kFilterSelectorStart), 0);
        return host->GetDocument().pixels;
    }

    // Runs start while the user, every 50 ms, accepts the licence agreement if it shows and,
    // once the filter window shows its output buttons, clicks the titled windows one after
    // another, then OK until the window's loop ends. The steps wait some ticks of the shown
    // window, so that it has laid out and painted, and between clicks, so that each is handled.
    // The clicks that found their window.
    std::vector<bool> ClickThrough(const std::vector<std::u16string>& titles,
                                   const std::function<void()>& start) {
        constexpr int32_t kFirstTick = 5;
        constexpr int32_t kTicksApart = 4;
        static std::function<void()> tick;
        std::vector<bool> clicked(titles.size(), false);
        int32_t shownTicks = 0;
        tick = [&] {
            using namespace qv::platform::test;
            if (ClickShownWindowTitled(u"Accept") || !IsWindowTitledShown(u"New\nLayer")) {
                return;
            }
            ++shownTicks;
            const int32_t step = (shownTicks - kFirstTick) / kTicksApart;
            if (shownTicks < kFirstTick || (shownTicks - kFirstTick) % kTicksApart != 0) {
                return;
            }
            if (step < static_cast<int32_t>(titles.size())) {
                clicked[static_cast<size_t>(step)] = ClickShownWindowTitled(titles[step]);
            } else {
                ClickShownWindowTitled(u"OK");
            }
        };
        const int32_t driver = qv::platform::StartUiTimer(50, [](int32_t) { tick(); });
        start();
        qv::platform::KillUiTimer(driver);
        tick = [] {};
        return clicked;
    }

    // A preset text of the product with the tone and saturation given, as the played action
    // hands it to the filter.
    Descriptor PlayedPreset(int32_t brightness, int32_t saturation) {
        CPreset preset;
        for (const CValue& value : Values().entries) {
            preset.entries.push_back(static_cast<const CValueData&>(value));
        }
        preset.Find(qv::FourCC("kdBs"))->values = {{-1, brightness}};
        preset.Find(qv::FourCC("kdMs"))->values = {{-1, saturation}};
        std::u16string text;
        preset.WritePreset(text, &Values(), 4);
        Descriptor played;
        played.Put(kPresetTexts, qv::pluginhost::DataValue(WideToAnsi(text)));
        return played;
    }

    Document document;
};

TEST_F(KelvadiPluginWindowTest, AWindowedRunRecordsItsOutputAndPlaysBackToTheSamePixels) {
    auto host = Load(false);
    int16_t started = -1;
    const std::vector<bool> clicked =
        ClickThrough({u"New\nLayer"}, [&] { started = host->Call(pshost::kFilterSelectorStart); });
    ASSERT_EQ(started, 0);
    EXPECT_EQ(clicked, std::vector<bool>{true});
    const Document windowed = host->GetDocument();
    EXPECT_NE(windowed.pixels, document.pixels);

    ASSERT_NE(host->RecordedDescriptor(), nullptr);
    const Descriptor recorded = *host->RecordedDescriptor();
    EXPECT_EQ(recorded.Integer(kOutputMode, -1), 1);
    // No preview was added: the current settings, as one preset.
    EXPECT_EQ(recorded.Find(kOutputType), nullptr);
    EXPECT_EQ(PresetNames(recorded.Text(kPresetTexts)), std::vector<std::u16string>{u"Kelvadi"});
    EXPECT_EQ(host->OpenSuites(), 0);
    host.reset();

    EXPECT_EQ(SilentRun(&recorded), windowed.pixels);
    // Both as a silent run with the settings the window started with (the engine's pixels).
    EXPECT_EQ(SilentRun(), windowed.pixels);
}

// A window opened with the played action's settings, two previews added, the second's
// luminance grain moved by a click on its slider, and an output of all previews to new
// layers: the window's run leaves the layer to the console, which makes one layer per preview,
// filtered with that preview's settings.
TEST_F(KelvadiPluginWindowTest, OutputOfAllPreviewsIsReplayedByTheConsoleOnePerLayer) {
    // The settings the window starts with, as a run without the window gives them.
    const Descriptor warm = PlayedPreset(40, -60);
    const std::vector<uint8_t> defaultPixels = SilentRun();
    const std::vector<uint8_t> startPixels = SilentRun(&warm);
    ASSERT_NE(startPixels, defaultPixels);

    const std::string kelvadiEvent =
        qv::console::FilterEvents()[qv::console::kKelvadi3Event].stringId;
    auto host = std::make_unique<ActionHost>();
    host->AddDocument("Photo", document);
    ASSERT_TRUE(host->LoadConsole(QV_CONSOLE_PLUGIN, qv::console::kConsoleEventId))
        << host->Error();
    host->AddFilter(kelvadiEvent, QV_KELVADI3_PLUGIN);
    ASSERT_EQ(host->SendInterface(pshost::kSPStartupSelector), 0);
    pshost::SPErr played = -1;
    const std::vector<bool> clicked =
        ClickThrough({u"Add Preview", u"Add Preview", u"Luminance:", u"New\nLayer", u"Ouput\nAll"},
                     [&] { played = host->Play(kelvadiEvent, &warm, pshost::kDialogDisplay); });
    ASSERT_EQ(played, 0);
    EXPECT_EQ(clicked, std::vector<bool>(5, true));

    ASSERT_EQ(host->FilterRecords().size(), 1u);
    const Descriptor& recorded = host->FilterRecords()[0];
    EXPECT_EQ(recorded.Integer(kOutputMode, -1), 1);
    EXPECT_EQ(recorded.Integer(kOutputType, -1), 1);
    EXPECT_EQ(recorded.Integer(kOpacity, -1), 100);
    EXPECT_EQ(PresetNames(recorded.Text(kPresetTexts)),
              (std::vector<std::u16string>{u"Kelvadi 1", u"Kelvadi 2"}));

    // The user's layer as it was; above it the previews' layers, the last made lowest.
    const std::vector<qv::pluginhost::Layer> layers = host->TargetDocument().layers;
    EXPECT_EQ(host->SendInterface(pshost::kSPShutdownSelector), 0);
    EXPECT_EQ(host->OpenSuites(), 0);
    host.reset();
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0].pixels.pixels, document.pixels);
    EXPECT_EQ(layers[1].name, "Kelvadi 2");
    EXPECT_EQ(layers[2].name, "Kelvadi 1");
    // The first preview kept the settings the window started with.
    EXPECT_EQ(layers[2].pixels.pixels, startPixels);
    EXPECT_NE(layers[1].pixels.pixels, startPixels);
    EXPECT_EQ(layers[1].opacity, 100);
    EXPECT_EQ(layers[2].opacity, 100);
    // The second preview, current at OK, holds the settings the window's run kept as the last
    // used: a run without the window applies them too.
    EXPECT_EQ(SilentRun(), layers[1].pixels.pixels);
}

}  // namespace
