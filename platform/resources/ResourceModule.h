#pragma once
// Resources of a module (a program or shared library), found by type and number or
// by type and name, as the system looks up its models, skin images, cursors, icon,
// licence text and plug-in descriptions.
//
// The files are embedded when the module is linked: a CMake bundle made with
// qv_resources(...) and linked into the program, plug-in or test carries them
// (see QvResources.cmake). Each module sees only the bundles linked into it, so
// plug-ins loaded into one host never see each other's resources.
//
// Types and names are compared without regard to ASCII case, as resource types and
// names always were. Lookups never fail loudly: a null module, an unknown type, id
// or name gives an empty span. The bytes stay valid while the module is loaded.
// Every function may be called from any thread.

#include <cstdint>
#include <span>
#include <string_view>

namespace qv::platform {

// Resource types that have no text of their own in the resource scripts.
inline constexpr std::string_view kResourceTypeBitmap = "BITMAP";
inline constexpr std::string_view kResourceTypeCursor = "CURSOR";
inline constexpr std::string_view kResourceTypeIcon = "ICON";

// Opaque: identifies one module's resources.
struct ResourceModule;

// The module whose code calls this. It has hidden visibility on purpose: a plug-in
// linked with its own copy must answer its own module even when the host program
// defines the same function.
[[gnu::visibility("hidden")]] const ResourceModule* CurrentResourceModule();

// The resource of the type with number id (1..65535).
std::span<const std::uint8_t> FindResource(const ResourceModule* module, std::string_view type,
                                           int id);

// The resource of the type with the given name.
std::span<const std::uint8_t> FindResource(const ResourceModule* module, std::string_view type,
                                           std::string_view name);

}  // namespace qv::platform
