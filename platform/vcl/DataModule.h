// Data modules: non-visual containers of components, listed by the screen object.
#pragma once

#include "rtl/Classes.h"

// A non-visual root component (usually owned by the application) whose components are read from
// its form-file text. OnCreate is raised by AfterConstruction, which TApplication::CreateForm calls;
// code that creates a data module with `new` calls AfterConstruction itself. OnDestroy is raised
// when the data module is deleted, while its components are still alive.
class TDataModule : public TComponent {
    KIVO_CLASS(TDataModule, TComponent)
public:
    explicit TDataModule(TComponent* AOwner);
    ~TDataModule() override;

    // Raises OnCreate once.
    virtual void AfterConstruction();
    void BeforeDestruction() override;

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;

    // Design-time placement, kept so that form texts round-trip.
    int Width = 640;
    int Height = 480;
    int HorizontalOffset = 0;
    int VerticalOffset = 0;
    int PixelsPerInch = 96;
    bool OldCreateOrder = false;

protected:
    virtual void DoCreate();
    virtual void DoDestroy();

private:
    bool FCreated = false;
    bool FDestroyRaised = false;
};
