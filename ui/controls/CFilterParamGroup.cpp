/*
 * Lays out, draws and collapses a titled group of controls. The caption height is the common
 * measure: ChildArea starts the children below it, GetLayoutHeight returns it alone for a
 * collapsed group, and painting fills a band of that height. A click on the caption starts a short
 * timer, whose tick calls SetExpanded; that hides or shows the children, runs the dialog's layout
 * again and stores the state as one bit of a preference shared by all groups. Buttons in the
 * caption live in a strip that is itself a child, so child loops have to step over it.
 */
#include "ui/controls/CFilterParamGroup.h"

#include <algorithm>
#include <cwctype>

#include "foundation/CValueList.h"
#include "foundation/FourCC.h"
#include "ui/controls/CControlApplication.h"
#include "ui/controls/CGenericDialog.h"
#include "ui/controls/CTabBar.h"
#include "ui/controls/ControlDraw.h"
#include "ui/controls/DisplayScale.h"
#include "ui/controls/DrawExpandGlyph.h"

namespace {

// The next collapse bit to hand out; back to 0 whenever a group holding a bit goes.
int32_t& CollapseCounter() {
    static int32_t counter = 0;
    return counter;
}

// With edges included a point on the right or bottom edge counts: for {0, 0, 10, 10} the point 10,
// 5 is inside then, and outside otherwise.
bool Inside(const UiRect& r, UiPoint p, bool edgesIncluded) {
    if (edgesIncluded)
        return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
    return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

}  // namespace

CFilterParamGroupCaption::CFilterParamGroupCaption(CFilterParamGroup* group)
    : CGenericContainer(group, nullptr), group(group) {
    SetHeight(0);
}

CFilterParamGroupCaption::~CFilterParamGroupCaption() = default;

// Must match the band PaintContent fills behind the strip, which has the frame colour in style 0.
uint32_t* CFilterParamGroupCaption::GetBackgroundColor(uint32_t& out, ControlDraw& surface) {
    return group->GetStyle() != 0 ? group->GetBackgroundColor(out, surface)
                                  : group->GetFrameColor(out, surface);
}

// Unregistering here is what lets a reset of toggleTimer cancel a pending toggle.
CFilterParamGroupTimer::~CFilterParamGroupTimer() {
    Unregister();
}

void CFilterParamGroupTimer::OnTimer() {
    // SetExpanded resets toggleTimer first and so destroys this very object. No member may be used
    // after the call; it also means the timer fires once.
    owner->SetExpanded(!owner->IsExpanded());
}

CImagePushButton::~CImagePushButton() = default;

CFilterParamGroup* AddFilterParamGroup(CGenericContainer* container, const char16_t* title) {
    return static_cast<CFilterParamGroup*>(
        container->AddChildOrDelete(new CFilterParamGroup(container, title)));
}

CTabBar* AddTabBar(CGenericContainer* container) {
    return static_cast<CTabBar*>(container->AddChildOrDelete(new CTabBar(container)));
}

CFilterParamGroup::CFilterParamGroup(CGenericContainer* parent, const char16_t* title)
    : CGenericContainer(parent, title) {
    SetInnerMargin(5);
    SetFontKind(3);
    // The strip exists only for a group constructed with a title. One that gets its text later has
    // none, and AddCaptionButton then returns null.
    if (title && *title)
        captionStrip = static_cast<CFilterParamGroupCaption*>(
            AddChildOrDelete(new CFilterParamGroupCaption(this)));
}

CFilterParamGroup::~CFilterParamGroup() {
    // The timer calls back into the group, so it goes before anything else is torn down.
    toggleTimer.reset();
    if (collapseBit != -1)
        CollapseCounter() = 0;
}

const NativeWindowClassInfo* CFilterParamGroup::NativeWindowClass() {
    return &kOwnerDrawnStaticClass;
}

CImagePushButton* CFilterParamGroup::AddCaptionButton(int32_t commandId, int64_t image,
                                                      int64_t disabledImage,
                                                      const char16_t* tooltip) {
    if (!captionStrip)
        return nullptr;
    auto* button = new CImagePushButton(captionStrip, nullptr);
    button->SetCommandId(commandId);
    button->SetImage(image);
    button->SetDisabledImage(disabledImage);
    button->SetTooltipText(tooltip);
    button->SetWidth(17);
    button->SetHeight(17);
    button->SetVAlign(3);
    return static_cast<CImagePushButton*>(captionStrip->AddChildOrDelete(button));
}

// Takes ownership in every case: without a strip the control is deleted, so the caller must not
// use its pointer after a null return.
CGenericControl* CFilterParamGroup::AddToCaptionStrip(CGenericControl* control) {
    if (!captionStrip) {
        delete control;
        return nullptr;
    }
    return captionStrip->AddChildOrDelete(control);
}

// Layout, painting and the strip's position all rely on this number, so they stay aligned when a
// style's height changes here. Style 2 grows from 26 to 32 once the strip holds a control.
int32_t CFilterParamGroup::GetCaptionHeight() {
    if (!framed || GetText().empty())
        return 0;
    switch (style) {
        case 0:
            return 26;
        case 1:
            return 22;
        case 2:
            return captionStrip && captionStrip->ChildCount() > 0 ? 32 : 26;
        case 3:
            return 0;
        case 5:
            return 48;
        default:
            return 56;  // 4 and 6
    }
}

bool CFilterParamGroup::IsButtonBar() {
    CGenericDialog* dialog = GetDialog();
    return dialog && dialog->GetButtonBar() == this;
}

uint32_t* CFilterParamGroup::GetGroupColor(uint32_t& out, ControlDraw& surface) {
    return surface.GetThemeColor(out, IsButtonBar() ? 0 : 6);
}

uint32_t* CFilterParamGroup::GetFrameColor(uint32_t& out, ControlDraw& surface) {
    return surface.GetThemeColor(out, 9);
}

// The out colour starts as the group colour, or the parent's for an unframed group, and styles 0
// and 5 stop there. For the others, a parent that is neither the dialog nor its button bar
// decides, so nested groups blend into the one around them. Directly under the dialog or button
// bar, styles 1, 2 and 4 take theme colours and the rest keep the starting colour.
uint32_t* CFilterParamGroup::GetBackgroundColor(uint32_t& out, ControlDraw& surface) {
    GetGroupColor(out, surface);
    CGenericContainer* above = GetParent();
    if (!framed && above)
        above->GetBackgroundColor(out, surface);
    if (style == 0 || style == 5)
        return &out;
    CGenericDialog* dialog = GetDialog();
    if (above && above != dialog && (!dialog || above != dialog->GetButtonBar()))
        return above->GetBackgroundColor(out, surface);
    if (style == 1)
        return surface.ThemeColor8(out);
    if (style == 2 || style == 4)
        return surface.ThemeColor7(out);
    return &out;
}

void CFilterParamGroup::SetCaptionStyle(int32_t v) {
    // SetRect uses the strip's style as the direction in which it lays out the strip's controls.
    if (captionStrip)
        captionStrip->SetStyle(v);
}

// In direction 0, with a lead padding of 4, a frame padding of 6 and a caption of 26, {0, 0, 200,
// 100} becomes {6, 30, 194, 100}. The bottom is not reduced in that direction; GetLayoutHeight
// adds the far padding instead.
UiRect CFilterParamGroup::ChildArea(const UiRect& rect) {
    UiRect area = rect;
    if (direction == 0)
        area.top += leadPadding;
    else
        area.left += leadPadding;
    if (HasPadding()) {
        if (direction == 0) {
            area.left += framePadding;
            area.right -= framePadding;
        } else {
            area.top += framePadding;
            area.bottom -= FarPadding();
        }
    }
    area.top += GetCaptionHeight();
    return area;
}

UiRect CFilterParamGroup::ChildBounds() {
    const UiRect area = ChildArea(GetRect());
    UiRect bounds;
    // The strip is a child too, so it is frozen while the other children are laid out and released
    // afterwards.
    if (captionStrip)
        captionStrip->SetFrozen(true);
    LayoutChildren(&area, direction, gap, &bounds, nullptr, false);
    if (captionStrip)
        captionStrip->SetFrozen(false);
    return bounds;
}

void CFilterParamGroup::SetRect(const UiRect& rect) {
    // An unchanged rectangle normally means nothing to do. layoutPending gets past this test when
    // a group inside, or this one, has been collapsed or expanded within the same outer rectangle.
    if (!IsButtonBar() && rect == GetRect() && !layoutPending)
        return;
    CGenericContainer::SetRect(rect);
    const UiRect area = ChildArea(rect);
    if (captionStrip)
        captionStrip->SetFrozen(true);
    if (!noAutoLayout)
        LayoutChildren(&area, direction, gap, nullptr, nullptr, false);
    if (captionStrip) {
        UiRect strip = rect;
        strip.bottom = rect.top + GetCaptionHeight();
        // Keeps the strip clear of the lines drawn around the caption. In style 0 a group at {0,
        // 0, 200, 100} has a 26 high caption, so the strip is {0, 1, 198, 25}.
        if (style == 0)
            strip = {strip.left, strip.top + 1, strip.right - 2, strip.bottom - 1};
        else if (style == 2)
            strip = {strip.left, strip.top + 3, strip.right - 1, strip.bottom - 4};
        captionStrip->Thaw(false);
        captionStrip->SetRect(strip);
        captionStrip->LayoutChildren(&strip, captionStrip->GetStyle(), gap, nullptr, nullptr,
                                     false);
        captionStrip->Redraw(true, false);
    }
    Redraw(true, false);
}

int32_t CFilterParamGroup::GetLayoutHeight() {
    if (!expanded)
        return GetCaptionHeight();
    // A fixed height takes precedence over measuring, but not over the collapsed state tested
    // above.
    if (GetHeight() != 0)
        return GetHeight();
    if (direction == 0) {
        const UiRect bounds = ChildBounds();
        const int32_t children = std::max(0, bounds.bottom - bounds.top);
        // Adds back what ChildArea took off: a caption of 26, children of 60, a lead padding of 4
        // and a far padding of 8 make 98.
        return GetCaptionHeight() + children + leadPadding + (HasPadding() ? FarPadding() : 0);
    }
    // Side by side or overlaid, the children stand below the caption and between the frame
    // padding above and the far padding below, where SetRect places them.
    int32_t tallest = 0;
    for (CGenericControl* c = FirstChild(); c != nullptr; c = c->GetNextSibling())
        if (c != captionStrip)
            tallest = std::max(tallest, c->GetLayoutHeight() + 2 * c->GetInnerMargin());
    // The lead padding is missing here because ChildArea applies it to the left edge in these
    // directions.
    return GetCaptionHeight() + tallest + (HasPadding() ? framePadding + FarPadding() : 0);
}

int32_t CFilterParamGroup::GetLayoutWidth() {
    if (GetWidth() != 0)
        return GetWidth();
    if (direction == 0) {
        int32_t widest = 0;
        for (CGenericControl* c = FirstChild(); c != nullptr; c = c->GetNextSibling())
            if (c != captionStrip)
                widest = std::max(widest, c->GetLayoutWidth() + 2 * c->GetInnerMargin());
        return widest + (HasPadding() ? gap : 0);
    }
    const UiRect bounds = ChildBounds();
    // The bounds cover just the children, so the lead padding that ChildArea skipped on the left
    // is added again. An inverted or empty result counts as zero.
    return std::max(0, bounds.right - bounds.left) + leadPadding +
           (HasPadding() ? framePadding : 0);
}

void CFilterParamGroup::Create(bool refresh) {
    created = true;
    CGenericContainer::Create(refresh);
    // Runs before Show so that a group remembered as collapsed does not bring up its children.
    // Each call takes a fresh bit: the first collapsible group gets bit 0 here and bit 1 below,
    // and the later one is kept for SetExpanded to write.
    RegisterCollapseState();
    Show(IsVisible());
    RegisterCollapseState();
    // The second registration may collapse the group: its children then leave sight too,
    // so they are neither drawn nor hit under the controls laid out below the caption.
    if (!expanded)
        Show(IsVisible());
}

void CFilterParamGroup::Show(bool value) {
    if (expanded) {
        CGenericContainer::Show(value);
    } else {
        // The base control's version is named to show the group itself without its children, which
        // are then hidden one by one. The strip follows the requested value in both branches, so a
        // collapsed group keeps its caption controls.
        CGenericControl::Show(value);
        for (CGenericControl* c = FirstChild(); c != nullptr; c = c->GetNextSibling())
            if (c != captionStrip)
                c->Show(false);
    }
    if (captionStrip)
        captionStrip->Show(value);
}

// Null when there is no application, no preference list or no such entry. Callers then treat every
// group as not collapsed and store nothing.
CValue* CFilterParamGroup::CollapsePreference() {
    CControlApplication* application = GetApplication();
    CValueList* preferences = application ? application->GetPreferences() : nullptr;
    return preferences ? preferences->Find(qv::FourCC("prCg")) : nullptr;
}

// Bits go out in the order groups are created, so a stored state finds its group again only while
// that order stays the same. Once the bits run out a group can still collapse, but takes no new
// bit.
void CFilterParamGroup::RegisterCollapseState() {
    if (!collapsible || CollapseCounter() >= kCollapseBits)
        return;
    collapseBit = CollapseCounter()++;
    const CValue* preference = CollapsePreference();
    const uint32_t bits =
        preference ? static_cast<uint32_t>(preference->GetValue(preference->currentLevel)) : 0;
    // A set bit means collapsed. A clear bit leaves the current state alone and does not expand
    // the group.
    if (bits & (1u << collapseBit))
        expanded = false;
}

// Resetting the timer drops a pending toggle, so a direct call is not undone a moment later. Show
// is called with the present visibility to apply the new state to the children before the layout
// is measured.
void CFilterParamGroup::SetExpanded(bool value) {
    toggleTimer.reset();
    expanded = value;
    Show(IsVisible());
    // The window's layout runs again through every group that holds this one.
    auto markChain = [this](bool pending) {
        // Starts at this group and climbs to the top. The mark is needed because SetRect returns
        // early for an unchanged rectangle, and it is removed after the layout so that the
        // shortcut works again.
        for (CGenericControl* c = this; c != nullptr; c = c->GetParent())
            if (auto* group = dynamic_cast<CFilterParamGroup*>(c))
                group->SetLayoutPending(pending);
    };
    markChain(true);
    if (CGenericDialog* dialog = GetDialog()) {
        // The dialog is given its present size again, purely to make it lay out its contents.
        const UiRect& r = dialog->GetRect();
        dialog->OnResize(r.Width(), r.Height());
    }
    markChain(false);
    if (collapseBit == -1)
        return;
    if (CValue* preference = CollapsePreference()) {
        // The value is read, changed in one bit and written back, which preserves the other
        // groups' bits. With binary 0101 stored, collapsing the group on bit 1 gives 0111, and
        // expanding it returns to 0101.
        uint32_t bits = static_cast<uint32_t>(preference->GetValue(preference->currentLevel));
        if (expanded)
            bits &= ~(1u << collapseBit);
        else
            bits |= 1u << collapseBit;
        preference->SetValue(static_cast<int32_t>(bits));
    }
}

void CFilterParamGroup::ToggleSoon() {
    if (toggleTimer) {
        toggleTimer.reset();  // a second click within the delay cancels the toggle
    } else {
        toggleTimer = std::make_unique<CFilterParamGroupTimer>(this);
        toggleTimer->Start(kToggleMilliseconds);
    }
    // Repainted at once because the arrow depends on whether a toggle is pending.
    Redraw(true, false);
}

void CFilterParamGroup::OnLButtonUp(UiPoint point) {
    // toggleRect is filled in by PaintCaption, so the arrow can be hit only where it was last
    // painted.
    if (collapsible && Inside(toggleRect, point, false))
        ToggleSoon();
}

void CFilterParamGroup::OnLButtonDblClk(UiPoint point) {
    if (collapsible && captionStrip && Inside(captionStrip->GetRect(), point, true))
        ToggleSoon();
}

// Collapses at most one thing per call and reports whether it did, so a caller can repeat it until
// it returns false.
bool CFilterParamGroup::CollapseLastExpanded(bool recursive) {
    std::vector<CGenericControl*> children;
    for (CGenericControl* c = FirstChild(); c != nullptr; c = c->GetNextSibling())
        children.push_back(c);
    // Walks from the last child back to index 1; the first child is not examined. With three
    // children i takes the values 2 and 1, and with none or one the loop body does not run.
    for (size_t i = children.size(); i-- > 1;) {
        if (auto* bar = dynamic_cast<CTabBar*>(children[i])) {
            if (bar->CollapseTallestPage())
                return true;
            continue;
        }
        auto* group = dynamic_cast<CFilterParamGroup*>(children[i]);
        // A pinned group is passed over together with everything inside it.
        if (!group || group->IsPinned())
            continue;
        // Inner groups go first, so an outer group folds only when nothing within it can.
        if (recursive && group->CollapseLastExpanded(true))
            return true;
        if (group->IsCollapsible() && group->IsExpanded()) {
            group->SetExpanded(false);
            return true;
        }
    }
    return false;
}

void CFilterParamGroup::Paint(ControlDraw& surface) {
    if (IsVisible())
        PaintContent(surface);
}

void CFilterParamGroup::PaintCaption(ControlDraw& draw, UiRect band, int32_t arrowRight,
                                     bool shadow, bool upper, int32_t fontKind) {
    uint32_t color, shadowColor;
    if (IsEnabled())
        draw.TextColor(color);
    else
        draw.DisabledTextColor(color);
    draw.TextShadowColor(shadowColor);
    UiRect text = band;
    if (collapsible) {
        // Remembered for OnLButtonUp, so the clickable area is the same as the one the arrow is
        // drawn in. A group that cannot collapse clears it.
        toggleRect = {band.left, band.top, arrowRight, band.bottom};
        // While a toggle is pending the arrow shows the state it will take.
        DrawExpandGlyph(draw, toggleRect, expanded != IsTogglePending(), color);
        text.left = arrowRight;
    } else {
        toggleRect = {};
        text.left += 10;
    }
    std::u16string caption = GetText();
    // Works on the local copy, one code unit at a time, so the stored title keeps its case.
    if (upper)
        for (char16_t& c : caption)
            c = static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
    draw.DrawText(caption.c_str(), fontKind, text, color, GetStyleValue(), shadow && IsEnabled(),
                  shadowColor, false, 0);
}

void CFilterParamGroup::PaintContent(ControlDraw& draw) {
    draw.BeginDraw();
    UiRect r;
    GetPaintRect(r);
    uint32_t bg, frame, work, parentColor;
    GetBackgroundColor(bg, draw);
    GetFrameColor(frame, draw);
    const int32_t a = GetCaptionHeight();
    const bool titled = !GetText().empty();
    const int32_t fontKind = style == 2 ? 4 : GetFontKind();
    // The band colour of styles 1 and 5: the parent's background, or the group colour.
    if (GetParent())
        GetParent()->GetBackgroundColor(parentColor, draw);
    else
        GetGroupColor(parentColor, draw);
    switch (style) {
        case 0:
        case 3:
            if (titled) {
                draw.DrawRect(r, *draw.DarkenColor(work, frame));
                // Leaves the last column and row uncovered, so the darker rectangle drawn before
                // shows as an edge on the right and at the bottom.
                const UiRect inner{r.left, r.top, r.right - 1, r.bottom - 1};
                draw.FillRect(inner, bg);
                uint32_t light, blend;
                draw.LightenColor(light, frame);
                draw.FillRect({inner.left, inner.top, inner.right, inner.top + 1},
                              *draw.BlendColor(blend, frame, light, 0.5f));
                // A collapsed group in style 0 is 26 high and its inner area ends at 25, so the
                // band stops one pixel earlier to keep the bottom edge visible.
                const UiRect band{inner.left, inner.top + 1, inner.right,
                                  inner.top + a - (expanded ? 0 : 1)};
                draw.FillRect(band, frame);
                // The arrow's area is as wide as the band is high, which makes it square.
                PaintCaption(draw, band, band.left + band.Height(), false, false, fontKind);
            } else {
                draw.FillRect(r, bg);
                if (style == 3 && outlined)
                    draw.DrawRect(r, *draw.DefaultColor(work));
            }
            break;
        case 1:
            draw.FillRect(r, bg);
            if (titled) {
                const UiRect band{r.left, r.top, r.right, r.top + a};
                draw.FillRect(band, parentColor);
                const UiRect shifted{band.left - 1, band.top - 1, band.right - 1, band.bottom - 1};
                PaintCaption(draw, shifted, shifted.left + band.Height(), true, false, fontKind);
            }
            if (expanded) {
                UiRect outline = r;
                draw.DrawButtonFrame(outline, true, true, &parentColor);
            }
            break;
        case 2:
        case 4: {
            draw.FillRect(r, bg);
            const bool upper = style == 4;
            if (titled) {
                const UiRect band{r.left + 10, r.top + 1, r.right, r.top + a};
                const UiRect shifted{band.left - 1, band.top - 1, band.right - 1, band.bottom - 1};
                PaintCaption(draw, shifted, shifted.left + band.Height(), true, upper,
                             upper ? 4 : fontKind);
                if (style == 2 || outlined) {
                    const UiRect line{r.left, r.top, r.right, r.top + a};
                    if (expanded)
                        draw.DrawRect(line, *draw.DarkenColor(work, bg));
                    // One pixel taller than the dark rectangle and drawn over it, so of the dark
                    // one the bottom line remains, directly above the light one.
                    draw.DrawRect({line.left, line.top, line.right, line.bottom + 1},
                                  *draw.LightenColor(work, bg));
                }
            }
            if (framed && (style == 2 || outlined)) {
                uint32_t t10;
                draw.DarkenColor(work, *draw.ThemeColor10(t10));
                draw.DrawRect(r, *draw.DarkenColor(work, work));
            }
            break;
        }
        case 5: {
            draw.FillRect(r, bg);
            // The rounded frame goes first so the caption stays on top of it.
            bool rounded = false;
            // A collapsible group has the frame only while expanded; any other needs a positive
            // corner diameter.
            if (collapsible ? expanded : cornerDiameter > 0) {
                // The diameter is scaled to the display and cut to whole pixels: 8 at a scale of
                // 1.5 gives 12. Below one pixel a plain rectangle is drawn instead.
                const int32_t d =
                    static_cast<int32_t>(static_cast<float>(cornerDiameter) * GetDisplayScale().x);
                uint32_t t10;
                draw.ThemeColor10(t10);
                if (d < 1) {
                    draw.DrawRect(r, t10);
                } else {
                    // The parent's colour goes down first because it stays visible in the corners
                    // outside the rounded shape.
                    draw.FillRect(r, parentColor);
                    draw.FillRoundRect(r, bg, d, false);
                    draw.DrawRoundRect({r.left, r.top, r.right - 1, r.bottom - 1}, t10, d);
                    rounded = true;
                }
            }
            if (titled) {
                const UiRect band{r.left, r.top, r.right, r.top + a};
                // With a rounded frame the band is left unfilled, as a square fill would cover the
                // round upper corners.
                if (!rounded)
                    draw.FillRect(band, parentColor);
                // The arrow gets half the band's height as its width, 24 of 48. Without an arrow
                // the text is set 10 pixels lower, and PaintCaption indents it by 10.
                if (collapsible)
                    PaintCaption(draw, band, band.left + band.Height() / 2, true, true, fontKind);
                else
                    PaintCaption(draw, {band.left, band.top + 10, band.right, band.bottom + 10},
                                 band.left, true, true, fontKind);
            }
            break;
        }
        default:
            break;  // style 6 paints nothing
    }
    draw.EndDraw();
}
