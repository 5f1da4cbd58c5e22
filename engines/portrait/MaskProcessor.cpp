/*
 * Keeps the half-size mask "maskhalf" up to date and, when a matte is set, paints it over the
 * picture. Process acquires the registry images, loads the colour ranges and compares the stored
 * signature with one computed from the current values, picture and faces. On a difference
 * BuildSkinMask queues the colour match, the combination and the blur, each working on the result
 * of the one before. ShowMask queues the enlargement and the painting behind them on the same
 * kernel object. The signature of a rebuilt mask is stored after an owned kernel object has run
 * the queue, so a cancelled build is repeated.
 */
#include "engines/portrait/MaskProcessor.h"

#include <algorithm>
#include <string>

#include "compute/CVLPyramid.h"
#include "compute/NamedBuffers.h"
#include "compute/xImage.h"
#include "compute/xKernel.h"
#include "engines/portrait/FaceParamTable.h"
#include "engines/portrait/KernelBatch.h"
#include "engines/portrait/MaskGaussianKernels.h"
#include "engines/portrait/MaskKernels.h"
#include "engines/portrait/MaskScaleKernels.h"
#include "engines/portrait/PortraitFormats.h"
#include "engines/portrait/RunValues.h"
#include "engines/portrait/SizeFactorFromImageSize.h"
#include "engines/portrait/VLParameterTable.h"
#include "foundation/CValueList.h"
#include "foundation/FourCC.h"

namespace {

using qv::FourCC;
using qv::filter::xImage;
using qv::filter::common::CVLPyramid;

// Registry names: the text and one code unit 0.
std::u16string Named(const char16_t* base) {
    // The closing zero belongs to the key: "maskhalf" becomes nine code units, and the bare
    // eight-letter text would be a different name.
    std::u16string name(base);
    name.push_back(u'\0');
    return name;
}

// An image side as the size factor takes it.
int32_t AsSide(uint64_t side) {
    // Clamped before narrowing, since a side above INT32_MAX would otherwise turn into an
    // unrelated, possibly negative number.
    return static_cast<int32_t>(std::min<uint64_t>(side, INT32_MAX));
}

const std::u16string& MaskHalfName() {
    static const std::u16string name = Named(u"maskhalf");
    return name;
}

// The keys whose values the mask is built from.
constexpr uint32_t kMaskKeys[] = {
    FourCC("vlSh"), FourCC("vlSt"), FourCC("vlSs"), FourCC("vlSr"), FourCC("vlHw"),
    FourCC("vlLw"), FourCC("vlSx"), FourCC("vlSo"), FourCC("vlSb"), FourCC("vlFc"),
    FourCC("vlFf"), FourCC("vlHr"), FourCC("vlCo"), FourCC("vlSk"), FourCC("vlMk"),
};

// Signature entries that identify the picture and the faces, under keys no parameter has.
enum IdentityKey : int64_t {
    // Negative numbers stay clear of the plain parameter codes, which are unsigned 32-bit values
    // widened to 64 bits. A new entry needs a number of its own, or it overwrites another one in
    // the signature.
    kLevelWidth = -1,
    kLevelHeight = -2,
    kLevelPixelsLow = -3,
    kLevelPixelsHigh = -4,
    kFacesLow = -5,
    kFacesHigh = -6,
    kFaceCount = -7,
    kFeaturesLow = -8,
    kFeaturesHigh = -9,
    kFaceDigest = -10,
};

// Signature values have 32 bits, so an address takes two entries: 0x112345678 is stored as low
// 0x12345678 and high 1. A null pointer gives 0 in both.
void PutAddress(ObjectRegistry::ParameterSignature& s, int64_t low, int64_t high, const void* p) {
    const auto v = reinterpret_cast<uint64_t>(p);
    s[low] = static_cast<int32_t>(static_cast<uint32_t>(v));
    s[high] = static_cast<int32_t>(static_cast<uint32_t>(v >> 32));
}

// FNV-1a over the faces' keys and regions and their masks' images and sizes: a face map or
// mask set changed in place gives another digest.
int32_t FaceDigest(const FaceMap* faces, const FaceFeatureData* features) {
    uint32_t h = 2166136261u;
    // Feeds all eight bytes, lowest first, so a small number still takes eight rounds and
    // neighbouring fields cannot run into each other.
    const auto mix = [&h](uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h = (h ^ static_cast<uint8_t>(v >> (8 * i))) * 16777619u;
        }
    };
    if (faces != nullptr) {
        for (const auto& [key, face] : *faces) {
            mix(static_cast<uint64_t>(key));
            for (int32_t v :
                 {face.region.left, face.region.top, face.region.right, face.region.bottom}) {
                mix(static_cast<uint32_t>(v));
            }
        }
    }
    if (features != nullptr) {
        for (const auto& [key, set] : *features) {
            mix(static_cast<uint64_t>(key));
            for (const auto& [id, entry] : set) {
                const xImage* image = entry.image.get();
                mix(static_cast<uint32_t>(id));
                mix(reinterpret_cast<uint64_t>(image));
                // An entry without an image still mixes its id and three zeros, so a mask that
                // appears or disappears under the same id changes the digest.
                mix(image != nullptr ? reinterpret_cast<uint64_t>(image->GetBuffer()) : 0);
                mix(image != nullptr ? image->GetWidth() << 32 | image->GetHeight() : 0);
            }
        }
    }
    return static_cast<int32_t>(h);
}

// Turns a percentage into 128ths, cutting the fraction: 100 gives 128, 50 gives 64, 33 gives 42.
int32_t Scaled128(int32_t value) {
    return value * 128 / 100;
}

// Returns a reference, so the empty list used for a run without values has to be static to outlive
// the call.
const CValueList& ValuesOf(const StageInput& input) {
    static const CValueList kNone;
    return input.values != nullptr ? *input.values : kNone;
}

}  // namespace

const std::u16string& MaskProcessor::EdgeMaskName() {
    static const std::u16string name = Named(u"Edgemask");
    return name;
}

MaskProcessor::~MaskProcessor() = default;

// Half-size images take their size from level 1, full-size ones from level 0. On a failure the
// images acquired before it stay in the registry.
bool MaskProcessor::AllocateMaskBuffers(const CVLPyramid& pyramid) {
    const xImage* level0 = pyramid.GetLevel(0);
    const xImage* level1 = pyramid.GetLevel(1);
    if (level0 == nullptr || level1 == nullptr) {
        return false;
    }
    struct Buffer {
        const char16_t* name;
        const xImage* level;
        int32_t format;
    };
    const Buffer buffers[] = {
        {u"maskhalf", level1, vl::format::kMask16}, {u"mask", level0, vl::format::kMask16},
        {u"tempBcM", level0, vl::format::kFloat4},  {u"Edgemaskhalf", level1, vl::format::kMask16},
        {u"Edgemask", level0, vl::format::kMask16},
    };
    for (const Buffer& b : buffers) {
        if (AcquireNamedBuffer(&GetObjectRegistry(), Named(b.name), b.level->GetWidth(),
                               b.level->GetHeight(), b.format, false) == nullptr) {
            return false;
        }
    }
    return true;
}

bool MaskProcessor::UpdateColorToneMask(int64_t level, const CValueList& values) {
    ObjectRegistry& registry = GetObjectRegistry();
    const auto lock = registry.Lock();
    // The subscript makes an empty entry when the name is new. The cast then yields null for an
    // empty entry as well as for an object of another type, and both are replaced by a fresh
    // table. The lock is held until the last range is written.
    ObjectRegistry::Entry& entry = registry.GetObjects()[Named(u"maskcolortone")];
    auto* tone = dynamic_cast<Helper::ColorTone*>(entry.object.get());
    if (tone == nullptr) {
        entry.object = std::make_unique<Helper::ColorTone>();
        entry.temporary = false;
        tone = static_cast<Helper::ColorTone*>(entry.object.get());
    }
    int32_t index = 0;
    // The slot follows the position in the list, not the instance number: instances 0 and 2 fill
    // slots 0 and 1. The number picks which copy of the other five keys is read along with the
    // hue.
    for (int32_t n : values.GetKeyInstances(FourCC("vlSh") & 0xFFFF)) {
        const auto range = static_cast<uint16_t>(n);
        const auto read = [&](const char(&key)[5]) {
            return vl::RunScaledLevelValue(values, level, vl::InstanceKey(FourCC(key), range));
        };
        // The hue is stored turned by 18 x 256; back onto the 0..65535 circle.
        int32_t hue = read("vlSh") - 4608;
        if (hue < 0) {
            hue += 65535;
        }
        tone->mask.SetColorRange(index++, hue, read("vlSs"), read("vlSt"), read("vlSr"),
                                 read("vlLw"), read("vlHw"));
    }
    return true;
}

ObjectRegistry::ParameterSignature MaskProcessor::MaskSignature(const CValueList& values,
                                                                const StageInput& input) {
    // The values at level -1, which the mask is built from.
    ObjectRegistry::ParameterSignature s;
    // Read at level -1, the level Process loads the colour ranges at and BuildSkinMask takes its
    // settings from. A setting that starts to influence the mask must join kMaskKeys, or changing
    // it leaves the old mask in use. The matte is absent because it affects the painting alone.
    for (uint32_t key : kMaskKeys) {
        s[key] = vl::RunLevelValue(values, -1, key);
    }
    // Every further range copy of these keys.
    for (const CValue& entry : values.entries) {
        const auto plain = static_cast<uint32_t>(entry.key & 0xFFFFFFFF);
        // A range copy is recognised by bits above the low 32, which hold the plain code. Plain
        // keys were entered by the loop above.
        if (entry.key != plain &&
            std::find(std::begin(kMaskKeys), std::end(kMaskKeys), plain) != std::end(kMaskKeys)) {
            s.emplace(entry.key, vl::RunLevelValue(values, -1, entry.key));
        }
    }
    const xImage* level1 = input.pyramid != nullptr ? input.pyramid->GetLevel(1) : nullptr;
    s[kLevelWidth] = level1 != nullptr ? static_cast<int32_t>(level1->GetWidth()) : 0;
    s[kLevelHeight] = level1 != nullptr ? static_cast<int32_t>(level1->GetHeight()) : 0;
    // The address of the first pixel row stands for the picture; without level 1 or its buffer it
    // is entered as 0.
    PutAddress(s, kLevelPixelsLow, kLevelPixelsHigh,
               level1 != nullptr && level1->GetBuffer() != nullptr
                   ? level1->GetBuffer()->RowPointer(0)
                   : nullptr);
    PutAddress(s, kFacesLow, kFacesHigh, input.faces);
    s[kFaceCount] = input.faces != nullptr ? static_cast<int32_t>(input.faces->size()) : 0;
    PutAddress(s, kFeaturesLow, kFeaturesHigh, input.faceFeatures);
    s[kFaceDigest] = FaceDigest(input.faces, input.faceFeatures);
    return s;
}

double MaskFeatherRadius(int32_t feathering, uint64_t halfWidth, uint64_t halfHeight,
                         const FullPictureGeometry* full) {
    // The feathering grows with the picture; on a reduced copy it is the picture's own,
    // shrunk with the copy.
    const bool reduced = full != nullptr && full->IsReduced();
    const int32_t f =
        reduced ? SizeFactorFromImageSize(AsSide(full->width), AsSide(full->height), 0, false)
                : SizeFactorFromImageSize(AsSide(halfWidth), AsSide(halfHeight), 1, false);
    // With f = 25 and feathering 50 this is 2.5 x 45 / 10 = 11.25, and a reduction of 0.5 makes it
    // 5.625. For f up to 10 the first factor stays 1, so feathering 0 still gives a radius of 2.
    const double radius = static_cast<double>(std::max(1.0f, static_cast<float>(f) / 10.0f)) *
                          (feathering * 0.5 + 20.0) / 10.0;
    return reduced ? radius * full->reduction : radius;
}

bool MaskProcessor::BuildSkinMask(const CVLPyramid& pyramid, const CValueList& values,
                                  const StageInput& input) {
    const auto v = [&](const char(&key)[5]) { return vl::RunLevelValue(values, -1, FourCC(key)); };
    const bool colourMask = v("vlMk") > 0;
    // Filled by position, so the order must match the fields of OpacityRecord: 'vlSk' goes to skin
    // and 'vlCo' to colourScale. All are 32-bit integers, and a swapped pair would compile
    // unnoticed.
    const vl::OpacityRecord opacity{
        Scaled128(v("vlFc")),
        Scaled128(v("vlFf")),
        Scaled128(v("vlHr")),
        Scaled128(v("vlSk")),
        Scaled128(v("vlCo")),
        colourMask ? Scaled128(v("vlSo")) : 0,
        colourMask ? Scaled128(v("vlSb")) : 0,
    };
    xImage* maskHalf = FindNamedBuffer(&GetObjectRegistry(), MaskHalfName());
    const qv::filter::common::CVLPyramidLevel* level1 = pyramid.GetLevel(1);
    if (maskHalf == nullptr || level1 == nullptr || level1->GetScratchB() == nullptr) {
        return false;
    }
    // Stays null when the registry has no colour-tone object; RunMaskImageProcessing then returns
    // false and nothing is queued. The lock covers the lookup, not the later use of the table.
    const CColorToneMask* tones = nullptr;
    {
        ObjectRegistry& registry = GetObjectRegistry();
        const auto lock = registry.Lock();
        const auto found = registry.GetObjects().find(Named(u"maskcolortone"));
        if (found != registry.GetObjects().end()) {
            if (const auto* tone =
                    dynamic_cast<const Helper::ColorTone*>(found->second.object.get())) {
                tones = &tone->mask;
            }
        }
    }
    const FaceDataRefs faces{input.faces, input.faceFeatures, nullptr, nullptr};
    if (!vl::RunMaskImageProcessing(kernel_, level1, maskHalf, tones, faces)) {
        return false;
    }
    // Reads and writes the same image, so it must follow the colour match, whose result it takes
    // as input. The blur comes last to soften the combined mask rather than the match alone.
    vl::RunCombineSubjectMask(kernel_, maskHalf, maskHalf, faces, opacity);
    const double radius = MaskFeatherRadius(v("vlSx"), maskHalf->GetWidth(), maskHalf->GetHeight(),
                                            input.fullPicture);
    return vl::BlurMask(kernel_, maskHalf, maskHalf, level1->GetScratchB()->GetBuffer(), radius);
}

// Enlarges first, because the painting reads the full-size "mask". Nothing else here fills that
// image, so it follows "maskhalf" only in runs that show the matte.
bool MaskProcessor::ShowMask(const xImage* level0, const xImage* target, int32_t matte) {
    ObjectRegistry* registry = &GetObjectRegistry();
    const xImage* maskHalf = FindNamedBuffer(registry, MaskHalfName());
    const xImage* mask = FindNamedBuffer(registry, Named(u"mask"));
    const xImage* temp = FindNamedBuffer(registry, Named(u"tempBcM"));
    if (maskHalf == nullptr || mask == nullptr || temp == nullptr ||
        !vl::UpscaleMask2x(kernel_, maskHalf, mask, temp)) {
        return false;
    }
    return vl::RunShowMask(kernel_, level0, target, mask, matte);
}

bool MaskProcessor::Process(StageInput* input, StageOutput* output) {
    if (input == nullptr || output == nullptr || input->pyramid == nullptr ||
        input->pyramid->GetLevelCount() < 2) {
        return false;
    }
    input_ = input;
    output_ = output;
    const CVLPyramid& pyramid = *input->pyramid;
    const CValueList& values = ValuesOf(*input);
    // The result is not tested: a missing "maskhalf" shows up in the lookup below, a missing
    // "mask" or "tempBcM" in ShowMask.
    AllocateMaskBuffers(pyramid);
    UpdateColorToneMask(-1, values);

    ObjectRegistry* registry = &GetObjectRegistry();
    const ObjectRegistry::ParameterSignature signature = MaskSignature(values, *input);
    const bool present = FindNamedBuffer(registry, MaskHalfName()) != nullptr;
    const bool current = present && IsNamedBufferCurrent(registry, MaskHalfName(), signature);
    // Decides whether the signature is stored, not what the caller is told: with the matte off, a
    // mask that could not be built still lets Process return true.
    bool valid = current;
    if (!current) {
        // Whatever was stored no longer describes the mask once it is rebuilt (or missing).
        SetNamedBufferSignature(registry, MaskHalfName(), {});
        // A rebuild queued on a caller's kernel object runs after this call, where its
        // completion cannot be seen: such a mask is rebuilt again rather than trusted.
        valid = present && BuildSkinMask(pyramid, values, *input) && OwnsKernel();
    }

    const int32_t matte = input->params != nullptr ? input->params->maskMatte : 0;
    bool shown = true;
    if (matte != 0) {
        // The filter target takes precedence; the run's own target serves when there is none.
        const xImage* target = input->filterTarget != nullptr ? input->filterTarget : input->target;
        shown = target != nullptr && ShowMask(pyramid.GetLevel(0), target, matte);
    }
    // An owned kernel object runs the queued launches here and can be cancelled. With a caller's
    // object nothing runs yet, and the result says only that any painting was queued.
    const bool ran = shown && (!OwnsKernel() || vl::RunLaunches(kernel_, input->cancel));
    // Must come after the run: storing the signature earlier would let a cancelled build pass for
    // a current mask next time.
    if (ran && valid) {
        SetNamedBufferSignature(registry, MaskHalfName(), signature);
    }
    // Both pointers belong to the caller and are dropped so that none outlives the call.
    input_ = nullptr;
    output_ = nullptr;
    return ran;
}
