#pragma once
// Saving an engine image over the image file it was opened from (or another JPEG or TIFF
// file), with what ImageFileInfo kept of the file: its orientation restored (the pixels go
// back to the orientation the file stored them in, so its orientation tag stays true), its
// colour profile embedded again where it describes the pixels written, its whole metadata
// tree copied with the creator stamp, a grey file's pixels written as grey again (the engine
// image's colour weighted into one channel), every file at the depth it stored (8 bits in
// JPEG), its alpha channel written back beside the new colour where the format holds one
// (TIFF).
//
// The file is written beside its target and renamed over it only once complete (the
// image-file layer's rule), so a failed save leaves the file as it was. A file whose decode
// reported damage, or that holds more pages than were read, is never written over.

#include <cstdint>
#include <string>

#include "app/shell/ImageFileInfo.h"
#include "app/shell/ProductInfo.h"
#include "platform/imagefile/ImageFile.h"
#include "platform/imagefile/ImageMetadata.h"

namespace qv::filter {
class xImage;
}
namespace qv::parallel {
class FinishedRows;
}

// True when the path's extension, compared without regard to case, is ".jpg", ".jpeg", ".jpe"
// or ".jfif" (JPEG), or ".tif" or ".tiff" (TIFF); false for an empty path.
bool IsJpegFileName(const std::u16string& path);
bool IsTiffFileName(const std::u16string& path);

// The maker's name, a space, the product's name, " (build ", its version digits, ")":
// "Qorvane Kelvadi (build 3155)"; as wide and as 8-bit text.
std::u16string BuildCreatorStamp(const ProductInfo& product);
std::string BuildCreatorStampA(const ProductInfo& product);

// Prepares the metadata of a save: nothing when info's tree is empty (a file without metadata is
// saved without any, and without the stamp); otherwise the resolution, the tree flattened into
// writer (for TIFF with its Compression tag set to the compression used), and with stamp the
// creator stamp for the Software tag and an existing XMP creator tool. writer must outlive
// frame's use.
void CopyImageMetadata(qv::platform::EncodeOptions& frame, qv::platform::ImageMetadata& writer,
                       ImageFileInfo& info, bool stamp, bool isTiff, const ProductInfo& product);

// Writes the image (format info.pixelFormat) to path as JPEG (info.jpegQuality) or TIFF
// (info.tiffCompression: 8 deflate, another value none, 0 the file's own compression, which
// is then stored back into info; the file's predictor kept with LZW and deflate). Over the
// file info was decoded from, the format is the one that file holds, whatever its name, and
// nothing is written when the path names another file by then (replaced, moved or deleted
// since): the failure says so. Elsewhere the format is the one the extension names. True
// when the new file replaced the target. False before anything is written for no image, a
// format of neither kind (a PNG file), an image whose format is not info's, or an info that
// keeps the original (keepOriginalReason).
//
// With followed, the image's rows are still being made (FinishedRows.h): rows written as they
// are go to the file as they are finished; rows that must be turned back, made grey, narrowed
// or joined by the alpha are written once all are. A run that fails or is cancelled leaves
// the file as it was, and the save fails saying the picture was not finished.
bool EncodeImageFile(const std::u16string& path, ImageFileInfo& info,
                     const qv::filter::xImage* image, const ProductInfo& product,
                     qv::parallel::FinishedRows* followed = nullptr);
