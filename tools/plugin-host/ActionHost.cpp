/*
 * Plays a small host for an automation console plug-in and for filters: it keeps layered documents
 * in memory, answers the plug-in's suite calls and logs what happened. An event arrives through
 * Play or the suite's PlayProc, and PlayEvent sends it to a built-in command, a filter or the
 * console; if the answer is 0, Notify tells the registered notifiers. The commands work on the
 * target document and its target layer, which they also move. The suite callbacks are static
 * functions that find the host through one shared pointer, so a host must exist before a plug-in
 * calls them.
 */
#include "tools/plugin-host/ActionHost.h"

#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string_view>

namespace qv::pluginhost {

namespace {

// The host the suite callbacks act on. The constructor sets it, so with two hosts alive the later
// one receives the calls. The callbacks use it without a null check.
ActionHost* current = nullptr;

// Packs four characters into one number, first character in the highest byte: "null" gives
// 0x6e756c6c. The array of 5 is four letters plus the terminator, so a code of another length does
// not compile, and short codes are padded with spaces. Going through unsigned char keeps a
// character above 0x7f from being sign-extended over the higher bytes.
constexpr uint32_t Code(const char (&code)[5]) {
    return static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}

constexpr uint32_t kDocumentClass = Code("Dcmn");
constexpr uint32_t kLayerClass = Code("Lyr ");
constexpr uint32_t kNullKey = Code("null");
constexpr uint32_t kToKey = Code("T   ");
constexpr uint32_t kNameKey = Code("Nm  ");
constexpr uint32_t kOpacityKey = Code("Opct");
constexpr uint32_t kItemIndex = Code("ItmI");
// Answers of the host's action system.
constexpr pshost::SPErr kNoSuchObject = Code("!Obj");
constexpr pshost::SPErr kNoSuchEvent = Code("!Evt");
// Type ids the host makes for string ids without a code of their own.
constexpr pshost::DescriptorTypeID kFirstRuntimeId = 0x7f000001;

// The events of the host's own commands and their string ids.
struct BuiltInEvent {
    uint32_t code;
    const char* stringId;
};
// TypeOf and StringOf search this table before the run-time ids, so "select" resolves to the same
// 'slct' that PlayEvent branches on. "idle" is listed for its name only: PlayEvent has no command
// for it, and Idle() goes straight to Notify.
constexpr BuiltInEvent kBuiltIns[] = {
    {Code("Dplc"), "duplicate"}, {Code("slct"), "select"}, {Code("setd"), "set"},
    {Code("Dlt "), "delete"},    {Code("Cls "), "close"},  {Code("Idle"), "idle"},
};

// The object a command is aimed at: the first part of the reference under the key. Null if the key
// is missing, holds another type or has a reference without parts. The pointer leads into the
// descriptor, so it holds only while that descriptor lives unchanged.
const ReferencePart* FirstPart(const Descriptor& descriptor, uint32_t key) {
    const DescriptorValue* value = descriptor.Find(key);
    if (!value || value->type != pshost::kTypeReference || value->reference.parts.empty()) {
        return nullptr;
    }
    return &value->reference.parts.front();
}

// Copies what fits and always terminates: "select" into 4 bytes becomes "sel". The size must be at
// least 1, since size - 1 would wrap around at 0; TypeToString refuses 0 for that reason.
void CopyText(const std::string& text, char* out, uint32_t size) {
    const size_t length = std::min<size_t>(text.size(), size - 1);
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
}

}  // namespace

ActionHost::ActionHost() {
    current = this;
    basic.AcquireSuite = AcquireSuite;
    basic.ReleaseSuite = ReleaseSuite;
    basic.IsEqual = IsEqual;
}

ActionHost::~ActionHost() {
    if (console) {
        // The library was opened with RTLD_NODELETE, so its code and static data stay mapped after
        // this, and a later host that loads the same path meets the state left behind.
        dlclose(console);
    }
    // A newer host may have taken the pointer over; it is cleared only if it still means this one.
    if (current == this) {
        current = nullptr;
    }
}

// The new document becomes the target. Its pixels become the layer at index 0, which Select
// reaches as index 1.
void ActionHost::AddDocument(const std::string& name, Document background) {
    LayeredDocument document;
    document.name = name;
    document.layers.push_back({"Background", 100, std::move(background)});
    documents.push_back(std::move(document));
    targetDocument = static_cast<int32_t>(documents.size()) - 1;
}

bool ActionHost::LoadConsole(const std::string& path, const std::string& eventId) {
    // Loaded once and kept, as the host keeps a persistent plug-in.
    console = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!console) {
        // Read once and kept, because dlerror clears its message when called and a second call
        // would give null.
        const char* reason = dlerror();
        error = reason ? reason : "cannot load " + path;
        return false;
    }
    consoleEntry =
        reinterpret_cast<pshost::AutoPluginMainProc>(dlsym(console, pshost::kAutoPluginMainName));
    if (!consoleEntry) {
        error = path + " has no entry point " + pshost::kAutoPluginMainName;
        return false;
    }
    // Set only after the entry point is found, so FileSpecification reports no path for a console
    // that failed to load.
    consolePath = path;
    consoleEvent = eventId;
    return true;
}

// Only notes the path; RunFilter loads the filter anew for each play. A second call with the same
// string id replaces the path.
void ActionHost::AddFilter(const std::string& stringId, const std::string& path) {
    filters[stringId] = path;
}

// The call is logged even if no console is loaded, in which case the answer is kNoSuchEvent.
pshost::SPErr ActionHost::Send(const char* caller, const char* selector, void* message) {
    log.push_back(std::string("message ") + caller + " " + selector);
    return consoleEntry ? consoleEntry(caller, selector, message) : kNoSuchEvent;
}

pshost::SPErr ActionHost::SendInterface(const char* selector) {
    // The message lives on the stack, so it is valid only during the call. The pointer to basic is
    // the console's way to the suites.
    pshost::SPMessageData message{0, &selfMarker, nullptr, &basic};
    return Send(pshost::kSPInterfaceCaller, selector, &message);
}

// Runs the console's own command. Only the play options are passed on; a descriptor given to
// PlayEvent does not reach the console this way.
pshost::SPErr ActionHost::SendDoIt(int32_t playInfo) {
    pshost::PIActionParameters parameters{playInfo, 0, nullptr};
    pshost::PSActionsPlugInMessage message{{0, &selfMarker, nullptr, &basic}, &parameters};
    return Send(pshost::kPSPhotoshopCaller, pshost::kPSDoItSelector, &message);
}

void ActionHost::Idle() {
    Notify(Code("Idle"), Descriptor{});
}

// Announces an event as played without running anything, for a test that ran the filter by other
// means.
void ActionHost::NotifyPlayed(const std::string& stringId, const Descriptor& recorded) {
    Notify(TypeOf(stringId), recorded);
}

pshost::SPErr ActionHost::Play(const std::string& stringId, const Descriptor* descriptor,
                               int32_t options) {
    return PlayEvent(TypeOf(stringId), descriptor, options);
}

void ActionHost::Notify(pshost::DescriptorTypeID event, const Descriptor& descriptor) {
    // Notifiers are looked up under two ids only: 'Idle' for the idle event and 'All ' for the
    // rest. Playing 'slct' therefore calls those registered under 'All ', which receive 'slct' as
    // the event.
    const uint32_t kind = event == Code("Idle") ? Code("Idle") : Code("All ");
    log.push_back("notify " + StringOf(event));
    // A copy: a notifier may add or remove notifiers while it runs.
    std::vector<Notifier> called;
    for (auto [at, end] = notifiers.equal_range(kind); at != end; ++at) {
        called.push_back(at->second);
    }
    // Since the list is a copy, a notifier removed during this round is still called and one added
    // waits for the next event. Each gets a descriptor object of its own, freed right after its
    // call, so it sees no changes made by the one before and must not keep the object.
    for (const Notifier& notifier : called) {
        pshost::PIActionDescriptor object = NewDescriptor(descriptor);
        notifier.proc(event, object, 0, notifier.data);
        FreeDescriptor(object);
    }
}

pshost::DescriptorTypeID ActionHost::TypeOf(const std::string& stringId) {
    for (const BuiltInEvent& event : kBuiltIns) {
        if (stringId == event.stringId) {
            return event.code;
        }
    }
    // The size is read before the insertion, so the first new string gets 0x7f000001 and the
    // second 0x7f000002; for a known string the computed id is dropped and the stored one
    // returned. The leading byte 0x7f is no printable character, which keeps these ids apart from
    // four-letter codes.
    auto [at, added] = typeIds.try_emplace(
        stringId, kFirstRuntimeId + static_cast<pshost::DescriptorTypeID>(typeIds.size()));
    return at->second;
}

// The reverse of TypeOf. An id that was never handed out gives an empty string, which TypeToString
// reports as an error.
std::string ActionHost::StringOf(pshost::DescriptorTypeID typeId) const {
    for (const BuiltInEvent& event : kBuiltIns) {
        if (typeId == event.code) {
            return event.stringId;
        }
    }
    for (const auto& [stringId, id] : typeIds) {
        if (id == typeId) {
            return stringId;
        }
    }
    return {};
}

// Built-in codes are tried first, then filters by string id, then the console's event, so a filter
// registered under the console's id hides it. A null descriptor reads as an empty one for the
// commands but is passed on as null to RunFilter, which tells the two apart.
pshost::SPErr ActionHost::PlayEvent(pshost::DescriptorTypeID event, const Descriptor* descriptor,
                                    int32_t options) {
    const std::string stringId = StringOf(event);
    log.push_back("play " + stringId);
    static const Descriptor none;
    const Descriptor& given = descriptor ? *descriptor : none;
    pshost::SPErr answer = kNoSuchEvent;
    // Starts as a copy of what was played; RunFilter replaces it with what the filter recorded, if
    // anything.
    Descriptor notified = given;
    if (event == Code("Dplc")) {
        answer = Duplicate(given);
    } else if (event == Code("slct")) {
        answer = Select(given);
    } else if (event == Code("setd")) {
        answer = SetOpacity(given);
    } else if (event == Code("Dlt ")) {
        answer = DeleteLayer(given);
    } else if (event == Code("Cls ")) {
        answer = CloseDocument();
    } else if (auto filter = filters.find(stringId); filter != filters.end()) {
        answer = RunFilter(filter->second, descriptor, options, notified);
    } else if (consoleEntry && stringId == consoleEvent) {
        answer = SendDoIt(options);
    }
    // Failed and cancelled plays are not announced. A notifier may play further events from here,
    // which run to their end before this call returns.
    if (answer == 0) {
        Notify(event, notified);
    }
    return answer;
}

pshost::SPErr ActionHost::RunFilter(const std::string& path, const Descriptor* descriptor,
                                    int32_t options, Descriptor& notified) {
    // Noted before any check, so plays that are cancelled or fail are listed too.
    filterPlays.push_back(descriptor ? *descriptor : Descriptor{});
    if (targetDocument < 0) {
        return kNoSuchObject;
    }
    // Counts down one per play: with 2 set, the next two filter plays return the cancel error
    // without loading the filter, and the third runs.
    if (cancelledPlays > 0) {
        --cancelledPlays;
        log.push_back("filter cancelled");
        return pshost::kUserCanceledErr;
    }
    LayeredDocument& document = TargetDocument();
    Layer& layer = document.layers[static_cast<size_t>(document.target)];
    // The layer's pixels go to the filter and come back, as a host filters a layer in place
    // (a run that fails part way keeps what it wrote).
    TestHost filter(std::move(layer.pixels));
    // The pixels were moved out of the layer, so this early return must take them back as well, or
    // the layer would be left without its image.
    if (!filter.Load(path)) {
        error = filter.Error();
        layer.pixels = filter.TakeDocument();
        return kNoSuchEvent;
    }
    filter.SetSilent(options != pshost::kDialogDisplay);
    if (descriptor) {
        filter.SetPlayedDescriptor(*descriptor);
    }
    const auto start = std::chrono::steady_clock::now();
    // Start runs only if prepare returned 0, while finish is called in either case and its result
    // is ignored. The time added covers these three calls and not the loading.
    int16_t result = filter.Call(pshost::kFilterSelectorPrepare);
    if (result == 0) {
        result = filter.Call(pshost::kFilterSelectorStart);
    }
    filter.Call(pshost::kFilterSelectorFinish);
    filterSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    log.push_back("filter " + layer.name +
                  (options == pshost::kDialogDisplay ? " shown " : " silent ") +
                  std::to_string(result));
    layer.pixels = filter.TakeDocument();
    if (result != 0) {
        return result;
    }
    // A filter that recorded nothing leaves the played descriptor to be announced.
    if (const Descriptor* recorded = filter.RecordedDescriptor()) {
        notified = *recorded;
        filterRecords.push_back(*recorded);
    }
    return 0;
}

// Copies the target document or its target layer, and the copy becomes the target. Without a name
// in the descriptor, "Background" becomes "Background copy".
pshost::SPErr ActionHost::Duplicate(const Descriptor& descriptor) {
    const ReferencePart* target = FirstPart(descriptor, kNullKey);
    if (!target || targetDocument < 0) {
        return kNoSuchObject;
    }
    const std::string name = descriptor.Text(kNameKey);
    if (target->desiredClass == kDocumentClass) {
        LayeredDocument copy = TargetDocument();
        copy.name = name.empty() ? copy.name + " copy" : name;
        documents.push_back(std::move(copy));
        targetDocument = static_cast<int32_t>(documents.size()) - 1;
        return 0;
    }
    // The failure a test asks for happens once: the flag is cleared here, so the next layer
    // duplicate succeeds. Duplicating a document neither heeds nor clears it.
    if (target->desiredClass != kLayerClass || failDuplicate) {
        failDuplicate = false;
        return kNoSuchObject;
    }
    LayeredDocument& document = TargetDocument();
    Layer copy = document.layers[static_cast<size_t>(document.target)];
    copy.name = name.empty() ? copy.name + " copy" : name;
    // The copy goes directly above its source: with the target at 1 it lands at 2, layers above
    // shift up by one, and the target follows to 2.
    document.layers.insert(document.layers.begin() + document.target + 1, std::move(copy));
    ++document.target;
    return 0;
}

pshost::SPErr ActionHost::Select(const Descriptor& descriptor) {
    const ReferencePart* target = FirstPart(descriptor, kNullKey);
    if (!target || targetDocument < 0) {
        return kNoSuchObject;
    }
    if (!target->byIndex) {
        return 0;  // the target is selected already
    }
    // References count from 1 and the vectors from 0, so index 1 is the first entry, and index 0
    // becomes -1 and is refused below.
    const auto index = static_cast<int32_t>(target->index) - 1;
    if (target->desiredClass == kDocumentClass) {
        if (index < 0 || index >= static_cast<int32_t>(documents.size())) {
            return kNoSuchObject;
        }
        targetDocument = index;
        return 0;
    }
    LayeredDocument& document = TargetDocument();
    if (target->desiredClass != kLayerClass || index < 0 ||
        index >= static_cast<int32_t>(document.layers.size())) {
        return kNoSuchObject;
    }
    document.target = index;
    return 0;
}

pshost::SPErr ActionHost::SetOpacity(const Descriptor& descriptor) {
    const ReferencePart* target = FirstPart(descriptor, kNullKey);
    const DescriptorValue* to = descriptor.Find(kToKey);
    if (!target || target->desiredClass != kLayerClass || !to || !to->object ||
        targetDocument < 0) {
        return kNoSuchObject;
    }
    const DescriptorValue* opacity = to->object->Find(kOpacityKey);
    if (!opacity || opacity->type != pshost::kTypeUnitFloat || opacity->unit != Code("#Prc")) {
        return kNoSuchObject;
    }
    LayeredDocument& document = TargetDocument();
    document.layers[static_cast<size_t>(document.target)].opacity =
        static_cast<int32_t>(std::lround(opacity->number));
    return 0;
}

pshost::SPErr ActionHost::DeleteLayer(const Descriptor& descriptor) {
    const ReferencePart* target = FirstPart(descriptor, kNullKey);
    // The last layer cannot be deleted, which keeps the document's target a usable index for the
    // other commands.
    if (!target || target->desiredClass != kLayerClass || targetDocument < 0 ||
        TargetDocument().layers.size() < 2) {
        return kNoSuchObject;
    }
    LayeredDocument& document = TargetDocument();
    document.layers.erase(document.layers.begin() + document.target);
    // The layer below becomes the target: deleting index 2 of three selects 1. Deleting index 0
    // keeps 0, now the layer that was above it.
    document.target = std::max(0, document.target - 1);
    return 0;
}

pshost::SPErr ActionHost::CloseDocument() {
    if (targetDocument < 0) {
        return kNoSuchObject;
    }
    documents.erase(documents.begin() + targetDocument);
    // The last remaining document becomes the target, whichever was closed. With none left this
    // gives -1, the value the commands test for with targetDocument < 0.
    targetDocument = static_cast<int32_t>(documents.size()) - 1;
    return 0;
}

// Matches both name and version. The tables are static because the caller keeps the pointer after
// this returns. Refused requests are logged too, but only granted ones raise openSuites, which
// ReleaseSuite lowers, so balanced calls bring it back to its earlier value.
pshost::SPErr ActionHost::AcquireSuite(const char* name, int32_t version, const void** suite) {
    static const pshost::PSActionControlProcs control = {PlayProc,     GetProc,   StringToType,
                                                         TypeToString, AddNotify, RemoveNotify};
    static const pshost::SPPluginsSuite plugins = {FileSpecification};
    const std::string_view wanted(name ? name : "");
    *suite = nullptr;
    if (wanted == pshost::kPSActionDescriptorSuite &&
        version == pshost::kPSActionDescriptorSuiteVersion) {
        *suite = &DescriptorSuite();
    } else if (wanted == pshost::kPSActionReferenceSuite &&
               version == pshost::kPSActionReferenceSuiteVersion) {
        *suite = &ReferenceSuite();
    } else if (wanted == pshost::kPSActionControlSuite &&
               version == pshost::kPSActionControlSuiteVersion) {
        *suite = &control;
    } else if (wanted == pshost::kSPPluginsSuite && version == pshost::kSPPluginsSuiteVersion) {
        *suite = &plugins;
    }
    current->log.push_back("acquire " + std::string(wanted));
    if (!*suite) {
        return Code("!Sit");
    }
    ++current->openSuites;
    return 0;
}

pshost::SPErr ActionHost::ReleaseSuite(const char* name, int32_t) {
    current->log.push_back(std::string("release ") + (name ? name : ""));
    --current->openSuites;
    return 0;
}

int32_t ActionHost::IsEqual(const char* first, const char* second) {
    return first && second && std::strcmp(first, second) == 0 ? 1 : 0;
}

pshost::SPErr ActionHost::PlayProc(pshost::PIActionDescriptor* result,
                                   pshost::DescriptorTypeID event,
                                   pshost::PIActionDescriptor descriptor, int32_t options) {
    // No event played here returns a descriptor, so the caller's result is set to null whatever
    // the answer.
    if (result) {
        *result = nullptr;
    }
    const Descriptor* given = descriptor ? &DescriptorOf(descriptor) : nullptr;
    return current->PlayEvent(event, given, options);
}

// Tells the position of the target document or target layer, counted from 1 as Select expects it.
// Only the class of the reference's first part matters. The caller owns the new descriptor and
// must free it, or it stays in the live object count.
pshost::SPErr ActionHost::GetProc(pshost::PIActionDescriptor* result,
                                  pshost::PIActionReference reference) {
    const Reference& named = ReferenceOf(reference);
    if (!result || named.parts.empty() || current->targetDocument < 0) {
        return kNoSuchObject;
    }
    const ReferencePart& part = named.parts.front();
    int32_t index = 0;
    if (part.desiredClass == kDocumentClass) {
        index = current->targetDocument + 1;
    } else if (part.desiredClass == kLayerClass) {
        index = current->TargetDocument().target + 1;
    } else {
        return kNoSuchObject;
    }
    Descriptor answer;
    answer.Put(kItemIndex, IntegerValue(index));
    *result = NewDescriptor(answer);
    return 0;
}

pshost::SPErr ActionHost::StringToType(const char* stringId, pshost::DescriptorTypeID* typeId) {
    if (!stringId || !typeId) {
        return kNoSuchEvent;
    }
    *typeId = current->TypeOf(stringId);
    return 0;
}

pshost::SPErr ActionHost::TypeToString(pshost::DescriptorTypeID typeId, char* stringId,
                                       uint32_t size) {
    const std::string text = current->StringOf(typeId);
    if (text.empty() || !stringId || size == 0) {
        return kNoSuchEvent;
    }
    CopyText(text, stringId, size);
    return 0;
}

pshost::SPErr ActionHost::AddNotify(pshost::SPPluginRef, pshost::DescriptorTypeID event,
                                    pshost::PIActionNotifyProc proc, void* data) {
    if (!proc) {
        return kNoSuchEvent;
    }
    current->notifiers.insert({event, {proc, data}});
    return 0;
}

// Drops the registrations under this event id regardless of which plug-in made them, as the
// plug-in reference is ignored here and in AddNotify. It is an error if there were none.
pshost::SPErr ActionHost::RemoveNotify(pshost::SPPluginRef, pshost::DescriptorTypeID event) {
    return current->notifiers.erase(event) > 0 ? 0 : kNoSuchEvent;
}

pshost::SPErr ActionHost::FileSpecification(pshost::SPPluginRef,
                                            pshost::SPPlatformFileSpecification* file) {
    if (!file || current->consolePath.empty()) {
        return kNoSuchObject;
    }
    CopyText(current->consolePath, file->path, sizeof file->path);
    return 0;
}

}  // namespace qv::pluginhost
