/*
 * Edits an angle from 0 to 360 on a strip of hues. Mouse handlers turn the x position into `angle`
 * and write it to the edited value; Paint and the cursor choice read the value back through
 * ShownValue, so the marker follows the value and not the last mouse position. A press captures
 * the mouse, drags report changes to the dialog, and the release ends the drag.
 */
#include "ui/controls/CLensFilterBox.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/CValue.h"
#include "ui/controls/CGenericDialog.h"
#include "ui/controls/ControlDraw.h"
#include "ui/controls/DisplayScale.h"

namespace {

constexpr int32_t kFullTurn = 360;

UiRect Inset(const UiRect& r, int32_t by) {
    return {r.left + by, r.top + by, r.right - by, r.bottom - by};
}

// Red, yellow, green, cyan, blue, magenta and red again, as 0x00BBGGRR.
constexpr uint32_t kWheel[7] = {0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00,
                                0xFF0000, 0xFF00FF, 0x0000FF};

}  // namespace

CLensFilterBox::CLensFilterBox(CGenericContainer* parent, const char16_t* caption, CValue* value)
    : CFilterParameterControl(parent, caption, value) {
    SetWidth(264);
    SetHeight(30);
    SetHandCursor();
}

CLensFilterBox::~CLensFilterBox() = default;

const NativeWindowClassInfo* CLensFilterBox::NativeWindowClass() {
    return &kOwnerDrawnStaticClass;
}

void CLensFilterBox::RefreshDisplay() {
    Redraw(true, false);
}

// Two units at each end lie outside the scale. With a width of 264 the length is 260, so x = 132
// gives 130 * 360 / 260 = 180. Positions beyond the ends, which a captured drag can deliver, clamp
// to 0 or 360. The 64-bit arithmetic keeps the product from overflowing.
int32_t CLensFilterBox::AngleAt(int32_t x) {
    // A strip with no length has no angle but the first.
    const int64_t length = static_cast<int64_t>(rect.right) - rect.left - 4;
    if (length <= 0)
        return 0;
    const int64_t a = (static_cast<int64_t>(x) - 2) * kFullTurn / length;
    return static_cast<int32_t>(std::clamp<int64_t>(a, 0, kFullTurn));
}

// Reads the value at its current level; without an edited value the marker stands at 0.
int32_t CLensFilterBox::ShownValue() {
    CValue* value = GetEditedValue();
    return value != nullptr ? value->GetValue(value->currentLevel) : 0;
}

void CLensFilterBox::WriteAngle() {
    if (CValue* value = GetEditedValue())
        value->SetValue(angle);
}

// Capturing first keeps the drag coming when the cursor leaves the box. The value is written at
// once, but the dialog's OnValuesChanged is called from the drag and the release.
void CLensFilterBox::OnLButtonDown(UiPoint point) {
    if (!IsEnabled())
        return;
    Capture();
    angle = AngleAt(point.x);
    WriteAngle();
    if (linkedControl != nullptr)
        linkedControl->TakeFocus();
    OnMouseMove(point);
}

void CLensFilterBox::OnMouseDrag(UiPoint point) {
    if (!IsEnabled())
        return;
    angle = AngleAt(point.x);
    if (linkedControl != nullptr)
        linkedControl->BroadcastNotify(false);
    WriteAngle();
    SetHorzResizeCursor();
    if (CGenericDialog* dialog = GetDialog())
        dialog->OnValuesChanged(GetLevel(), false, true);
}

void CLensFilterBox::OnLButtonUp(UiPoint point) {
    if (!IsEnabled()) {
        // A box disabled during its drag still lets the mouse go.
        if (IsCaptured())
            ReleaseMouse();
        return;
    }
    angle = AngleAt(point.x);
    WriteAngle();
    if (CGenericDialog* dialog = GetDialog()) {
        dialog->OnValuesChanged(GetLevel(), false, true);
        dialog->OnDragEnd(true, false);
    }
    // The mouse is let go before OnMouseMove, which would otherwise see the capture and keep the
    // resize cursor even away from the marker.
    ReleaseMouse();
    OnMouseMove(point);
}

void CLensFilterBox::OnMouseMove(UiPoint point) {
    if (!IsEnabled())
        return;
    // Inverse of AngleAt: at width 264, value 90 puts the marker at 65, so x from 66 to 68 shows
    // the resize cursor.
    const int32_t marker = static_cast<int32_t>(static_cast<double>(rect.right - rect.left - 4) *
                                                ShownValue() / kFullTurn);
    if (std::abs(point.x - 2 - marker) <= 1 || IsCaptured())
        SetHorzResizeCursor();
    else
        SetHandCursor();
}

void CLensFilterBox::Paint(ControlDraw& draw) {
    if (!IsVisible())
        return;
    draw.BeginDraw();
    uint32_t bright = 0;
    uint32_t shade = 0;
    draw.BrightTextColor(bright);
    draw.ButtonFaceShade(shade);
    UiRect paint;
    GetPaintRect(paint);
    draw.FillRect(paint, bright);
    draw.FillRect(Inset(paint, 1), shade);

    UiRect client;
    GetClientRect(client);
    const DisplayScale scale = GetDisplayScale();
    client.right = DeviceToLogical(client.right, scale.x);
    client.bottom = DeviceToLogical(client.bottom, scale.y);
    draw.DrawRoundRect(client, bright, 0);
    draw.DrawRoundRect(Inset(client, 1), shade, 0);
    draw.DrawRoundRect(client, bright, 0);

    UiBitmap strip = draw.CreateBitmap(client);
    if (strip != nullptr) {
        draw.BeginBitmapDraw(strip);
        // Six gradients join the seven wheel colours. The last one takes the division's remainder:
        // a width of 262 gives segments of 43, and the last runs from 215 to 262.
        const int32_t segment = (client.right - client.left) / 6;
        for (int32_t i = 0; i < 6; ++i) {
            const int32_t left = client.left + i * segment;
            const int32_t right = i == 5 ? client.right : left + segment;
            draw.GradientFill({left, client.top, right, client.bottom}, kWheel[i], kWheel[i + 1],
                              false);
        }
        const int32_t left = client.left + 1;
        const int32_t right = client.right - 2;
        // For a client from 0 to 264 and value 180, this is 1 + 261 * 180 / 360 = 131.
        const int32_t x = static_cast<int32_t>(left + static_cast<int64_t>(right - left) *
                                                          ShownValue() / kFullTurn);
        uint32_t marker = 0;
        if (IsEnabled())
            draw.MakeColor(marker, 65535, 65535, 65535);
        else
            draw.MakeColor(marker, 53247, 53247, 53247);
        draw.DrawLine({x, client.top - 1}, {x, client.bottom}, marker);
        // The strip's target is 2 units in on each side, leaving room for the two frame lines
        // drawn again below.
        const UiRect into = Inset(client, 2);
        draw.EndBitmapDraw(client,
                           {static_cast<float>(into.left), static_cast<float>(into.top),
                            static_cast<float>(into.right), static_cast<float>(into.bottom)});
        draw.DeleteBitmap(strip);
    }
    draw.DrawRoundRect(Inset(client, 1), shade, 0);
    draw.DrawRoundRect(client, bright, 0);
    draw.EndDraw();
}
