/*
 * Runs one host call from selector to result code. The entry point fills the shared call state
 * from the host's record, dispatches the selector, turns exceptions into host codes, then releases
 * the suites and empties the state again. The start selector does the real work: it builds an
 * application around the product, runs it and reports failure or cancellation through the result
 * slot. Code reached from here finds the record through that shared state, which is valid only
 * until the call returns.
 */
#include "plugin/PluginEntry.h"

#include <iostream>
#include <limits>
#include <memory>
#include <new>

#include "app/shell/CWindowRunSteps.h"
#include "app/shell/RunSequence.h"
#include "foundation/TextHelpers.h"
#include "platform/ui/WidgetApplication.h"
#include "plugin/CPSPluginApplication.h"
#include "plugin/HostEntry.h"
#include "plugin/HostIdentity.h"
#include "plugin/RunMemory.h"

namespace qv::plugin {

namespace {

// The steps of a run inside the host: windows where a display can show them, else none, so
// that an action played without its dialog runs where no display is.
class PluginRunSteps : public CRunSteps {
public:
    // Keeps a reference, so the product information must outlive the steps.
    explicit PluginRunSteps(const ProductInfo& product) : product(product) {}

    bool AcceptLicenseAgreement(CPhotoApplication& application) override {
        // Without windows the answer is false, as if the question had been declined; nothing is
        // accepted on the user's behalf.
        return Windows() && windows.AcceptLicenseAgreement(application);
    }
    bool RunMainWindow(CPhotoApplication& application, CGenericDialog* window,
                       bool maximised) override {
        return Windows() && windows.RunMainWindow(application, window, maximised);
    }
    void ShowRunMessage(CPhotoApplication& application, const std::u16string& message) override {
        if (Windows()) {
            windows.ShowRunMessage(application, message);
            return;
        }
        // With no display the message goes to the error stream, led by the product's name.
        std::cerr << WideToAnsi(product.name) << ": " << WideToAnsi(message) << std::endl;
    }
    bool AskDataCollection(CPhotoApplication& application, bool& askAgain) override {
        return Windows() && windows.AskDataCollection(application, askAgain);
    }
    void ShowAbout(CPhotoApplication& application, bool main) override {
        if (Windows()) {
            windows.ShowAbout(application, main);
        }
    }

private:
    bool Windows() {
        // The widget application is set up only once a display is known to be usable, and each
        // step asks again.
        return qv::platform::CanShowWindows() && qv::platform::EnsureWidgetApplicationOrOffscreen();
    }

    const ProductInfo& product;
    CWindowRunSteps windows;
};

std::unique_ptr<CPSPluginApplication> MakeApplication(const PluginProduct& product,
                                                      pshost::FilterRecord* record) {
    auto application = std::make_unique<CPSPluginApplication>(product.info, product.kernels, record,
                                                              product.scripting, product.output);
    // The function is made after the application because its factory takes the application's
    // pointer.
    application->SetFunction(product.makeFunction(application.get()));
    return application;
}

void RunAbout(const PluginProduct& product) {
    PluginRunSteps steps(product.info);
    auto application = MakeApplication(product, nullptr);
    application->SetRunSteps(&steps);
    application->RunAbout();
    // Detaches the steps, which are local to this call, before either object is destroyed.
    application->SetRunSteps(nullptr);
}

void RunStart(const PluginProduct& product, pshost::FilterRecord& record) {
    // Hosts may leave out this callback and the property suite, so each pointer is tested before
    // use.
    if (record.progressProc) {
        record.progressProc(0, 100);
    }
    if (record.propertyProcs && record.propertyProcs->setPropertyProc) {
        record.propertyProcs->setPropertyProc(pshost::kPropertySignature,
                                              pshost::kPropertyWatchSuspension, 0, 1, nullptr);
    }
    // Declared before the application, so that what the final run's application frees as it
    // goes is given back after Start has answered.
    const RunMemory memory;
    PluginRunSteps steps(product.info);
    auto application = MakeApplication(product, &record);
    const bool ran = Run(*application, steps);
    // A host failure is reported ahead of a cancellation, because a run that failed may also
    // answer false and its code would otherwise be lost.
    if (const int32_t failure = application->HostFailure(); failure != 0) {
        StoreHostResult(HostResultCode(failure));
    } else if (!ran) {
        StoreHostResult(pshost::kUserCanceledErr);
    }
}

void Dispatch(const PluginProduct& product, int16_t selector, HostEntry& entry) {
    // Handled first because this selector comes with an about record and leaves the filter pointer
    // null, which the line after would dereference.
    if (selector == pshost::kFilterSelectorAbout) {
        RunAbout(product);
        return;
    }
    pshost::FilterRecord& record = *entry.filter;
    switch (selector) {
        case pshost::kFilterSelectorPrepare:
            record.bufferSpace = 0;
            record.maxSpace = 0;
            break;
        case pshost::kFilterSelectorStart:
            RunStart(product, record);
            break;
        case pshost::kFilterSelectorContinue:
            // Empty rectangles tell the host that no further part of the image is wanted, which
            // ends its series of continue calls.
            record.inRect = record.outRect = record.maskRect = pshost::VRect{};
            break;
        // The remaining selectors need no work and leave the result slot as the host set it.
        default:
            break;
    }
}

}  // namespace

ProductInfo PluginProductInfo(ProductInfo standalone, std::string_view logTag) {
    standalone.logTag = logTag;
    standalone.hostCode = kPluginHostCode;
    return standalone;
}

int16_t HostResultCode(int32_t code) {
    // A plain cast would turn an oversized code into an unrelated one: 70000 would become 4464.
    // Codes from -32768 to 32767 pass unchanged.
    if (code < std::numeric_limits<int16_t>::min() || code > std::numeric_limits<int16_t>::max()) {
        return pshost::kParamErr;
    }
    return static_cast<int16_t>(code);
}

void RunPluginMain(const PluginProduct& product, int16_t selector, void* record, intptr_t*,
                   int16_t* result) noexcept {
    int16_t ignored = 0;
    HostEntry& entry = CurrentEntry();
    entry = HostEntry{};
    entry.selector = selector;
    // A null result pointer is replaced by a local, so later code can store without testing. The
    // state is emptied before that local goes out of scope.
    entry.result = result ? result : &ignored;
    entry.photoshopHost = IsPhotoshopHost();
    if (!record) {
        *entry.result = pshost::kParamErr;
        entry = HostEntry{};
        return;
    }
    // The selector decides the record's type, and both types supply the basic suite and the
    // plug-in reference.
    if (selector == pshost::kFilterSelectorAbout) {
        entry.about = static_cast<pshost::AboutRecord*>(record);
        entry.basic = entry.about->sSPBasic;
        entry.plugInRef = entry.about->plugInRef;
    } else {
        entry.filter = static_cast<pshost::FilterRecord*>(record);
        entry.basic = entry.filter->sSPBasic;
        entry.plugInRef = entry.filter->plugInRef;
    }
    // No exception may leave this noexcept function, since that would terminate the host's
    // process.
    try {
        Dispatch(product, selector, entry);
    } catch (const HostSuiteFailure& failure) {
        StoreHostResult(HostResultCode(failure.code));
    } catch (const std::bad_alloc&) {
        StoreHostResult(pshost::kMemFullErr);
    } catch (...) {
        StoreHostResult(pshost::kParamErr);
    }
    // Runs after success and failure alike, and before the state is emptied, because suites are
    // handed back through the call's basic suite.
    try {
        ReleaseHostSuites();
    } catch (...) {
        // A host that fails to take its suites back has nothing more to tell us.
    }
    entry = HostEntry{};
}

}  // namespace qv::plugin
