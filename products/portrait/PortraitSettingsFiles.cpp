/*
 * Names the program's settings locations through BuildSettingsPath. A null name and extension ask
 * for the folder alone, and two of the paths pass three further strings instead of relying on the
 * defaults.
 */
#include "products/portrait/PortraitSettingsFiles.h"

bool BuildPreferencesPath(CPreferencesFile& file) {
    return file.BuildSettingsPath(u"Settings", u"Preferences", u"xml");
}

bool BuildSettingsFolderPath(CGenericFile& file) {
    return file.BuildSettingsPath(u"Settings", nullptr, nullptr);
}

bool BuildStatusFilePath(CGenericFile& file) {
    return file.BuildSettingsPath(u"Settings", u"plugin_end", u"status", u"Qorvane", u"VL4",
                                  u"4.0");
}

bool BuildPreviousSettingsFolderPath(CGenericFile& file) {
    return file.BuildSettingsPath(u"Settings", nullptr, nullptr, u"Qorvane", u"VL3", u"3.0");
}
