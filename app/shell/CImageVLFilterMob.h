#pragma once
// The filter mob the function object creates: what the framework calls to stop the
// product's engine and to reach the product's filter window. As a thread handler it lets
// every job start and ignores the stop notification. UI thread only.

#include "app/shell/CGenericImageFilter.h"
#include "foundation/CThreadHandler.h"

class CPhotoApplication;
class CVLApplicationMeta;

class CImageVLFilterMob : public CGenericImageFilter, public qv::util::CThreadHandler {
public:
    explicit CImageVLFilterMob(CPhotoApplication* application) : application(application) {}
    ~CImageVLFilterMob() override = default;

    bool IsRunning() override { return false; }
    // A new filter window made by the application's function object (the caller owns it);
    // null without a function object or when the product makes none.
    CGenericDialog* GetFilterWindowObject() override;
    bool IsPending() override { return false; }
    void* GetWorkObject() override { return nullptr; }
    virtual CPhotoApplication* GetApplication() { return application; }
    virtual void SetApplication(CPhotoApplication* value) { application = value; }

    // True once the function object's engine has stopped; false without one.
    virtual bool Stop();

    void OnStopped(qv::util::CThreadController*) override {}
    bool MayStart(qv::util::CThreadController*, qv::util::CThreadObject*) override { return true; }
    bool OnFinished(qv::util::CThreadController*, qv::util::CThreadObject*) override {
        return true;
    }

private:
    // The application's function object, or null.
    CVLApplicationMeta* Function();

    CPhotoApplication* application;
};
