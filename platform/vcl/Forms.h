// The screen object: the application's forms and data modules, monitors and pixel density.
#pragma once

#include <vector>

#include "rtl/Classes.h"
#include "vcl/DataModule.h"

class TCustomForm;

// Lists the live forms and data modules in creation order; a destroyed one leaves its list.
class TScreen : public TComponent {
    KIVO_CLASS(TScreen, TComponent)
public:
    explicit TScreen(TComponent* AOwner);
    ~TScreen() override;

    int FormCount() const { return static_cast<int>(FForms.size()); }
    TCustomForm* Forms(int AIndex) const;
    const std::vector<TCustomForm*>& FormList() const { return FForms; }
    int DataModuleCount() const { return static_cast<int>(FDataModules.size()); }
    TDataModule* DataModules(int AIndex) const;
    const std::vector<TDataModule*>& DataModuleList() const { return FDataModules; }

    // Maintained by the forms and data modules themselves.
    void AddForm(TCustomForm* AForm);
    void RemoveForm(TCustomForm* AForm);
    void AddDataModule(TDataModule* ADataModule);
    void RemoveDataModule(TDataModule* ADataModule);

private:
    std::vector<TCustomForm*> FForms;
    std::vector<TDataModule*> FDataModules;
};

extern TScreen* Screen;
