/*
 * Hosts the randomize panel in a fixed-size modal window and hands back the value lists the user
 * selected. CreateControls builds the panel and feeds it the session's values and the function
 * object's images; OnWindowCreated then fixes the size and lays the panel out over the whole
 * client area. The panel's OK and Cancel callbacks end the dialog, and CanOK and CanCancel stop
 * the panel's filters on the way out.
 */
#include "products/grain/CRandomizeDialog.h"

#include <algorithm>

#include "app/shell/CPhotoApplication.h"
#include "platform/ui/DesktopServices.h"
#include "platform/ui/NativeWindow.h"
#include "products/grain/CVLFunction.h"
#include "products/grain/RandomizeDialogUX.h"
#include "ui/declarative/CLayoutGroupUX.h"

namespace kelvadi {

namespace ui = qv::platform;

CRandomizeDialog::CRandomizeDialog(CPhotoApplication* application)
    : CGenericDialog(application), photoApplication(application) {
    SetRelayoutOnSize(true);
}

CRandomizeDialog::~CRandomizeDialog() = default;

void CRandomizeDialog::CreateControls() {
    if (group == nullptr)
        group = static_cast<CLayoutGroupUX*>(AddChildOrDelete(new CLayoutGroupUX(this, u"")));
    // Without a group, panel stays null too, which is why the later methods test it before use.
    if (group == nullptr)
        return;
    panel = new ux::RandomizeDialogUX(group, this, photoApplication, history, filterQueue);
    group->SetPanel(panel);
    panel->onOK = [this] { EndWithOK(); };
    panel->onCancel = [this] { EndWithCancel(); };
    group->BindPanel();
    // The function object's working image and, unless it runs its final render, its
    // preview target, as the main preview has them.
    qv::filter::xImage* source = nullptr;
    qv::filter::xImage* target = nullptr;
    auto* function = photoApplication != nullptr
                         ? dynamic_cast<CVLFunction*>(photoApplication->GetFunction())
                         : nullptr;
    if (function != nullptr) {
        source = function->GetImage();
        target = function->IsFinal() ? source : function->GetPreviewTargetImage();
    }
    // Static, so a reference to the empty list stays valid after this method returns.
    static const CValueList kNoValues;
    const CValueList* values =
        photoApplication != nullptr ? photoApplication->GetSession()->GetValues() : nullptr;
    panel->Init(values != nullptr ? *values : kNoValues, source, target);
}

CRandomizeDialog::Size CRandomizeDialog::FixedClientSize(DisplayScale scale, const UiRect& workArea,
                                                         Size frame) {
    // Limits a device-pixel size to the work area less the window frame, and to at least 1. With a
    // work area 1920 wide and a frame of 16, a wanted 2400 becomes 1904; a frame wider than the
    // work area gives 1, not a negative size.
    auto limit = [](int32_t wanted, int32_t room) { return std::max(1, std::min(wanted, room)); };
    return {limit(LogicalToDevice(kWidth, scale.x), workArea.Width() - frame.width),
            limit(LogicalToDevice(kHeight, scale.y), workArea.Height() - frame.height)};
}

void CRandomizeDialog::OnWindowCreated() {
    CGenericDialog::OnWindowCreated();
    // The screen the dialog opens on: the filter window's when there is one.
    CGenericDialog* mainWindow = application != nullptr ? application->GetMainWindow() : nullptr;
    const UiRect work = mainWindow != nullptr && mainWindow->GetDialogWindow() != nullptr
                            ? mainWindow->GetMonitorWorkArea()
                            : GetMonitorWorkArea();
    const ui::WindowRect outer = ui::GetWindowScreenRect(GetDialogWindow());
    const ui::WindowRect client = ui::GetWindowClientRect(GetDialogWindow());
    const Size fixed =
        FixedClientSize(GetDisplayScale(), work,
                        {outer.Width() - client.Width(), outer.Height() - client.Height()});
    // An equal minimum and maximum pin the client size. The reduced size goes only into these
    // limits, since SetSizeAndPlace below is given the full kWidth and kHeight.
    SetMinMaxSize(fixed.width, fixed.height, fixed.width, fixed.height);
    SetSizeAndPlace(kWidth, kHeight, true);
    OnValuesChanged(0, true, true);
    LayOut();
}

void CRandomizeDialog::AfterResize() {
    LayOut();
}

void CRandomizeDialog::LayOut() {
    if (group == nullptr)
        return;
    UiRect client;
    GetClientRect(client);
    // Drawing is off while the group is resized, so the single Redraw afterwards shows the
    // finished layout.
    SetDrawingEnabled(false);
    group->SetRect({0, 0, client.Width(), client.Height()});
    SetDrawingEnabled(true);
    Redraw(true, true);
}

bool CRandomizeDialog::CanOK() {
    if (panel == nullptr)
        return false;
    // The selection is read before the filters are cancelled. When it is empty, the dialog stays
    // open with its filters untouched and chosen unchanged.
    std::vector<CValueList> values = panel->SelectedValues();
    if (values.empty()) {
        ShowNoSelection();
        return false;
    }
    panel->CancelFilters();
    chosen = std::move(values);
    return CGenericDialog::CanOK();
}

bool CRandomizeDialog::CanCancel(bool fromClose) {
    if (panel != nullptr)
        panel->CancelFilters();
    return CGenericDialog::CanCancel(fromClose);
}

void CRandomizeDialog::OnActivate(bool active) {
    CGenericDialog::OnActivate(active);
    if (panel != nullptr)
        panel->OnActivated(active);
}

void CRandomizeDialog::ShowNoSelection() {
    ui::ShowMessageBox(GetDialogWindow(), u"Kelvadi", u"Please select at least one preview!\n",
                       ui::MessageBoxIcon::kWarning, ui::MessageBoxButtons::kOk);
}

}  // namespace kelvadi
