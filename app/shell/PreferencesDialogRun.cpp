/*
 * Keeps making the dialog apart from running it, so that a caller can pass one of its own; the one
 * made here lives only for its modal run.
 */
#include "app/shell/PreferencesDialogRun.h"

#include "app/presets/CVLPreferencesDialog.h"
#include "app/shell/CApplication.h"

void RunPreferencesDialog(CApplication& application, CVLPreferencesDialog& dialog) {
    dialog.DoModal(application.GetCurrentWindow(), u"Preferences", false);
}

void ShowPreferencesDialog(CApplication& application) {
    CVLPreferencesDialog dialog(&application, application.GetPreferences());
    RunPreferencesDialog(application, dialog);
}
