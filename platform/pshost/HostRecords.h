#pragma once
// The photo editor's filter plug-in interface as the filters use it: the records the host
// hands to the entry point, the callbacks in them, the suites the filters acquire through
// the basic suite, and the selector and result codes. Both sides of the interface include
// this file: the filter plug-ins (plugin/) and the test host (tools/plugin-host), so its
// layout is the one contract between them. Plain C layout; every callback is a C function
// pointer, called only on the host's thread.

#include <cstdint>

extern "C" {

namespace pshost {

using OSErr = int16_t;  // a host answer: 0 success, negative an error
using SPErr = int32_t;  // a suite answer: 0 success, else a four-character error code
using Fixed = int32_t;  // 16.16 fixed point
using Handle = void*;   // a host memory handle
using PIDescriptorHandle = Handle;

// Selectors of the filter entry point.
enum FilterSelector : int16_t {
    kFilterSelectorAbout = 0,
    kFilterSelectorParameters = 1,
    kFilterSelectorPrepare = 2,
    kFilterSelectorStart = 3,
    kFilterSelectorContinue = 4,
    kFilterSelectorFinish = 5,
};

// Host answers the filters compare against or return.
inline constexpr OSErr kNoErr = 0;
inline constexpr OSErr kUserCanceledErr = -128;
inline constexpr OSErr kParamErr = -50;
inline constexpr OSErr kMemFullErr = -108;
inline constexpr OSErr kErrMissingParameter = -1715;
// A suite asked of a record without a basic suite ('Parm').
inline constexpr SPErr kSPBadParameterError = 0x5061726d;

// Document modes ('imageMode').
enum ImageMode : int16_t {
    kModeGrayScale = 1,
    kModeRGB = 3,
    kModeCMYK = 4,
    kModeMultichannel = 7,
    kModeLab = 9,
    kModeGray16 = 10,
    kModeRGB48 = 11,
    kModeLab48 = 12,
};

// Colour spaces of the colour-space suite.
enum ColorSpace : int16_t {
    kColorSpaceRGB = 0,
    kColorSpaceLab = 3,
};

// Play options of a recorded descriptor ('playInfo', 'recordInfo').
enum PlayInfo : int32_t {
    kPlugInDialogOptional = 0,
    kPlugInDialogRequired = 1,
    kPlugInDialogNone = 2,
};
// The host shows the filter's dialog when the action is played this way.
inline constexpr int32_t kPlugInDialogDisplay = 1;

struct VRect {
    int32_t top;
    int32_t left;
    int32_t bottom;
    int32_t right;
};

// The basic suite: every other suite is acquired and released through it.
struct SPBasicSuite {
    SPErr (*AcquireSuite)(const char* name, int32_t version, const void** suite);
    SPErr (*ReleaseSuite)(const char* name, int32_t version);
    // Non-zero when the two NUL-terminated texts are the same (callers and selectors).
    int32_t (*IsEqual)(const char* first, const char* second);
};

// The plug-in access suite: the module handles of a plug-in reference.
struct SPPlatformAccessInfo {
    void* defaultAccess;
    void* resourceAccess;
};
struct SPAccessSuite {
    SPErr (*GetPluginAccess)(void* plugin, void** access);
    SPErr (*GetAccessInfo)(void* access, SPPlatformAccessInfo* info);
};
inline constexpr const char* kSPAccessSuite = "SP Access Suite";
inline constexpr int32_t kSPAccessSuiteVersion = 3;

// The colour-space suite: conversions of colour entries (component 0 unused, 1 to 3 the
// colour) between two spaces, count entries at a time.
struct PSColorSpaceSuite {
    SPErr (*Convert8)(ColorSpace from, ColorSpace to, uint8_t* entries, int16_t count);
    SPErr (*Convert16)(ColorSpace from, ColorSpace to, uint16_t* entries, int16_t count);
};
inline constexpr const char* kPSColorSpaceSuite = "Photoshop ColorSpace Suite for Plug-ins";
inline constexpr int32_t kPSColorSpaceSuiteVersion = 1;

// Host properties: the filters set the watch-suspension property before a run.
struct PropertyProcs {
    OSErr (*getPropertyProc)(uint32_t signature, uint32_t key, int32_t index, intptr_t* simple,
                             Handle* complex);
    OSErr (*setPropertyProc)(uint32_t signature, uint32_t key, int32_t index, intptr_t simple,
                             Handle complex);
};

struct HandleProcs {
    Handle (*newProc)(int32_t size);
    void (*disposeProc)(Handle handle);
};

// The classic reading of a played descriptor, key by key: open with the keys the filter
// knows (0-terminated), then getKeyProc names each entry of the descriptor in turn and one of
// the typed readers takes its value; close answers the reading's result.
using PIReadDescriptor = void*;
struct ReadDescriptorProcs {
    PIReadDescriptor (*openReadDescriptorProc)(PIDescriptorHandle descriptor, const uint32_t* keys);
    OSErr (*closeReadDescriptorProc)(PIReadDescriptor token);
    uint8_t (*getKeyProc)(PIReadDescriptor token, uint32_t* key, uint32_t* type, int32_t* flags);
    OSErr (*getIntegerProc)(PIReadDescriptor token, int32_t* value);
    OSErr (*getUnitFloatProc)(PIReadDescriptor token, uint32_t* unit, double* value);
    OSErr (*getBooleanProc)(PIReadDescriptor token, uint8_t* value);
};

// Where the host keeps a played or recorded action's descriptor. The filters write through
// the action descriptor suite; the write procedures only tell that the host records.
struct PIDescriptorParameters {
    int32_t playInfo;
    int32_t recordInfo;
    PIDescriptorHandle descriptor;
    void* writeDescriptorProcs;
    ReadDescriptorProcs* readDescriptorProcs;
};

// One mask of a pixel map the host draws.
struct PSPixelMask {
    PSPixelMask* next;
    void* maskData;
    int32_t rowBytes;
    int32_t colBytes;
    int32_t maskDescription;
};

// Pixels the host draws onto a device context for a preview, colour-managed by the host.
struct PSPixelMap {
    int32_t version;
    VRect bounds;
    int32_t imageMode;
    int32_t rowBytes;
    int32_t colBytes;
    int32_t planeBytes;
    void* baseAddr;
    void* mat;
    PSPixelMask* masks;
    int32_t maskPhaseRow;
    int32_t maskPhaseCol;
    int32_t colorManagementOptions;
};

// What displayPixels draws into on this platform: a bitmap of width x height pixels of four
// bytes each (blue, green, red, unused), rows rowBytes apart. The source rectangle lands with
// its top-left corner at dstRow, dstCol of the bitmap.
struct PSPlatformBitmap {
    uint8_t* pixels;
    int32_t width;
    int32_t height;
    int64_t rowBytes;
};

using AdvanceStateProc = OSErr (*)();
using ProgressProc = void (*)(int32_t done, int32_t total);
using TestAbortProc = uint8_t (*)();
// platformContext is the PSPlatformBitmap to draw into.
using DisplayPixelsProc = OSErr (*)(const PSPixelMap* source, const VRect* sourceRect,
                                    int32_t dstRow, int32_t dstCol, void* platformContext);

// The host's description of the document the filter runs on.
struct DocumentInfo {
    // The layer the filter runs on when the document keeps layers; null for a flat image.
    // A filter that records an output on a new layer records it in its layered form then.
    const void* targetLayer;
};

// The record of every filter selector but About. The host fills the document's description;
// the filter sets the rectangles, planes, rates and paddings of the stripe it wants and calls
// advanceState, after which inData (and maskData, outData) hold that stripe.
struct FilterRecord {
    int32_t serialNumber;
    TestAbortProc abortProc;
    ProgressProc progressProc;
    Handle parameters;

    int32_t bufferSpace;
    int32_t maxSpace;

    int16_t imageMode;
    int16_t depth;  // bits per sample: 8 or 16 (16-bit samples are 0..32768)
    int16_t planes;
    VRect filterRect;  // the part of the document the filter works on

    // Layer planes: colour planes, then the transparency plane when there is one.
    int16_t inLayerPlanes;
    int16_t inTransparencyMask;
    int16_t outLayerPlanes;
    int16_t outTransparencyMask;

    // The stripe read: rectangle, planes, rate and padding, and where the host put it.
    VRect inRect;
    int16_t inLoPlane;
    int16_t inHiPlane;
    Fixed inputRate;
    int16_t inputPadding;
    void* inData;
    int32_t inRowBytes;

    // The stripe written.
    VRect outRect;
    int16_t outLoPlane;
    int16_t outHiPlane;
    void* outData;
    int32_t outRowBytes;

    // The selection mask of the stripe read.
    uint8_t haveMask;
    VRect maskRect;
    Fixed maskRate;
    int16_t maskPadding;
    void* maskData;
    int32_t maskRowBytes;

    AdvanceStateProc advanceState;
    DisplayPixelsProc displayPixels;
    PropertyProcs* propertyProcs;
    HandleProcs* handleProcs;
    PIDescriptorParameters* descriptorParameters;

    SPBasicSuite* sSPBasic;
    void* plugInRef;
    DocumentInfo* documentInfo;  // null when the host describes no document
};

// The record of the About selector.
struct AboutRecord {
    void* platformData;
    SPBasicSuite* sSPBasic;
    void* plugInRef;
};

// The entry point every filter plug-in exports under this plain name.
using PluginMainProc = void (*)(int16_t selector, void* record, intptr_t* data, int16_t* result);
inline constexpr const char* kPluginMainName = "PluginMain";

// The watch-suspension property that the filters set to 1 before a run ('8BIM', 'wtch').
inline constexpr uint32_t kPropertySignature = 0x3842494d;
inline constexpr uint32_t kPropertyWatchSuspension = 0x77746368;

}  // namespace pshost
}
