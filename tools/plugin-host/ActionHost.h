#pragma once
// The test host's action system, as the console meets it: documents of layers that answer
// duplicate, select, set (the opacity), delete and close; string ids mapped to type ids and
// back; the notifiers the console registers, called after every played command and on idle
// events; and the routing of played events to the console's own entry point or to the filter
// plug-in registered for the event, which runs on the target layer through a TestHost. The
// console and the filters are loaded from their files. Only one action host exists at a time
// (the suites are plain functions); host thread only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/pshost/ActionSuites.h"
#include "tools/plugin-host/ActionDescriptors.h"
#include "tools/plugin-host/TestHost.h"

namespace qv::pluginhost {

struct Layer {
    std::string name;
    int32_t opacity = 100;
    Document pixels;
};

struct LayeredDocument {
    std::string name;
    std::vector<Layer> layers;  // bottom first
    int32_t target = 0;         // the target layer's place in layers
};

class ActionHost {
public:
    ActionHost();
    ~ActionHost();
    ActionHost(const ActionHost&) = delete;
    ActionHost& operator=(const ActionHost&) = delete;

    // A document with one layer, "Background"; it becomes the target.
    void AddDocument(const std::string& name, Document background);
    // The console's file and the string id of its own event; false (with the reason in
    // Error) when it cannot be loaded.
    bool LoadConsole(const std::string& path, const std::string& eventId);
    // The filter plug-in that runs when the event with this string id is played.
    void AddFilter(const std::string& stringId, const std::string& path);

    // The basic suite the console gets with every message (for a console linked in).
    pshost::SPBasicSuite* Basic() { return &basic; }
    // Messages to the console's entry point; its answer.
    pshost::SPErr SendInterface(const char* selector);
    pshost::SPErr SendDoIt(int32_t playInfo);
    // One idle event to the idle notifiers.
    void Idle();
    // The notifiers called as after a played filter event that recorded this descriptor.
    void NotifyPlayed(const std::string& stringId, const Descriptor& recorded);
    // Plays the event as the console would (options: 1 with its dialog, 2 silently).
    pshost::SPErr Play(const std::string& stringId, const Descriptor* descriptor, int32_t options);

    // The next filter plays are cancelled by the user (answer -128, pixels untouched).
    void CancelFilterPlays(int32_t count) { cancelledPlays = count; }
    // The next duplication of a layer fails.
    void FailNextDuplicate() { failDuplicate = true; }

    std::vector<LayeredDocument>& Documents() { return documents; }
    LayeredDocument& TargetDocument() { return documents[static_cast<size_t>(targetDocument)]; }
    int32_t TargetDocumentIndex() const { return targetDocument; }
    // "play <event>", "filter <string id> <options>", "notify <string id>", ... in order.
    const std::vector<std::string>& Log() const { return log; }
    const std::string& Error() const { return error; }
    int32_t OpenSuites() const { return openSuites; }
    // Notifiers registered, per event code ('All ', 'Idle').
    size_t NotifierCount(uint32_t event) const { return notifiers.count(event); }
    // The time spent inside the filters' runs, in seconds.
    double FilterSeconds() const { return filterSeconds; }
    // The descriptors the filters were played with, in order.
    const std::vector<Descriptor>& FilterPlays() const { return filterPlays; }
    // The descriptors the filters recorded after their runs through the window, in order.
    const std::vector<Descriptor>& FilterRecords() const { return filterRecords; }

private:
    struct Notifier {
        pshost::PIActionNotifyProc proc = nullptr;
        void* data = nullptr;
    };

    static pshost::SPErr AcquireSuite(const char* name, int32_t version, const void** suite);
    static pshost::SPErr ReleaseSuite(const char* name, int32_t version);
    static int32_t IsEqual(const char* first, const char* second);
    static pshost::SPErr PlayProc(pshost::PIActionDescriptor* result,
                                  pshost::DescriptorTypeID event,
                                  pshost::PIActionDescriptor descriptor, int32_t options);
    static pshost::SPErr GetProc(pshost::PIActionDescriptor* result,
                                 pshost::PIActionReference reference);
    static pshost::SPErr StringToType(const char* stringId, pshost::DescriptorTypeID* typeId);
    static pshost::SPErr TypeToString(pshost::DescriptorTypeID typeId, char* stringId,
                                      uint32_t size);
    static pshost::SPErr AddNotify(pshost::SPPluginRef plugin, pshost::DescriptorTypeID event,
                                   pshost::PIActionNotifyProc proc, void* data);
    static pshost::SPErr RemoveNotify(pshost::SPPluginRef plugin, pshost::DescriptorTypeID event);
    static pshost::SPErr FileSpecification(pshost::SPPluginRef plugin,
                                           pshost::SPPlatformFileSpecification* file);

    pshost::SPErr PlayEvent(pshost::DescriptorTypeID event, const Descriptor* descriptor,
                            int32_t options);
    pshost::SPErr Duplicate(const Descriptor& descriptor);
    pshost::SPErr Select(const Descriptor& descriptor);
    pshost::SPErr SetOpacity(const Descriptor& descriptor);
    pshost::SPErr DeleteLayer(const Descriptor& descriptor);
    pshost::SPErr CloseDocument();
    pshost::SPErr RunFilter(const std::string& path, const Descriptor* descriptor, int32_t options,
                            Descriptor& notified);
    void Notify(pshost::DescriptorTypeID event, const Descriptor& descriptor);
    pshost::DescriptorTypeID TypeOf(const std::string& stringId);
    std::string StringOf(pshost::DescriptorTypeID typeId) const;
    pshost::SPErr Send(const char* caller, const char* selector, void* message);

    std::vector<LayeredDocument> documents;
    int32_t targetDocument = -1;
    void* console = nullptr;
    std::string consolePath;
    std::string consoleEvent;
    pshost::AutoPluginMainProc consoleEntry = nullptr;
    std::map<std::string, std::string> filters;  // string id -> plug-in file
    std::map<std::string, pshost::DescriptorTypeID> typeIds;
    std::multimap<uint32_t, Notifier> notifiers;
    pshost::SPBasicSuite basic{};
    int32_t selfMarker = 0;  // the console's plug-in reference points here
    int32_t cancelledPlays = 0;
    bool failDuplicate = false;
    int32_t openSuites = 0;
    double filterSeconds = 0;
    std::vector<Descriptor> filterPlays;
    std::vector<Descriptor> filterRecords;
    std::vector<std::string> log;
    std::string error;
};

}  // namespace qv::pluginhost
