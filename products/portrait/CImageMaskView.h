#pragma once
// The mask view of the portrait window: a thumbnail of the photo, 150 x 150 by default, in
// which every pixel is darkened by how little its colour belongs to the skin-colour ranges,
// on the matte the user chose last (white unless black was chosen). The overlay is
// recomputed from the session's values on every paint; override values of 'vlSh', 'vlSs',
// 'vlSt' and 'vlSr' replace the session's, which lets the preview's picker show the mask a
// click would give while it hovers. UI thread only; the overlay's tile jobs run on worker
// threads while the paint waits.

#include <cstdint>
#include <memory>

#include "foundation/CValueDataList.h"
#include "image/CImage.h"
#include "ui/controls/CGenericButton.h"

namespace velisse {

class CImageMaskView : public CGenericButton {
public:
    static constexpr int32_t kSide = 150;

    CImageMaskView(CGenericContainer* parent, const char16_t* caption);
    ~CImageMaskView() override;

    void Paint(ControlDraw& draw) override;

    // The thumbnail the overlay reads and the overlay's output, view images of 3 or 4
    // channels; null until SetImages.
    ui::image::CImage* GetSourceImage() { return sourceImage.get(); }
    ui::image::CImage* GetDisplayImage() { return displayImage.get(); }
    // A view image copy of the image (a view image of 3 or 4 channels) scaled to fit a
    // square of the side; null for an empty image.
    static std::unique_ptr<ui::image::CImage> MakeThumbnail(const ui::image::CImage& image,
                                                            int32_t side);
    // A copy of the image at its own size becomes the thumbnail; nothing for null.
    void SetImages(const ui::image::CImage* image);
    bool IsImageShown() const { return shown != 0; }
    void ShowImage(int32_t show) { shown = show; }
    int32_t GetBorder() const { return border; }
    void SetBorder(int32_t value) { border = value; }
    int64_t GetOverrideLevel() const { return overrideLevel; }
    void SetOverrideLevel(int64_t level) { overrideLevel = level; }
    CValueDataList CopyOverrides() const { return overrides; }
    CValueDataList& GetOverrides() { return overrides; }
    void SetOverrides(const CValueDataList& list);
    bool IsOverridePermanent() const { return overridePermanent; }
    // Cleared while the overrides are the picker's hover preview.
    void SetOverridePermanent(bool permanent) { overridePermanent = permanent; }
    int32_t GetMatte() const { return matte; }

    // The overlay of the session's values (with the overrides) from the thumbnail into the
    // display image; nothing without a thumbnail.
    void RebuildDisplayImage();
    // The display image drawn into the image rectangle through the application's image data
    // provider (nothing without one).
    void DrawDisplayImage(ControlDraw& draw);
    // The client rectangle inset by the border, narrowed to the display image's aspect and
    // centred.
    UiRect GetImageRect();
    // Clears a hover preview; with force any overrides.
    void ResetOverrides(bool force);

private:
    std::unique_ptr<ui::image::CImage> sourceImage;
    std::unique_ptr<ui::image::CImage> displayImage;
    int32_t shown = 0;
    int32_t border = 2;
    int64_t overrideLevel = -1;
    CValueDataList overrides;
    bool overridePermanent = true;
    int32_t matte = 1;
};

}  // namespace velisse
