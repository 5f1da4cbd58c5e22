/*
 * Draws the tone-curve box and turns clicks and drags in it into the session's mid point. The
 * mouse handlers convert x with MidPointAt, store the value through SetMidPoint and then notify
 * the dialog; Paint reads the value back to place the marker. The histogram and curve are vectors
 * that outside code fills through the accessors, and Paint only reads them. The static helpers
 * CurvePoints and HistogramPolygon turn them into points without touching the control.
 */
#include "products/grain/CCurveBox.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/CValue.h"
#include "foundation/FourCC.h"
#include "products/grain/SessionValues.h"
#include "ui/controls/CFilterSlider.h"
#include "ui/controls/CGenericDialog.h"
#include "ui/controls/ControlDraw.h"
#include "ui/controls/DisplayScale.h"

namespace kelvadi {

namespace {

constexpr uint32_t kMidPointKey = qv::FourCC("kdGp");
constexpr int32_t kResizeCursor = 137;
constexpr int32_t kHandCursor = 128;
// The polygon buffer holds 256 points: the histogram is at most 254 columns wide.
constexpr int32_t kMaxColumns = CCurveBox::kBins - 2;

uint32_t Grey(ControlDraw& draw, uint32_t level) {
    uint32_t out = 0;
    draw.MakeColor(out, level, level, level);
    return out;
}

UiRect Grown(const UiRect& r, int32_t by) {
    return {r.left - by, r.top - by, r.right + by, r.bottom + by};
}

// Device pixels to logical units, rounded to nearest for values from 0 up: 190 at factor 1.5 gives
// 127.
int32_t Rounded(int32_t device, float factor) {
    return static_cast<int32_t>(device / factor + 0.5f);
}

}  // namespace

// Until real data arrives, the equal bins draw as a full-height block and the zero curve lies on
// the diagonal.
CCurveBox::CCurveBox(CGenericContainer* parent, const char16_t* caption)
    : CGenericControl(parent, caption), histogram(kBins, 128), curve(kBins, 0) {
    SetWidth(127);
    SetHeight(127);
    SetContentInset(67);
}

CCurveBox::~CCurveBox() = default;

const NativeWindowClassInfo* CCurveBox::NativeWindowClass() {
    return &kOwnerDrawnStaticClass;
}

int32_t CCurveBox::GetMidPoint() {
    return SessionValueOr(this, kMidPointKey, 0);
}

void CCurveBox::SetMidPoint(int32_t v) {
    if (CValue* midPoint = FindSessionValue(this, kMidPointKey))
        midPoint->SetValue(v);
}

void CCurveBox::NotifyWindow() {
    if (CGenericDialog* dialog = GetDialog())
        dialog->OnValuesChanged(GetLevel(), false, true);
}

// The mid point under x when the box's width less twice the margin spans 0 .. 400.
int32_t CCurveBox::MidPointAt(int32_t x, int32_t margin) {
    const int32_t w = rect.right - rect.left - 2 * margin;
    // A box with no usable width would divide by zero below; it reads as the neutral mid point.
    if (w <= 0)
        return 0;
    // At width 200 and margin 0, x = 50 gives -100, x = 100 gives 0 and x = 150 gives 100. The
    // outer quarters, and positions outside the box during a captured drag, are clamped to the
    // ends.
    const double v = std::trunc((x - margin) * 400.0 / w - 200);
    return static_cast<int32_t>(std::clamp(v, -100.0, 100.0));
}

void CCurveBox::OnLButtonDown(UiPoint point) {
    dragMode = 1;
    // The capture keeps the drag going when the pointer leaves the box.
    Capture();
    if (midPointSlider != nullptr)
        midPointSlider->TakeFocus();
    SetMidPoint(MidPointAt(point.x, 0));
    NotifyWindow();
}

void CCurveBox::OnMouseDrag(UiPoint point) {
    if (dragMode == 0)
        return;
    if (dragMode == 1)
        SetMidPoint(MidPointAt(point.x, 2));
    SetResourceCursor(kResizeCursor);
    NotifyWindow();
}

void CCurveBox::OnLButtonUp(UiPoint point) {
    // This runs while dragMode is still 1, so a dialog that asks GetDragMode here still sees the
    // drag. The release point does not change the mid point; the last press or drag position
    // stands.
    NotifyWindow();
    dragMode = 0;
    if (IsCaptured())
        ReleaseMouse();
    // With the drag over, this picks the cursor again for where the pointer now is.
    OnMouseMove(point);
}

void CCurveBox::OnMouseMove(UiPoint point) {
    if (IsEnabled()) {
        UiRect client;
        GetClientRect(client);
        const DisplayScale scale = GetDisplayScale();
        const int32_t left = client.left + 2;
        const int32_t right = Rounded(client.right, scale.x) - 2;
        const int32_t marker = static_cast<int32_t>(
            (GetMidPoint() * 0.5 + 100) * ((right - left - 2) * 0.5) / 100 + left);
        // One pixel to either side of the marker counts as a hit, so the resize cursor shows over
        // a strip three pixels wide.
        SetResourceCursor(std::abs(point.x - marker) <= 1 ? kResizeCursor : kHandCursor);
    } else {
        SetArrowCursor();
    }
    // Sent on plain hovering and for a disabled box too, so the dialog must cope with
    // notifications that bring no new value.
    NotifyWindow();
}

void CCurveBox::CurvePoints(const std::vector<int32_t>& curve, int32_t left, int32_t top,
                            int32_t right, int32_t bottom, UiPoint (&points)[11]) {
    const int32_t w = right - left;
    const int32_t h = bottom - top;
    const float step = static_cast<float>(w) / 10.0f;
    float x = static_cast<float>(left);
    for (int32_t k = 0; k <= 10; ++k, x += step) {
        // Samples the curve at 0, 25, 51 and so on up to 255; an index beyond a short vector
        // counts as 0.
        const int32_t index = 255 * k / 10;
        const int32_t v = index < static_cast<int32_t>(curve.size()) ? curve[index] : 0;
        const double f = static_cast<double>(h * v) / 255.0;
        const float along = w != 0 ? static_cast<float>(h) * x / static_cast<float>(w) - left : 0;
        // A curve value is an offset from the diagonal, applied equally to the left and upward. In
        // a 120 x 120 area at (2, 2), k = 5 lies at (62, 62); a value of 51 gives f = 24 and moves
        // it to (38, 38).
        points[k] = {static_cast<int32_t>(x - f), static_cast<int32_t>(bottom - (along + f))};
    }
}

int32_t CCurveBox::HistogramPolygon(const std::vector<uint32_t>& histogram, int32_t left,
                                    int32_t top, int32_t right, int32_t bottom,
                                    UiPoint (&points)[kBins]) {
    // The cap keeps w + 2 points within the kBins entries of the caller's buffer.
    const int32_t w = std::min(right - left, kMaxColumns);
    const int32_t h = bottom - top;
    if (w <= 0 || h <= 0)
        return 0;
    // A histogram without exactly kBins entries is not read at all; every column then gets full
    // height.
    const bool binned = histogram.size() == static_cast<size_t>(kBins);
    const uint32_t largest = binned ? *std::max_element(histogram.begin(), histogram.end()) : 1;
    // An all-zero histogram has no shape to draw and would divide by zero in the scaling.
    if (largest == 0)
        return 0;
    int32_t heights[kMaxColumns] = {};
    for (int32_t i = 0; i < kBins; ++i) {
        // The product is taken in 64 bits because a large pixel count times the height can exceed
        // 32. With h = 100 and a largest bin of 1200, a bin of 300 gets height 25.
        const int32_t height =
            binned ? static_cast<int32_t>(static_cast<int64_t>(h) * histogram[i] / largest) : h;
        // Several bins share a column and the tallest wins, so a narrow spike is not lost. At w =
        // 123, bins 0 to 2 fall in column 0 and bin 3 in column 1.
        int32_t& column = heights[i * w / kBins];
        column = std::max(column, height);
    }
    // The first and last points sit on the baseline and close the area under the column tops.
    points[0] = {left, bottom + 1};
    for (int32_t j = 1; j <= w; ++j)
        points[j] = {j == 1 ? left + 1 : left + j - 1, bottom + 1 - heights[j - 1]};
    points[w + 1] = {left + w, bottom + 1};
    return w + 2;
}

void CCurveBox::Paint(ControlDraw& draw) {
    if (!IsVisible())
        return;
    draw.BeginDraw();
    UiRect client;
    GetClientRect(client);
    const DisplayScale scale = GetDisplayScale();
    // The client rectangle comes in device pixels, while the drawing below works in logical units.
    client.right = Rounded(client.right, scale.x);
    client.bottom = Rounded(client.bottom, scale.y);
    uint32_t light = 0;
    uint32_t dark = 0;
    draw.BrightTextColor(light);
    draw.ButtonFaceShade(dark);
    const auto [l, t, r, b] = client;
    draw.DrawRect(client, light);
    const UiRect inner = {l + 1, t + 1, r - 1, b - 1};
    draw.FillRect(inner, Grey(draw, 0xd7ff));
    draw.DrawRect(inner, dark);

    const int32_t left = l + 2;
    const int32_t top = t + 2;
    const int32_t right = r - 2;
    const int32_t bottom = b - 2;
    const int32_t w = right - left;
    const int32_t h = bottom - top;
    const uint32_t grid = Grey(draw, 0xc7ff);
    for (int32_t k = 1; k <= 9; ++k) {
        const int32_t y = static_cast<int32_t>(top + 1 + static_cast<float>(k * h) / 10.0f);
        draw.DrawLine({left + 1, y}, {right - 1, y}, grid);
        const int32_t x = static_cast<int32_t>(left + static_cast<float>(k * w) / 10.0f);
        draw.DrawLine({x, top + 1}, {x, bottom - 1}, grid);
    }

    // Painted from back to front: grid, histogram, diagonal, marker, curve. Moving the histogram
    // later would cover the lines.
    UiPoint area[kBins];
    const int32_t count = HistogramPolygon(histogram, left, top, right, bottom, area);
    if (count > 0)
        draw.FillPolygon(area, count, Grey(draw, 0xe7ff));

    draw.DrawLine({left + 1, bottom - 2}, {right - 1, top}, Grey(draw, 0x9fff));

    // Halving the value keeps the marker in the middle half. With w = 123 and left = 2, -100 lands
    // at 32, 0 at 63 and 100 at 94.
    const int32_t xm = static_cast<int32_t>(w * 0.5 * (GetMidPoint() * 0.5 + 100) / 100 + left);
    const uint32_t marker = Grey(draw, 0x8fff);
    draw.DrawLine({xm, top}, {xm, bottom}, marker);
    draw.DrawLine({xm - 1, top}, {xm + 2, top}, marker);
    draw.DrawLine({xm - 1, bottom - 1}, {xm + 2, bottom - 1}, marker);

    UiPoint points[11];
    CurvePoints(curve, left, top, right, bottom, points);
    // A disabled box draws the curve in the same grey as the diagonal, so it recedes.
    draw.DrawPolyline(points, 11, Grey(draw, IsEnabled() ? 0x7fff : 0x9fff));

    // These two frames lie one and two units outside the client rectangle.
    draw.DrawRect(Grown(client, 1), dark);
    draw.DrawRect(Grown(client, 2), light);
    draw.EndDraw();
}

}  // namespace kelvadi
