#pragma once
// The application object as the control library sees it: a dialog keeps one, every control
// reaches it through GetApplication, and drawing surfaces read the appearance preferences
// from its preference list. The application shell's application object derives from it.

#include <memory>

class CGenericDialog;
class CImageDataProviderBase;
class CValueList;

class CControlApplication {
public:
    virtual ~CControlApplication() = default;
    // The preference list ('pr' values); null when the application has none.
    virtual CValueList* GetPreferences() = 0;
    // The main filter window once the run sequence registered it; dialogs that are not
    // top-level open on its monitor.
    virtual CGenericDialog* GetMainWindow() { return nullptr; }
    // A new system-information dialog on this application (the dialog lives in a module
    // above the control library); null when the application shows none.
    virtual std::unique_ptr<CGenericDialog> CreateSystemInfoDialog();
    // The source of the images the preview viewers draw (their tile drawer); null when the
    // application shows no images.
    virtual CImageDataProviderBase* GetImageDataProvider() { return nullptr; }
};
