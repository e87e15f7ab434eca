#include "vcl/Forms.h"

#include <algorithm>

TScreen* Screen = nullptr;

// [SECTION] TScreen

KIVO_BEGIN_CLASS(TScreen, "Vcl.Forms")
    c.Prop("FormCount", &TScreen::FormCount, nullptr);
    c.Prop("DataModuleCount", &TScreen::DataModuleCount, nullptr);
KIVO_END_CLASS

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {}

TScreen::~TScreen() = default;

TCustomForm* TScreen::Forms(int AIndex) const {
    if (AIndex < 0 || AIndex >= FormCount()) throw EListError(Format("List index out of bounds (%d)", AIndex));
    return FForms[static_cast<size_t>(AIndex)];
}

TDataModule* TScreen::DataModules(int AIndex) const {
    if (AIndex < 0 || AIndex >= DataModuleCount()) throw EListError(Format("List index out of bounds (%d)", AIndex));
    return FDataModules[static_cast<size_t>(AIndex)];
}

void TScreen::AddForm(TCustomForm* AForm) {
    if (std::find(FForms.begin(), FForms.end(), AForm) == FForms.end()) FForms.push_back(AForm);
}

void TScreen::RemoveForm(TCustomForm* AForm) { std::erase(FForms, AForm); }

void TScreen::AddDataModule(TDataModule* ADataModule) {
    if (std::find(FDataModules.begin(), FDataModules.end(), ADataModule) == FDataModules.end())
        FDataModules.push_back(ADataModule);
}

void TScreen::RemoveDataModule(TDataModule* ADataModule) { std::erase(FDataModules, ADataModule); }
