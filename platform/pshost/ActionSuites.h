#pragma once
// The photo editor's action interface as the filters and the console use it: descriptors
// (keyed values that record and replay a command), references (what a command acts on), the
// control suite that plays commands, maps event names to ids and calls notifiers, the plug-ins
// suite, and the automation entry point with its messages. Both sides include this file: the
// filter plug-ins and the console, and the test host that answers them. Plain C layout; every
// callback is a C function pointer, called only on the host's thread.

#include <cstdint>

#include "platform/pshost/HostRecords.h"

extern "C" {

namespace pshost {

// Opaque host objects: a descriptor, a reference and a plug-in.
struct ActionDescriptorObject;
struct ActionReferenceObject;
using PIActionDescriptor = ActionDescriptorObject*;
using PIActionReference = ActionReferenceObject*;
using SPPluginRef = void*;

// Keys, classes, events, enumerations and units are four-character codes (or ids the host
// made for a string id, StringIDToTypeID).
using DescriptorKeyID = uint32_t;
using DescriptorTypeID = uint32_t;

// Types of a descriptor's entries (GetType).
inline constexpr DescriptorTypeID kTypeInteger = 0x6c6f6e67;     // 'long'
inline constexpr DescriptorTypeID kTypeRawData = 0x74647461;     // 'tdta'
inline constexpr DescriptorTypeID kTypeEnumerated = 0x656e756d;  // 'enum'
inline constexpr DescriptorTypeID kTypeUnitFloat = 0x556e7446;   // 'UntF'
inline constexpr DescriptorTypeID kTypeText = 0x54455854;        // 'TEXT'
inline constexpr DescriptorTypeID kTypeObject = 0x4f626a63;      // 'Objc'
inline constexpr DescriptorTypeID kTypeReference = 0x6f626a20;   // 'obj '
inline constexpr DescriptorTypeID kTypeBoolean = 0x626f6f6c;     // 'bool'

// The answer for a key the descriptor does not hold.
inline constexpr SPErr kSPNoSuchKeyError = 0x214b6579;  // '!Key'

// How a command is played: with its dialog, or silently.
enum DialogPlayOptions : int32_t {
    kDialogDisplay = 1,
    kDialogSilent = 2,
};

struct PSActionDescriptorProcs {
    SPErr (*Make)(PIActionDescriptor* descriptor);
    SPErr (*Free)(PIActionDescriptor descriptor);
    // A new descriptor holding what the handle holds; the handle stays the caller's.
    SPErr (*HandleToDescriptor)(PIDescriptorHandle handle, PIActionDescriptor* descriptor);
    // A new handle holding the descriptor; the descriptor stays the caller's.
    SPErr (*AsHandle)(PIActionDescriptor descriptor, PIDescriptorHandle* handle);
    SPErr (*HasKey)(PIActionDescriptor descriptor, DescriptorKeyID key, uint8_t* has);
    SPErr (*GetType)(PIActionDescriptor descriptor, DescriptorKeyID key, DescriptorTypeID* type);
    SPErr (*PutInteger)(PIActionDescriptor descriptor, DescriptorKeyID key, int32_t value);
    SPErr (*GetInteger)(PIActionDescriptor descriptor, DescriptorKeyID key, int32_t* value);
    SPErr (*PutUnitFloat)(PIActionDescriptor descriptor, DescriptorKeyID key, uint32_t unit,
                          double value);
    SPErr (*GetUnitFloat)(PIActionDescriptor descriptor, DescriptorKeyID key, uint32_t* unit,
                          double* value);
    SPErr (*PutString)(PIActionDescriptor descriptor, DescriptorKeyID key, const char* text);
    // The string's bytes with a terminating NUL, at most size bytes in all.
    SPErr (*GetString)(PIActionDescriptor descriptor, DescriptorKeyID key, char* text,
                       uint32_t size);
    SPErr (*PutData)(PIActionDescriptor descriptor, DescriptorKeyID key, int32_t length,
                     const void* data);
    SPErr (*GetDataLength)(PIActionDescriptor descriptor, DescriptorKeyID key, int32_t* length);
    // Copies the whole data (GetDataLength bytes) to data.
    SPErr (*GetData)(PIActionDescriptor descriptor, DescriptorKeyID key, void* data);
    SPErr (*PutEnumerated)(PIActionDescriptor descriptor, DescriptorKeyID key, uint32_t type,
                           uint32_t value);
    SPErr (*GetEnumerated)(PIActionDescriptor descriptor, DescriptorKeyID key, uint32_t* type,
                           uint32_t* value);
    // Store a copy of the reference or of the object.
    SPErr (*PutReference)(PIActionDescriptor descriptor, DescriptorKeyID key,
                          PIActionReference reference);
    SPErr (*PutObject)(PIActionDescriptor descriptor, DescriptorKeyID key, uint32_t objectClass,
                       PIActionDescriptor object);
};
inline constexpr const char* kPSActionDescriptorSuite = "df135115-c769-11d0-8079-00c04fd7ec47";
inline constexpr int32_t kPSActionDescriptorSuiteVersion = 5;

// A reference names the object a command acts on: a class with a form (the target, by
// index), for example the target layer or the third document.
struct PSActionReferenceProcs {
    SPErr (*Make)(PIActionReference* reference);
    SPErr (*Free)(PIActionReference reference);
    SPErr (*PutEnumerated)(PIActionReference reference, uint32_t desiredClass, uint32_t type,
                           uint32_t value);
    SPErr (*PutIndex)(PIActionReference reference, uint32_t desiredClass, uint32_t index);
};
inline constexpr const char* kPSActionReferenceSuite = "df135117-c769-11d0-8079-00c04fd7ec47";
inline constexpr int32_t kPSActionReferenceSuiteVersion = 3;

// Called for every command the host plays, with the command's descriptor (the host's, valid
// during the call).
using PIActionNotifyProc = void (*)(DescriptorTypeID event, PIActionDescriptor descriptor,
                                    int32_t recordOptions, void* data);

struct PSActionControlProcs {
    // Plays the event with the descriptor (or none); result receives the command's own result
    // descriptor, or null, which the caller frees.
    SPErr (*Play)(PIActionDescriptor* result, DescriptorTypeID event, PIActionDescriptor descriptor,
                  int32_t options);
    // The properties of the referenced object as a new descriptor the caller frees.
    SPErr (*Get)(PIActionDescriptor* result, PIActionReference reference);
    SPErr (*StringIDToTypeID)(const char* stringID, DescriptorTypeID* typeID);
    // The string id, NUL-terminated, at most size bytes in all.
    SPErr (*TypeIDToStringID)(DescriptorTypeID typeID, char* stringID, uint32_t size);
    SPErr (*AddNotify)(SPPluginRef plugin, DescriptorTypeID event, PIActionNotifyProc notifier,
                       void* data);
    SPErr (*RemoveNotify)(SPPluginRef plugin, DescriptorTypeID event);
};
inline constexpr const char* kPSActionControlSuite = "bc1e4d70-f953-11d0-8d9f-00c04fd5f7ee";
inline constexpr int32_t kPSActionControlSuiteVersion = 6;

// The file a plug-in was loaded from, as the host's path bytes, NUL-terminated.
struct SPPlatformFileSpecification {
    char path[4096];
};
struct SPPluginsSuite {
    SPErr (*GetPluginFileSpecification)(SPPluginRef plugin, SPPlatformFileSpecification* file);
};
inline constexpr const char* kSPPluginsSuite = "SP Plug-ins Suite";
inline constexpr int32_t kSPPluginsSuiteVersion = 4;

// What every message to an automation plug-in starts with.
struct SPMessageData {
    int32_t checkValue;
    SPPluginRef self;
    void* globals;
    SPBasicSuite* basic;
};

// The descriptor and options of a played automation command ("Do It").
struct PIActionParameters {
    int32_t playInfo;
    int32_t recordInfo;
    PIActionDescriptor descriptor;
};
struct PSActionsPlugInMessage {
    SPMessageData d;
    PIActionParameters* actionParameters;
};

// The entry point every automation plug-in exports under this plain name.
using AutoPluginMainProc = SPErr (*)(const char* caller, const char* selector, void* message);
inline constexpr const char* kAutoPluginMainName = "AutoPluginMain";

inline constexpr const char* kSPInterfaceCaller = "SP Interface";
inline constexpr const char* kSPAboutSelector = "About";
inline constexpr const char* kSPStartupSelector = "Startup";
inline constexpr const char* kSPShutdownSelector = "Shutdown";
inline constexpr const char* kPSPhotoshopCaller = "PS Photoshop";
inline constexpr const char* kPSDoItSelector = "Do It";

}  // namespace pshost
}
