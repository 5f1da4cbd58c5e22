#pragma once
// The installation id: a GUID text kept in the current user's settings and sent with every
// log upload, so that the uploads of one user carry one value. Every product that uploads
// reads and writes the same value. The id's form is 36 characters: upper-case hexadecimal
// digits in groups of 8, 4, 4, 4 and 12 joined by hyphens. None of these raises, shows or
// logs anything.

#include <string>
#include <string_view>

namespace diagnostics {

// The settings key and value name that hold the id.
inline constexpr std::string_view kInstallationIdKey =
    "Software\\ZELK\\{3B9E4F21-7C6A-4D15-9A08-E2C5B1D7F360}";
inline constexpr std::string_view kInstallationIdValue = "Special1";

// Whether the text has the id's form.
bool IsInstallationIdForm(std::string_view text);

// The stored id; empty when none is stored or the stored text is not in the id's form (such
// a text is never sent).
std::string ReadInstallationId();
// Stores the id; true when it was stored. An empty id is not.
bool WriteInstallationId(std::string_view id);
// Makes sure an id in its form is stored: a stored one is kept, anything else (nothing, or a
// text of another form) is replaced by a new one. True when an id is stored afterwards.
bool EnsureInstallationId();

}  // namespace diagnostics
