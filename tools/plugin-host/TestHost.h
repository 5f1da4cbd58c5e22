#pragma once
// An in-memory host for the filter plug-ins: a document of 8- or 16-bit samples (grey or
// RGB planes, an optional selection mask and layer transparency), the filter record over
// it, the basic suite with an in-memory colour-space suite and the action descriptor suite
// (ActionDescriptors.h), the played action's descriptor and the one the filter records,
// preview drawing (displayPixels over mid grey through the pixel map's mask), and a log of
// every host call. A chosen stripe can be made to fail: the host answers that stripe's read
// or write with an error; so can the preview drawing. Only one host exists at a time (the
// record's callbacks are plain functions).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/pshost/HostRecords.h"
#include "tools/plugin-host/ActionDescriptors.h"

namespace qv::pluginhost {

struct Document {
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 8;   // 8 or 16 (16-bit samples 0..32768)
    int32_t planes = 3;  // 1 grey, 3 RGB
    bool lab = false;
    // planes x height x width samples, plane after plane (uint16 samples stored as 2 bytes)
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> mask;          // width x height, empty without a selection
    std::vector<uint8_t> transparency;  // width x height samples, empty without one

    size_t SampleBytes() const { return depth == 16 ? 2 : 1; }
    size_t PlaneBytes() const {
        return static_cast<size_t>(width) * static_cast<size_t>(height) * SampleBytes();
    }
};

class TestHost {
public:
    explicit TestHost(Document document);
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    // Loads the plug-in; false (with the reason in Error) when it cannot be loaded or has no
    // entry point.
    bool Load(const std::string& path);
    // Calls the entry point with the selector and the record (the About record for About);
    // the result the plug-in answered.
    int16_t Call(int16_t selector);
    // About, Parameters, Prepare, Start, Continue, Finish in order; the first non-zero
    // result, or 0.
    int16_t RunAllSelectors();

    // Plays the filter without its dialog (the action's dialog option off), or with it.
    void SetSilent(bool silent);
    // The stripe (counted from 0 over reads and writes of the first plane) whose host call
    // answers error; -1 none.
    void FailStripe(int32_t stripe, pshost::OSErr error = -1);
    // displayPixels answers error from now on (0: it draws again).
    void FailDisplay(pshost::OSErr error) { displayFailure = error; }
    // Offers no colour-space suite.
    void RemoveColorSpaceSuite() { colorSpaceOffered = false; }
    // Offers no action descriptor suite.
    void RemoveDescriptorSuite() { descriptorSuiteOffered = false; }
    // The played action's descriptor, handed to the next Start (a copy).
    void SetPlayedDescriptor(const Descriptor& played);
    // Hands the filter no classic reading procedures.
    void RemoveClassicReading() { descriptor.readDescriptorProcs = nullptr; }
    // The descriptor the filter recorded after its last run through the window; null when it
    // recorded none.
    const Descriptor* RecordedDescriptor() const;
    // The recorded descriptor taken into the host's action, as after a recording run: the
    // record's handle is freed. Empty when none was recorded.
    Descriptor TakeRecordedDescriptor();
    // The played descriptor's handle as the filter left it (null once disposed).
    pshost::PIDescriptorHandle DescriptorHandle() const { return descriptor.descriptor; }

    pshost::FilterRecord& Record() { return record; }
    // The document, with what the plug-in wrote.
    const Document& GetDocument() const { return document; }
    // The same, handed over: the host keeps an empty document.
    Document TakeDocument() { return std::move(document); }
    const std::vector<std::string>& Log() const { return log; }
    const std::string& Error() const { return error; }
    // Suites acquired and not released.
    int32_t OpenSuites() const { return openSuites; }

private:
    static pshost::OSErr AdvanceState();
    static void Progress(int32_t done, int32_t total);
    static pshost::SPErr AcquireSuite(const char* name, int32_t version, const void** suite);
    static pshost::SPErr ReleaseSuite(const char* name, int32_t version);
    static pshost::OSErr DisplayPixels(const pshost::PSPixelMap* source,
                                       const pshost::VRect* sourceRect, int32_t dstRow,
                                       int32_t dstCol, void* platformContext);
    static pshost::OSErr SetProperty(uint32_t signature, uint32_t key, int32_t index,
                                     intptr_t simple, pshost::Handle complex);
    pshost::OSErr Advance();

    Document document;
    pshost::FilterRecord record{};
    pshost::AboutRecord about{};
    pshost::SPBasicSuite basic{};
    pshost::PropertyProcs properties{};
    pshost::PIDescriptorParameters descriptor{};
    void* library = nullptr;
    pshost::PluginMainProc entry = nullptr;
    int32_t stripe = 0;
    int32_t failingStripe = -1;
    pshost::OSErr failure = -1;
    bool colorSpaceOffered = true;
    pshost::OSErr displayFailure = 0;
    bool descriptorSuiteOffered = true;
    int32_t openSuites = 0;
    std::vector<std::string> log;
    std::string error;
};

}  // namespace qv::pluginhost
