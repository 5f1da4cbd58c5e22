#pragma once
// The test host's descriptors, references and descriptor handles, in memory: the action
// descriptor and reference suites over them, and the classic key-by-key reading of a handle.
// One store serves the whole process (the suites are plain functions), so that what the
// console makes can be played into a filter and what a filter records can be handed to the
// console's notifier. Every object made is counted until it is freed, so tests can tell
// that a caller freed what it made. Host thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/pshost/ActionSuites.h"

namespace qv::pluginhost {

// What a reference names, part by part (the object, then its container).
struct ReferencePart {
    uint32_t desiredClass = 0;
    bool byIndex = false;
    uint32_t type = 0;  // enumerated form: type and value ('Ordn' / 'Trgt')
    uint32_t value = 0;
    uint32_t index = 0;  // index form, counted from 1
};
struct Reference {
    std::vector<ReferencePart> parts;
};

struct Descriptor;

struct DescriptorValue {
    pshost::DescriptorTypeID type = 0;
    int32_t integer = 0;      // integer, boolean
    double number = 0;        // unit float
    uint32_t unit = 0;        // unit float: its unit; enumerated: the type; object: the class
    uint32_t enumerated = 0;  // enumerated value
    std::string bytes;        // raw data, text
    std::shared_ptr<Descriptor> object;
    Reference reference;
};

struct Descriptor {
    std::vector<std::pair<uint32_t, DescriptorValue>> entries;

    const DescriptorValue* Find(uint32_t key) const;
    // Replaces the key's value or appends it.
    void Put(uint32_t key, DescriptorValue value);
    // Convenience readers for the host's own use: the fallback when the key is missing or of
    // another type.
    int32_t Integer(uint32_t key, int32_t fallback) const;
    std::string Text(uint32_t key) const;
};

// An integer entry and a raw-data entry.
DescriptorValue IntegerValue(int32_t value);
DescriptorValue DataValue(std::string bytes);

const pshost::PSActionDescriptorProcs& DescriptorSuite();
const pshost::PSActionReferenceProcs& ReferenceSuite();
// Handles of the filter record: the dispose procedure frees a descriptor handle.
pshost::HandleProcs& DescriptorHandleProcs();
// The classic reading of a descriptor handle: every entry, in the descriptor's order.
pshost::ReadDescriptorProcs& ClassicReadProcs();

// A new descriptor object or handle holding a copy of the descriptor.
pshost::PIActionDescriptor NewDescriptor(const Descriptor& descriptor);
pshost::PIDescriptorHandle NewDescriptorHandle(const Descriptor& descriptor);
// The descriptor behind an object or a handle (the host's own, never null for a live one).
Descriptor& DescriptorOf(pshost::PIActionDescriptor descriptor);
const Descriptor* DescriptorOfHandle(pshost::PIDescriptorHandle handle);
const Reference& ReferenceOf(pshost::PIActionReference reference);
void FreeDescriptor(pshost::PIActionDescriptor descriptor);
void FreeDescriptorHandle(pshost::PIDescriptorHandle handle);

// Descriptors, references and handles made and not yet freed.
int32_t LiveDescriptorObjects();

}  // namespace qv::pluginhost
