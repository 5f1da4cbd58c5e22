#pragma once
// The zoom and split-view bar under the film-grain preview, and what sits between it and
// the preview panel: a zoom controller and a split-mode controller that forward to the
// panel's (the targets, either may be absent). Points given in screen pixels are turned into
// 96-DPI units on the way, the zoom group is repainted after every zoom change, and the
// split mode is kept here, where the bar's three image buttons are bound to it. The window
// drives its zoom and split commands through it too. UI thread only.

#include <cstdint>
#include <functional>

#include "ui/controls/CControlActionHandler.h"
#include "ui/viewer/CSplitModeControllerBase.h"
#include "ui/viewer/CZoomController.h"

class CGenericContainer;
class CImageCheckbox;
class CKDViewerGroupZoom;

class CKDViewerGroupControls : public CZoomController, public CSplitModeControllerBase {
public:
    static constexpr int32_t kBarHeight = 48;
    static constexpr int32_t kButtonSize = 38;

    // The targets are not owned; the window deletes this object after the panel's
    // CancelFilter.
    CKDViewerGroupControls(CZoomController* zoomTarget, CSplitModeControllerBase* splitTarget);
    ~CKDViewerGroupControls() override;

    // CZoomController: a point becomes (coordinate / horizontal DPI factor + 0.5, truncated)
    // for x and y; then the target's answer and the zoom group's repaint.
    void SetZoom(int32_t percent, UiPoint* point) override;
    void ZoomIn(UiPoint* point) override;
    void ZoomOut(UiPoint* point) override;
    // The target's answers; 0 without a target.
    int32_t GetZoom() override;
    int32_t GetFitZoom() override;

    // Stores the mode, hands it to the target and the mode callback, and repaints the three
    // buttons, so that the one of the mode shows checked.
    void SetSplitMode(int32_t mode) override;
    // The stored mode, whatever the target's is.
    int32_t GetSplitMode() override { return splitMode; }

    // Called with every new split mode; empty unless set.
    void SetModeCallback(std::function<void(int32_t)> callback) {
        modeCallback = std::move(callback);
    }
    // Repaints the zoom group: what the window registers among the panel's zoom listeners.
    const std::function<void()>& GetZoomCallback() const { return zoomCallback; }

    CZoomController* GetZoomTarget() const { return zoomTarget; }
    CSplitModeControllerBase* GetSplitTarget() const { return splitTarget; }
    CKDViewerGroupZoom* GetZoomGroup() const { return zoomGroup; }
    CImageCheckbox* GetFullWindowButton() const { return fullWindowButton; }
    CImageCheckbox* GetHorizontalButton() const { return horizontalButton; }
    CImageCheckbox* GetVerticalButton() const { return verticalButton; }

private:
    // A split button's action: the controls' SetSplitMode with the button's mode.
    class ModeHandler : public CControlActionHandler {
    public:
        explicit ModeHandler(int32_t mode) : mode(mode) {}
        bool HandleAction(CGenericControl* sender, intptr_t arg, int32_t commandId) override;
        CKDViewerGroupControls* controls = nullptr;

    private:
        int32_t mode;
    };

    // The point in 96-DPI units.
    static void ToLogical(UiPoint* point);
    void RepaintZoomGroup();

    friend void AddViewerGroupControls(CKDViewerGroupControls* controls, CGenericContainer* buttons,
                                       CGenericContainer* parent, bool withZoom);

    std::function<void(int32_t)> modeCallback;
    std::function<void()> zoomCallback;
    CKDViewerGroupZoom* zoomGroup = nullptr;     // owned by its container
    CImageCheckbox* fullWindowButton = nullptr;  // the three owned by their container
    CImageCheckbox* horizontalButton = nullptr;
    CImageCheckbox* verticalButton = nullptr;
    ModeHandler verticalHandler{kSplitVertically};
    ModeHandler fullWindowHandler{kFullWindow};
    ModeHandler horizontalHandler{kSplitHorizontally};
    CZoomController* zoomTarget;
    CSplitModeControllerBase* splitTarget;
    int32_t splitMode = kFullWindow;
};

// Builds the bar into parent: a 48-unit group at the bottom, overlaid on it the zoom group
// in the middle (withZoom, and only with a zoom target) and, with a split target, the three
// split buttons at the right in buttons (made in the bar when null). Then applies the stored
// split mode to the target and the buttons.
void AddViewerGroupControls(CKDViewerGroupControls* controls, CGenericContainer* buttons,
                            CGenericContainer* parent, bool withZoom);
