#pragma once
// The application object as the control library sees it: a dialog keeps one, every control
// reaches it through GetApplication, and drawing surfaces read the appearance preferences
// from its preference list. The application shell's application object derives from it.

class CValueList;

class CControlApplication {
public:
    virtual ~CControlApplication() = default;
    // The preference list ('pr' values); null when the application has none.
    virtual CValueList* GetPreferences() = 0;
};
