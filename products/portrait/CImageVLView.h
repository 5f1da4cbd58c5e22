#pragma once
// The portrait window's preview: the noise product's before-and-after viewer with the
// skin-colour picker. While the window's picker is on, hovering shows the colour under the
// pointer in the colour panel and, in the mask view, the mask a click would give; a click
// picks (mode 1) or expands (mode 2) the skin range; dragging re-applies the pick of the
// click at each position; the right button during the drag puts the click's values back;
// holding the space bar pans instead. UI thread only.

#include <cstdint>

#include "foundation/CValueDataList.h"
#include "products/noise/CImageViewer.h"
#include "products/portrait/SkinColorPicking.h"

namespace velisse {

class CImageMaskView;
class CVelisseFilterMob;

class CImageVLView : public dusmere::CImageViewer {
public:
    static constexpr int32_t kPickerCursor = 139;
    static constexpr int32_t kExpandCursor = 140;
    static constexpr int32_t kNotSkinCursor = 141;

    CImageVLView(CGenericContainer* parent, const char16_t* caption, CVelisseFilterMob* window);
    ~CImageVLView() override;

    void OnMouseMove(UiPoint point) override;
    void OnMouseDrag(UiPoint point) override;
    void OnLButtonDown(UiPoint point) override;
    void OnLButtonUp(UiPoint point) override;
    void OnRButtonDown(UiPoint point) override;
    void OnMouseLeave() override;
    bool OnSetCursor(UiPoint point) override;

    int32_t GetPickerMode() const { return pickerMode; }
    // 0 off, 1 pick, 2 expand.
    void SetPickerMode(int32_t mode) { pickerMode = mode; }
    bool IsSkinColorUnderCursor() const { return skinUnderCursor; }
    void SetSkinColorUnderCursor(bool value) { skinUnderCursor = value; }
    // The hover previews go to this mask view; not owned, may be null.
    void SetMaskView(CImageMaskView* view) { maskView = view; }
    // The click's range values, which the drag starts from again at every position.
    const CValueDataList& GetSnapshot() const { return snapshot; }
    bool IsPickInProgress() const { return pickInProgress != 0; }

    // The average colour of a small plus-shaped region of the before image around the point,
    // read from the pyramid level nearest the zoom. False outside the panes, outside the
    // image, or when no pixel of the region lies inside the level image (colour unchanged).
    bool SampleColor(UiPoint point, ColorWord& colour);
    // The session's 'vlSh', 'vlSs', 'vlSt' and 'vlSr' (level -1, and the record's current
    // level) into the list, appending the records it lacks.
    void SaveSkinValues(CValueDataList& list);
    // The list's values of those keys into the session, at level -1 and the current level.
    void WriteSkinValues(const CValueDataList& list);

private:
    // Whether the point lies over the level-0 image (of the pane it falls in).
    bool IsInsideImage(UiPoint point);
    void ResetMaskOverrides();

    CVelisseFilterMob* window;
    CImageMaskView* maskView = nullptr;
    int32_t pickerMode = 0;
    bool skinUnderCursor = false;
    CValueDataList snapshot;
    int32_t pickInProgress = 0;
    bool buttonDown = false;
};

}  // namespace velisse
