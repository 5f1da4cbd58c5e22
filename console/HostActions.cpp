/*
 * Turns console steps into host action calls: build a reference to the object, put it in a command
 * descriptor, play the event, free what came back. MakeReference, CommandOn and PlaySilently form
 * that path, and a failed step travels along it as a null owner that the next step tests.
 * PlayFilterEvent goes its own way because it may show a window and has to tell a cancel from a
 * failure. ReadFilteringData works in the other direction and takes the preset text out of an
 * event already played.
 */
#include "console/HostActions.h"

#include <memory>

#include "console/ConsoleSuites.h"
#include "foundation/FourCC.h"

namespace qv::console {

namespace {

// Codes are four characters long, so the trailing blanks in "Lyr ", "T   " or "Nm  " are part of
// the key.
constexpr uint32_t kDocumentClass = qv::FourCC("Dcmn");
constexpr uint32_t kLayerClass = qv::FourCC("Lyr ");
constexpr uint32_t kOrdinal = qv::FourCC("Ordn");
constexpr uint32_t kTarget = qv::FourCC("Trgt");
constexpr uint32_t kItemIndex = qv::FourCC("ItmI");
constexpr uint32_t kNullKey = qv::FourCC("null");
constexpr uint32_t kToKey = qv::FourCC("T   ");
constexpr uint32_t kNameKey = qv::FourCC("Nm  ");
constexpr uint32_t kVersionKey = qv::FourCC("Vrsn");
constexpr uint32_t kOpacityKey = qv::FourCC("Opct");
constexpr uint32_t kPercentUnit = qv::FourCC("#Prc");
constexpr uint32_t kSavingKey = qv::FourCC("Svng");
constexpr uint32_t kYesNo = qv::FourCC("YsN ");
constexpr uint32_t kNo = qv::FourCC("N   ");
constexpr uint32_t kDuplicateEvent = qv::FourCC("Dplc");
constexpr uint32_t kSelectEvent = qv::FourCC("slct");
constexpr uint32_t kSetEvent = qv::FourCC("setd");
constexpr uint32_t kDeleteEvent = qv::FourCC("Dlt ");
constexpr uint32_t kCloseEvent = qv::FourCC("Cls ");
constexpr uint32_t kPresetTexts = qv::FourCC("pdRw");
constexpr uint32_t kRunFromConsole = qv::FourCC("cnRn");

// unique_ptr skips its deleter for a null pointer, so a failed Make never leads to a Free call.
struct DescriptorFree {
    void operator()(pshost::ActionDescriptorObject* descriptor) const {
        DescriptorProcs().Free(descriptor);
    }
};
using Descriptor = std::unique_ptr<pshost::ActionDescriptorObject, DescriptorFree>;

struct ReferenceFree {
    void operator()(pshost::ActionReferenceObject* reference) const {
        ReferenceProcs().Free(reference);
    }
};
using Reference = std::unique_ptr<pshost::ActionReferenceObject, ReferenceFree>;

Descriptor MakeDescriptor() {
    pshost::PIActionDescriptor made = nullptr;
    if (DescriptorProcs().Make(&made) != 0) {
        return nullptr;
    }
    // If Make reports success but leaves the pointer null, the owner is null too, and callers see
    // the same result as for an error.
    return Descriptor(made);
}

// A reference to the target object of the class, or (index >= 0) to the one with that index.
Reference MakeReference(uint32_t desiredClass, int32_t index) {
    const pshost::PSActionReferenceProcs& procs = ReferenceProcs();
    pshost::PIActionReference made = nullptr;
    if (procs.Make(&made) != 0 || !made) {
        return nullptr;
    }
    // Owned before anything is put into it, so a failing put below still frees the reference.
    Reference reference(made);
    // Zero is a real index: 0 goes to PutIndex, while -1 or any other negative number asks for the
    // target by ordinal.
    const pshost::SPErr error =
        index < 0 ? procs.PutEnumerated(made, desiredClass, kOrdinal, kTarget)
                  : procs.PutIndex(made, desiredClass, static_cast<uint32_t>(index));
    // The move is required, since the conditional would otherwise have to copy a unique_ptr.
    return error == 0 ? std::move(reference) : nullptr;
}

// Plays the command silently; its result descriptor is freed.
bool PlaySilently(uint32_t event, pshost::PIActionDescriptor descriptor) {
    pshost::PIActionDescriptor result = nullptr;
    const pshost::SPErr error =
        ControlProcs().Play(&result, event, descriptor, pshost::kDialogSilent);
    // Freed before the error is looked at, so a result that arrives together with an error does
    // not leak.
    if (result) {
        DescriptorProcs().Free(result);
    }
    return error == 0;
}

// A command on one object: 'null' is the reference to it.
Descriptor CommandOn(const Reference& target) {
    // A null target means the reference could not be made; passing that on as a null descriptor
    // lets callers test once for both failures.
    Descriptor descriptor = target ? MakeDescriptor() : nullptr;
    if (descriptor &&
        DescriptorProcs().PutReference(descriptor.get(), kNullKey, target.get()) != 0) {
        return nullptr;
    }
    return descriptor;
}

// An empty name counts as success, so the && chains of the duplicate commands carry on without the
// key.
bool PutName(pshost::PIActionDescriptor descriptor, const std::string& name) {
    return name.empty() || DescriptorProcs().PutString(descriptor, kNameKey, name.c_str()) == 0;
}

// Gets the target's descriptor from the host and reads its 'ItmI' entry. Only the last call writes
// index, so the caller's value stays as it was when an earlier step fails.
bool TargetIndex(uint32_t desiredClass, int32_t& index) {
    const Reference reference = MakeReference(desiredClass, -1);
    if (!reference) {
        return false;
    }
    pshost::PIActionDescriptor made = nullptr;
    if (ControlProcs().Get(&made, reference.get()) != 0 || !made) {
        return false;
    }
    const Descriptor result(made);
    uint8_t has = 0;
    // The call's own error and the answer in has are separate: a call that succeeds may still
    // report that the key is absent.
    if (DescriptorProcs().HasKey(made, kItemIndex, &has) != 0 || !has) {
        return false;
    }
    return DescriptorProcs().GetInteger(made, kItemIndex, &index) == 0;
}

bool PlayOn(uint32_t event, uint32_t desiredClass, int32_t index) {
    // The temporary reference is freed at the end of this statement, before the command is played.
    const Descriptor descriptor = CommandOn(MakeReference(desiredClass, index));
    return descriptor && PlaySilently(event, descriptor.get());
}

}  // namespace

PlayResult PlayFilterEvent(const char* stringId, const char* text, int32_t length,
                           bool showDialog) {
    const pshost::PSActionDescriptorProcs& procs = DescriptorProcs();
    // Stays null without a preset text, and Play is then given a null descriptor.
    Descriptor descriptor;
    if (length >= 1) {
        descriptor = MakeDescriptor();
        if (!descriptor || procs.PutData(descriptor.get(), kPresetTexts, length, text) != 0 ||
            procs.PutInteger(descriptor.get(), kRunFromConsole, 1) != 0) {
            return PlayResult::kFailed;
        }
    }
    // Filter events are known by string, so the host has to supply the numeric id that Play takes.
    pshost::DescriptorTypeID event = 0;
    if (ControlProcs().StringIDToTypeID(stringId, &event) != 0) {
        return PlayResult::kFailed;
    }
    pshost::PIActionDescriptor result = nullptr;
    const pshost::SPErr error =
        ControlProcs().Play(&result, event, descriptor.get(),
                            showDialog ? pshost::kDialogDisplay : pshost::kDialogSilent);
    if (result) {
        procs.Free(result);
    }
    // Tested before the general error check, because a cancel is a nonzero code as well and would
    // otherwise count as a failure.
    if (error == pshost::kUserCanceledErr) {
        return PlayResult::kCancelled;
    }
    return error == 0 ? PlayResult::kDone : PlayResult::kFailed;
}

std::optional<std::string> ReadFilteringData(pshost::PIActionDescriptor descriptor) {
    const pshost::PSActionDescriptorProcs& procs = DescriptorProcs();
    uint8_t has = 0;
    int32_t length = 0;
    if (procs.HasKey(descriptor, kPresetTexts, &has) != 0 || !has ||
        procs.GetDataLength(descriptor, kPresetTexts, &length) != 0 || length <= 0) {
        return std::nullopt;
    }
    // A preset of 5 bytes gets a buffer of 6: the host fills indices 0 to 4, and index 5 is the
    // NUL. The text itself is therefore size() - 1 bytes long.
    std::string data(static_cast<size_t>(length) + 1, '\0');
    if (procs.GetData(descriptor, kPresetTexts, data.data()) != 0) {
        return std::nullopt;
    }
    data[static_cast<size_t>(length)] = '\0';
    return data;
}

bool GetCurrentDocumentIndex(int32_t& index) {
    return TargetIndex(kDocumentClass, index);
}

bool GetCurrentLayerIndex(int32_t& index) {
    return TargetIndex(kLayerClass, index);
}

bool DuplicateDocument(const std::string& name) {
    const Descriptor descriptor = CommandOn(MakeReference(kDocumentClass, -1));
    return descriptor && PutName(descriptor.get(), name) &&
           PlaySilently(kDuplicateEvent, descriptor.get());
}

// Copies the target layer into the document with the given index. The two references have
// different roles: 'null' holds the layer to copy, 'T   ' the document that receives it. The chain
// stops at the first failing put, so an incomplete command is never played.
bool DuplicateLayer(int32_t documentIndex, const std::string& name) {
    const Descriptor descriptor = CommandOn(MakeReference(kLayerClass, -1));
    const Reference document = MakeReference(kDocumentClass, documentIndex);
    const pshost::PSActionDescriptorProcs& procs = DescriptorProcs();
    return descriptor && document &&
           procs.PutReference(descriptor.get(), kToKey, document.get()) == 0 &&
           procs.PutInteger(descriptor.get(), kVersionKey, 2) == 0 &&
           PutName(descriptor.get(), name) && PlaySilently(kDuplicateEvent, descriptor.get());
}

bool SelectDocument(int32_t index) {
    return PlayOn(kSelectEvent, kDocumentClass, index);
}

bool SelectLayer(int32_t index) {
    return PlayOn(kSelectEvent, kLayerClass, index);
}

// The new state is a layer object nested under 'T   ' in the command: for 40 it holds 'Opct' as 40
// with the percent unit, while 'null' in the outer descriptor names the target layer.
bool SetLayerOpacity(int32_t percent) {
    const Descriptor descriptor = CommandOn(MakeReference(kLayerClass, -1));
    const Descriptor layer = MakeDescriptor();
    const pshost::PSActionDescriptorProcs& procs = DescriptorProcs();
    return descriptor && layer &&
           procs.PutUnitFloat(layer.get(), kOpacityKey, kPercentUnit, percent) == 0 &&
           procs.PutObject(descriptor.get(), kToKey, kLayerClass, layer.get()) == 0 &&
           PlaySilently(kSetEvent, descriptor.get());
}

bool DeleteCurrentLayer() {
    return PlayOn(kDeleteEvent, kLayerClass, -1);
}

// Unlike the other document and layer commands, this one carries no reference. It answers the
// saving question with 'N   ' in the descriptor itself.
bool CloseCurrentDocument() {
    const Descriptor descriptor = MakeDescriptor();
    return descriptor &&
           DescriptorProcs().PutEnumerated(descriptor.get(), kSavingKey, kYesNo, kNo) == 0 &&
           PlaySilently(kCloseEvent, descriptor.get());
}

}  // namespace qv::console
