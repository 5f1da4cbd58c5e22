/*
 * Draws a gradient strip with a marker and turns mouse positions on it into a value from -100 to
 * 100. A press, drag or release runs ValueAt on the pointer, keeps the result in value, writes it
 * into the edited value and tells the window. The marker is painted from the edited value, not
 * from value, so WriteValue has to come before a repaint. The gradient's colours come from the two
 * curves, which ComputeToningCurves fills from outside the class.
 */
#include "products/grain/CToningBox.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/CValue.h"
#include "foundation/FourCC.h"
#include "products/grain/SessionValues.h"
#include "ui/controls/CGenericDialog.h"
#include "ui/controls/ControlDraw.h"
#include "ui/controls/DisplayScale.h"

namespace kelvadi {

namespace {

constexpr int32_t kMinValue = -100;
constexpr int32_t kMaxValue = 100;

UiRect Inset(const UiRect& r, int32_t by) {
    return {r.left + by, r.top + by, r.right - by, r.bottom - by};
}

// Tinting can push a component below 0 or above 65535, so it is cut to the 16-bit range here.
int32_t Component(int32_t v) {
    return std::clamp(v, 0, 65535);
}

// The colour of luminance y tinted by the green/red and blue/yellow differences.
Colour16 Tinted(int32_t y, int32_t greenRed, int32_t blueYellow) {
    // The sums carry 10 fractional bits: adding 512 before the shift by 10 rounds to nearest. With
    // y 0, greenRed 10 and blueYellow 0, red is (41840 + 512) >> 10 = 41, while green goes
    // negative and is clamped to 0.
    return {Component((y + 4184 * greenRed + 512) >> 10),
            Component((y - 2132 * greenRed - 1032 * blueYellow + 512) >> 10),
            Component((y + 5288 * blueYellow + 512) >> 10)};
}

uint32_t ToColour(ControlDraw& draw, const Colour16& c) {
    uint32_t out = 0;
    draw.MakeColor(out, c.red, c.green, c.blue);
    return out;
}

}  // namespace

ToningGradient ComputeToningGradient(int32_t midPoint, const ToningCurves& curves) {
    const int32_t v = std::clamp(midPoint, kMinValue, kMaxValue);
    // The luminance has the same 10 fractional bits as Tinted expects. A mid point of 0 gives
    // 21906 + 43812 = 65718, halved to 32859, times 1526 = 50142834, which is an untinted grey of
    // 48968; -100 gives 42591 and 100 gives 55343.
    const int32_t y = (((((v + 256) * 43812) >> 9) + 43812) / 2) * 1526;
    return {Tinted(y, curves.greenRed[255], curves.blueYellow[255]),
            Tinted(0, curves.greenRed[0], curves.blueYellow[0])};
}

void ComputeToningCurves(CToningBox* box, const CValueList& values) {
    // Only the curves are stored; the box shows them at its next paint.
    if (box != nullptr)
        box->Curves() = BuildToningCurves(values);
}

CToningBox::CToningBox(CGenericContainer* parent, const char16_t* caption, CValue* value)
    : CFilterParameterControl(parent, caption, value) {
    SetWidth(137);
    SetHeight(30);
}

CToningBox::~CToningBox() = default;

const NativeWindowClassInfo* CToningBox::NativeWindowClass() {
    return &kOwnerDrawnStaticClass;
}

void CToningBox::RefreshDisplay() {
    Redraw(true, false);
}

int32_t CToningBox::ValueAt(int32_t x) {
    const int32_t length = rect.right - rect.left - 4;
    // A box no wider than its two 2-unit borders has no strip, and the division below needs a
    // positive length.
    if (length <= 0)
        return 0;
    // The strip spans -200 to 200 before the clamp. In a box 137 wide the length is 133: x = 101
    // gives 297.7 - 200, truncated to 97, and x = 2 gives -200, clamped to -100.
    const double v = std::trunc((x - 2) * 400.0 / length - 200);
    return static_cast<int32_t>(std::clamp<double>(v, kMinValue, kMaxValue));
}

int32_t CToningBox::ShownValue() {
    CValue* edited = GetEditedValue();
    return edited != nullptr ? edited->GetValue(edited->currentLevel) : 0;
}

void CToningBox::WriteValue() {
    if (CValue* edited = GetEditedValue())
        edited->SetValue(value);
}

void CToningBox::NotifyWindow() {
    if (CGenericDialog* dialog = GetDialog())
        dialog->OnValuesChanged(GetLevel(), false, true);
}

void CToningBox::OnLButtonDown(UiPoint point) {
    if (!IsEnabled())
        return;
    Capture();
    value = ValueAt(point.x);
    if (linkedControl != nullptr)
        linkedControl->BroadcastNotify(false);
    // ShownValue reads the edited value back, so the write comes before the linked control and
    // this box are refreshed.
    WriteValue();
    if (linkedControl != nullptr)
        linkedControl->RefreshDisplay();
    // With the mouse captured, OnMouseMove skips its distance test, so this call repaints the
    // strip and notifies the window even when the pointer is in an outer quarter, away from the
    // marker.
    OnMouseMove(point);
}

void CToningBox::OnMouseDrag(UiPoint point) {
    value = ValueAt(point.x);
    if (linkedControl != nullptr)
        linkedControl->BroadcastNotify(false);
    WriteValue();
    RefreshDisplay();
    NotifyWindow();
}

void CToningBox::OnLButtonUp(UiPoint point) {
    value = ValueAt(point.x);
    WriteValue();
    NotifyWindow();
    ReleaseMouse();
    // The capture is gone by now, so this is handled as a plain move: it repaints and notifies
    // again only within one unit of the marker.
    OnMouseMove(point);
}

void CToningBox::OnMouseMove(UiPoint point) {
    if (!IsEnabled()) {
        CFilterParameterControl::OnMouseMove(point);
        return;
    }
    // The inverse of ValueAt, relative to the strip's left edge: value 0 on a length of 133 gives
    // 133 * 200 / 400 = 66.
    const int32_t marker = (rect.right - rect.left - 4) * (ShownValue() + 200) / 400;
    if (std::abs(point.x - 2 - marker) > 1 && !IsCaptured()) {
        CFilterParameterControl::OnMouseMove(point);
        return;
    }
    RefreshDisplay();
    NotifyWindow();
}

void CToningBox::Paint(ControlDraw& draw) {
    if (!IsVisible())
        return;
    draw.BeginDraw();
    uint32_t bright = 0;
    uint32_t shade = 0;
    draw.BrightTextColor(bright);
    draw.ButtonFaceShade(shade);
    UiRect client;
    GetClientRect(client);
    const DisplayScale scale = GetDisplayScale();
    // The client rectangle arrives in device pixels, while the drawing below works in logical
    // units.
    client.right = DeviceToLogical(client.right, scale.x);
    client.bottom = DeviceToLogical(client.bottom, scale.y);
    draw.FillRect(client, shade);
    draw.DrawRoundRect(client, bright, 0);
    draw.DrawRoundRect(Inset(client, 1), shade, 0);

    // The two outer units hold the frame rings, which matches the 2 and 4 that ValueAt and
    // OnMouseMove subtract.
    const UiRect strip = Inset(client, 2);
    const ToningGradient gradient =
        ComputeToningGradient(SessionValueOr(this, qv::FourCC("kdSm"), 0), curves);
    draw.GradientFill(strip, ToColour(draw, gradient.left), ToColour(draw, gradient.right), false);
    const int32_t x = strip.left + (strip.right - strip.left) * (ShownValue() + 200) / 400;
    uint32_t marker = 0;
    // Yellow while enabled, a darker orange tone when disabled.
    draw.MakeColor(marker, 0xFFFF, IsEnabled() ? 0xFFFF : 0xCFFF, 0);
    draw.DrawLine({x, strip.top}, {x, strip.bottom}, marker);
    // Both rings are drawn again last, so that they lie over anything the gradient or the marker
    // put on them.
    draw.DrawRoundRect(Inset(client, 1), shade, 0);
    draw.DrawRoundRect(client, bright, 0);
    draw.EndDraw();
}

}  // namespace kelvadi
