#pragma once
// The filter plug-ins' image provider: the host document, read and written stripe by stripe
// through the filter record (inRect, advanceState, inData; outRect, outData), its samples
// turned into the framework's planar 8- or 16-bit RGB and back (HostSamples.h), Lab
// documents converted through the host's colour-space suite (ConvertLabTile).
//
// Every host answer goes to the entry's result slot as it comes. A cancel (-128) marks the
// owning application's run cancelled. Any failure - a host error, a cancel, a record whose
// stripe does not fit what was asked, a failed Lab conversion - makes the read or the write
// answer false and is kept (LastFailure), so that a run whose write-back failed is not
// reported as done. Pixels outside the selection are written back exactly as they were.
// Host thread only: a row team it shares its planes' rows with (ShareRowsWith) converts
// samples and never calls the host.

#include <cstdint>

#include "foundation/CImageDataProvider.h"
#include "platform/pshost/HostRecords.h"
#include "plugin/CImageTileData.h"

class CPhotoApplication;

namespace qv::plugin {

class RowTeam;

class CImagePSDataProvider : public CImageDataProvider {
public:
    // owner may be null (then a cancel marks nothing).
    CImagePSDataProvider(pshost::FilterRecord* record, CPhotoApplication* owner)
        : record(record), owner(owner) {}

    // The filter rectangle's size and the document's sample depth; 0 without a record.
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    int32_t GetBitsPerPixel() override { return GetDepth() * 3; }
    int32_t GetBytesPerChannel() override { return GetDepth() / 8; }
    int32_t GetDepth() const;
    bool HasMask() override { return record && record->haveMask != 0; }
    bool HasTransparency() override { return record && record->inTransparencyMask != 0; }
    bool WritesTransparency() const { return record && record->outTransparencyMask == 1; }
    // Progress of the engine's run comes on its worker thread, where the host may not be
    // called: it is accepted and the host hears of progress from the write-back.
    bool ReportProgress(int32_t, int32_t) override { return true; }

    // Reads the stripe x0, y0 to x1, y1 (relative to the filter rectangle, right and bottom
    // exclusive) into tile: colour planes, the mask with a selection, the transparency with a
    // transparent layer; 16-bit samples unless eightBitOnly or an 8-bit document. A grey
    // document's one plane fills all three colour planes.
    bool ReadHostTile(CImageTileData* tile, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                      bool eightBitOnly) override;

    // Where a stripe read goes: colour plane c's rows start c x height x rowBytes bytes after
    // colour, rowBytes apart; the mask's rows (with a selection) maskRowBytes apart; the
    // transparency's rows (with a transparent layer) rowBytes apart. Every row holds at least
    // the stripe's width in samples.
    struct StripeTarget {
        uint8_t* colour = nullptr;
        int64_t rowBytes = 0;
        uint8_t* mask = nullptr;
        int64_t maskRowBytes = 0;
        uint8_t* transparency = nullptr;
    };
    // ReadHostTile's work into memory the caller holds, such as a processing image's chunk,
    // so that the stripe is copied once.
    bool ReadHostStripe(const StripeTarget& target, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                        bool eightBitOnly);
    // Writes planar result pixels (three planes of H rows of rowStride samples, one after
    // another; bytes for an 8-bit document, framework 16-bit samples for a 16-bit one) into
    // the stripe, through the mask plane (W bytes a row) when given, and lowers the layer's
    // transparency to the given plane's (16-bit samples) when the layer takes it. Reports
    // the write's progress to the host at every second stripe and the last.
    bool WriteHostTile(const void* pixels, const void* transparency, const uint8_t* mask,
                       int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t stripeCount,
                       int32_t rowStride, int32_t transparencyStride) override;

    // The view tile drawn by the host (DrawHostPreview), with its fourth channel as the mask.
    int32_t DrawTile(WinControlDC* surface, CViewImageTileBase* tile, float left, float top,
                     float right, float bottom, bool recreate) override;
    // The colour word at x, y of image (GetPixelColorAt).
    void GetPixelColor(const ui::image::CImage* image, int32_t x, int32_t y,
                       uint32_t* colour) override;

    // While set, the rows of each plane read or written are shared with team's threads
    // (RowTeam): the host is still called from this thread only. Null: this thread alone.
    void ShareRowsWith(RowTeam* rowTeam) { team = rowTeam; }

    pshost::FilterRecord* GetRecord() const { return record; }
    int32_t GetWrittenStripes() const { return writtenStripes; }
    // The first failure's code: the host's answer, or the suite's; 0 when none.
    int32_t LastFailure() const { return failure; }

private:
    bool IsLab() const;
    // Asks the host for plane of the stripe set in the record; false (kept) on any failure.
    bool AdvanceTo(int16_t plane, bool output);
    bool Fail(int32_t code);
    bool CopyInputPlane(uint8_t* target, int64_t targetRowBytes, int32_t width, int32_t height,
                        bool sixteen);
    void ClearRectangles();

    pshost::FilterRecord* record;
    CPhotoApplication* owner;
    RowTeam* team = nullptr;
    int32_t writtenStripes = 0;
    int32_t failure = 0;
};

// Converts three planes of samples that start planeSamples apart, in place, from Lab to RGB
// or back through the host's colour-space suite, 10 000 pixels a call. 16-bit planes hold
// framework samples. 0, or the code of the suite that could not be had or the conversion's.
int32_t ConvertLabTile(void* planes, bool sixteen, uint64_t planeSamples, bool labToRgb);

}  // namespace qv::plugin
