#pragma once
// The filter mob the function object creates: what the framework calls to stop the
// product's engine. Stop asks the application's function object to stop the engine's worker
// and waits for it.

class CPhotoApplication;

class CImageVLFilterMob {
public:
    explicit CImageVLFilterMob(CPhotoApplication* application) : application(application) {}
    virtual ~CImageVLFilterMob() = default;

    // True once the function object's engine has stopped; false without one.
    virtual bool Stop();

private:
    CPhotoApplication* application;
};
