#pragma once
// Which program loaded the plug-in, told from its executable's name. The path source can be
// replaced (tests); by default it is the process's own executable. Executables here carry no
// version resource, so no version is ever filled in.

#include <cstdint>
#include <functional>
#include <string>

namespace qv::plugin {

// The full path of the process's executable; empty when it cannot be read.
std::u16string GetHostExecutablePath();
// Replaces where the path comes from; an empty function restores the process's own.
void SetHostExecutablePathSource(std::function<std::u16string()> source);

// True for an executable named photoshop.exe (any case) and when the path cannot be read.
bool IsPhotoshopHost(int32_t* version = nullptr, std::u16string* versionText = nullptr);
// True for executables named photo.exe or affinity.exe (any case) and when the path cannot
// be read.
bool IsAffinityHost(int32_t* version = nullptr, std::u16string* versionText = nullptr);

}  // namespace qv::plugin
