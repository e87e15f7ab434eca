/*
 * Lists each data module with Screen, when there is one, from construction to destruction, and
 * raises its OnCreate and OnDestroy through SafeDispatch. Two flags let each event through once,
 * however often AfterConstruction or BeforeDestruction is called.
 */
#include "vcl/DataModule.h"

#include "vcl/Application.h"
#include "vcl/Forms.h"

KIVO_BEGIN_CLASS(TDataModule, "System.Classes")
    KIVO_PROP_FIELD(OldCreateOrder).Default(false);
    KIVO_PROP_FIELD(Height);
    KIVO_PROP_FIELD(Width);
    KIVO_PROP_FIELD(HorizontalOffset).Default(0);
    KIVO_PROP_FIELD(VerticalOffset).Default(0);
    KIVO_PROP_FIELD(PixelsPerInch).Default(96);
    KIVO_PROP_FIELD(OnCreate);
    KIVO_PROP_FIELD(OnDestroy);
KIVO_END_CLASS

TDataModule::TDataModule(TComponent* AOwner) : TComponent(AOwner) {
    if (Screen) Screen->AddDataModule(this);
}

TDataModule::~TDataModule() {
    if (Screen) Screen->RemoveDataModule(this);
}

void TDataModule::AfterConstruction() {
    if (FCreated) return;
    // Set before DoCreate, so a handler that calls AfterConstruction again does not raise OnCreate
    // twice.
    FCreated = true;
    DoCreate();
}

void TDataModule::BeforeDestruction() {
    if (FDestroyRaised) return;
    FDestroyRaised = true;
    DoDestroy();
}

void TDataModule::DoCreate() {
    SafeDispatch(this, [this] { OnCreate(this); });
}

void TDataModule::DoDestroy() {
    SafeDispatch(this, [this] { OnDestroy(this); });
}
