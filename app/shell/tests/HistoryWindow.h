#pragma once
// A filter window for the drop-down and preview tests: a modeless dialog over a test photo
// application whose undo, redo and go-to run on the session's history, with the session's
// parameters declared by the test and the controls it adds.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/shell/tests/TestPhotoApplication.h"
#include "foundation/RecordValueChanges.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/WidgetApplication.h"
#include "ui/controls/CGenericDialog.h"

namespace shelltest {

// A parameter of 0 .. 1000 that undo and redo restore.
inline CValue HistoryParameter(int64_t key, const char16_t* label) {
    CValue value(key, label, nullptr, nullptr, 0, 1000, 0, 1, 1, 0, 0, -1, -1, nullptr, false);
    value.categoryFlags = CSessionHistory::kHistoryCategory;
    return value;
}

class HistoryWindow : public CGenericDialog {
public:
    explicit HistoryWindow(TestPhotoApplication* application)
        : CGenericDialog(application), session(application->GetSession()) {
        session->GetHistory()->SetOwner(application);
    }

    void CreateControls() override {
        for (const auto& add : controls)
            add(*this);
    }
    CSessionHistory* History() { return session->GetHistory(); }
    bool Undo() override { return History()->Undo(1); }
    bool Redo() override { return History()->Redo(1); }
    bool GoToHistoryEntry(int32_t index) override {
        positions.push_back(index);
        return History()->Restore(index);
    }
    bool CanUndo() override { return History()->CanUndo(); }
    bool CanRedo() override { return History()->CanRedo(); }
    // As the filter window does: the change since the last compared values is one step.
    void NotifyValuesChanged() override {
        ++valueNotices;
        if (!recordsSteps)
            return;
        CValueDataList now = Snapshot();
        RecordValueChanges(previousValues, now, *session->GetValues(), History());
        previousValues = now;
    }
    CValueDataList Snapshot() {
        CValueDataList list;
        for (const CValue& value : session->GetValues()->entries)
            list.entries.push_back(static_cast<const CValueData&>(value));
        return list;
    }

    CSession* session;
    std::vector<std::function<void(HistoryWindow&)>> controls;
    bool recordsSteps = false;
    CValueDataList previousValues;
    std::vector<int32_t> positions;  // every GoToHistoryEntry asked for
    int valueNotices = 0;
};

// Owns the application and the window; Open shows the window with the controls added.
struct HistoryWindowFixture {
    void Open() {
        ASSERT_TRUE(qv::platform::EnsureWidgetApplication());
        window = std::make_unique<HistoryWindow>(&application);
        window->controls = controls;
        window->previousValues = window->Snapshot();
        ASSERT_TRUE(window->CreateModeless(nullptr, u"History", false));
        qv::platform::ShowWindow(window->GetDialogWindow(), true);
    }

    qv::testing::ScopedUserFolders folders;
    TestPhotoApplication application;
    std::vector<std::function<void(HistoryWindow&)>> controls;
    std::unique_ptr<HistoryWindow> window;
};

}  // namespace shelltest
