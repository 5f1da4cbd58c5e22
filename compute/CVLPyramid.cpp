#include "compute/CVLPyramid.h"

#include <algorithm>
#include <string>

#include "compute/GenericKernels.h"
#include "compute/NamedBuffers.h"
#include "compute/NoThrow.h"
#include "compute/ObjectRegistry.h"
#include "compute/ScaleKernels.h"
#include "compute/xBuffer.h"
#include "compute/xKernel.h"
#include "compute/x_device.h"

namespace qv::filter::common {

namespace {

constexpr int32_t kYccSpaceBit = 0x2000;
constexpr int32_t kScratchFormat = 16406;

// Which halving kernels read a source format.
enum class Reduction { kNone, kRgb8, kRgb16, kYcc };

Reduction ReductionOf(int32_t format) {
    // Grey masks and luma images (one channel) are read as R = G = B by the RGB kernels.
    if (format == 0x413) {
        return Reduction::kRgb8;
    }
    if (format == 0x814 || format == 0x818) {
        return Reduction::kRgb16;
    }
    if ((format & 0x400) && (format & 0x300)) {
        return Reduction::kRgb8;
    }
    if ((format & 0x800) && (format & 0x300)) {
        return Reduction::kRgb16;
    }
    return (format & kYccSpaceBit) ? Reduction::kYcc : Reduction::kNone;
}

// The size of the level after a w x h level, in single precision as the levels have
// always been sized: (w + 1) / 2 wide and h / 2 + 1 high.
uint64_t NextWidth(uint64_t w) {
    return static_cast<uint64_t>(static_cast<float>(w) * 512.0f / 1024.0f + 0.5f);
}
uint64_t NextHeight(uint64_t h) {
    return static_cast<uint64_t>(static_cast<float>(h) * 512.0f / 1024.0f + 1.0f);
}

// Every scratch row holds one entry of four 32-bit sums per level-1 column plus one.
bool ScratchFits(const xImage* scratch, const xImage* level1) {
    return scratch->GetBuffer() != nullptr &&
           scratch->GetHeight() >= PyramidScratchRows(level1->GetDevice()) &&
           scratch->GetRowBytes() >= (level1->GetWidth() + 1) * 16;
}

std::unique_ptr<CVLPyramidLevel> NewLevel(qv::parallel::x_device* device) {
    return qv::parallel::MakeUniqueOrNull<CVLPyramidLevel>(device);
}

bool Attach(CVLPyramid* pyramid, std::unique_ptr<CVLPyramidLevel> level, int32_t index) {
    level->SetLevelIndex(index);
    level->SetOwnerPyramid(pyramid);
    return pyramid->AddLevel(std::move(level));
}

}  // namespace

CVLPyramid::~CVLPyramid() {
    Clear();
}

void CVLPyramid::Clear() {
    levels_.clear();
}

bool CVLPyramid::AddLevel(std::unique_ptr<CVLPyramidLevel> level) {
    return qv::parallel::TryAllocate([&] { levels_.push_back(std::move(level)); });
}

CVLPyramidLevel* CVLPyramid::GetLevel(size_t k) const {
    return k < levels_.size() ? levels_[k].get() : nullptr;
}

bool BuildPyramid(CVLPyramid* pyramid, const CValueList* values, qv::parallel::x_device* device,
                  xImage* source, int32_t levelCount, int32_t levelFormat, bool allocateScratch,
                  const qv::parallel::CancelByte* cancel) {
    if (!MakePyramidLevels(pyramid, values, device, source, levelCount, levelFormat,
                           allocateScratch) ||
        !FillPyramidLevels(pyramid,
                           GetObjectRegistry().FindImage(std::u16string(kPyramidScratchName)),
                           cancel, nullptr, nullptr)) {
        return false;
    }
    source->SetOwnerPyramid(pyramid);
    return true;
}

bool MakePyramidLevels(CVLPyramid* pyramid, const CValueList* values,
                       qv::parallel::x_device* device, const xImage* source, int32_t levelCount,
                       int32_t levelFormat, bool allocateScratch) {
    // A source no halving kernel reads would leave every level unwritten.
    if (pyramid == nullptr || source == nullptr || device == nullptr || levelCount < 2 ||
        ReductionOf(source->GetFormat()) == Reduction::kNone) {
        return false;
    }
    pyramid->Clear();
    std::unique_ptr<CVLPyramidLevel> base = NewLevel(device);
    if (base == nullptr || !base->ShareFrom(source) || !Attach(pyramid, std::move(base), 0)) {
        return false;
    }
    while (pyramid->GetLevelCount() < static_cast<size_t>(levelCount)) {
        const CVLPyramidLevel* last = pyramid->GetLevel(pyramid->GetLevelCount() - 1);
        if (!(levelFormat & kYccSpaceBit)) {
            return false;
        }
        std::unique_ptr<CVLPyramidLevel> level = NewLevel(device);
        const uint64_t width = NextWidth(last->GetWidth());
        if (level == nullptr ||
            !level->Allocate(width, NextHeight(last->GetHeight()), levelFormat, width * 8, nullptr,
                             true, false, 32, true, false) ||
            !Attach(pyramid, std::move(level), last->GetLevelIndex() + 1)) {
            pyramid->Clear();
            return false;
        }
    }
    if (allocateScratch) {
        for (size_t k = 0; k < pyramid->GetLevelCount(); ++k) {
            if (!pyramid->GetLevel(k)->AllocateScratchImages(values)) {
                pyramid->Clear();
                return false;
            }
        }
    }
    return true;
}

bool FillPyramidLevels(const CVLPyramid* pyramid, const xImage* scratch,
                       const qv::parallel::CancelByte* cancel,
                       qv::parallel::FinishedRows* sourceRows,
                       qv::parallel::FinishedRows* levelRows) {
    const CVLPyramidLevel* base = pyramid != nullptr ? pyramid->GetLevel(0) : nullptr;
    qv::parallel::x_device* device = base != nullptr ? base->GetDevice() : nullptr;
    if (device == nullptr || pyramid->GetLevelCount() < 2) {
        return false;
    }
    std::unique_ptr<qv::parallel::xKernel> kernel(device->CreateKernel(""));
    if (kernel == nullptr || !kernel->Prepare() || scratch == nullptr ||
        !ScratchFits(scratch, pyramid->GetLevel(1))) {
        return false;
    }
    // Level-1 row a is made from level-0 rows 2a - 1 .. 2a + 1: a chunk of level rows
    // [first, end) needs the level-0 rows below 2 end.
    constexpr qv::parallel::RowsNeeded kHalvingReads{2, 1, 0};
    // A launch that cannot be recorded marks the kernel object failed, so the run refuses.
    const bool queued = qv::parallel::TryAllocate([&] {
        for (size_t k = 1; k < pyramid->GetLevelCount(); ++k) {
            LaunchLevelScaleDown(kernel.get(), pyramid->GetLevel(k - 1), pyramid->GetLevel(k),
                                 scratch);
            if (k == 1 && sourceRows != nullptr) {
                kernel->FollowRows(sourceRows, kHalvingReads);
            }
            if (k == 1 && levelRows != nullptr) {
                kernel->MarkFinishedRows(levelRows);
            }
        }
    });
    return queued && kernel->RunKernel(cancel, true);
}

bool BuildPyramidFromLevels(CVLPyramid* pyramid, const CValueList* values, const CVLPyramid* source,
                            int32_t levelCount) {
    const CVLPyramidLevel* base = source != nullptr ? source->GetLevel(0) : nullptr;
    if (pyramid == nullptr || base == nullptr || base->GetDevice() == nullptr || levelCount < 2) {
        return false;
    }
    pyramid->Clear();
    for (int32_t n = 0; n < levelCount; ++n) {
        const CVLPyramidLevel* from = source->GetLevel(n);
        std::unique_ptr<CVLPyramidLevel> level = NewLevel(base->GetDevice());
        if (from == nullptr || level == nullptr || !level->ShareFrom(from) ||
            !qv::parallel::TryAllocate([&] {
                level->GetRecords16() = from->GetRecords16();
                level->GetRecords24() = from->GetRecords24();
            }) ||
            !Attach(pyramid, std::move(level), n)) {
            pyramid->Clear();
            return false;
        }
    }
    for (size_t k = 0; k < pyramid->GetLevelCount(); ++k) {
        if (!pyramid->GetLevel(k)->AllocateScratchImages(values)) {
            pyramid->Clear();
            return false;
        }
    }
    return true;
}

uint64_t PyramidScratchRows(const qv::parallel::x_device* device) {
    // Each worker of a launch keeps the sums of three source rows in rows of its own; a
    // launch runs on at least two workers.
    return 3 * uint64_t{std::max<uint32_t>(2, device != nullptr ? device->GetWorkerCount() : 0)};
}

xImage* AcquirePyramidScratch(const xImage* source) {
    if (source == nullptr || source->GetDevice() == nullptr) {
        return nullptr;
    }
    // One entry of sums for every column of level 1 and one more: what the first halving
    // writes, and more than any later one does. As high as the source, for the two-stage
    // halving of other stages that take this scratch (rows the one launch does not write are
    // never touched, so they cost no memory), and at least the rows the one launch needs.
    // Both halvings write the sums of a row before they read them: blocks a batch kept are
    // taken without being cleared.
    return AcquireNamedBuffer(
        &GetObjectRegistry(), std::u16string(kPyramidScratchName),
        NextWidth(source->GetWidth()) + 1,
        std::max<uint64_t>(source->GetHeight(), PyramidScratchRows(source->GetDevice())),
        kScratchFormat, true, true);
}

std::unique_ptr<xImage> MakePyramidScratch(const xImage* source) {
    if (source == nullptr || source->GetDevice() == nullptr) {
        return nullptr;
    }
    auto scratch = qv::parallel::MakeUniqueOrNull<xImage>(source->GetDevice());
    if (scratch == nullptr) {
        return nullptr;
    }
    // The halving writes the sums of a row before it reads them.
    scratch->SetWrittenBeforeRead(true);
    if (!scratch->Allocate(NextWidth(source->GetWidth()) + 1,
                           PyramidScratchRows(source->GetDevice()), kScratchFormat, 0, nullptr,
                           true, false, 32, true, false)) {
        return nullptr;
    }
    return scratch;
}

void ReleasePyramidScratch() {
    ObjectRegistry& registry = GetObjectRegistry();
    const auto lock = registry.Lock();
    registry.GetObjects().erase(std::u16string(kPyramidScratchName));
}

void LaunchLevelScaleDown(qv::parallel::xKernel* kernel, const xImage* source,
                          const xImage* destination, const xImage* scratch) {
    if (kernel == nullptr || source == nullptr || destination == nullptr || scratch == nullptr ||
        source->GetDevice() == nullptr || source->GetDevice() != destination->GetDevice() ||
        !(destination->GetFormat() & kYccSpaceBit)) {
        return;
    }
    generic::ReduceSource kind = generic::ReduceSource::kYcc;
    switch (ReductionOf(source->GetFormat())) {
        case Reduction::kRgb8:
            kind = generic::ReduceSource::kRgb8;
            break;
        case Reduction::kRgb16:
            kind = generic::ReduceSource::kRgb16;
            break;
        case Reduction::kYcc:
            break;
        case Reduction::kNone:
            return;
    }
    using qv::parallel::KernelArg;
    const auto dh = static_cast<int32_t>(destination->GetHeight());
    const int32_t even = source->GetWidth() == 2 * destination->GetWidth() ? 1 : 0;
    kernel->SetKernelName(generic::kScaleDownRows);
    kernel->Launch(
        {source->GetBuffer(), destination->GetBuffer(), scratch->GetBuffer(),
         static_cast<int32_t>(source->GetWidth()), static_cast<int32_t>(source->GetHeight()),
         static_cast<int32_t>(destination->GetWidth()), dh, even, static_cast<int32_t>(kind)},
        dh);
}

}  // namespace qv::filter::common
