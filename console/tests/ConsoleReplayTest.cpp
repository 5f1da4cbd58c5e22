// The console as the host loads it, with the film-grain filter registered for its event: the
// entry's messages, the notifiers, and the replay of filter events on new layers and
// documents, in the test host's action system.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/presets/CPreset.h"
#include "console/ConsoleNotifier.h"
#include "foundation/FourCC.h"
#include "foundation/TextHelpers.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "products/grain/tests/FilmGrainApplication.h"
#include "tools/plugin-host/ActionHost.h"
#include "tools/plugin-host/DocumentFile.h"

namespace {

using qv::pluginhost::ActionHost;
using qv::pluginhost::DataValue;
using qv::pluginhost::Descriptor;
using qv::pluginhost::Document;
using qv::pluginhost::IntegerValue;
using qv::pluginhost::Layer;
using qv::pluginhost::TestHost;

constexpr uint32_t kOutputMode = qv::FourCC("pdOu");
constexpr uint32_t kPresetTexts = qv::FourCC("pdRw");
constexpr uint32_t kOpacity = qv::FourCC("pdNo");
constexpr uint32_t kConsole = qv::FourCC("cnRn");
const std::string kKelvadiEvent = qv::console::FilterEvents()[qv::console::kKelvadi3Event].stringId;
const std::string kDusmereEvent = qv::console::FilterEvents()[qv::console::kDusmere6Event].stringId;

// What a filter records after a run through its window.
Descriptor Recorded(int32_t mode, const std::vector<std::string>& texts,
                    std::optional<int32_t> opacity) {
    std::string joined;
    for (size_t i = 0; i < texts.size(); ++i) {
        joined += (i > 0 ? std::string(1, '\0') : std::string()) + texts[i];
    }
    Descriptor descriptor;
    descriptor.Put(kOutputMode, IntegerValue(mode));
    descriptor.Put(kPresetTexts, DataValue(joined));
    if (opacity) {
        descriptor.Put(kOpacity, IntegerValue(*opacity));
    }
    return descriptor;
}

class ConsoleReplayTest : public kdproduct::FilmGrainApplicationTest {
protected:
    void SetUp() override {
        // No window may wait for a user: the host has no display.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            unsetenv(name);
        }
        FilmGrainApplicationTest::SetUp();
        document = qv::pluginhost::MakeSyntheticDocument(330, 330, 8, 3);
        host = std::make_unique<ActionHost>();
        host->AddDocument("Photo", document);
        ASSERT_TRUE(host->LoadConsole(QV_CONSOLE_PLUGIN, qv::console::kConsoleEventId))
            << host->Error();
        host->AddFilter(kKelvadiEvent, QV_KELVADI3_PLUGIN);
        ASSERT_EQ(host->SendInterface(pshost::kSPStartupSelector), 0);
    }
    void TearDown() override {
        if (host) {
            EXPECT_EQ(host->SendInterface(pshost::kSPShutdownSelector), 0);
            EXPECT_EQ(host->OpenSuites(), 0);
            host.reset();
        }
        EXPECT_EQ(qv::pluginhost::LiveDescriptorObjects(), 0);
    }

    // A preset text of the product: the tone and saturation given, named as given.
    std::string PresetText(const std::u16string& name, int32_t brightness, int32_t saturation) {
        CPreset preset;
        for (const CValue& value : Values().entries) {
            preset.entries.push_back(static_cast<const CValueData&>(value));
        }
        preset.Find(qv::FourCC("kdBs"))->values = {{-1, brightness}};
        preset.Find(qv::FourCC("kdMs"))->values = {{-1, saturation}};
        preset.SetName(name);
        std::u16string text;
        preset.WritePreset(text, &Values(), 4);
        return WideToAnsi(text);
    }

    // The document's pixels after the filter played silently with the preset text, as the
    // console plays it.
    std::vector<uint8_t> FilteredWith(const std::string& text) {
        TestHost filter(document);
        EXPECT_TRUE(filter.Load(QV_KELVADI3_PLUGIN)) << filter.Error();
        filter.SetSilent(true);
        Descriptor played;
        played.Put(kPresetTexts, DataValue(text));
        played.Put(kConsole, IntegerValue(1));
        filter.SetPlayedDescriptor(played);
        EXPECT_EQ(filter.Call(pshost::kFilterSelectorStart), 0);
        return filter.GetDocument().pixels;
    }

    // The console's messages while the event is handled.
    std::string Notify(const std::string& event, const Descriptor& recorded) {
        ::testing::internal::CaptureStderr();
        host->NotifyPlayed(event, recorded);
        return ::testing::internal::GetCapturedStderr();
    }

    std::vector<Layer>& Layers() { return host->TargetDocument().layers; }

    Document document;
    std::unique_ptr<ActionHost> host;
};

TEST_F(ConsoleReplayTest, TwoPresetsGiveTwoFilteredLayersAtTheRecordedOpacity) {
    const std::string warm = PresetText(u"Warm", 40, -60);
    const std::string cold = PresetText(u"Cold", -30, 50);
    EXPECT_EQ(Notify(kKelvadiEvent, Recorded(1, {warm, cold}, 60)), "");

    ASSERT_EQ(Layers().size(), 3u);
    // Each new layer lies right above the layer the user was on, who is back on it after each.
    EXPECT_EQ(Layers()[0].name, "Background");
    EXPECT_EQ(Layers()[0].pixels.pixels, document.pixels);
    EXPECT_EQ(Layers()[0].opacity, 100);
    EXPECT_EQ(Layers()[1].name, "Cold");
    EXPECT_EQ(Layers()[2].name, "Warm");
    EXPECT_EQ(Layers()[1].opacity, 60);
    EXPECT_EQ(Layers()[2].opacity, 60);
    EXPECT_EQ(host->TargetDocument().target, 0);
    const std::vector<uint8_t> warmPixels = FilteredWith(warm);
    EXPECT_NE(warmPixels, document.pixels);
    EXPECT_EQ(Layers()[2].pixels.pixels, warmPixels);
    EXPECT_EQ(Layers()[1].pixels.pixels, FilteredWith(cold));

    // The filter is played with the preset text and the console flag only.
    ASSERT_EQ(host->FilterPlays().size(), 2u);
    const Descriptor& played = host->FilterPlays()[0];
    ASSERT_EQ(played.entries.size(), 2u);
    EXPECT_EQ(played.Text(kPresetTexts), warm);
    EXPECT_EQ(played.Integer(kConsole, 0), 1);
}

TEST_F(ConsoleReplayTest, NamesOpacityAndOutputModes) {
    const std::string unnamed = PresetText(u"", 10, 10);
    // Without a name the layer is named after the product; without 'pdNo' the opacity stays.
    Notify(kKelvadiEvent, Recorded(1, {unnamed}, std::nullopt));
    ASSERT_EQ(Layers().size(), 2u);
    EXPECT_EQ(Layers()[1].name, "Kelvadi");
    EXPECT_EQ(Layers()[1].opacity, 100);
    EXPECT_EQ(Layers()[1].pixels.pixels, FilteredWith(unnamed));

    // 3, the portrait filter's recorded new layer, is replayed too: no unfiltered copy.
    Notify(kKelvadiEvent, Recorded(3, {PresetText(u"Three", 20, 0)}, 50));
    ASSERT_EQ(Layers().size(), 3u);
    EXPECT_EQ(Layers()[1].name, "Three");
    EXPECT_NE(Layers()[1].pixels.pixels, document.pixels);

    // 0 and unknown modes, and an event id differing only in case, are left alone.
    const size_t plays = host->FilterPlays().size();
    std::string upper = kKelvadiEvent;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    Notify(kKelvadiEvent, Recorded(0, {unnamed}, 50));
    Notify(kKelvadiEvent, Recorded(7, {unnamed}, 50));
    Notify(upper, Recorded(1, {unnamed}, 50));
    EXPECT_EQ(Layers().size(), 3u);
    EXPECT_EQ(host->FilterPlays().size(), plays);
}

TEST_F(ConsoleReplayTest, NewDocumentOutputFiltersACopyOfTheDocument) {
    const std::string text = PresetText(u"Copy", 30, 30);
    Notify(kKelvadiEvent, Recorded(2, {text}, 40));
    ASSERT_EQ(host->Documents().size(), 2u);
    EXPECT_EQ(host->TargetDocumentIndex(), 0);
    EXPECT_EQ(host->Documents()[0].layers[0].pixels.pixels, document.pixels);
    EXPECT_EQ(host->Documents()[1].name, "Copy");
    EXPECT_EQ(host->Documents()[1].layers[0].pixels.pixels, FilteredWith(text));
}

TEST_F(ConsoleReplayTest, EmptyTextsAreSkippedAndReplaysAreCapped) {
    // Texts of a preview that was not shown are empty: nothing to replay.
    const std::string text = PresetText(u"One", 5, 5);
    Notify(kKelvadiEvent, Recorded(1, {"", text, ""}, 80));
    EXPECT_EQ(Layers().size(), 2u);
    EXPECT_EQ(host->FilterPlays().size(), 1u);

    // No filter answers the noise event here: every replay fails, and is said to, but only
    // the first sixteen are tried.
    std::vector<std::string> many(qv::console::kMaxReplaysPerEvent + 3, text);
    const std::string messages = Notify(kDusmereEvent, Recorded(1, many, 80));
    EXPECT_EQ(Layers().size(), 2u + qv::console::kMaxReplaysPerEvent);
    EXPECT_NE(messages.find("Error filtering image!"), std::string::npos);
    EXPECT_NE(messages.find("only the first 16"), std::string::npos);
}

TEST_F(ConsoleReplayTest, CancelledReplayTakesItsCopyBackAndStops) {
    host->CancelFilterPlays(1);
    const std::string messages =
        Notify(kKelvadiEvent, Recorded(1, {PresetText(u"A", 1, 1), PresetText(u"B", 2, 2)}, 70));
    EXPECT_EQ(messages, "");
    ASSERT_EQ(Layers().size(), 1u);
    EXPECT_EQ(Layers()[0].pixels.pixels, document.pixels);
    EXPECT_EQ(host->FilterPlays().size(), 1u);
}

TEST_F(ConsoleReplayTest, FailuresAreReportedAndTheUserStaysWhereHeWas) {
    // Unreadable filtering data.
    Descriptor missing;
    missing.Put(kOutputMode, IntegerValue(1));
    EXPECT_NE(Notify(kKelvadiEvent, missing).find("Error reading filtering data!"),
              std::string::npos);
    EXPECT_EQ(Layers().size(), 1u);

    // A layer that cannot be duplicated is not replayed; the next preset still is.
    host->FailNextDuplicate();
    const std::string messages =
        Notify(kKelvadiEvent, Recorded(1, {PresetText(u"A", 1, 1), PresetText(u"B", 2, 2)}, 70));
    EXPECT_NE(messages.find("Error duplicating layer!"), std::string::npos);
    ASSERT_EQ(Layers().size(), 2u);
    EXPECT_EQ(Layers()[1].name, "B");
    EXPECT_EQ(host->FilterPlays().size(), 1u);
    EXPECT_EQ(host->TargetDocument().target, 0);
}

TEST_F(ConsoleReplayTest, EntryMessagesAndNotifierLifetime) {
    // Start-up registered one idle and one all-events notifier; a second start-up adds none.
    EXPECT_EQ(host->NotifierCount(qv::FourCC("Idle")), 1u);
    EXPECT_EQ(host->NotifierCount(qv::FourCC("All ")), 1u);
    EXPECT_EQ(host->SendInterface(pshost::kSPStartupSelector), 0);
    EXPECT_EQ(host->NotifierCount(qv::FourCC("All ")), 1u);

    // The first idle event plays the console's own event, silently: its entry learns its file
    // and shows nothing. The sixth idle event is the last one the console hears.
    host->Idle();
    const auto& log = host->Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "message PS Photoshop Do It"), log.end());
    for (int i = 2; i <= 5; ++i) {
        host->Idle();
    }
    EXPECT_EQ(host->NotifierCount(qv::FourCC("Idle")), 1u);
    host->Idle();
    EXPECT_EQ(host->NotifierCount(qv::FourCC("Idle")), 0u);

    // Silent "Do It" shows nothing; About from another caller does nothing.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(host->SendDoIt(pshost::kDialogSilent), 0);
    EXPECT_EQ(host->SendInterface(pshost::kSPAboutSelector), 0);
    const std::string about = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(about.find("Qorvane Plug-in Console v2.5.5"), std::string::npos);
    EXPECT_EQ(about.find("Do It"), std::string::npos);

    // Shutdown removes the notifier and hands every suite back.
    EXPECT_EQ(host->SendInterface(pshost::kSPShutdownSelector), 0);
    EXPECT_EQ(host->NotifierCount(qv::FourCC("All ")), 0u);
    EXPECT_EQ(host->OpenSuites(), 0);
}

}  // namespace
