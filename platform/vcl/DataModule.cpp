#include "vcl/DataModule.h"

#include "vcl/Application.h"
#include "vcl/Forms.h"

KIVO_BEGIN_CLASS(TDataModule, "System.Classes")
    c.Prop("OldCreateOrder", &TDataModule::OldCreateOrder).Default(0);
    c.Prop("Height", &TDataModule::Height);
    c.Prop("Width", &TDataModule::Width);
    c.Prop("HorizontalOffset", &TDataModule::HorizontalOffset).Default(0);
    c.Prop("VerticalOffset", &TDataModule::VerticalOffset).Default(0);
    c.Prop("PixelsPerInch", &TDataModule::PixelsPerInch).Default(96);
    c.Prop("OnCreate", &TDataModule::OnCreate);
    c.Prop("OnDestroy", &TDataModule::OnDestroy);
KIVO_END_CLASS

TDataModule::TDataModule(TComponent* AOwner) : TComponent(AOwner) {
    if (Screen) Screen->AddDataModule(this);
}

TDataModule::~TDataModule() {
    if (Screen) Screen->RemoveDataModule(this);
}

void TDataModule::AfterConstruction() {
    if (FCreated) return;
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
