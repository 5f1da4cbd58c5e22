#pragma once
// The film-grain product's preferences: the 'pr..' values the application keeps in
// "Preferences.xml" (window placement, colours, preview and bracketing settings, thumbnail
// cache, saving quality, data collection), each with its range and default.

class CApplication;

namespace kelvadi {

// Appends every preference, in declaration order, through the application's AddPreference,
// with the items of the three enumerations.
void DeclareFilmGrainPreferences(CApplication& application);

}  // namespace kelvadi
