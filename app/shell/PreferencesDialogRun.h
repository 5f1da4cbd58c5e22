#pragma once
// How the function objects show the preferences dialog: modally over the application's
// current window (none when there is no window yet), captioned "Preferences". UI thread only.

class CApplication;
class CVLPreferencesDialog;

// Runs the dialog, which is made on the application's preferences.
void RunPreferencesDialog(CApplication& application, CVLPreferencesDialog& dialog);
// Runs the framework's preferences dialog on the application's preferences.
void ShowPreferencesDialog(CApplication& application);
