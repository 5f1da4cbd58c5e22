#pragma once
// The image data provider over a standalone image: its full picture, or its preview when the
// thumbnail flag is set, and the progress of a filter run on it, passed on to the batch run
// that owns it (CProgressOwner). The provider owns neither the image nor the owner.
// ReportProgress runs on a filter's worker thread; the rest on the UI thread.

#include "app/shell/CProgressOwner.h"
#include "app/shell/CStandaloneImage.h"
#include "foundation/CImageDataProvider.h"

class CImageStandaloneDataProvider : public CImageDataProvider {
public:
    CImageStandaloneDataProvider(CStandaloneImage* image, bool thumbnail)
        : image(image), thumbnail(thumbnail) {}

    // The selected picture's size and layout; 0 while it is not loaded.
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    int32_t GetBitsPerPixel() override;
    int32_t GetBytesPerChannel() override;
    bool HasMask() override { return false; }
    bool HasTransparency() override { return false; }
    // Four channels; never for a decoded file, whose alpha stays in its info.
    bool HasAlpha() override;
    // False when the owner says the run was cancelled, or for a step below 0 or a total
    // below 1; otherwise the owner takes min(step + 1, total) x 100 / total percent.
    bool ReportProgress(int32_t step, int32_t total) override;
    // Draws a view tile onto the destination rectangle (logical units) of surface through the
    // tile's cached bitmap (index 0), made anew when recreate is set or there is none: the
    // tile's 8-bit B, G, R pixels, converted from the image's colour profile to sRGB when the
    // file has one (as they are when it has none or the conversion fails), are drawn into it
    // colour-managed for the surface's monitor. 1 when drawn; 0 without a surface or pixels,
    // or when no bitmap can be made.
    int32_t DrawTile(WinControlDC* surface, CViewImageTileBase* tile, float left, float top,
                     float right, float bottom, bool recreate) override;
    // The colour at x, y of the image as first x 0x10000 + second x 0x100 + third of its
    // first three samples (16-bit samples by their high byte; 0 for other pixel sizes), read
    // from the first tile whose rectangle holds the point (right and bottom edges excluded)
    // through that tile's own rows. Unchanged when no tile holds the point.
    void GetPixelColor(const ui::image::CImage* image, int32_t x, int32_t y,
                       uint32_t* colour) override;

    virtual CProgressOwner* GetOwner() { return owner; }
    virtual void SetOwner(CProgressOwner* newOwner) { owner = newOwner; }
    virtual CStandaloneImage* GetImage() { return image; }
    virtual void SetImage(CStandaloneImage* newImage) { image = newImage; }
    virtual bool IsThumbnail() { return thumbnail; }
    virtual void SetThumbnail(bool value) { thumbnail = value; }

private:
    // The picture the answers describe; null when it is not loaded.
    const qv::filter::xImage* Selected() const;

    CStandaloneImage* image = nullptr;
    bool thumbnail = false;
    CProgressOwner* owner = nullptr;
};
