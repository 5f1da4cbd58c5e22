/*
 * Plays the photo editor for one filter plug-in: it loads the library, hands a filter record to
 * the entry point selector by selector, and answers the callbacks. The constructor fills the
 * record from the document, and Load must succeed before a selector is called. The callbacks carry
 * no host pointer, so they find the host through a file-wide pointer set by the constructor.
 * Stripe requests are answered with addresses inside the document, so what the plug-in writes is
 * in the document at once. Calls and callbacks leave lines in a shared log that shows their order.
 */
#include "tools/plugin-host/TestHost.h"

#include <dlfcn.h>

#include <string_view>

namespace qv::pluginhost {

namespace {

// The callbacks dereference this without a check, so the host must outlive every call into the
// plug-in. A newly constructed host takes the pointer over, so one host should be in use at a
// time.
TestHost* current = nullptr;

// Right and bottom are exclusive, so a zeroed or reversed rectangle is empty. Advance relies on
// this to tell a write from a read.
bool IsEmpty(const pshost::VRect& rect) {
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

std::string RectText(const pshost::VRect& rect) {
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + "-" +
           std::to_string(rect.right) + "," + std::to_string(rect.bottom);
}

// The colour-space suite's stand-in: an exchange of the components that is its own inverse,
// so that a conversion is seen in the pixels and a round trip gives them back.
pshost::SPErr Convert8(pshost::ColorSpace from, pshost::ColorSpace to, uint8_t* entries,
                       int16_t count) {
    if (from == to) {
        return 0;
    }
    // Four values make one colour and the first is left alone: 10, 0, 255, 100 becomes 10, 255, 0,
    // 155. Which two spaces are named makes no difference as long as they differ.
    for (int16_t i = 0; i < count; ++i) {
        for (int c = 1; c < 4; ++c) {
            entries[i * 4 + c] = static_cast<uint8_t>(255 - entries[i * 4 + c]);
        }
    }
    return 0;
}

pshost::SPErr Convert16(pshost::ColorSpace from, pshost::ColorSpace to, uint16_t* entries,
                        int16_t count) {
    if (from == to) {
        return 0;
    }
    for (int16_t i = 0; i < count; ++i) {
        for (int c = 1; c < 4; ++c) {
            // Mirrored in the host's 16-bit range, so 0 becomes 32768 and not 65535.
            entries[i * 4 + c] = static_cast<uint16_t>(32768 - entries[i * 4 + c]);
        }
    }
    return 0;
}

const pshost::PSColorSpaceSuite kColorSpace = {Convert8, Convert16};

// The host records: the filters only test that the write procedures are there.
int32_t recordingMarker = 0;

const char* SelectorName(int16_t selector) {
    static const char* const names[] = {"About", "Parameters", "Prepare",
                                        "Start", "Continue",   "Finish"};
    return selector >= 0 && selector < 6 ? names[selector] : "Other";
}

}  // namespace

TestHost::TestHost(Document doc) : document(std::move(doc)) {
    current = this;
    basic.AcquireSuite = AcquireSuite;
    basic.ReleaseSuite = ReleaseSuite;
    properties.setPropertyProc = SetProperty;
    descriptor.playInfo = pshost::kPlugInDialogDisplay;
    descriptor.readDescriptorProcs = &ClassicReadProcs();
    descriptor.writeDescriptorProcs = &recordingMarker;

    // Lab wins over the plane count; otherwise one plane means grey and any other count RGB.
    record.imageMode = static_cast<int16_t>(
        document.lab ? (document.depth == 16 ? pshost::kModeLab48 : pshost::kModeLab)
        : document.planes == 1
            ? (document.depth == 16 ? pshost::kModeGray16 : pshost::kModeGrayScale)
            : (document.depth == 16 ? pshost::kModeRGB48 : pshost::kModeRGB));
    record.depth = static_cast<int16_t>(document.depth);
    // Counts the transparency as a further plane, while the layer plane fields below count colour
    // alone: RGB with transparency gives 4 here and 3 there. Advance checks requested planes
    // against this total.
    record.planes = static_cast<int16_t>(document.planes + (document.transparency.empty() ? 0 : 1));
    record.filterRect = {0, 0, document.height, document.width};
    record.inLayerPlanes = record.outLayerPlanes = static_cast<int16_t>(document.planes);
    record.inTransparencyMask = record.outTransparencyMask = document.transparency.empty() ? 0 : 1;
    record.haveMask = document.mask.empty() ? 0 : 1;
    record.advanceState = AdvanceState;
    record.displayPixels = DisplayPixels;
    record.progressProc = Progress;
    record.propertyProcs = &properties;
    record.handleProcs = &DescriptorHandleProcs();
    // The record points at members of this object, so the host must stay at its address while a
    // plug-in uses the record.
    record.descriptorParameters = &descriptor;
    record.sSPBasic = &basic;
    about.sSPBasic = &basic;
}

TestHost::~TestHost() {
    FreeDescriptorHandle(descriptor.descriptor);
    if (library) {
        dlclose(library);
    }
    // A newer host may have taken the pointer over; it must not lose it when this one goes.
    if (current == this) {
        current = nullptr;
    }
}

bool TestHost::Load(const std::string& path) {
    // Loaded once, a plug-in stays in the process as it does in the photo editor: its
    // process-wide objects (settings, logger) live until the process ends.
    library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    // Symbols are resolved at load time, so a missing function symbol is reported here and not in
    // the middle of a run.
    if (!library) {
        const char* reason = dlerror();
        error = reason ? reason : "cannot load " + path;
        return false;
    }
    entry = reinterpret_cast<pshost::PluginMainProc>(dlsym(library, pshost::kPluginMainName));
    // The library handle is kept on this failure too; the destructor closes it.
    if (!entry) {
        error = path + " has no entry point " + pshost::kPluginMainName;
        return false;
    }
    return true;
}

void TestHost::SetSilent(bool silent) {
    descriptor.playInfo = silent ? pshost::kPlugInDialogNone : pshost::kPlugInDialogDisplay;
}

// The host owns the handle in this field, so the old one is freed before it is replaced. The same
// field carries the plug-in's recorded descriptor back, so if the plug-in leaves it alone, the
// played descriptor is what RecordedDescriptor returns.
void TestHost::SetPlayedDescriptor(const Descriptor& played) {
    FreeDescriptorHandle(descriptor.descriptor);
    descriptor.descriptor = NewDescriptorHandle(played);
}

const Descriptor* TestHost::RecordedDescriptor() const {
    return DescriptorOfHandle(descriptor.descriptor);
}

Descriptor TestHost::TakeRecordedDescriptor() {
    const Descriptor* recorded = RecordedDescriptor();
    // Copied before the handle is freed, because the pointer was obtained from that handle. The
    // field is then cleared so that the destructor does not free it again; with nothing recorded
    // the answer is an empty descriptor.
    Descriptor taken = recorded ? *recorded : Descriptor{};
    FreeDescriptorHandle(descriptor.descriptor);
    descriptor.descriptor = nullptr;
    return taken;
}

void TestHost::FailStripe(int32_t index, pshost::OSErr code) {
    failingStripe = index;
    failure = code;
}

int16_t TestHost::Call(int16_t selector) {
    int16_t result = 0;
    intptr_t data = 0;
    log.push_back(std::string("call ") + SelectorName(selector));
    // About gets its own, smaller-purpose record; the other selectors share the filter record, so
    // what the plug-in sets in one is still there in the next. The result starts at 0, so a
    // plug-in that does not touch it counts as successful.
    entry(selector, selector == pshost::kFilterSelectorAbout ? static_cast<void*>(&about) : &record,
          &data, &result);
    log.push_back(std::string("result ") + SelectorName(selector) + " " + std::to_string(result));
    return result;
}

// Goes on after a failure and keeps the first non-zero answer: 0, 0, -1, 0, -2, 0 returns -1. The
// log therefore covers the whole sequence.
int16_t TestHost::RunAllSelectors() {
    int16_t first = 0;
    for (int16_t selector = pshost::kFilterSelectorAbout; selector <= pshost::kFilterSelectorFinish;
         ++selector) {
        const int16_t result = Call(selector);
        if (first == 0) {
            first = result;
        }
    }
    return first;
}

pshost::OSErr TestHost::AdvanceState() {
    return current->Advance();
}

void TestHost::Progress(int32_t done, int32_t total) {
    current->log.push_back("progress " + std::to_string(done) + "/" + std::to_string(total));
}

pshost::SPErr TestHost::AcquireSuite(const char* name, int32_t version, const void** suite) {
    current->log.push_back(std::string("acquire ") + name + " " + std::to_string(version));
    // Matched by name at any version, whereas the descriptor suite below must also have the
    // expected version. Either can be withheld, so that a plug-in's handling of a missing suite
    // can be tried.
    if (current->colorSpaceOffered && std::string_view(name) == pshost::kPSColorSpaceSuite) {
        *suite = &kColorSpace;
        ++current->openSuites;
        return 0;
    }
    if (current->descriptorSuiteOffered &&
        std::string_view(name) == pshost::kPSActionDescriptorSuite &&
        version == pshost::kPSActionDescriptorSuiteVersion) {
        *suite = &DescriptorSuite();
        ++current->openSuites;
        return 0;
    }
    *suite = nullptr;
    return 0x21536974;  // '!Sit': no such suite
}

pshost::SPErr TestHost::ReleaseSuite(const char* name, int32_t version) {
    current->log.push_back(std::string("release ") + name + " " + std::to_string(version));
    // Counts down whatever the name, and only successful acquisitions count up, so balanced use
    // ends at 0.
    --current->openSuites;
    return 0;
}

pshost::OSErr TestHost::DisplayPixels(const pshost::PSPixelMap* source,
                                      const pshost::VRect* sourceRect, int32_t dstRow,
                                      int32_t dstCol, void* platformContext) {
    auto* target = static_cast<pshost::PSPlatformBitmap*>(platformContext);
    if (!source || !sourceRect || !target) {
        return pshost::kParamErr;
    }
    const pshost::VRect& rect = *sourceRect;
    const pshost::PSPixelMask* mask = source->masks;
    current->log.push_back("display " + RectText(rect) + " mask " + (mask ? "1" : "0"));
    // The forced failure comes after the log line and before the checks, so the attempt stays
    // visible and the bitmap is untouched.
    if (current->displayFailure != 0) {
        return current->displayFailure;
    }
    const pshost::VRect& bounds = source->bounds;
    // Everything is checked before the first pixel is written, so a refused request changes
    // nothing. The rectangle must lie within the source bounds and, moved to the destination
    // position, within the bitmap.
    if (source->version != 1 || source->imageMode != pshost::kModeRGB || !source->baseAddr ||
        IsEmpty(rect) || rect.left < bounds.left || rect.top < bounds.top ||
        rect.right > bounds.right || rect.bottom > bounds.bottom || !target->pixels || dstCol < 0 ||
        dstRow < 0 || dstCol + (rect.right - rect.left) > target->width ||
        dstRow + (rect.bottom - rect.top) > target->height || (mask && !mask->maskData)) {
        return pshost::kParamErr;
    }
    const auto* base = static_cast<const uint8_t*>(source->baseAddr);
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        uint8_t* out = target->pixels + (dstRow + y - rect.top) * target->rowBytes +
                       static_cast<int64_t>(dstCol) * 4;
        for (int32_t x = rect.left; x < rect.right; ++x, out += 4) {
            // Coordinates are used without subtracting the bounds' origin, so the base address
            // stands for 0, 0. The separate column and plane steps allow both layouts: interleaved
            // RGB has steps 3 and 1, planar data 1 and the plane size.
            const int64_t at = int64_t{y} * source->rowBytes + int64_t{x} * source->colBytes;
            const uint32_t m =
                mask
                    ? static_cast<const uint8_t*>(
                          mask->maskData)[int64_t{y} * mask->rowBytes + int64_t{x} * mask->colBytes]
                    : 255;
            // The mask blends the pixel over mid-grey 128, with 127 added for rounding: value 200
            // at mask 128 gives (25600 + 16256 + 127) / 255 = 164. Mask 255 keeps the value, and 0
            // leaves 128.
            for (int c = 0; c < 3; ++c) {
                const uint32_t value = base[at + int64_t{c} * source->planeBytes];
                // Blue, green, red: the colour planes backwards.
                out[2 - c] = static_cast<uint8_t>((value * m + 128 * (255 - m) + 127) / 255);
            }
            out[3] = 255;
        }
    }
    return 0;
}

pshost::OSErr TestHost::SetProperty(uint32_t signature, uint32_t key, int32_t, intptr_t simple,
                                    pshost::Handle) {
    current->log.push_back("property " + std::to_string(key) + "=" + std::to_string(simple));
    // The value is logged but not stored; the signature alone decides the answer.
    return signature == pshost::kPropertySignature ? 0 : -1;
}

// Sample bytes of plane (the colour planes, then the transparency) at x, y.
static uint8_t* SampleAt(Document& document, int32_t plane, int32_t x, int32_t y) {
    const size_t index =
        (static_cast<size_t>(y) * document.width + static_cast<size_t>(x)) * document.SampleBytes();
    // The plane after the last colour plane is the transparency: 3 for RGB, 1 for grey. The caller
    // must have checked that the plane exists.
    if (plane == document.planes) {
        return document.transparency.data() + index;
    }
    return document.pixels.data() + static_cast<size_t>(plane) * document.PlaneBytes() + index;
}

// The plug-in reads and writes a stripe in the document itself, as a host hands out its own
// planes: a plane's rows lie document.width samples apart.
pshost::OSErr TestHost::Advance() {
    // A non-empty output rectangle wins, so the plug-in must empty it before it can read. One
    // plane is served per call, the low plane of the chosen direction.
    const bool output = !IsEmpty(record.outRect);
    const pshost::VRect rect = output ? record.outRect : record.inRect;
    const int16_t plane = output ? record.outLoPlane : record.inLoPlane;
    log.push_back(std::string(output ? "write " : "read ") + RectText(rect) + " plane " +
                  std::to_string(plane));
    // Also catches a request with both rectangles empty, since the input rectangle is then the one
    // tested.
    if (IsEmpty(rect) || rect.left < 0 || rect.top < 0 || rect.right > document.width ||
        rect.bottom > document.height || plane < 0 || plane >= record.planes) {
        return pshost::kParamErr;
    }
    // Only requests for plane 0 advance the count, reads and writes alike, so an RGB stripe
    // fetched plane by plane counts once. Requests refused above do not count.
    if (plane == 0 && stripe++ == failingStripe) {
        log.push_back("failed stripe " + std::to_string(failingStripe));
        return failure;
    }
    // The step covers a whole document row however narrow the rectangle: width 100 at 16 bits
    // gives 200.
    const auto rowBytes =
        static_cast<int32_t>(static_cast<size_t>(document.width) * document.SampleBytes());
    uint8_t* samples = SampleAt(document, plane, rect.left, rect.top);
    if (output) {
        record.outData = samples;
        record.outRowBytes = rowBytes;
        return 0;
    }
    record.inData = samples;
    record.inRowBytes = rowBytes;
    // The mask is handed out on reads alone and starts at the same corner as the samples. Its row
    // step is the plain width, since it has one byte per pixel even in a 16-bit document.
    if (record.haveMask && !IsEmpty(record.maskRect)) {
        record.maskData = document.mask.data() +
                          static_cast<size_t>(rect.top) * static_cast<size_t>(document.width) +
                          static_cast<size_t>(rect.left);
        record.maskRowBytes = document.width;
    }
    return 0;
}

}  // namespace qv::pluginhost
