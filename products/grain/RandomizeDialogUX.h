#pragma once
// The panel of the variants dialog: five variants of the film-grain settings side by side,
// each rendered live through the filter window's queue, with the switches, variances and
// strengths of the randomizer (VariantRandomizer.h), rolls with undo and redo, selection of
// the variants to keep and one zoom for all previews. From top to bottom: the bar with
// "Undo", "Redo", "RANDOMIZE", the title, "SELECT ALL", "OK" and "CANCEL"; the GRAIN, TONE,
// COLOR and TONING boxes with their on/off toggles, value check boxes and "Variance: "
// sliders; the five variant columns (preview, "Strength" slider, "SELECT" box); the zoom row.
//
// Rules shared by every operation:
// - UI thread only. The previews render on the window's queue, which must outlive the panel;
//   every variant's job is cancelled before the dialog ends (OK and CANCEL) and when the
//   panel goes.
// - The previews render on the source reduced to the size of a variant preview (and a
//   target of that size); when the source cannot be reduced they render on the images given.
// - The roll history belongs to the filter window: the rolls, strengths and switches come
//   back when the dialog opens again in the same window; which variants were selected does
//   not.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "foundation/CValue.h"
#include "foundation/CValueList.h"
#include "image/ReducedImages.h"
#include "products/grain/VariantRandomizer.h"
#include "ui/declarative/UxLeafElements.h"
#include "ui/declarative/UxPyramidViewer.h"
#include "ui/declarative/UxStrip.h"
#include "ui/viewer/CViewerController.h"
#include "ui/viewer/DMViewerImageProviderController.h"

class CLayoutGroupUX;
class CPhotoApplication;
class FilterQueue;

namespace kelvadi {
class CRandomizeDialog;
class RandomizeHistory;
}  // namespace kelvadi

namespace ux {

class RandomizeDialogUX : public HeadPanel {
public:
    static constexpr int32_t kVariantCount = 5;
    // Layout constants in logical units.
    static constexpr float kCheckboxWidth = 70, kCheckboxHeight = 30;
    static constexpr float kSliderWidth = 234, kSliderHeight = 25;
    static constexpr float kStrengthRowHeight = 25, kSelectRowHeight = 30;
    // The room of one variant preview in the dialog's fixed size, which the previews' images
    // are reduced to fit.
    static constexpr int32_t kPreviewWidth = 250, kPreviewHeight = 340;

    RandomizeDialogUX(CLayoutGroupUX* group, kelvadi::CRandomizeDialog* dialog,
                      CPhotoApplication* application, kelvadi::RandomizeHistory* history,
                      FilterQueue* queue);
    ~RandomizeDialogUX() override;

    void Declare() override;
    // When activated: RefreshAll(false).
    virtual void OnActivated(bool active);
    // Opens the panel on the values and the images: the randomizer's base and switches, one
    // provider controller per variant on the shared link, the images, then the first roll
    // (or the last state of the history) and the previews. False without a dialog or queue.
    bool Init(const CValueList& values, qv::filter::xImage* source, qv::filter::xImage* target);

    // The control actions.
    void Undo();
    void Redo();
    void Randomize();
    void SelectAll();
    void OK();
    void Cancel();
    // GRAIN (1), TONE (2), COLOR (3, which switches groups 3 and 4) or TONING (5).
    void ToggleGroup(int32_t group, bool on);
    void SetBlackAndWhite(bool on);
    void ToggleValue(int32_t valueId, bool on);
    // The COLOR slider (group 3) sets groups 3 and 4.
    void SetVariance(int32_t group, int32_t variance);
    // The slider's position, 0..200.
    void SetStrength(int32_t variant, int32_t position);
    void Select(int32_t variant, bool on);
    void ZoomStep(bool in);
    // Slider positions -100..100: 10 % to 100 % and 100 % to 400 %.
    void ZoomSlider(int32_t position);
    // A drop-down item: a zoom in percent, or 0 for "Best Fit".
    void ZoomItem(int32_t zoom);

    void RefreshAll(bool restart);
    void UpdateGroupEnabled(int32_t group);
    void UpdatePreviews(bool restart);
    void UpdateZoomControls();
    void ZoomTo(int32_t zoom);
    // Every variant's filter job is cancelled, the last variant first.
    void CancelFilters();

    // The values of the selected variants in variant order.
    std::vector<CValueList> SelectedValues() const;
    bool IsSelected(int32_t variant) const { return selected[static_cast<size_t>(variant)] != 0; }

    std::function<void()> onOK;
    std::function<void()> onCancel;

    kelvadi::VariantRandomizer& Randomizer() { return randomizer; }
    CViewerController& ViewerController() { return *viewerController; }
    int32_t Link() const { return link; }
    DMViewerImageProviderController* Providers(int32_t variant) const;
    pyramid_viewer* Viewer(int32_t variant) const { return viewers[static_cast<size_t>(variant)]; }
    checkbox* ValueBox(int32_t valueId) const { return valueBoxes.at(valueId); }
    checkbox* SelectBox(int32_t variant) const { return selectBoxes[static_cast<size_t>(variant)]; }
    const CValue& ZoomValue() const { return zoomValue; }
    const CValue& ZoomSliderValue() const { return zoomSliderValue; }
    button* UndoButton() const { return undoButton; }
    button* RedoButton() const { return redoButton; }
    // The variant images the previews render; null when the given ones are used.
    qv::filter::xImage* VariantSource() const { return variantImages.source.get(); }

private:
    struct GroupBox {
        bag* content = nullptr;
        checkbox* toggle = nullptr;
        slider* variance = nullptr;
    };

    bag* MakeTopBar();
    bag* MakeGroupRow();
    // A group box titled title, its check boxes, and what its toggle and slider set.
    bag* MakeGroupBox(int32_t group, const char16_t* title, float width,
                      const std::vector<std::pair<int32_t, const char16_t*>>& values);
    bag* MakePreviewRow();
    bag* MakeZoomRow();
    checkbox* MakeValueBox(int32_t valueId, const char16_t* label);
    void OnLayoutApplied();
    void StoreZoom();
    void Redraw();
    void RedrawElement(element* e);
    void EnableElement(element* e, bool enabled);

    CLayoutGroupUX* layoutGroup;
    const int32_t variantCount = kVariantCount;
    // The images first: the jobs that write them and the viewers that read them go before.
    ui::image::ReducedImages variantImages;
    kelvadi::VariantRandomizer randomizer;
    kelvadi::RandomizeHistory* history;
    FilterQueue* queue;
    std::vector<std::unique_ptr<DMViewerImageProviderController>> providers;
    // Goes before the providers: its scale-downs read their images.
    std::unique_ptr<CViewerController> viewerController;
    int32_t link = 0;
    std::array<pyramid_viewer*, kVariantCount> viewers{};
    std::array<slider*, kVariantCount> strengthSliders{};
    std::array<int32_t, kVariantCount> selected{};
    std::array<checkbox*, kVariantCount> selectBoxes{};
    std::map<int32_t, GroupBox> groups;
    checkbox* blackAndWhiteBox = nullptr;
    std::map<int32_t, bag*> colorPanels;  // 3 colour mode, 4 black-and-white mode
    bag* colorRow = nullptr;
    std::map<int32_t, checkbox*> valueBoxes;
    button* undoButton = nullptr;
    button* redoButton = nullptr;
    generic_slider* zoomSlider = nullptr;
    drop_down* zoomDropDown = nullptr;
    bool firstLayout = true;
    CValue zoomValue;
    CValue zoomSliderValue;
    std::unique_ptr<item_text_provider> zoomTexts;
    kelvadi::CRandomizeDialog* dialog;
    CPhotoApplication* application;
};

}  // namespace ux
