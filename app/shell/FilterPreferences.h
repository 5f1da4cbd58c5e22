#pragma once
// The preferences the film-grain and noise products share: the 'pr..' values the
// application keeps in "Preferences.xml" (window placement, colours, preview and bracketing
// settings, thumbnail cache, saving quality, data collection), each with its range and
// default, and the thread count a preparation takes from them.

#include <cstdint>

class CApplication;

// Appends every preference, in declaration order, through the application's AddPreference,
// with the items of the three enumerations.
void DeclareFilterPreferences(CApplication& application);

// The preparation's thread count: the 'prTc' preference, or the hardware threads when it is
// 0 (Auto) or missing; a count outside 1..8 becomes 2.
int32_t PreparationThreadCount(CApplication& application);
