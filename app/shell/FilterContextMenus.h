#pragma once
// The context menus the filter windows of every product share: the parameter sliders'
// menu (with and without "Set to zero (0)") and the preview's zoom and split menu. Each
// provider is shared through the control library's registry under its class name; the
// window's command handler carries out the commands (CGenericFilterMob::HandleAction).

#include <string>

#include "ui/controls/CContextMenuProvider.h"

// Undo, redo, set to zero, +10 and -10.
class C1239ContextMenuProvider : public CContextMenuProvider {
public:
    static constexpr const char16_t* kName = u"C1239ContextMenuProvider";
    // The provider stored under the name, made as this class when there is none, with one
    // more reference for the caller.
    static CContextMenuProvider* Instance(const std::u16string& name);
    void FillMenu(CContextMenu& menu) override;
};

// The percentage sliders' menu: the slider menu with its steps named in percent.
class C1237ContextMenuProvider : public CContextMenuProvider {
public:
    static constexpr const char16_t* kName = u"C1237ContextMenuProvider";
    static CContextMenuProvider* Instance(const std::u16string& name);
    void FillMenu(CContextMenu& menu) override;
};

// The slider menu without "Set to zero (0)".
class C1240ContextMenuProvider : public CContextMenuProvider {
public:
    static constexpr const char16_t* kName = u"C1240ContextMenuProvider";
    static CContextMenuProvider* Instance(const std::u16string& name);
    void FillMenu(CContextMenu& menu) override;
};

// The preview's menu: zoom in and out, the zoom steps and the three preview layouts.
class C1259ContextMenuProvider : public CContextMenuProvider {
public:
    static constexpr const char16_t* kName = u"C1259ContextMenuProvider";
    static CContextMenuProvider* Instance(const std::u16string& name);
    void FillMenu(CContextMenu& menu) override;
};

// Command ids of the shared menus.
namespace filtermenu {
inline constexpr int32_t kUndo = 104;
inline constexpr int32_t kRedo = 105;
inline constexpr int32_t kFullWindow = 111;
inline constexpr int32_t kSplitHorizontally = 112;
inline constexpr int32_t kSplitVertically = 113;
inline constexpr int32_t kSetToZero = 40080;
inline constexpr int32_t kIncreaseBy10 = 40081;
inline constexpr int32_t kDecreaseBy10 = 40082;
inline constexpr int32_t kZoomIn = 40038;
inline constexpr int32_t kZoomOut = 40039;
inline constexpr int32_t kBestFit = 40090;
inline constexpr int32_t kZoom10 = 40091;
inline constexpr int32_t kZoom25 = 40032;
inline constexpr int32_t kZoom50 = 40033;
inline constexpr int32_t kZoom100 = 40034;
inline constexpr int32_t kZoom200 = 40035;
inline constexpr int32_t kZoom400 = 40036;
}  // namespace filtermenu
