/*
 * Shares menu providers by name and counts their references. The registry holds plain pointers and
 * takes no reference of its own, so each successful acquire needs one matching Release, and a
 * pointer from a mere find is good only while somebody else holds a reference.
 */
#include "ui/controls/CContextMenuProvider.h"

#include <map>

namespace {

std::map<std::u16string, CContextMenuProvider*>& Registry() {
    static std::map<std::u16string, CContextMenuProvider*> registry;
    return registry;
}

}  // namespace

CContextMenuProvider::~CContextMenuProvider() = default;

CContextMenu* CContextMenuProvider::GetMenu() {
    if (!menu) {
        menu = std::make_unique<CContextMenu>();
        FillMenu(*menu);
    }
    return menu.get();
}

void CContextMenuProvider::Release() {
    if (--refCount > 0)
        return;
    auto& registry = Registry();
    // The provider does not know its name, so its entry is found by pointer. It must go before the
    // delete, or a later lookup would return a dead pointer.
    for (auto it = registry.begin(); it != registry.end(); ++it) {
        if (it->second == this) {
            registry.erase(it);
            break;
        }
    }
    delete this;
}

CContextMenuProvider* AcquireContextMenuProvider(
    const std::u16string& name, const std::function<CContextMenuProvider*()>& make) {
    auto& registry = Registry();
    auto found = registry.find(name);
    CContextMenuProvider* provider = found != registry.end() ? found->second : nullptr;
    if (provider == nullptr) {
        provider = make ? make() : nullptr;
        if (provider == nullptr)
            return nullptr;
        registry[name] = provider;
    }
    // A new provider starts at 0, so its first caller brings the count to 1.
    provider->AddReference();
    return provider;
}

CContextMenuProvider* FindContextMenuProvider(const std::u16string& name) {
    auto found = Registry().find(name);
    return found != Registry().end() ? found->second : nullptr;
}
