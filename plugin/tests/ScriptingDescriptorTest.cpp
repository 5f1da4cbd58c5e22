// The settings a filter reads from a played action and records for the host, on the plug-in
// application over the in-memory host (the entry state a Start call would set).

#include "plugin/ScriptingDescriptor.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/presets/CPreset.h"
#include "app/presets/TextElement.h"
#include "app/shell/CPreviewManager.h"
#include "engines/grain/BuildCPU_VLKernels.h"
#include "engines/portrait/BuildCPU_VLKernels.h"
#include "foundation/FourCC.h"
#include "foundation/TextHelpers.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "platform/ui/WidgetApplication.h"
#include "plugin/CPSPluginApplication.h"
#include "plugin/ConsolePresence.h"
#include "plugin/HostEntry.h"
#include "products/grain/CVLFunction.h"
#include "products/grain/KelvadiProduct.h"
#include "products/portrait/CVLFunction.h"
#include "products/portrait/VelisseProduct.h"
#include "tools/plugin-host/TestHost.h"
#include "ui/controls/CFilterParamGroup.h"
#include "ui/controls/CFilterPreviewButton.h"
#include "ui/controls/CGenericDialog.h"
#include "ui/declarative/tests/Ux2DialogTestSupport.h"

namespace qv::plugin {
namespace {

using qv::pluginhost::DataValue;
using qv::pluginhost::Descriptor;
using qv::pluginhost::IntegerValue;
using qv::pluginhost::TestHost;

// One code names a setting in both places: kDensity, for instance, is a key of the session's
// values and of a played descriptor. kOutputType and kPresetTexts are looked up only in
// descriptors here, not among the session's values.
constexpr uint32_t kOutputMode = FourCC("pdOu");
constexpr uint32_t kOutputType = FourCC("pdOt");
constexpr uint32_t kPresetTexts = FourCC("pdRw");
constexpr uint32_t kOpacity = FourCC("pdNo");
constexpr uint32_t kConsole = FourCC("cnRn");
constexpr uint32_t kOutputAll = FourCC("pdOp");
constexpr uint32_t kSelection = FourCC("stvS");
constexpr uint32_t kDensity = FourCC("kdGd");
constexpr uint32_t kBlueYellow = FourCC("st4L");
constexpr uint32_t kResolution = FourCC("kdRs");

// The pointer leads into the host, so it holds only as long as that TestHost lives.
pshost::FilterRecord* Record(TestHost& host) {
    return &host.Record();
}

// The preset texts of recorded 'pdRw' bytes, split at their NUL bytes.
std::vector<std::string> SplitTexts(const std::string& bytes) {
    // Starting with one empty text makes n NUL bytes give n + 1 texts: "a\0b" gives two, and no
    // bytes at all give one empty text. A NUL at the end would count as an extra text and fail the
    // size checks.
    std::vector<std::string> texts(1);
    for (const char c : bytes) {
        if (c == '\0') {
            texts.emplace_back();
        } else {
            texts.back() += c;
        }
    }
    return texts;
}

// The result of ReadTextElement is not looked at, so a text without a name and a text with an
// empty name both come back as u"".
std::u16string NameOf(const std::string& text) {
    std::u16string name;
    ReadTextElement(name, AnsiToWide(text), u"Name");
    return name;
}

// Gives each test its own host, entry state and application, wired together by Start. A test may
// call Start again midway to get a new host and default values. The members are declared in the
// order they depend on each other, so the application is destroyed before the host and the host
// before the user folders.
class ScriptingDescriptorTest : public ::testing::Test {
protected:
    void SetUp() override { Start(ScriptingStyle{u"Kelvadi", true}); }
    // The application goes first because it was built on the host's record. The suites are
    // released while the host still exists, and the entry is cleared last so that no pointer to
    // this fixture's host or result is left for the next test.
    void TearDown() override {
        application.reset();
        ReleaseHostSuites();
        CurrentEntry() = HostEntry{};
    }

    void Start(ScriptingStyle style) {
        // When a test starts again, the old application has to go before its host is replaced
        // below, since it was given a pointer to that host's record.
        application.reset();
        host = std::make_unique<TestHost>(pluginhost::Document{});
        HostEntry& entry = CurrentEntry();
        // CurrentEntry is shared by all tests in the process, so it is cleared before the fields
        // needed here are set; a flag set earlier, such as photoshopHost, does not carry over.
        entry = HostEntry{};
        entry.filter = Record(*host);
        entry.basic = host->Record().sSPBasic;
        entry.result = &result;
        application = std::make_unique<CPSPluginApplication>(
            kelvadi::kStandaloneProduct, qv::filter::processor::kd::BuildCPU_VLKernels,
            Record(*host), style);
        // A failure here leaves only Start. Called from SetUp it keeps the test body from running,
        // but a test that calls Start itself goes on after it.
        ASSERT_TRUE(application->SetFunction(new kelvadi::CVLFunction(application.get())));
    }
    // Fetched anew on each call because Start replaces the application; a reference kept from
    // before a Start must not be used after it.
    CValueList& Values() { return application->GetSession()->values; }
    int32_t Value(uint32_t key) { return Values().GetValue(key); }
    // The key must be one of the product's parameters, since the pointer from Find is dereferenced
    // unchecked.
    const CValue& Parameter(uint32_t key) { return *Values().Find(key); }

    // A preset text of the product with the density and id given, the others at their
    // defaults.
    std::string PresetText(int32_t density, int32_t id) {
        CPreset preset;
        for (const CValue& value : Values().entries) {
            // The cast copies only the CValueData part of each value, which is what a preset
            // stores; limits and defaults stay with the session's list.
            preset.entries.push_back(static_cast<const CValueData&>(value));
        }
        // A setting's single value stands under level -1, the level that GetLevelValue and
        // DensityOf also ask for.
        preset.Find(kDensity)->values = {{-1, density}};
        preset.Find(kSelection)->values = {{-1, id}};
        // The id is given both as the selection value and as the preset's own id, so these tests
        // do not tell which of the two the reader takes.
        preset.SetId(id);
        std::u16string text;
        preset.WritePreset(text, &Values(), 4);
        return WideToAnsi(text);
    }

    // Reads the played descriptor; the show-dialog answer. A preset text stops the classic
    // reading that follows (its key is no parameter's), so the answer is then -19.
    bool Read(const Descriptor& played, int16_t expectedCode = 0) {
        // The answer starts as false, so a true can only come from the reader.
        host->SetPlayedDescriptor(played);
        bool show = false;
        EXPECT_EQ(ReadScriptParameters(*application, &show), expectedCode);
        return show;
    }

    const Descriptor& Recorded() {
        const Descriptor* recorded = host->RecordedDescriptor();
        EXPECT_NE(recorded, nullptr);
        static const Descriptor none;
        return recorded ? *recorded : none;
    }

    qv::testing::ScopedUserFolders folders;
    std::unique_ptr<TestHost> host;
    std::unique_ptr<CPSPluginApplication> application;
    // The entry state points at this member, so it has to outlive the application; TearDown drops
    // the pointer.
    int16_t result = 0;
};

TEST_F(ScriptingDescriptorTest, FirstPresetOfThePlayedTextsSetsTheValuesAndTheSelection) {
    const int32_t density = Parameter(kDensity).defaultValue + 3;
    Descriptor played;
    // The two texts are joined by a NUL byte, the same form SplitTexts takes apart. Id 78 would
    // show in the selection if the second text were applied as well.
    played.Put(kPresetTexts,
               DataValue(PresetText(density, 77) + '\0' + PresetText(density + 1, 78)));
    EXPECT_TRUE(Read(played, -19));
    EXPECT_EQ(Value(kDensity), density);
    EXPECT_EQ(Value(kSelection), 77);
    EXPECT_EQ(Value(kConsole), 0);
    // The reader disposes of the host's handle once read.
    EXPECT_EQ(host->DescriptorHandle(), nullptr);
}

TEST_F(ScriptingDescriptorTest, ConsoleFlagIsTakenOnlyWhenItIsOne) {
    // The flag 2 tells a test for exactly one from a test for any nonzero value.
    for (const auto& [flag, expected] : {std::pair{1, 1}, {2, 0}, {0, 0}}) {
        Start(ScriptingStyle{});
        // As the console plays it: a preset text, then the flag.
        Descriptor played;
        played.Put(kPresetTexts, DataValue(PresetText(1, 5)));
        // The flag stands behind the key at which the classic reading stops, so it can only be
        // found by a lookup of its own.
        played.Put(kConsole, IntegerValue(flag));
        // The classic reading stops at the preset text, a key of no parameter.
        Read(played, -19);
        EXPECT_EQ(Value(kConsole), expected) << "cnRn " << flag;
    }
}

TEST_F(ScriptingDescriptorTest, ShowDialogFollowsThePlayOption) {
    for (const auto& [playInfo, shown] : {std::pair{pshost::kPlugInDialogOptional, false},
                                          {pshost::kPlugInDialogRequired, true},
                                          {pshost::kPlugInDialogNone, false}}) {
        host->Record().descriptorParameters->playInfo = playInfo;
        // An empty descriptor has no key that could stop the classic reading, so the code stays 0
        // and only the play option decides the answer.
        EXPECT_EQ(Read(Descriptor{}), shown) << "playInfo " << playInfo;
    }
    bool show = false;
    host->Record().descriptorParameters = nullptr;
    // Without descriptor parameters there is nothing to play: the call still succeeds, and the
    // dialog is asked for.
    EXPECT_EQ(ReadScriptParameters(*application, &show), 0);
    EXPECT_TRUE(show);
    // The descriptor parameters are still null here, which alone gave 0 just above; the error
    // therefore comes from the missing answer pointer.
    EXPECT_EQ(ReadScriptParameters(*application, nullptr), pshost::kErrMissingParameter);
}

TEST_F(ScriptingDescriptorTest, EmptyOrUnreadableTextLeavesTheValues) {
    // A copy, so that it keeps the values as they were. Both texts are read into the same
    // application, and each must leave every entry as it was, compared place by place.
    const CValueList before = Values();
    for (const std::string& text : {std::string(), std::string("not a preset")}) {
        Descriptor played;
        played.Put(kPresetTexts, DataValue(text));
        // The code is -19 for these texts too, since the key itself stops the classic reading,
        // whatever its text holds.
        Read(played, -19);
        for (size_t i = 0; i < before.entries.size(); ++i) {
            EXPECT_TRUE(Values().entries[i].IsEqual(before.entries[i])) << "'" << text << "'";
        }
    }
}

TEST_F(ScriptingDescriptorTest, ClassicKeysAreScaledClampedAndStopAtAnUnknownKey) {
    // Density 0..3 step 1, blue/yellow -20..20 step 1, resolution 1800..7200 step 100.
    Descriptor played;
    played.Put(kDensity, IntegerValue(8));          // above the maximum: 3
    played.Put(kBlueYellow, IntegerValue(-7));      // in range: -7
    played.Put(kResolution, IntegerValue(360099));  // 3600.99 steps, truncated: 3600
    Read(played);
    EXPECT_EQ(Value(kDensity), 3);
    EXPECT_EQ(Values().GetLevelValue(-1, kDensity), 3);
    EXPECT_EQ(Value(kBlueYellow), -7);
    // The played number is divided by the step: 360099 / 100 is 3600.99, cut to 3600, which lies
    // within 1800..7200 and is not clamped. Density and blue/yellow have a step of 1 and keep
    // their played size.
    EXPECT_EQ(Value(kResolution), 3600);

    // A new application brings back the defaults, which the last two checks compare with; the
    // first half left -7 and 3600 behind.
    Start(ScriptingStyle{});
    Descriptor unknown;
    unknown.Put(kDensity, IntegerValue(2));
    unknown.Put(FourCC("npYH"), IntegerValue(1));
    // A value in range, which would be taken if reading went on past the unknown key.
    unknown.Put(kBlueYellow, IntegerValue(3));
    unknown.Put(kResolution, IntegerValue(-250));  // below the minimum, would give 1800
    Read(unknown, -19);
    EXPECT_EQ(Value(kDensity), 2);  // read before the unknown key
    EXPECT_EQ(Value(kBlueYellow), Parameter(kBlueYellow).defaultValue);  // never reached
    EXPECT_EQ(Value(kResolution), Parameter(kResolution).defaultValue);
}

TEST_F(ScriptingDescriptorTest, CurrentSettingsAreRecordedAsOneNamedPreset) {
    Values().SetValue(kDensity, Parameter(kDensity).defaultValue + 2);
    Values().SetValue(kSelection, 12);
    Values().SetValue(kOpacity, 40);
    ASSERT_EQ(WriteScriptParameters(*application), 0);
    const Descriptor& recorded = Recorded();
    ASSERT_EQ(recorded.entries.size(), 3u);
    // The order counts on playback: entries are read in turn and the classic reading stops at the
    // preset texts, so the output mode is reached only because it stands before them.
    EXPECT_EQ(recorded.entries[0].first, kOutputMode);
    EXPECT_EQ(recorded.entries[1].first, kPresetTexts);
    EXPECT_EQ(recorded.entries[2].first, kOpacity);
    EXPECT_EQ(recorded.Integer(kOutputMode, -1), 0);
    EXPECT_EQ(recorded.Integer(kOpacity, -1), 40);
    // With this option as its play option a filter shows no dialog, as
    // ShowDialogFollowsThePlayOption checks.
    EXPECT_EQ(host->Record().descriptorParameters->recordInfo, pshost::kPlugInDialogOptional);
    const std::vector<std::string> texts = SplitTexts(recorded.Text(kPresetTexts));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(NameOf(texts[0]), u"Kelvadi");

    // Played back, the text gives the same values and selection.
    Start(ScriptingStyle{});
    // The texts are copies, so they outlast the host that recorded them; the reference to the
    // recorded descriptor does not.
    Descriptor played;
    played.Put(kPresetTexts, DataValue(texts[0]));
    Read(played, -19);
    EXPECT_EQ(Value(kDensity), Parameter(kDensity).defaultValue + 2);
    EXPECT_EQ(Value(kSelection), 12);
}

TEST_F(ScriptingDescriptorTest, ProductWithoutPresetNameRecordsAnUnnamedPreset) {
    Start(ScriptingStyle{});
    Values().SetValue(kOutputMode, 1);
    ASSERT_EQ(WriteScriptParameters(*application), 0);
    // No previews were kept, so the output type is left out even though the output mode is 1; the
    // preview tests below expect it in that mode.
    EXPECT_EQ(Recorded().Find(kOutputType), nullptr);
    const std::vector<std::string> texts = SplitTexts(Recorded().Text(kPresetTexts));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(NameOf(texts[0]), u"");
    EXPECT_EQ(Recorded().Integer(kOutputMode, -1), 1);
}

TEST_F(ScriptingDescriptorTest, HostThatDoesNotRecordGetsNothing) {
    // A host without write procedures is one that is not recording. That counts as success, not as
    // an error.
    host->Record().descriptorParameters->writeDescriptorProcs = nullptr;
    EXPECT_EQ(WriteScriptParameters(*application), 0);
    EXPECT_EQ(host->RecordedDescriptor(), nullptr);
}

// A window whose only control is the group the preview buttons go into.
class PreviewWindow : public CGenericDialog {
public:
    using CGenericDialog::CGenericDialog;
    void CreateControls() override {
        // The window holds the group as its child; the member below only points at it.
        group = static_cast<CFilterParamGroup*>(AddChildOrDelete(new CFilterParamGroup(this, u"")));
    }
    // Null until CreateControls has run, so the window must be created before the preview manager
    // is given the group.
    CFilterParamGroup* group = nullptr;
};

// The filter window's previews: three shown, each with its own density.
class PreviewRecordingTest : public ScriptingDescriptorTest {
protected:
    void SetUp() override {
        ScriptingDescriptorTest::SetUp();
        // The plug-in tests that run before may have taken the platform away.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // Qt reads the platform variable when its application is made, so it is set before this
        // call. The final 0 in setenv keeps a platform already chosen in the environment.
        ASSERT_TRUE(qv::platform::EnsureWidgetApplication());
        window = std::make_unique<PreviewWindow>(application.get());
        ASSERT_TRUE(window->CreateModeless(nullptr, u"Previews", false));
        previews = std::make_unique<CPreviewManager>(application.get(), window->group, 5);
        ASSERT_TRUE(previews->CreatePreviewButtons());
        for (int32_t n = 0; n < 3; ++n) {
            // The previews get the densities min, min + 1 and min + 2, so each recorded text can
            // be traced back to its preview.
            Values().SetValue(kDensity, Parameter(kDensity).min + n);
            CValueDataList values;
            for (const CValue& value : Values().entries) {
                values.entries.push_back(static_cast<const CValueData&>(value));
            }
            ASSERT_TRUE(previews->AddPreview(&values));
        }
        ASSERT_EQ(previews->VisibleCount(), 3);
        // The first preview is current: the session holds its values when another is chosen.
        Values().SetValue(kDensity, Parameter(kDensity).min);
        // The index counts from zero, so this chooses the second preview, recorded later as
        // "Kelvadi 2". The loop above left the density at min + 2, which is why it was first set
        // back to the first preview's value.
        ASSERT_TRUE(previews->SelectPreview(1));
        // The previews count only for an output outside the current layer;
        // CurrentLayerOutputIgnoresThePreviews sets the mode back to 0 to show it.
        Values().SetValue(kOutputMode, 1);
    }
    void TearDown() override {
        // The manager was given the application and the window's group, so it goes before both,
        // and the window before the application it was built on. Resetting is harmless where the
        // test has already closed the previews.
        previews.reset();
        window.reset();
        ux2::test::DropWaiting();
        ScriptingDescriptorTest::TearDown();
    }
    // The window closes: its previews give their presets and go before the record is made.
    int16_t RecordAfterTheWindowCloses() {
        // The presets must be handed over while the manager exists; the record is then made from
        // what the application kept.
        application->KeepPreviewPresets(previews.get());
        previews.reset();
        return WriteScriptParameters(*application);
    }
    int32_t DensityOf(const std::string& text) {
        CPreset preset;
        preset.ReadPreset(AnsiToWide(text), &Values());
        const CValueData* density = preset.Find(kDensity);
        // A missing density gives -1, which lies outside the range 0..3 and so cannot pass for a
        // recorded one.
        return density ? density->GetValue(-1) : -1;
    }

    std::unique_ptr<PreviewWindow> window;
    std::unique_ptr<CPreviewManager> previews;
};

TEST_F(PreviewRecordingTest, OutputAllRecordsEveryShownPreviewNamedByItsNumber) {
    Values().SetValue(kOutputAll, 1);
    ASSERT_EQ(RecordAfterTheWindowCloses(), 0);
    EXPECT_EQ(Recorded().Integer(kOutputType, -1), 1);
    const std::vector<std::string> texts = SplitTexts(Recorded().Text(kPresetTexts));
    ASSERT_EQ(texts.size(), 3u);
    const int32_t lowest = Parameter(kDensity).min;
    for (int32_t n = 0; n < 3; ++n) {
        EXPECT_EQ(NameOf(texts[n]), u"Kelvadi " + AnsiToWide(std::to_string(n + 1)));
        // The first text must hold the lowest density, although the session had moved on to
        // another preview: choosing the second one kept the first one's values.
        EXPECT_EQ(DensityOf(texts[n]), lowest + n);
    }
}

TEST_F(PreviewRecordingTest, OneOutputRecordsTheSelectedPreview) {
    ASSERT_EQ(RecordAfterTheWindowCloses(), 0);
    const std::vector<std::string> texts = SplitTexts(Recorded().Text(kPresetTexts));
    ASSERT_EQ(texts.size(), 1u);
    // The number is the preview's place among those shown, not its place in the record, so the
    // only text recorded is still number 2.
    EXPECT_EQ(NameOf(texts[0]), u"Kelvadi 2");
    EXPECT_EQ(Recorded().Integer(kOutputType, -1), 1);
}

TEST_F(PreviewRecordingTest, CurrentLayerOutputIgnoresThePreviews) {
    // The output mode wins: with 0, output all has no effect, and the one preset is named without
    // a number.
    Values().SetValue(kOutputMode, 0);
    Values().SetValue(kOutputAll, 1);
    ASSERT_EQ(RecordAfterTheWindowCloses(), 0);
    EXPECT_EQ(Recorded().Find(kOutputType), nullptr);
    const std::vector<std::string> texts = SplitTexts(Recorded().Text(kPresetTexts));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(NameOf(texts[0]), u"Kelvadi");
}

// The portrait plug-in's reading and recording.
class PortraitScriptingTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<TestHost>(pluginhost::Document{});
        HostEntry& entry = CurrentEntry();
        entry = HostEntry{};
        entry.filter = &host->Record();
        entry.basic = host->Record().sSPBasic;
        entry.result = &result;
        application = std::make_unique<CPSPluginApplication>(
            velisse::kStandaloneProduct, vl::BuildCPU_VLKernels, &host->Record(),
            ScriptingStyle{u"", false, true, true}, OutputRules{true, u""});
        ASSERT_TRUE(application->SetFunction(new velisse::CVLFunction(application.get())));
    }
    // Same order as in the grain fixture: application, suites, then the entry that points into the
    // host.
    void TearDown() override {
        application.reset();
        ReleaseHostSuites();
        CurrentEntry() = HostEntry{};
    }
    CValueList& Values() { return application->GetSession()->values; }
    // Only the result code is returned; the show-dialog answer is required by the call but
    // dropped.
    int16_t Read(const Descriptor& played) {
        host->SetPlayedDescriptor(played);
        bool show = false;
        return ReadScriptParameters(*application, &show);
    }

    qv::testing::ScopedUserFolders folders;
    std::unique_ptr<TestHost> host;
    std::unique_ptr<CPSPluginApplication> application;
    int16_t result = 0;
};

TEST_F(PortraitScriptingTest, EnumeratedClassicValuesAndTheLayeredOutput) {
    Descriptor played;
    pluginhost::DescriptorValue size;
    size.type = pshost::kTypeEnumerated;
    size.unit = FourCC("tpPs");
    size.enumerated = FourCC("psLg");
    played.Put(FourCC("vlPs"), size);
    played.Put(kOutputMode, IntegerValue(3));
    // Both played keys belong to parameters, so nothing stops the reading and the code is 0, not
    // -19.
    EXPECT_EQ(Read(played), 0);
    EXPECT_EQ(Values().GetValue(FourCC("vlPs")), 3);
    EXPECT_EQ(Values().GetValue(kOutputMode), 1);  // played 3 runs as a new layer
}

TEST_F(PortraitScriptingTest, NewLayerIsRecordedInItsLayeredFormOnALayer) {
    Values().SetValue(kOutputMode, 1);
    // The layer's number is 0 on purpose of the comparison: a set pointer to 0 still counts as a
    // layer, and only a null pointer means a flat document.
    const int32_t layer = 0;
    pshost::DocumentInfo onLayer{&layer};
    pshost::DocumentInfo flat{nullptr};
    for (const auto& [info, recorded] :
         {std::pair{&onLayer, 3}, {&flat, 1}, {static_cast<pshost::DocumentInfo*>(nullptr), 1}}) {
        // The infos are locals of this test. The last case sets the record's pointer to null, so
        // it does not point at them once the test has returned.
        host->Record().documentInfo = info;
        ASSERT_EQ(WriteScriptParameters(*application), 0);
        ASSERT_NE(host->RecordedDescriptor(), nullptr);
        const Descriptor written = host->TakeRecordedDescriptor();
        // On a layer, mode 1 is written as 3, and the test above shows 3 being read back as 1, so
        // a recorded action plays with the setting it was made with. A flat document and a host
        // without document info both keep 1.
        EXPECT_EQ(written.Integer(kOutputMode, -1), recorded);
        EXPECT_EQ(written.Find(kOutputType), nullptr);
        EXPECT_EQ(NameOf(written.Text(kPresetTexts)), u"");
    }
}

// A new layer or document is the console's to make; without the console loaded the result
// goes into the current layer rather than nowhere.
TEST_F(ScriptingDescriptorTest, AnOutputElsewhereIsLeftToTheConsoleOnlyWhileItIsLoaded) {
    application->SetNoUI(false);
    Values().SetValue(kOutputMode, 1);
    // The console is looked for in the whole process, so the test can only begin if nothing has it
    // loaded.
    ASSERT_FALSE(IsConsoleLoaded());
    EXPECT_FALSE(application->IsOutputLeftToConsole());

    // Loaded from its path, as a host loads it; found by its name.
    void* console = dlopen(QV_CONSOLE_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(console, nullptr) << dlerror();
    EXPECT_TRUE(IsConsoleLoaded());
    EXPECT_TRUE(application->IsOutputLeftToConsole());
    Values().SetValue(kOutputMode, 2);
    EXPECT_TRUE(application->IsOutputLeftToConsole());
    // Into the current layer, or played without the window: the filter writes itself.
    Values().SetValue(kOutputMode, 0);
    // The console is still loaded here, so the answer changes because of the output mode alone,
    // and below because of the missing window alone.
    EXPECT_FALSE(application->IsOutputLeftToConsole());
    Values().SetValue(kOutputMode, 1);
    application->SetNoUI(true);
    EXPECT_FALSE(application->IsOutputLeftToConsole());
    // Gives the handle back so that the console does not stay loaded for later tests on this
    // test's account. The checks since the load do not end the test when they fail, so this is
    // reached.
    dlclose(console);
}

TEST_F(PortraitScriptingTest, OutsideThePhotoEditorTheOutputGoesIntoTheLayer) {
    Values().SetValue(kOutputMode, 2);
    application->SetNoUI(false);
    // Only this flag changes between the two checks, while mode 2 and the window setting stay the
    // same. TearDown clears it with the rest of the entry.
    CurrentEntry().photoshopHost = true;
    EXPECT_FALSE(application->IsOutputInPlace());
    CurrentEntry().photoshopHost = false;
    EXPECT_TRUE(application->IsOutputInPlace());
}

}  // namespace
}  // namespace qv::plugin
