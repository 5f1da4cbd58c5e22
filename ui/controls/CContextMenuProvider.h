#pragma once
// A shared provider of one kind of context menu. Controls hold counted references; the
// process-wide registry hands a provider out by name, making it on the first request, and
// the last release removes it from the registry and deletes it with its menu. UI thread
// only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/controls/CContextMenu.h"

class CContextMenuProvider {
public:
    CContextMenuProvider() = default;
    virtual ~CContextMenuProvider();
    CContextMenuProvider(const CContextMenuProvider&) = delete;
    CContextMenuProvider& operator=(const CContextMenuProvider&) = delete;

    // Adds the menu's items; called once, when the menu is first needed.
    virtual void FillMenu(CContextMenu& menu) = 0;

    // The menu, made and filled on the first call.
    CContextMenu* GetMenu();
    void AddReference() { ++refCount; }
    void Release();
    int32_t ReferenceCount() const { return refCount; }

private:
    std::unique_ptr<CContextMenu> menu;
    int32_t refCount = 0;
};

// The registered provider of the name, made by make when there is none yet, with one more
// reference for the caller. Null when make is empty or makes nothing.
CContextMenuProvider* AcquireContextMenuProvider(
    const std::u16string& name, const std::function<CContextMenuProvider*()>& make);
// The registered provider of the name, or null (no reference taken).
CContextMenuProvider* FindContextMenuProvider(const std::u16string& name);
