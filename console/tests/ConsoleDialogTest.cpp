// The console dialog offscreen over the test host's action system (the console linked in,
// the film-grain filter loaded from its file): the product table, each product's presets read
// and written against its own parameters, the enable rules and the runs of a preset.

#include "console/CQorvaneConsoleDlg.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/PresetTree.h"
#include "console/CConsoleApplication.h"
#include "console/ConsoleEntry.h"
#include "console/ConsoleNotifier.h"
#include "console/ConsoleProducts.h"
#include "console/ConsoleSuites.h"
#include "foundation/FourCC.h"
#include "foundation/TextHelpers.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "platform/ui/WidgetApplication.h"
#include "plugin/HostEntry.h"
#include "products/grain/CVLFunction.h"
#include "products/grain/KelvadiProduct.h"
#include "products/portrait/CGenericFile.h"
#include "tools/plugin-host/ActionHost.h"
#include "tools/plugin-host/DocumentFile.h"
#include "ui/controls/CFilterDropDown.h"
#include "ui/controls/CPushButton.h"
#include "ui/declarative/tests/Ux2DialogTestSupport.h"

namespace qv::console {
namespace {

// Row of Kelvadi 3 in ConsoleProductTable(); it has to follow any change in the order of the rows.
constexpr int32_t kKelvadi = 3;
constexpr uint32_t kBrightness = qv::FourCC("kdBs");

// Answers the questions from a queue and records what the dialog says.
class TestConsoleDialog : public CQorvaneConsoleDlg {
public:
    bool Ask(const std::u16string& question) override {
        questions.push_back(question);
        // With no answer queued the reply is false, so a question the test did not expect is
        // declined, and it still shows up in questions.
        const bool answer = !answers.empty() && answers.front();
        if (!answers.empty()) {
            answers.pop_front();
        }
        return answer;
    }
    void Tell(const std::u16string& message) override { messages.push_back(message); }

    std::deque<bool> answers;
    std::vector<std::u16string> questions;
    std::vector<std::u16string> messages;
};

// Gives every test a fresh test host with one document and the film-grain filter, plus user
// folders of its own. Tests usually save a preset first, then open the dialog, choose a product
// and select the preset by name.
class ConsoleDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to be set before the widget application is created, which is when Qt picks its
        // platform.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ASSERT_TRUE(qv::platform::EnsureWidgetApplication());
        host = std::make_unique<qv::pluginhost::ActionHost>();
        host->AddDocument("Photo", qv::pluginhost::MakeSyntheticDocument(330, 330, 8, 3));
        // Registered under the event id from the table, which is the id the dialog plays when it
        // runs a preset.
        host->AddFilter(ConsoleProductTable()[kKelvadi].eventId, QV_KELVADI3_PLUGIN);
        // No host message arrives in the dialog tests, so the basic suite that suites are acquired
        // through is put in place by hand.
        qv::plugin::CurrentEntry().basic = host->Basic();
    }
    void TearDown() override {
        // The order matters: the dialog goes while the suites are still usable, the suites go back
        // while the host that supplied them exists, and the entry drops its pointer to the host's
        // basic suite before the host is destroyed.
        dialog.reset();
        ux2::test::DropWaiting();
        ReleaseConsoleSuites();
        qv::plugin::CurrentEntry() = qv::plugin::HostEntry{};
        host.reset();
    }

    // A user preset of the product in its own preset folder, as its program saves one; its
    // file.
    std::u16string SavePreset(int32_t index, const std::u16string& name, uint32_t key,
                              int32_t value) {
        const ConsoleProduct& row = ConsoleProductTable()[static_cast<size_t>(index)];
        // A separate application on the row's product and function, so the preset is written
        // against that product's parameters and into its folder, independent of any open dialog.
        CConsoleApplication application(row.product);
        application.SetFunction(row.makeFunction(&application));
        application.LoadPreferences();
        CValueDataList values;
        values.entries.push_back(CValueData(key, value));
        CPreset* saved = application.SavePreset(name, u"Mine", u"notes", &values);
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns one. The null case is handled in the next line.
        EXPECT_NE(saved, nullptr);
        return saved ? saved->filePath : std::u16string();
    }

    void Open() {
        dialog = std::make_unique<TestConsoleDialog>();
        ASSERT_TRUE(dialog->CreateModeless(nullptr, u"Qorvane Plugin Console", false));
        dialog->OnWindowCreated();  // as the modal run does once the window exists
    }
    // Sets the value behind the drop-down and then calls the selection handler directly, so no
    // popup has to be operated offscreen.
    void Choose(int32_t index) {
        CValue* product = dialog->GetProductDropDown()->GetValueSource();
        product->SetValue(index);
        dialog->SelectConsoleProduct();
    }
    // Groups are tree items as well; requiring a preset behind the item keeps a group of the same
    // name from matching.
    CTreeItem* ItemOf(const std::u16string& name) {
        struct ByName : CTreeItemFinder {
            std::u16string name;
            bool Match(CTreeItem* item) override {
                return PresetOfItem(item) != nullptr && item->GetName() == name;
            }
        } finder;
        finder.name = name;
        return dialog->GetTree()->root.FindItem(finder);
    }
    void Select(const std::u16string& name) {
        CTreeItem* item = ItemOf(name);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_NE(item, nullptr);
        dialog->GetTree()->SetSelectedItem(item, true, true);
    }

    // Declared first and so destroyed last: the temporary folders outlast the dialog and the host.
    qv::testing::ScopedUserFolders folders;
    std::unique_ptr<qv::pluginhost::ActionHost> host;
    std::unique_ptr<TestConsoleDialog> dialog;
};

TEST_F(ConsoleDialogTest, OpensOnVelisseFiveWithTheFourProducts) {
    Open();
    EXPECT_EQ(dialog->GetProductIndex(), 1);
    EXPECT_EQ(dialog->GetEventId(), ConsoleProductTable()[1].eventId);
    const CValue* product = dialog->GetProductDropDown()->GetValueSource();
    EXPECT_EQ(product->items, (std::vector<std::u16string>{u"Velisse 3", u"Velisse 5", u"Dusmere 6",
                                                           u"Kelvadi 3"}));
    // The product name has no number; "Velisse 5" is just the text of the row.
    EXPECT_EQ(dialog->GetPhotoApplication()->GetProduct().name, u"Velisse");
    UiRect client;
    dialog->GetClientRect(client);
    EXPECT_GT(client.bottom - client.top, CPresetManagerDialog::kHeight - 50);
}

TEST_F(ConsoleDialogTest, RunPresetPlaysTheFilterSilentlyWithThePresetFile) {
    const std::u16string file = SavePreset(kKelvadi, u"Bright", kBrightness, 40);
    Open();
    Choose(kKelvadi);
    // Nothing selected, or a group: nothing to run.
    EXPECT_FALSE(dialog->GetRunButton()->IsEnabled());
    // The parent of a preset item is its group, here the "Mine" that SavePreset passes.
    dialog->GetTree()->SetSelectedItem(ItemOf(u"Bright")->GetParent(), true, true);
    EXPECT_FALSE(dialog->GetRunButton()->IsEnabled());
    EXPECT_FALSE(dialog->GetOpenButton()->IsEnabled());
    Select(u"Bright");
    ASSERT_TRUE(dialog->GetRunButton()->IsEnabled());
    EXPECT_TRUE(dialog->GetOpenButton()->IsEnabled());

    // A copy, since the filter changes the layer in place and the comparison at the end needs the
    // old pixels.
    const std::vector<uint8_t> before = host->TargetDocument().layers[0].pixels.pixels;
    dialog->GetRunButton()->OnClick(UiPoint{4, 4});
    EXPECT_TRUE(dialog->messages.empty());
    // ASSERT, because the checks below index the first play.
    ASSERT_EQ(host->FilterPlays().size(), 1u);
    std::u16string text;
    CGenericFile reader;
    reader.SetPath(file);
    ASSERT_TRUE(reader.ReadText(text));
    // The bytes in the descriptor must equal the preset file's text after conversion, which shows
    // that the preset reaches the filter unchanged.
    EXPECT_EQ(host->FilterPlays()[0].Text(qv::FourCC("pdRw")), WideToAnsi(text));
    EXPECT_EQ(host->FilterPlays()[0].Integer(qv::FourCC("cnRn"), 0), 1);
    const auto& log = host->Log();
    // The log entry is what proves the silent mode; the descriptor alone would look the same with
    // the window shown.
    EXPECT_NE(std::find(log.begin(), log.end(), "filter Background silent 0"), log.end());
    EXPECT_NE(host->TargetDocument().layers[0].pixels.pixels, before);
}

TEST_F(ConsoleDialogTest, FailedOrCancelledRuns) {
    SavePreset(kKelvadi, u"Bright", kBrightness, 40);
    Open();
    Choose(kKelvadi);
    Select(u"Bright");
    // A cancel in the filter is the user's choice, not a failure.
    host->CancelFilterPlays(1);
    dialog->GetOpenButton()->OnClick(UiPoint{4, 4});
    EXPECT_TRUE(dialog->messages.empty());
    // The cancelled play is counted too, so the cancel came from the filter's run and not from a
    // run that never started.
    EXPECT_EQ(host->FilterPlays().size(), 1u);
    // A filter the host does not know fails the run: no noise filter is registered here.
    SavePreset(2, u"Quiet", qv::FourCC("stvB"), 10);
    // The preset was saved while the dialog was already open; choosing the product afterwards is
    // what brings it into the tree.
    Choose(2);
    Select(u"Quiet");
    dialog->GetRunButton()->OnClick(UiPoint{4, 4});
    // Compares the whole list, so this also shows that the cancelled run before it added no
    // message.
    EXPECT_EQ(dialog->messages, std::vector<std::u16string>{u"Error running preset!"});
}

TEST_F(ConsoleDialogTest, RenamingKeepsTheProductsOwnValues) {
    const std::u16string file = SavePreset(kKelvadi, u"Bright", kBrightness, 40);
    Open();
    Choose(kKelvadi);
    Select(u"Bright");
    // Sets the new name on the item and then applies the edit, without going through an edit
    // field.
    ItemOf(u"Bright")->SetText(u"Brighter");
    ASSERT_TRUE(dialog->ApplyItemEdit(false));

    // The renamed file still holds the film-grain value (read against a portrait table it
    // would have lost it).
    CConsoleApplication application(kelvadi::kStandaloneProduct);
    // The function comes before the presets are loaded, since its parameter table decides which
    // values are kept on reading.
    application.SetFunction(new kelvadi::CVLFunction(&application));
    application.LoadPreferences();
    application.LoadPresets(false);
    const auto& presets = *application.GetPresets();
    const auto renamed = std::find_if(presets.begin(), presets.end(),
                                      [](const CPreset& p) { return p.name == u"Brighter"; });
    // Guards the dereference below; a rename that never reached the disk ends the test here.
    ASSERT_NE(renamed, presets.end());
    const CValueData* brightness = renamed->Find(kBrightness);
    ASSERT_NE(brightness, nullptr);
    EXPECT_EQ(brightness->GetValue(-1), 40);
}

TEST_F(ConsoleDialogTest, SwitchingProductsAsksToKeepAnotherFolder) {
    Open();
    Choose(kKelvadi);
    const std::u16string other = AnsiToWide((folders.home() / "Elsewhere").string());
    dialog->SetWorkingFolder(other);
    // One answer for the one expected question. A second question would be answered with false and
    // would raise the count checked below.
    dialog->answers = {true};
    Choose(2);
    ASSERT_EQ(dialog->questions.size(), 1u);
    EXPECT_EQ(dialog->questions[0], u"Do you want to save the changes you've made?");
    // A fresh application reads the preferences from disk, so this checks what was saved and not
    // what the dialog holds in memory.
    CConsoleApplication kelvadiSettings(kelvadi::kStandaloneProduct);
    kelvadiSettings.LoadPreferences();
    EXPECT_EQ(kelvadiSettings.GetPreferences()->presetFolder, other);
    // The noise product shows its own folder; no question without a change.
    EXPECT_NE(dialog->GetWorkingFolder(), other);
    // Going back asks nothing, because the noise product's folder was not touched; the count stays
    // at 1 and the folder kept earlier appears again.
    Choose(kKelvadi);
    EXPECT_EQ(dialog->questions.size(), 1u);
    EXPECT_EQ(dialog->GetWorkingFolder(), other);
}

TEST_F(ConsoleDialogTest, DoItLearnsTheConsolesFileAndOpensNothingWhenSilent) {
    ASSERT_TRUE(host->LoadConsole(QV_CONSOLE_PLUGIN, kConsoleEventId)) << host->Error();
    int32_t self = 0;
    pshost::PIActionParameters parameters{pshost::kDialogSilent, 0, nullptr};
    // The message points at parameters, so changing playInfo further down is enough to alter the
    // next call.
    pshost::PSActionsPlugInMessage message{{0, &self, nullptr, host->Basic()}, &parameters};
    bool opened = false;
    // The callback takes the place of the real dialog and merely records that it was asked for, so
    // nothing modal blocks the test.
    EXPECT_EQ(RunAutoPluginMain(pshost::kPSPhotoshopCaller, pshost::kPSDoItSelector, &message,
                                [&] { opened = true; }),
              0);
    EXPECT_FALSE(opened);
    EXPECT_EQ(ConsolePluginPath(), AnsiToWide(QV_CONSOLE_PLUGIN));
    // Asked for its dialog, the entry runs it; a message without its data is refused.
    parameters.playInfo = pshost::kPlugInDialogDisplay;
    EXPECT_EQ(RunAutoPluginMain(pshost::kPSPhotoshopCaller, pshost::kPSDoItSelector, &message,
                                [&] { opened = true; }),
              0);
    // The flag was still false after the silent call, so it can only have been set by the second
    // one.
    EXPECT_TRUE(opened);
    // The empty callback is enough here, as the null message is refused with an error code before
    // a dialog is due.
    EXPECT_EQ(RunAutoPluginMain(pshost::kPSPhotoshopCaller, pshost::kPSDoItSelector, nullptr, {}),
              pshost::kSPBadParameterError);
}

}  // namespace
}  // namespace qv::console
