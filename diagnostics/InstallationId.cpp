/*
 * Reads, checks and creates the stored id. Reading passes the text through the form check, so
 * EnsureInstallationId sees a malformed text as a missing one and writes a new id over it.
 */
#include "diagnostics/InstallationId.h"

#include "foundation/RegistryHelpers.h"
#include "foundation/TextHelpers.h"

namespace diagnostics {

namespace {

bool IsUpperHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

}  // namespace

bool IsInstallationIdForm(std::string_view text) {
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        // The hyphens follow groups of 8, 4, 4 and 4 digits: 8, then 8 + 5 = 13, 18 and 23.
        bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? text[i] != '-' : !IsUpperHexDigit(text[i]))
            return false;
    }
    return true;
}

std::string ReadInstallationId() {
    std::string id = ReadRegistryString(kInstallationIdKey, kInstallationIdValue);
    return IsInstallationIdForm(id) ? id : std::string();
}

bool WriteInstallationId(std::string_view id) {
    return WriteRegistryString(kInstallationIdKey, kInstallationIdValue, id);
}

bool EnsureInstallationId() {
    if (!ReadInstallationId().empty())
        return true;
    std::string id = NewGuidText(false);
    // The form check refuses lower-case digits, so an id stored with them would read as empty and
    // be replaced at the next call.
    for (char& c : id) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return !id.empty() && WriteInstallationId(id);
}

}  // namespace diagnostics
