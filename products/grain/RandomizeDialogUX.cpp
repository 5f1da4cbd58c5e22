/*
 * Builds and runs a dialog that shows several random variants of the current values side by side.
 * Declare creates the elements, and Init then reads their starting states into the randomizer,
 * makes one image provider per variant on the shared queue and fills or restores the history. A
 * change of a group, value, variance or strength goes to the randomizer, is pushed to the history
 * and then sent to the previews. Undo and redo run the other way: the history sets the randomizer,
 * and RefreshAll brings the controls into line. The variants share one zoom through a single
 * viewer link.
 */
#include "products/grain/RandomizeDialogUX.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "app/shell/CPhotoApplication.h"
#include "platform/text/TextConversion.h"
#include "products/grain/CRandomizeDialog.h"
#include "products/grain/RandomizeHistory.h"
#include "ui/controls/CGenericControl.h"
#include "ui/controls/DisplayScale.h"
#include "ui/declarative/CLayoutGroupUX.h"

namespace ux {

namespace {

using namespace kelvadi::KD_RAND;

constexpr int32_t kInitialStrength = 100;  // the slider's position; the variant's strength 50
constexpr int32_t kInitialVariance = 100;
constexpr int32_t kOkFontKind = 6;
constexpr int32_t kToggleFontKind = 7;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int32_t kZoomOutImage = 2207;
constexpr int32_t kZoomInImage = 2206;
constexpr int32_t kTitleWidth = 180, kTitleHeight = 26;

// Tells the viewer controller to zoom about the centre, since the buttons, the slider and the list
// have no pointer position to hold in place.
xPoint Centre() {
    return {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
}

hvstrip* Row(float margin, float spacing) {
    auto* row = new hvstrip;
    row->set_orientation(0);
    row->margin(margin).spacing(spacing);
    return row;
}

vstrip* Column(float margin, float spacing) {
    auto* column = new vstrip;
    column->margin(margin).spacing(spacing);
    return column;
}

spacer* Gap(float w, float h) {
    auto* gap = new spacer;
    gap->size(w, h);
    return gap;
}

// Room that takes what the others leave.
spacer* Flexible() {
    return new spacer;
}

button* Button(const char16_t* text, float w, float h, std::function<void()> click) {
    auto* made = new button;
    made->text(text).size(w, h);
    made->on_click(std::move(click));
    return made;
}

slider* IntegerSlider(const char16_t* text, int32_t maximum, int32_t initial,
                      std::function<void(int)> changed) {
    auto* made = new slider;
    made->integer_bound = true;
    made->minimum = 0;
    made->maximum = maximum;
    // The position lives in the element's own field: Init reads it from there, and RefreshAll
    // writes it back after an undo or redo.
    made->own = initial;
    made->changed = std::move(changed);
    made->text(text).size(RandomizeDialogUX::kSliderWidth, RandomizeDialogUX::kSliderHeight);
    return made;
}

// The zoom drop-down's text: the link's current zoom as "{}%".
class CValueTextFormatterZoom : public item_text_provider {
public:
    explicit CValueTextFormatterZoom(std::function<int32_t()> zoom) : zoom(std::move(zoom)) {}
    // The item index is ignored: whichever item is asked for, the text is the zoom at the moment
    // of the call.
    void item_text(int32_t, std::u16string& out) override {
        out = qv::platform::Utf8ToUtf16(fmt::format("{}%", zoom()));
    }

private:
    std::function<int32_t()> zoom;
};

}  // namespace

RandomizeDialogUX::RandomizeDialogUX(CLayoutGroupUX* group, kelvadi::CRandomizeDialog* dialog,
                                     CPhotoApplication* application,
                                     kelvadi::RandomizeHistory* history, FilterQueue* queue)
    : HeadPanel(group),
      layoutGroup(group),
      history(history),
      queue(queue),
      viewerController(std::make_unique<CViewerController>()),
      zoomValue(0, 10, 400, 100, 1, 400),
      zoomSliderValue(0, -100, 100, 0, 1, 100),
      dialog(dialog),
      application(application) {
    viewerController->SetScalingEnabled(true);
}

RandomizeDialogUX::~RandomizeDialogUX() {
    // The queue is only borrowed, so the end of this dialog does not stop its jobs. They are
    // cancelled first, while the providers and the variant images still exist.
    CancelFilters();
    // The scale-downs read the providers' images.
    viewerController->CancelScaleDowns();
    viewerController.reset();
}

void RandomizeDialogUX::Declare() {
    add({MakeTopBar(), Gap(15, 15), MakeGroupRow(), MakePreviewRow(), MakeZoomRow()});
    // The fit zoom depends on the size of the panes, which is known only once the layout has been
    // applied.
    after_apply = [this] { OnLayoutApplied(); };
}

bag* RandomizeDialogUX::MakeTopBar() {
    hvstrip* bar = Row(10, 0);
    bar->max_height(54);
    bar->shade = 1;
    bar->group_style = 0;
    hvstrip* left = Row(0, 0);
    undoButton = Button(u"Undo", 62, 34, [this] { Undo(); });
    redoButton = Button(u"Redo", 62, 34, [this] { Redo(); });
    // The gaps balance the two sides of the title. Here 62 + 62 + 82 and two gaps of 82 make 370;
    // on the right two gaps of 62 and three buttons of 82 make 370 as well. A button added on one
    // side needs a gap of its width on the other.
    left->add({undoButton, redoButton, Button(u"RANDOMIZE", 82, 34, [this] { Randomize(); }),
               Gap(82, 34), Gap(82, 34), Flexible()});
    // The feature's title.
    auto* title = new label;
    title->text(u"VARIMUSE").size(kTitleWidth, kTitleHeight);
    hvstrip* right = Row(0, 0);
    button* ok = Button(u"OK", 82, 34, [this] { OK(); });
    ok->font_kind(kOkFontKind);
    ok->text_color = kWhite;
    button* cancel = Button(u"CANCEL", 82, 34, [this] { Cancel(); });
    cancel->font_kind(kOkFontKind);
    right->add({Flexible(), Gap(62, 34), Gap(62, 34),
                Button(u"SELECT ALL", 82, 34, [this] { SelectAll(); }), ok, cancel});
    bar->add({left, title, right});
    return bar;
}

checkbox* RandomizeDialogUX::MakeValueBox(int32_t valueId, const char16_t* text) {
    auto* box = new checkbox;
    box->text(text).size(kCheckboxWidth, kCheckboxHeight);
    box->own = 1;
    box->changed = [this, valueId](int on) { ToggleValue(valueId, on != 0); };
    // Init takes the starting flags from this map and RefreshAll writes them back through it, so
    // each value needs an id of its own: a second box under the same id would push the first out
    // of both.
    valueBoxes[valueId] = box;
    return box;
}

bag* RandomizeDialogUX::MakeGroupBox(
    int32_t group, const char16_t* title, float width,
    const std::vector<std::pair<int32_t, const char16_t*>>& values) {
    vstrip* box = Column(0, 0);
    box->size(width, 140);
    hvstrip* header = Row(0, 2);
    header->max_height(43);
    vstrip* titleColumn = Column(0, 0);
    auto* caption = new label;
    caption->text(title).max_height(20);
    titleColumn->add({Gap(8, 8), caption});
    auto* toggle = new checkbox;
    toggle->text(u"On").size(33, 33).font_kind(kToggleFontKind);
    toggle->off_text = u"Off";
    toggle->own = 1;
    toggle->changed = [this, group](int on) { ToggleGroup(group, on != 0); };
    header->add({titleColumn, Flexible(), toggle});

    vstrip* content = Column(2, 4);
    content->framed = true;
    hvstrip* checks = Row(0, 0);
    // The colour group ignores the list of values passed in and builds two panels of its own, one
    // for colour and one for black and white. Both stay in the row, and UpdateGroupEnabled shows
    // one and hides the other.
    if (group == kColor) {
        blackAndWhiteBox = new checkbox;
        blackAndWhiteBox->text(u"B&W").size(kCheckboxWidth, kCheckboxHeight);
        blackAndWhiteBox->changed = [this](int on) { SetBlackAndWhite(on != 0); };
        hvstrip* colour = Row(0, 0);
        colour->add({MakeValueBox(kHue, u"Hue"), MakeValueBox(kSaturation, u"Saturation"),
                     MakeValueBox(kBrightness, u"Brightness")});
        hvstrip* filter = Row(0, 0);
        filter->add({MakeValueBox(kFilter, u"Filter"), MakeValueBox(kResponse, u"Response"),
                     MakeValueBox(kBalance, u"Balance")});
        // Hidden to begin with, to match Init, which starts with the black-and-white group off.
        filter->set_hidden(1);
        colorPanels = {{kColor, colour}, {kBlackAndWhite, filter}};
        checks->add({Gap(10, 10), blackAndWhiteBox, colour, filter, Flexible()});
        colorRow = checks;
    } else {
        for (const auto& [id, text] : values)
            checks->add({MakeValueBox(id, text)});
    }
    hvstrip* sliderRow = Row(0, 0);
    slider* variance = IntegerSlider(u"Variance: ", 100, kInitialVariance,
                                     [this, group](int v) { SetVariance(group, v); });
    sliderRow->add({variance});
    if (group == kTone)
        sliderRow->add({Flexible()});
    content->add({checks, sliderRow});
    box->add({header, content});
    // Only the content is disabled when a group is off. The toggle sits in the header outside it,
    // since otherwise a group once switched off could not be switched on again.
    groups[group] = GroupBox{content, toggle, variance};
    return box;
}

bag* RandomizeDialogUX::MakeGroupRow() {
    hvstrip* row = Row(0, 10);
    row->max_height(140);
    const float wide = kSliderWidth + 24;
    row->add({Flexible(),
              MakeGroupBox(kGrain, u"GRAIN", wide,
                           {{kIntensity, u"Intensity"}, {kGrainColor, u"Color"}}),
              MakeGroupBox(kTone, u"TONE", wide,
                           {{kToneHighlights, u"Highlights"},
                            {kToneMidtones, u"Midtones"},
                            {kToneShadows, u"Shadows"}}),
              MakeGroupBox(kColor, u"COLOR", 340, {}),
              MakeGroupBox(kToning, u"TONING", wide,
                           {{kToningHighlights, u"Highlights"}, {kToningShadows, u"Shadows"}}),
              Flexible()});
    return row;
}

bag* RandomizeDialogUX::MakePreviewRow() {
    hvstrip* row = Row(0, 1);
    row->add({Gap(9, 10)});
    // One column per variant. The viewer, the strength slider and the select box of a variant
    // share its index, and the callbacks capture that index by value because the loop variable is
    // gone when they run.
    for (int32_t i = 0; i < variantCount; ++i) {
        const auto at = static_cast<size_t>(i);
        vstrip* column = Column(0, 2);
        viewers[at] = new pyramid_viewer;
        viewers[at]->min_size(40, 40);
        hvstrip* strengthRow = Row(0, 0);
        strengthRow->max_height(kStrengthRowHeight);
        strengthSliders[at] = IntegerSlider(u"Strength", 200, kInitialStrength,
                                            [this, i](int v) { SetStrength(i, v); });
        strengthRow->add({strengthSliders[at]});
        hvstrip* selectRow = Row(0, 0);
        selectRow->max_height(kSelectRowHeight);
        selectBoxes[at] = new checkbox;
        selectBoxes[at]->text(u"SELECT").size(56, 24).font_kind(kToggleFontKind);
        // The box is tied to the entry in the selection array, so SelectAll can write the entry
        // and merely redraw the box.
        selectBoxes[at]->bound = &selected[at];
        selectBoxes[at]->changed = [this, i](int on) { Select(i, on != 0); };
        selectRow->add({selectBoxes[at]});
        column->add({viewers[at], strengthRow, selectRow});
        row->add({column});
    }
    row->add({Gap(9, 10)});
    return row;
}

bag* RandomizeDialogUX::MakeZoomRow() {
    hvstrip* row = Row(10, 3);
    row->min_height(54).max_height(54);
    row->shade = 1;
    row->group_style = 0;
    // The glyphs are white: a caption colour would fill the round face with it and hide them.
    auto imageButton = [](int32_t image, std::function<void()> click) {
        button* made = Button(u"", 34, 34, std::move(click));
        made->image_button = true;
        made->image = image;
        return made;
    };
    zoomSlider = new generic_slider;
    zoomSlider->parameter = &zoomSliderValue;
    zoomSlider->min_width(120).max_width(120);
    zoomSlider->changed = [this](int p) { ZoomSlider(p); };
    zoomDropDown = new drop_down;
    zoomDropDown->min_width(102).max_width(102);
    zoomDropDown->parameter = &zoomValue;
    // The 0 of the first item is no percentage but a request to fit, which ZoomItem tells apart
    // from the real zooms.
    zoomDropDown->items = {{u"Best Fit", 0}, {u"10%", 10},   {u"25%", 25},  {u"50%", 50},
                           {u"100%", 100},   {u"200%", 200}, {u"400%", 400}};
    zoomTexts = std::make_unique<CValueTextFormatterZoom>(
        [this] { return static_cast<int32_t>(viewerController->GetScale(link)); });
    // The list gets a bare pointer; the text provider is owned by this dialog and must stay alive
    // as long as the list may ask for texts.
    zoomDropDown->item_texts = zoomTexts.get();
    zoomDropDown->get_value = [this] { return static_cast<int>(viewerController->GetScale(link)); };
    zoomDropDown->set_value = [this](int z) { ZoomItem(z); };
    row->add({Flexible(), Gap(102, 2), imageButton(kZoomOutImage, [this] { ZoomStep(false); }),
              zoomSlider, imageButton(kZoomInImage, [this] { ZoomStep(true); }), zoomDropDown,
              Flexible()});
    return row;
}

// Brings controls and values into line again without setting the progress displays back to 0.
void RandomizeDialogUX::OnActivated(bool active) {
    if (active)
        RefreshAll(false);
}

// Must run after Declare, because it reads the boxes, sliders and viewers made there. A null
// dialog, queue or history gives false before anything is changed. Null images are accepted: the
// providers then get values but no images.
bool RandomizeDialogUX::Init(const CValueList& values, qv::filter::xImage* source,
                             qv::filter::xImage* target) {
    if (dialog == nullptr || queue == nullptr || history == nullptr)
        return false;
    randomizer.SetBase(values);
    link = viewerController->NewLink();
    // The listener captures this dialog, which holds because the controller is owned here and
    // destroyed in the destructor. UpdateZoomControls only reads the zoom from the controller, so
    // it does not set a new one from inside a notification.
    viewerController->AddListener([this](int32_t) { UpdateZoomControls(); });
    for (const int32_t group : {kGrain, kTone, kColor, kToning})
        randomizer.SetGroupEnabled(group, true);
    randomizer.SetGroupEnabled(kBlackAndWhite, false);
    for (const auto& [id, box] : valueBoxes)
        randomizer.SetValueEnabled(id, *box->target() != 0);
    for (const auto& [group, box] : groups)
        randomizer.SetGroupVariance(group, box.variance->own);
    // Black and white has no variance slider of its own and follows the colour group's, here as in
    // SetVariance.
    randomizer.SetGroupVariance(kBlackAndWhite, groups[kColor].variance->own);

    const CValueList* session =
        application != nullptr ? application->GetSession()->GetValues() : nullptr;
    for (int32_t i = 0; i < variantCount; ++i) {
        const auto at = static_cast<size_t>(i);
        providers.push_back(std::make_unique<DMViewerImageProviderController>(
            session, viewerController.get(), *queue));
        providers.back()->SetCompareOnPress(false);
        providers.back()->AttachViewer(viewers[at], link);
        viewers[at]->set_hidden(0);
        randomizer.SetStrength(i, strengthSliders[at]->own / 2);
    }

    // One reduced pair, sized for a preview in device pixels, serves all the variants. It is kept
    // in a member because the providers go on using it after Init returns. If no reduced copy
    // comes back, the images passed in are used at their full size.
    if (source != nullptr && target != nullptr) {
        const DisplayScale scale = GetDisplayScale();
        variantImages =
            ui::image::MakeReducedImages(*source, LogicalToDevice(kPreviewWidth, scale.x),
                                         LogicalToDevice(kPreviewHeight, scale.y));
        if (variantImages.source != nullptr) {
            source = variantImages.source.get();
            target = variantImages.target.get();
        }
        for (const auto& controller : providers)
            controller->SetImages(source, target);
    }

    // A first opening rolls the variants and records them, which gives later undo steps a state to
    // return to. With a history already filled, its current state replaces the settings made
    // above, so the dialog opens as it was left.
    if (history->IsEmpty()) {
        randomizer.RollAll();
        history->PushState(randomizer);
    } else {
        history->RestoreCurrent(randomizer);
    }
    RefreshAll(true);
    UpdateZoomControls();
    return true;
}

// Null for an index out of range, and so for any index before Init has made the providers.
DMViewerImageProviderController* RandomizeDialogUX::Providers(int32_t variant) const {
    return variant >= 0 && variant < static_cast<int32_t>(providers.size())
               ? providers[static_cast<size_t>(variant)].get()
               : nullptr;
}

// The history writes the earlier state into the randomizer and RefreshAll carries it to the
// controls and previews. Nothing is pushed here or in Redo, since that would record the step
// itself as a new state.
void RandomizeDialogUX::Undo() {
    history->Undo(randomizer);
    RefreshAll(true);
}

void RandomizeDialogUX::Redo() {
    history->Redo(randomizer);
    RefreshAll(true);
}

void RandomizeDialogUX::Randomize() {
    randomizer.RollAll();
    // Pushed after the roll, so that the new variants are the current state and undo leads back to
    // the ones before.
    history->PushState(randomizer);
    RefreshAll(true);
}

void RandomizeDialogUX::SelectAll() {
    for (int32_t i = 0; i < variantCount; ++i) {
        selected[static_cast<size_t>(i)] = 1;
        // Repeats what Select does for a click, because writing the array entry does not by itself
        // tell the randomizer.
        randomizer.KeepVariant(i);
        RedrawElement(selectBoxes[static_cast<size_t>(i)]);
    }
    Redraw();
}

void RandomizeDialogUX::OK() {
    if (onOK)
        onOK();
}

void RandomizeDialogUX::Cancel() {
    // The jobs are stopped before the callback, which comes last: nothing of this object is
    // touched after it returns.
    CancelFilters();
    if (onCancel)
        onCancel();
}

void RandomizeDialogUX::ToggleGroup(int32_t group, bool on) {
    // Colour and black and white share one toggle, so both flags follow it and the group counts as
    // off in either mode. Only the colour group has a box, hence the change of the group number
    // for the update below.
    if (group == kColor || group == kBlackAndWhite) {
        randomizer.SetGroupEnabled(kColor, on);
        randomizer.SetGroupEnabled(kBlackAndWhite, on);
        group = kColor;
    } else {
        randomizer.SetGroupEnabled(group, on);
    }
    history->PushState(randomizer);
    UpdateGroupEnabled(group);
    UpdatePreviews(true);
}

void RandomizeDialogUX::SetBlackAndWhite(bool on) {
    // The mode and both group flags change before the single push, so one undo step takes them
    // back together. Exactly one of the two flags is on afterwards, the one that belongs to the
    // chosen mode.
    randomizer.SetBlackAndWhite(on);
    randomizer.SetGroupEnabled(kColor, !on);
    randomizer.SetGroupEnabled(kBlackAndWhite, on);
    randomizer.DropParked();
    history->PushState(randomizer);
    UpdateGroupEnabled(kColor);
    UpdatePreviews(true);
}

void RandomizeDialogUX::ToggleValue(int32_t valueId, bool on) {
    randomizer.SetValueEnabled(valueId, on);
    history->PushState(randomizer);
    UpdatePreviews(true);
}

void RandomizeDialogUX::SetVariance(int32_t group, int32_t variance) {
    randomizer.SetGroupVariance(group, variance);
    // The slider stands for both modes; without this the variance would seem to jump when black
    // and white is switched.
    if (group == kColor)
        randomizer.SetGroupVariance(kBlackAndWhite, variance);
    history->PushState(randomizer);
    UpdatePreviews(true);
}

void RandomizeDialogUX::SetStrength(int32_t variant, int32_t position) {
    if (variant < 0 || variant >= static_cast<int32_t>(providers.size()))
        return;
    // The slider runs at twice the strength, so 200 is strength 100 and both 100 and 101 give 50.
    // RefreshAll doubles the strength again and would show 100 for either. Only this variant's
    // values have changed, so the other providers are left alone.
    randomizer.SetStrength(variant, position / 2);
    history->PushState(randomizer);
    viewers[static_cast<size_t>(variant)]->set_progress(0);
    providers[static_cast<size_t>(variant)]->SetFilterValues(randomizer.VariantValues(variant));
}

// A click on a select box pushes no state, so it adds no undo step.
void RandomizeDialogUX::Select(int32_t variant, bool on) {
    if (on)
        randomizer.KeepVariant(variant);
    else
        randomizer.ReleaseVariant(variant);
}

void RandomizeDialogUX::StoreZoom() {
    zoomValue.SetValue(static_cast<int32_t>(viewerController->GetScale(link)));
}

void RandomizeDialogUX::ZoomStep(bool in) {
    if (in)
        viewerController->ZoomIn(link, Centre());
    else
        viewerController->ZoomOut(link, Centre());
    StoreZoom();
    UpdateZoomControls();
}

void RandomizeDialogUX::ZoomSlider(int32_t p) {
    // Two straight halves meet at 100 %: each step below the middle is worth 0.9 %, each step
    // above it 3 %. Position -100 gives 10, -50 gives 55, 50 gives 250 and 100 gives 400.
    // UpdateZoomControls holds the inverse, and the two must be changed together.
    const float z = p < 0   ? 100.0f + 0.9f * static_cast<float>(p)
                    : p > 0 ? 100.0f + 3.0f * static_cast<float>(p)
                            : 100.0f;
    ZoomTo(static_cast<int32_t>(z));
}

void RandomizeDialogUX::ZoomItem(int32_t zoom) {
    if (zoom > 0) {
        ZoomTo(zoom);
        return;
    }
    viewerController->ZoomToFit(link, false);
    StoreZoom();
    UpdateZoomControls();
}

void RandomizeDialogUX::ZoomTo(int32_t zoom) {
    viewerController->ScaleTo(link, static_cast<float>(zoom), Centre(), false);
    // The zoom is read back from the controller, so the controls show what it made of the request
    // and not the number asked for.
    StoreZoom();
    UpdateZoomControls();
}

void RandomizeDialogUX::UpdateZoomControls() {
    const auto c = static_cast<int32_t>(viewerController->GetScale(link));
    zoomValue.SetValue(c);
    // The inverse of ZoomSlider: 55 gives -4500 / 90 = -50 and 250 gives 15000 / 300 = 50. The
    // fraction is dropped, so 33 lands on -74, which ZoomSlider turns into 33 again.
    const float position = c == 100  ? 0.0f
                           : c < 100 ? (100.0f * static_cast<float>(c) - 10000.0f) / 90.0f
                                     : (100.0f * static_cast<float>(c) - 10000.0f) / 300.0f;
    zoomSliderValue.SetValue(static_cast<int32_t>(position));
    RedrawElement(zoomSlider);
    RedrawElement(zoomDropDown);
}

// Copies the randomizer's state into the controls, the opposite direction to the start of Init,
// and then sends the values to the previews. With restart the progress of variants not yet ready
// begins at 0 and the dialog is redrawn.
void RandomizeDialogUX::RefreshAll(bool restart) {
    for (const auto& [id, box] : valueBoxes) {
        *box->target() = randomizer.IsValueEnabled(id) ? 1 : 0;
        RedrawElement(box);
    }
    for (const auto& [group, box] : groups) {
        box.variance->own = randomizer.GroupVariance(group);
        RedrawElement(box.variance);
    }
    for (const int32_t group : {kGrain, kTone, kColor, kToning})
        UpdateGroupEnabled(group);
    for (int32_t i = 0; i < variantCount; ++i) {
        strengthSliders[static_cast<size_t>(i)]->own = randomizer.GetStrength(i) * 2;
        RedrawElement(strengthSliders[static_cast<size_t>(i)]);
    }
    // OnActivated comes here without asking whether Init succeeded, so the history may be null.
    EnableElement(undoButton, history != nullptr && history->CanUndo());
    EnableElement(redoButton, history != nullptr && history->CanRedo());
    UpdatePreviews(restart);
}

void RandomizeDialogUX::UpdateGroupEnabled(int32_t group) {
    bool enabled = randomizer.IsGroupEnabled(group);
    if (group == kColor || group == kBlackAndWhite) {
        group = kColor;
        const bool mono = randomizer.IsBlackAndWhite();
        // The flag that counts is the one of the current mode: in black and white with only the
        // colour flag on, the group shows as off.
        enabled = (randomizer.GetGroupFlag(kBlackAndWhite) && mono) ||
                  (randomizer.GetGroupFlag(kColor) && !mono);
        colorPanels[kColor]->set_hidden(mono ? 1 : 0);
        colorPanels[kBlackAndWhite]->set_hidden(mono ? 0 : 1);
        *blackAndWhiteBox->target() = randomizer.GetGroupFlag(kBlackAndWhite) && mono ? 1 : 0;
        // Hiding one panel and showing the other changes what the row contains, so the row itself
        // is invalidated and not just the box.
        if (colorRow->control() != nullptr)
            colorRow->invalidate();
        RedrawElement(blackAndWhiteBox);
    }
    const auto found = groups.find(group);
    if (found == groups.end())
        return;
    *found->second.toggle->target() = enabled ? 1 : 0;
    RedrawElement(found->second.toggle);
    EnableElement(found->second.content, enabled);
}

void RandomizeDialogUX::UpdatePreviews(bool restart) {
    for (int32_t i = 0; i < static_cast<int32_t>(providers.size()); ++i) {
        DMViewerImageProviderController& controller = *providers[static_cast<size_t>(i)];
        // The values go first, so that IsReady answers for them and not for the ones before. A
        // variant whose filtered image is still ready keeps its progress display.
        controller.SetFilterValues(randomizer.VariantValues(i));
        if (restart && !controller.GetFilteredProvider().IsReady())
            viewers[static_cast<size_t>(i)]->set_progress(0);
    }
    if (restart)
        Redraw();
}

// Does nothing without providers, so the destructor can call it even if Init never ran or Cancel
// has already been here.
void RandomizeDialogUX::CancelFilters() {
    for (auto it = providers.rbegin(); it != providers.rend(); ++it)
        (*it)->CancelFilter();
}

// Built from the randomizer at the time of the call, in the order of the variants; empty when none
// is selected.
std::vector<CValueList> RandomizeDialogUX::SelectedValues() const {
    std::vector<CValueList> chosen;
    for (int32_t i = 0; i < variantCount; ++i)
        if (IsSelected(i))
            chosen.push_back(randomizer.VariantValues(i));
    return chosen;
}

void RandomizeDialogUX::OnLayoutApplied() {
    // Only the first layout fits the image to the panes. Later ones keep the user's zoom.
    if (firstLayout) {
        viewerController->ZoomToFit(link, false);
        firstLayout = false;
        UpdatePreviews(true);
        UpdateZoomControls();
        return;
    }
    // The zoom is raised to the fit zoom if the panes have outgrown it: at 40 % with a new fit of
    // 55 % it becomes 55 %, while 100 % stays.
    viewerController->ScaleTo(
        link, std::max(viewerController->GetScale(link), viewerController->GetFitZoom(link)),
        Centre(), false);
    UpdatePreviews(false);
}

void RandomizeDialogUX::Redraw() {
    if (CGenericControl* own = control())
        own->Redraw(true, false);
}

// An element without a control is skipped, so callers may update an element's value whether or not
// it is on screen.
void RandomizeDialogUX::RedrawElement(element* e) {
    if (e != nullptr && e->control() != nullptr)
        e->control()->Redraw(true, false);
}

void RandomizeDialogUX::EnableElement(element* e, bool enabled) {
    if (e != nullptr && e->control() != nullptr) {
        e->control()->Enable(enabled);
        e->control()->Redraw(true, false);
    }
}

}  // namespace ux
