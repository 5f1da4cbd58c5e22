#include "platform/resources/ResourceModule.h"

#include "platform/resources/ResourceTable.h"

namespace qv::platform {

// The linker defines these for the section because its name is a C identifier;
// hidden, so that every module resolves them to its own section.
extern "C" {
[[gnu::visibility("hidden")]] extern const ResourceBundle __start_qv_resources[];
[[gnu::visibility("hidden")]] extern const ResourceBundle __stop_qv_resources[];
}

namespace {

// An empty bundle in this object makes sure the section, and so its bounds, exist
// in every module that links the lookup, even one without resources of its own.
[[gnu::used, gnu::section("qv_resources")]] ResourceBundle kNoResources{nullptr, 0};

const ResourceModule kThisModule{__start_qv_resources, __stop_qv_resources};

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// The first entry of the module for which match holds, in link order.
template <typename Match>
std::span<const std::uint8_t> FindEntry(const ResourceModule* module, Match match) {
    if (module == nullptr) {
        return {};
    }
    for (const ResourceBundle* bundle = module->first; bundle != module->last; ++bundle) {
        for (std::size_t i = 0; i < bundle->count; ++i) {
            const ResourceEntry& entry = bundle->entries[i];
            if (match(entry)) {
                return {entry.begin, entry.end};
            }
        }
    }
    return {};
}

}  // namespace

const ResourceModule* CurrentResourceModule() {
    return &kThisModule;
}

std::span<const std::uint8_t> FindResource(const ResourceModule* module, std::string_view type,
                                           int id) {
    if (id <= 0) {
        return {};
    }
    return FindEntry(module, [&](const ResourceEntry& entry) {
        return entry.id == id && EqualNoCase(entry.type, type);
    });
}

std::span<const std::uint8_t> FindResource(const ResourceModule* module, std::string_view type,
                                           std::string_view name) {
    if (name.empty()) {
        return {};
    }
    return FindEntry(module, [&](const ResourceEntry& entry) {
        return entry.id == 0 && EqualNoCase(entry.name, name) && EqualNoCase(entry.type, type);
    });
}

}  // namespace qv::platform
