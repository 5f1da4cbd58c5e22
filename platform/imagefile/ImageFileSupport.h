#pragma once
// Helpers the format readers and writers share: failure texts, the size check every decoder
// makes before it allocates, and the growing row buffer of a decoded image.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/imagefile/ImageFile.h"

namespace qv::platform {

// A failed status whose text is prefix followed by detail ("PNG: Read Error").
ImageFileStatus Failure(std::string_view prefix, std::string_view detail);

// The system's text for an errno value. A stream's error flag can outlive the errno of the
// call that set it, so 0 gives a text of its own.
std::string ErrnoText(int error);

// Bytes of one packed row of width pixels.
uint64_t PackedRowBytes(uint64_t width, int channels, int bitsPerChannel);

// Fails when a file's declared size is empty or over kMaxImageFilePixels.
ImageFileStatus CheckDecodedSize(uint64_t width, uint64_t height);

// Sets image's layout after CheckDecodedSize, or fails as it does. Allocates nothing: rows are
// added by GrowDecodedRows as they decode, so a truncated file that declares a huge image
// costs only the rows it really holds.
ImageFileStatus SetDecodedLayout(DecodedImage& image, uint64_t width, uint64_t height, int channels,
                                 int bitsPerChannel);

// Before the first row is decoded: with rows given by the caller (options.rows), asks for them
// when the file can hold the image (fileCanHold); otherwise, or when the caller declines, the
// rows grow in image.pixels. Fails when the caller gives too short rows.
ImageFileStatus ClaimDecodedRows(DecodedImage& image, const DecodeOptions& options,
                                 bool fileCanHold);

// After row y is complete: puts its colour samples in the order the options ask for (for the
// decoders that cannot write them so themselves).
void FinishDecodedRow(DecodedImage& image, const DecodeOptions& options, uint32_t y);

// Exchanges the first and third sample of each of width pixels of a row.
void SwapRedAndBlue(uint8_t* row, uint64_t width, int channels, int bitsPerChannel);

// Rows [0, rows) of the given memory hold their final pixels: tells options.rowsFinal, for
// rows given by the caller only.
void PublishDecodedRows(const DecodedImage& image, const DecodeOptions& options, uint32_t rows);

// Makes room for the first rows rows of image (never shrinks); nothing for given rows. False
// when memory runs out.
bool GrowDecodedRows(DecodedImage& image, uint32_t rows);

// Pointer to row y of a decoded image; the row must have been grown.
uint8_t* DecodedRow(DecodedImage& image, uint32_t y);

// A writer's side of EncodeOptions::waitForRows: it asks only when a row lies past the rows
// granted so far, so a writer may ask row by row at no cost.
class RowGate {
public:
    RowGate(const EncodeOptions& options, uint32_t height)
        : wait_(options.waitForRows), granted_(options.waitForRows ? 0 : height) {}

    // True once rows [0, rows) may be read; false for good once the wait has refused.
    bool Reach(uint32_t rows);
    bool Refused() const { return refused_; }
    // The failure of a write the wait refused, after the format's prefix.
    static constexpr char kRefusal[] = "the rows to write were not finished";

private:
    const std::function<uint32_t(uint32_t)>& wait_;
    uint32_t granted_;
    bool refused_ = false;
};

}  // namespace qv::platform
