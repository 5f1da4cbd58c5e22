#pragma once
// The licence gate of the first start: the agreement is shown for acceptance until the user
// has accepted it once. The acceptance is kept as "License.status" in the settings folder
// (the text "1", UTF-16 little-endian), written through a temporary file and a rename.

#include <string>

#include "app/presets/CPresetOwner.h"
#include "app/presets/FileStatus.h"

class CControlApplication;
class CGenericDialog;

// True when the settings folder holds an acceptance.
bool IsLicenseAccepted(CPresetOwner& owner);
FileStatus SaveLicenseAcceptance(CPresetOwner& owner);

struct LicenseGateResult {
    bool accepted = false;  // false: the run ends here, before any picture is touched
    bool asked = false;     // the agreement was shown
    FileStatus saved;       // a failed save of the acceptance (it is asked for again then)
};

// Accepted before: nothing is shown. Otherwise the agreement runs modally over parent with
// "Accept" and "Decline"; Accept is stored. Decline, the close box and Escape decline.
LicenseGateResult RunLicenseGate(CPresetOwner& owner, CGenericDialog* parent,
                                 CControlApplication* application, const char16_t* caption);
