/*
 * Plays the host's side of the descriptor and reference callbacks that a filter uses to exchange
 * its parameters. Objects are made on the heap, entered in one process-wide store and passed out
 * as opaque pointers; the suite functions look a pointer up there before following it. Values are
 * copied on their way into a descriptor and between descriptors and handles, so either side can be
 * freed without the other. A second, older way reads a handle's entries in sequence through a
 * token. What is made here has to be freed through the matching function, and
 * LiveDescriptorObjects tells how much is still held.
 */
#include "tools/plugin-host/ActionDescriptors.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace qv::pluginhost {

namespace {

using pshost::SPErr;

// What the suites hand out, so that a pointer the host never made is answered with an error
// instead of being followed.
struct Store {
    // Descriptors and handles both point to a Descriptor but are kept in separate sets, so one
    // passed where the other is expected is not found. The sets hold plain pointers and delete
    // nothing themselves.
    std::set<Descriptor*> descriptors;
    std::set<Descriptor*> handles;
    std::set<Reference*> references;
};

// The store is created on first use and shared by every suite in the process. Nothing here locks
// it.
Store& Objects() {
    static Store store;
    return store;
}

// Only the address is compared, so an unknown pointer is never dereferenced. Null is never entered
// and therefore comes back as null too.
Descriptor* Live(pshost::PIActionDescriptor descriptor) {
    auto* object = reinterpret_cast<Descriptor*>(descriptor);
    return Objects().descriptors.count(object) ? object : nullptr;
}

Reference* LiveReference(pshost::PIActionReference reference) {
    auto* object = reinterpret_cast<Reference*>(reference);
    return Objects().references.count(object) ? object : nullptr;
}

// The entry of the key with the type, or null.
const DescriptorValue* Typed(pshost::PIActionDescriptor descriptor, uint32_t key,
                             pshost::DescriptorTypeID type) {
    // An unknown descriptor, a missing key and an entry of another type all end as null, which is
    // why the getters answer all three with the same error. The pointer leads into the
    // descriptor's entries and holds only until they change.
    const Descriptor* object = Live(descriptor);
    const DescriptorValue* value = object ? object->Find(key) : nullptr;
    return value && value->type == type ? value : nullptr;
}

// The common end of the typed Put functions: they build the value, and the check of the descriptor
// happens here.
SPErr Put(pshost::PIActionDescriptor descriptor, uint32_t key, DescriptorValue value) {
    Descriptor* object = Live(descriptor);
    if (!object) {
        return pshost::kSPBadParameterError;
    }
    object->Put(key, std::move(value));
    return 0;
}

SPErr Make(pshost::PIActionDescriptor* descriptor) {
    if (!descriptor) {
        return pshost::kSPBadParameterError;
    }
    *descriptor = NewDescriptor({});
    return 0;
}

// FreeDescriptor ignores unknown pointers silently; the check in front of it lets the filter see
// an error, for example on a second free.
SPErr Free(pshost::PIActionDescriptor descriptor) {
    if (!Live(descriptor)) {
        return pshost::kSPBadParameterError;
    }
    FreeDescriptor(descriptor);
    return 0;
}

// Gives the caller a new descriptor with a copy of the contents. The handle stays valid and still
// has to be freed separately.
SPErr HandleToDescriptor(pshost::PIDescriptorHandle handle, pshost::PIActionDescriptor* out) {
    const Descriptor* held = DescriptorOfHandle(handle);
    if (!held || !out) {
        return pshost::kSPBadParameterError;
    }
    *out = NewDescriptor(*held);
    return 0;
}

// The reverse of HandleToDescriptor: the handle is a snapshot, and later Put calls on the
// descriptor do not show in it.
SPErr AsHandle(pshost::PIActionDescriptor descriptor, pshost::PIDescriptorHandle* handle) {
    const Descriptor* object = Live(descriptor);
    if (!object || !handle) {
        return pshost::kSPBadParameterError;
    }
    *handle = NewDescriptorHandle(*object);
    return 0;
}

// A missing key is a successful answer of 0 here; only an unknown descriptor or a null result
// pointer is an error.
SPErr HasKey(pshost::PIActionDescriptor descriptor, uint32_t key, uint8_t* has) {
    const Descriptor* object = Live(descriptor);
    if (!object || !has) {
        return pshost::kSPBadParameterError;
    }
    *has = object->Find(key) ? 1 : 0;
    return 0;
}

// Lets the caller choose the matching getter, since those refuse an entry of any other type.
SPErr GetType(pshost::PIActionDescriptor descriptor, uint32_t key, pshost::DescriptorTypeID* type) {
    const Descriptor* object = Live(descriptor);
    const DescriptorValue* value = object ? object->Find(key) : nullptr;
    if (!value || !type) {
        return pshost::kSPNoSuchKeyError;
    }
    *type = value->type;
    return 0;
}

SPErr PutInteger(pshost::PIActionDescriptor descriptor, uint32_t key, int32_t integer) {
    return Put(descriptor, key, IntegerValue(integer));
}

SPErr GetInteger(pshost::PIActionDescriptor descriptor, uint32_t key, int32_t* integer) {
    const DescriptorValue* value = Typed(descriptor, key, pshost::kTypeInteger);
    if (!value || !integer) {
        return pshost::kSPNoSuchKeyError;
    }
    *integer = value->integer;
    return 0;
}

SPErr PutUnitFloat(pshost::PIActionDescriptor descriptor, uint32_t key, uint32_t unit,
                   double number) {
    // The unit travels with the number and nothing is converted: GetUnitFloat returns the pair as
    // it was stored.
    DescriptorValue value;
    value.type = pshost::kTypeUnitFloat;
    value.unit = unit;
    value.number = number;
    return Put(descriptor, key, std::move(value));
}

SPErr GetUnitFloat(pshost::PIActionDescriptor descriptor, uint32_t key, uint32_t* unit,
                   double* number) {
    const DescriptorValue* value = Typed(descriptor, key, pshost::kTypeUnitFloat);
    if (!value || !unit || !number) {
        return pshost::kSPNoSuchKeyError;
    }
    *unit = value->unit;
    *number = value->number;
    return 0;
}

SPErr PutString(pshost::PIActionDescriptor descriptor, uint32_t key, const char* text) {
    if (!text) {
        return pshost::kSPBadParameterError;
    }
    DescriptorValue value;
    value.type = pshost::kTypeText;
    // Copies up to the terminating zero, so the caller's buffer is free again after the call.
    value.bytes = text;
    return Put(descriptor, key, std::move(value));
}

SPErr GetString(pshost::PIActionDescriptor descriptor, uint32_t key, char* text, uint32_t size) {
    const DescriptorValue* value = Typed(descriptor, key, pshost::kTypeText);
    // Size 0 has to be refused before the subtraction below, where it would wrap around to a huge
    // length.
    if (!value || !text || size == 0) {
        return pshost::kSPNoSuchKeyError;
    }
    // Longer text is cut to fit with its terminator, and the call still succeeds: with size 4,
    // "Glamour" arrives as "Gla".
    const size_t length = std::min<size_t>(value->bytes.size(), size - 1);
    std::memcpy(text, value->bytes.data(), length);
    text[length] = '\0';
    return 0;
}

SPErr PutData(pshost::PIActionDescriptor descriptor, uint32_t key, int32_t length,
              const void* data) {
    // Null data is accepted only together with length 0. A negative length would turn into a huge
    // size in the cast below.
    if (length < 0 || (length > 0 && !data)) {
        return pshost::kSPBadParameterError;
    }
    // The explicit length keeps zero bytes inside the data, unlike PutString.
    return Put(descriptor, key,
               DataValue(std::string(static_cast<const char*>(data), static_cast<size_t>(length))));
}

SPErr GetDataLength(pshost::PIActionDescriptor descriptor, uint32_t key, int32_t* length) {
    const DescriptorValue* value = Typed(descriptor, key, pshost::kTypeRawData);
    if (!value || !length) {
        return pshost::kSPNoSuchKeyError;
    }
    *length = static_cast<int32_t>(value->bytes.size());
    return 0;
}

// Takes no buffer size and copies the whole entry, so the caller must have made room for the
// length that GetDataLength reports.
SPErr GetData(pshost::PIActionDescriptor descriptor, uint32_t key, void* data) {
    const DescriptorValue* value = Typed(descriptor, key, pshost::kTypeRawData);
    if (!value || !data) {
        return pshost::kSPNoSuchKeyError;
    }
    std::memcpy(data, value->bytes.data(), value->bytes.size());
    return 0;
}

SPErr PutEnumerated(pshost::PIActionDescriptor descriptor, uint32_t key, uint32_t type,
                    uint32_t enumerated) {
    DescriptorValue value;
    value.type = pshost::kTypeEnumerated;
    // An enumerated value has no unit, so the field carries the enumeration's type instead;
    // GetEnumerated reads it back from there.
    value.unit = type;
    value.enumerated = enumerated;
    return Put(descriptor, key, std::move(value));
}

SPErr GetEnumerated(pshost::PIActionDescriptor descriptor, uint32_t key, uint32_t* type,
                    uint32_t* enumerated) {
    const DescriptorValue* value = Typed(descriptor, key, pshost::kTypeEnumerated);
    if (!value || !type || !enumerated) {
        return pshost::kSPNoSuchKeyError;
    }
    *type = value->unit;
    *enumerated = value->enumerated;
    return 0;
}

SPErr PutReference(pshost::PIActionDescriptor descriptor, uint32_t key,
                   pshost::PIActionReference reference) {
    const Reference* object = LiveReference(reference);
    if (!object) {
        return pshost::kSPBadParameterError;
    }
    DescriptorValue value;
    value.type = pshost::kTypeReference;
    // The reference is stored by value, so the filter may free its own right after this call.
    value.reference = *object;
    return Put(descriptor, key, std::move(value));
}

SPErr PutObject(pshost::PIActionDescriptor descriptor, uint32_t key, uint32_t objectClass,
                pshost::PIActionDescriptor object) {
    const Descriptor* held = Live(object);
    if (!held) {
        return pshost::kSPBadParameterError;
    }
    DescriptorValue value;
    value.type = pshost::kTypeObject;
    // For an object entry the unit field carries the class of the object.
    value.unit = objectClass;
    // Copies the descriptor as it is now: later changes to the original, or freeing it, do not
    // reach the stored object.
    value.object = std::make_shared<Descriptor>(*held);
    return Put(descriptor, key, std::move(value));
}

SPErr MakeReference(pshost::PIActionReference* reference) {
    if (!reference) {
        return pshost::kSPBadParameterError;
    }
    auto* object = new Reference;
    // Entered in the store before it is handed out; otherwise the other reference calls would
    // refuse it.
    Objects().references.insert(object);
    *reference = reinterpret_cast<pshost::PIActionReference>(object);
    return 0;
}

SPErr FreeReference(pshost::PIActionReference reference) {
    Reference* object = LiveReference(reference);
    if (!object) {
        return pshost::kSPBadParameterError;
    }
    // Leaves the store before it is deleted, so the set never holds a dead pointer.
    Objects().references.erase(object);
    delete object;
    return 0;
}

SPErr PutEnumeratedPart(pshost::PIActionReference reference, uint32_t desiredClass, uint32_t type,
                        uint32_t value) {
    Reference* object = LiveReference(reference);
    if (!object) {
        return pshost::kSPBadParameterError;
    }
    // The second field tells the two kinds of part apart: false here with a type and value, true
    // in PutIndexPart with an index. Parts stay in the order they were added.
    object->parts.push_back({desiredClass, false, type, value, 0});
    return 0;
}

SPErr PutIndexPart(pshost::PIActionReference reference, uint32_t desiredClass, uint32_t index) {
    Reference* object = LiveReference(reference);
    if (!object) {
        return pshost::kSPBadParameterError;
    }
    object->parts.push_back({desiredClass, true, 0, 0, index});
    return 0;
}

// The classic reading: the handle's entries one at a time, in the descriptor's order.
struct ClassicReading {
    // Borrowed from the handle, which must stay alive and unchanged until CloseRead.
    const Descriptor* descriptor = nullptr;
    size_t next = 0;
    // The entry last returned by GetKey, which the Read functions take their value from. It is
    // null until the first GetKey.
    const DescriptorValue* current = nullptr;
};

// The keys the filter knows tell the host what to expect; every entry is offered anyway, so
// that the filter sees the keys it does not know.
pshost::PIReadDescriptor OpenRead(pshost::PIDescriptorHandle handle, const uint32_t*) {
    // The token is a separate object for each call, so several readings of one handle keep their
    // own positions. It is not in the store and must come back through CloseRead.
    const Descriptor* descriptor = DescriptorOfHandle(handle);
    if (!descriptor) {
        return nullptr;
    }
    auto* reading = new ClassicReading;
    reading->descriptor = descriptor;
    return reading;
}

pshost::OSErr CloseRead(pshost::PIReadDescriptor token) {
    delete static_cast<ClassicReading*>(token);
    return 0;
}

uint8_t GetKey(pshost::PIReadDescriptor token, uint32_t* key, uint32_t* type, int32_t* flags) {
    auto* reading = static_cast<ClassicReading*>(token);
    const auto& entries = reading->descriptor->entries;
    // Returning 0 ends the reading. The outputs and the current entry are left as they were.
    if (reading->next >= entries.size()) {
        return 0;
    }
    // Moves on whether or not the value is read, so a filter skips an entry by simply asking for
    // the next key.
    const auto& [entryKey, value] = entries[reading->next++];
    reading->current = &value;
    *key = entryKey;
    *type = value.type;
    *flags = 0;
    return 1;
}

pshost::OSErr ReadInteger(pshost::PIReadDescriptor token, int32_t* value) {
    // Reading does not advance, so the same entry can be read again, and a wrong type gives an
    // error without losing the place.
    const DescriptorValue* current = static_cast<ClassicReading*>(token)->current;
    if (!current || current->type != pshost::kTypeInteger) {
        return pshost::kParamErr;
    }
    *value = current->integer;
    return 0;
}

pshost::OSErr ReadUnitFloat(pshost::PIReadDescriptor token, uint32_t* unit, double* value) {
    const DescriptorValue* current = static_cast<ClassicReading*>(token)->current;
    if (!current || current->type != pshost::kTypeUnitFloat) {
        return pshost::kParamErr;
    }
    *unit = current->unit;
    *value = current->number;
    return 0;
}

pshost::OSErr ReadBoolean(pshost::PIReadDescriptor token, uint8_t* value) {
    const DescriptorValue* current = static_cast<ClassicReading*>(token)->current;
    if (!current || current->type != pshost::kTypeBoolean) {
        return pshost::kParamErr;
    }
    *value = current->integer != 0 ? 1 : 0;
    return 0;
}

pshost::Handle NewHandle(int32_t) {
    return nullptr;  // the filters make no handles of their own
}

}  // namespace

// A linear search, since the entries are a list whose order the classic reading depends on.
const DescriptorValue* Descriptor::Find(uint32_t key) const {
    for (const auto& [entryKey, value] : entries) {
        if (entryKey == key) {
            return &value;
        }
    }
    return nullptr;
}

// Keeps each key single. A known key gets its new value in its old place, a new one goes to the
// end: putting A, B and then A again still reads as A, B.
void Descriptor::Put(uint32_t key, DescriptorValue value) {
    for (auto& [entryKey, held] : entries) {
        if (entryKey == key) {
            held = std::move(value);
            return;
        }
    }
    entries.emplace_back(key, std::move(value));
}

// The fallback also covers an entry that exists with another type, so the two cases look the same
// to the caller.
int32_t Descriptor::Integer(uint32_t key, int32_t fallback) const {
    const DescriptorValue* value = Find(key);
    return value && value->type == pshost::kTypeInteger ? value->integer : fallback;
}

// Accepts text and raw data alike, as both keep their content in the same bytes. An empty result
// may mean a missing key, another type or an empty value.
std::string Descriptor::Text(uint32_t key) const {
    const DescriptorValue* value = Find(key);
    return value && (value->type == pshost::kTypeText || value->type == pshost::kTypeRawData)
               ? value->bytes
               : std::string();
}

DescriptorValue IntegerValue(int32_t value) {
    DescriptorValue entry;
    entry.type = pshost::kTypeInteger;
    entry.integer = value;
    return entry;
}

DescriptorValue DataValue(std::string bytes) {
    DescriptorValue entry;
    entry.type = pshost::kTypeRawData;
    entry.bytes = std::move(bytes);
    return entry;
}

const pshost::PSActionDescriptorProcs& DescriptorSuite() {
    // Filled by position, so the order must follow the fields of the struct. Two functions of the
    // same signature could be swapped without the compiler noticing.
    static const pshost::PSActionDescriptorProcs suite = {
        Make,          Free,          HandleToDescriptor,
        AsHandle,      HasKey,        GetType,
        PutInteger,    GetInteger,    PutUnitFloat,
        GetUnitFloat,  PutString,     GetString,
        PutData,       GetDataLength, GetData,
        PutEnumerated, GetEnumerated, PutReference,
        PutObject};
    return suite;
}

const pshost::PSActionReferenceProcs& ReferenceSuite() {
    static const pshost::PSActionReferenceProcs suite = {MakeReference, FreeReference,
                                                         PutEnumeratedPart, PutIndexPart};
    return suite;
}

pshost::HandleProcs& DescriptorHandleProcs() {
    static pshost::HandleProcs procs = {NewHandle, FreeDescriptorHandle};
    return procs;
}

pshost::ReadDescriptorProcs& ClassicReadProcs() {
    static pshost::ReadDescriptorProcs procs = {OpenRead,    CloseRead,     GetKey,
                                                ReadInteger, ReadUnitFloat, ReadBoolean};
    return procs;
}

// Stores a copy and passes ownership to the caller, to be ended with FreeDescriptor or the suite's
// Free.
pshost::PIActionDescriptor NewDescriptor(const Descriptor& descriptor) {
    auto* object = new Descriptor(descriptor);
    Objects().descriptors.insert(object);
    return reinterpret_cast<pshost::PIActionDescriptor>(object);
}

pshost::PIDescriptorHandle NewDescriptorHandle(const Descriptor& descriptor) {
    auto* object = new Descriptor(descriptor);
    Objects().handles.insert(object);
    return object;
}

// Follows the pointer without asking the store, so it is only for descriptors the caller knows to
// be live. ReferenceOf works the same way.
Descriptor& DescriptorOf(pshost::PIActionDescriptor descriptor) {
    return *reinterpret_cast<Descriptor*>(descriptor);
}

const Descriptor* DescriptorOfHandle(pshost::PIDescriptorHandle handle) {
    auto* object = static_cast<Descriptor*>(handle);
    return Objects().handles.count(object) ? object : nullptr;
}

const Reference& ReferenceOf(pshost::PIActionReference reference) {
    return *reinterpret_cast<Reference*>(reference);
}

// Does nothing for null or an unknown pointer, so a second call on the same descriptor finds
// nothing to delete.
void FreeDescriptor(pshost::PIActionDescriptor descriptor) {
    if (Descriptor* object = Live(descriptor)) {
        Objects().descriptors.erase(object);
        delete object;
    }
}

void FreeDescriptorHandle(pshost::PIDescriptorHandle handle) {
    auto* object = static_cast<Descriptor*>(handle);
    // The result of erase decides: only a handle that was still in the store is deleted.
    if (Objects().handles.erase(object)) {
        delete object;
    }
}

// Counts descriptors, handles and references together, so comparing it before and after a run
// shows whether all were freed. Open readings and objects nested in entries are not included.
int32_t LiveDescriptorObjects() {
    const Store& store = Objects();
    return static_cast<int32_t>(store.descriptors.size() + store.handles.size() +
                                store.references.size());
}

}  // namespace qv::pluginhost
