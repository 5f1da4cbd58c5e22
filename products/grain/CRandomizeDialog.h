#pragma once
// The variants dialog, "VARIMUSE": five variants of the filter window's settings rendered
// live through the window's filter queue (the panel, RandomizeDialogUX.h). OK with at least
// one variant selected ends it with the selected variants' value lists in variant order
// (GetChosenValues), which the filter window makes its preview tabs; OK without a selection
// is refused with a message and the dialog stays open. The window gives the dialog its queue
// and its roll history before showing it (DoModal with kTitle). UI thread only.

#include <cstdint>
#include <vector>

#include "foundation/CValueList.h"
#include "ui/controls/CGenericDialog.h"
#include "ui/controls/DisplayScale.h"

class CLayoutGroupUX;
class CPhotoApplication;
class FilterQueue;

namespace ux {
class RandomizeDialogUX;
}

namespace kelvadi {

class RandomizeHistory;

class CRandomizeDialog : public CGenericDialog {
public:
    static constexpr char16_t kTitle[] = u"VARIMUSE";
    // The dialog's fixed client size in logical units.
    static constexpr int32_t kWidth = 1280, kHeight = 752;
    struct Size {
        int32_t width = 0, height = 0;
        bool operator==(const Size&) const = default;
    };

    // The application gives the session's values and the function object's images; it must
    // outlive the dialog.
    explicit CRandomizeDialog(CPhotoApplication* application);
    ~CRandomizeDialog() override;

    // Both are the filter window's and must outlive the dialog.
    void SetFilterQueue(FilterQueue* queue) { filterQueue = queue; }
    void SetHistory(RandomizeHistory* rolls) { history = rolls; }

    // Builds the client area: the layout group with the panel, opened on the session's values
    // and the function object's images.
    void CreateControls() override;
    // Sizes the window to its fixed size (within the screen it opens on) and lays it out.
    void OnWindowCreated() override;
    // Lays the panel out again over the new client area.
    void AfterResize() override;
    bool CanOK() override;
    bool CanCancel(bool fromClose) override;
    void OnActivate(bool active) override;

    const std::vector<CValueList>& GetChosenValues() const { return chosen; }
    ux::RandomizeDialogUX* GetPanel() const { return panel; }

    // The fixed client size in device pixels: the logical size at the display scale, but no
    // larger than the work area less the window frame, so that no part of the dialog lies
    // off the screen.
    static Size FixedClientSize(DisplayScale scale, const UiRect& workArea, Size frame);

protected:
    // Tells the user that OK needs a selected variant.
    virtual void ShowNoSelection();

private:
    void LayOut();

    CPhotoApplication* photoApplication;
    FilterQueue* filterQueue = nullptr;
    RandomizeHistory* history = nullptr;
    CLayoutGroupUX* group = nullptr;
    ux::RandomizeDialogUX* panel = nullptr;  // owned by the group
    std::vector<CValueList> chosen;
};

}  // namespace kelvadi
