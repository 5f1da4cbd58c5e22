// The data-sharing answer, given in its dialog and kept in the preferences, reads back the
// same after the settings are loaded again.

#include <gtest/gtest.h>

#include "app/presets/tests/DialogTestSupport.h"
#include "app/presets/tests/PresetTestOwner.h"
#include "ui/declarative/Ux2MessageDialog.h"

namespace {

using namespace dialogtest;

constexpr int64_t kSharing = qv::FourCC("prDc");
constexpr int64_t kAsk = qv::FourCC("prDa");

// An owner whose preferences declare the two consent values as the product does: sharing
// -1..1 (not answered yet), asking -1..1 (ask).
class ConsentOwner : public presettest::TestOwner {
public:
    ConsentOwner() {
        preferences.entries.push_back(presettest::Parameter(kSharing, -1, 1, -1, 0));
        preferences.entries.push_back(presettest::Parameter(kAsk, -1, 1, 1, 0));
    }
    int32_t Value(int64_t key) {
        const CValue* value = preferences.Find(key);
        return value != nullptr ? value->GetValue(value->currentLevel) : -99;
    }
};

class ConsentPersistenceTest : public DialogTest {
protected:
    qv::testing::ScopedUserFolders folders;
};

TEST_F(ConsentPersistenceTest, TheAnswerAndTheBoxSurviveARestartOfTheSettings) {
    struct Case {
        const char16_t* button;
        bool clearBox;
        int32_t sharing, ask;
    } cases[] = {
        {u"Yes", false, 1, 1},
        {u"No", true, 0, 0},  // the next About command does not ask
        {u"No", false, 0, 1},
    };
    for (const Case& c : cases) {
        {
            ConsentOwner owner;
            ux2::MessageDialog dialog;
            dialog.CreateBacker(450, 200, nullptr);
            dialog.values["A"] = int32_t{1};
            After(20, [&] {
                if (c.clearBox)
                    Click(FindControl<ux2::Checkbox::BackerCheckbox>(*dialog.GetBacker()));
                After(20, [&] {
                    Click(FindControl<ux2::Button::BackerButton>(*dialog.GetBacker(), c.button));
                });
            });
            const bool yes = dialog.ShowModal(nullptr, u"Data Collection", 0);
            owner.preferences.Find(kSharing)->SetValue(yes ? 1 : 0);
            owner.preferences.Find(kAsk)->SetValue(std::get<int32_t>(dialog.values["A"]));
            ASSERT_TRUE(SavePreferences(owner.preferences));
            DropWaiting();
        }
        ConsentOwner restarted;
        ASSERT_EQ(restarted.Value(kSharing), -1);
        ASSERT_TRUE(LoadPreferences(restarted.preferences));
        EXPECT_EQ(restarted.Value(kSharing), c.sharing);
        EXPECT_EQ(restarted.Value(kAsk), c.ask);
    }
}

}  // namespace
