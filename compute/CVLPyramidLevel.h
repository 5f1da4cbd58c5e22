#pragma once
// One level of a working pyramid: an image with its level number, a pointer back to its
// pyramid (both set when the level joins one), two scratch images of its own size in the
// working format, and what other engines keep per level: two lists of plain records and a
// list of objects owned by the level.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "compute/xImage.h"

class CValueList;

namespace qv::filter::common {

class CVLPyramid;

// The plain per-level records; their bytes mean what the engine that fills them says.
struct LevelRecord16 {
    std::array<uint8_t, 16> bytes{};
};
struct LevelRecord24 {
    std::array<uint8_t, 24> bytes{};
};

class CVLPyramidLevel : public xImage {
public:
    // An empty image on the device, with no scratch images, no owner and level index -1.
    explicit CVLPyramidLevel(qv::parallel::x_device* device);
    // Deletes the per-level objects and both scratch images, then releases the image part
    // by the image's ownership rule.
    ~CVLPyramidLevel() override;

    // (Re)makes scratch images B, then A: zero-filled working-pixel images of the level's
    // size with row bytes width x 8, each one block, so that Data() reaches all its rows
    // (the engines read a scratch image as one array of width x height eight-byte values).
    // False without a device or buffer, for a zero size or row bytes below the width, or
    // when an allocation fails (that scratch image is then gone). The values are not used.
    bool AllocateScratchImages(const CValueList* values);

    // The owner pyramid's level after this one; null at the last level or without an owner.
    CVLPyramidLevel* GetNextLevel() const;

    xImage* GetScratchA() const { return scratchA_.get(); }
    xImage* GetScratchB() const { return scratchB_.get(); }
    std::vector<LevelRecord16>& GetRecords16() { return records16_; }
    const std::vector<LevelRecord16>& GetRecords16() const { return records16_; }
    std::vector<LevelRecord24>& GetRecords24() { return records24_; }
    const std::vector<LevelRecord24>& GetRecords24() const { return records24_; }
    std::vector<std::unique_ptr<xObject>>& GetLevelObjects() { return objects_; }

private:
    std::unique_ptr<xImage> NewScratch() const;

    std::unique_ptr<xImage> scratchA_;
    std::unique_ptr<xImage> scratchB_;
    std::vector<LevelRecord16> records16_;
    std::vector<LevelRecord24> records24_;
    std::vector<std::unique_ptr<xObject>> objects_;
};

}  // namespace qv::filter::common
