#pragma once
// The settings files the portrait program builds with CGenericFile, all in the "Settings"
// folder of its settings: the preferences ("Preferences.xml"), the folder itself, the status
// of the last run ("plugin_end.status"), and the previous version's folder, whose settings are
// imported once. Each builds the path (making the folders) and answers whether it could.

#include "products/portrait/CGenericFile.h"

bool BuildPreferencesPath(CPreferencesFile& file);
bool BuildSettingsFolderPath(CGenericFile& file);
bool BuildStatusFilePath(CGenericFile& file);
bool BuildPreviousSettingsFolderPath(CGenericFile& file);
