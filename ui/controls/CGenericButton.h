#pragma once
// The owner-drawn button: the base of every clickable skinned control. Its look follows a
// visual state made of four flags (enabled 1, checked 4, pressed 8, highlighted 16) and one
// of five face styles (0 and 2 the standard face, 1 flat, 3 round, 4 a rounded shape), with
// an optional skin image beside or instead of the caption. A release inside the button
// clicks it, delivering HandleAction with the command id; with auto-repeat the
// left-button-down step repeats while the button is held (500 ms, then every 100 ms).

#include <cstdint>
#include <vector>

#include "foundation/CRepeatTimer.h"
#include "foundation/CTimerRepeatable.h"
#include "ui/controls/CGenericControl.h"

class CGenericButton : public CGenericControl, public qv::util::CTimerRepeatable {
public:
    static constexpr int32_t kStateEnabled = 1;
    static constexpr int32_t kStateChecked = 4;
    static constexpr int32_t kStatePressed = 8;
    static constexpr int32_t kStateHighlighted = 16;
    static constexpr int32_t kNoColor = -1;

    CGenericButton(CGenericContainer* parent, const char16_t* caption);
    ~CGenericButton() override;

    const NativeWindowClassInfo* NativeWindowClass() override;
    void OnMouseMove(UiPoint point) override;
    void OnMouseDrag(UiPoint point) override;
    void OnLButtonDown(UiPoint point) override;
    void OnLButtonUp(UiPoint point) override;
    void OnMouseLeave() override;
    void OnMouseEnter() override;
    using CGenericControl::OnClick;
    virtual void OnClick(UiPoint point);
    void Paint(ControlDraw& draw) override;
    void RefreshDisplay() override;
    bool IsMouseTarget() override;
    // Where Paint puts the face: the button's width and height centred in its paint rectangle
    // (the whole of it while either is 0), inside the content inset.
    UiRect FaceRect();

    virtual int32_t GetFaceStyle() { return faceStyle; }
    virtual int32_t& FaceStyleRef() { return faceStyle; }
    virtual void SetFaceStyle(int32_t v) { faceStyle = v; }
    virtual int32_t GetImageMargin() { return imageMargin; }
    virtual int32_t& ImageMarginRef() { return imageMargin; }
    virtual void SetImageMargin(int32_t v) { imageMargin = v; }
    virtual bool IsAutoRepeat() { return autoRepeat; }
    virtual bool& AutoRepeatRef() { return autoRepeat; }
    virtual void SetAutoRepeat(bool v) { autoRepeat = v; }
    virtual int32_t GetImagePosition() { return imagePosition; }
    virtual int32_t& ImagePositionRef() { return imagePosition; }
    virtual void SetImagePosition(int32_t v) { imagePosition = v; }
    virtual int32_t GetCaptionColor() { return captionColor; }
    virtual int32_t& CaptionColorRef() { return captionColor; }
    virtual void SetCaptionColor(int32_t v) { captionColor = v; }
    virtual bool IsUpperCase() { return upperCase; }
    virtual void SetUpperCase(bool v) { upperCase = v; }
    // True while the button holds the dialog's mouse capture.
    virtual bool IsPressed();
    virtual bool IsChecked();
    // stops: null, or {count, fraction, ...} of separator lines for style 4.
    virtual void PaintFace(ControlDraw& draw, const UiRect& rect, bool enabled,
                           const std::vector<float>* stops);
    virtual void PaintCaption(ControlDraw& draw, const UiRect& rect);
    virtual int32_t VisualState();
    virtual int64_t GetImage() { return image; }
    virtual void SetImage(int64_t id) { image = id; }
    virtual int64_t GetDisabledImage() { return disabledImage; }
    virtual void SetDisabledImage(int64_t id) { disabledImage = id; }
    virtual uint32_t* GetFocusColor(uint32_t& out, ControlDraw& draw);
    virtual bool IsEmphasized();

    // The repeat timer's tick: the left-button-down step again, unless the button was
    // disabled meanwhile, which ends the repeat.
    void OnRepeat() override;

    int32_t GetLastVisualState() const { return lastVisualState; }
    void SetFaceShape(int32_t shape) { faceShape = shape; }

protected:
    // Repaints when the visual state changed since the last time.
    void RedrawOnStateChange();

    int32_t lastVisualState = 0xFFFF;
    qv::util::CRepeatTimer repeatTimer;
    int32_t faceStyle = 0;
    int32_t imageMargin = 2;
    bool autoRepeat = false;
    int32_t imagePosition = 0;
    int32_t captionColor = kNoColor;
    bool upperCase = true;
    int64_t image = 0;
    int64_t disabledImage = 0;
    int32_t faceShape = 7;
};
