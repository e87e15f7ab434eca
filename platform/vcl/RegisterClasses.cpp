// One place that registers the platform's component classes and form-text names, called from
// InitializePlatform.
#include "vcl/ActnList.h"
#include "vcl/Application.h"
#include "vcl/Buttons.h"
#include "vcl/ComCtrls.h"
#include "vcl/DataModule.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Mask.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"
#include "vcl/Timer.h"
#include "rtl/Streaming.h"

namespace {
// Form texts name other forms and data modules by their component name (DataSource on dmKIVO.FDMemTable).
TComponent* FindFormOrDataModule(const std::string& AName) {
    if (!Screen) return nullptr;
    for (TCustomForm* f : Screen->FormList())
        if (SameText(f->Name(), AName)) return f;
    for (TDataModule* d : Screen->DataModuleList())
        if (SameText(d->Name(), AName)) return d;
    return nullptr;
}
}  // namespace

void RegisterVclClasses() {
    RegisterClasses({
        TApplication::ClassInfo(), TScreen::ClassInfo(), TDataModule::ClassInfo(), TTimer::ClassInfo(),
        TForm::ClassInfo(), TFrame::ClassInfo(),
        TPanel::ClassInfo(), TGridPanel::ClassInfo(), TSplitter::ClassInfo(),
        TLabel::ClassInfo(), TEdit::ClassInfo(), TMaskEdit::ClassInfo(), TMemo::ClassInfo(),
        TButton::ClassInfo(), TSpeedButton::ClassInfo(), TCheckBox::ClassInfo(), TListBox::ClassInfo(),
        TPageControl::ClassInfo(), TTabSheet::ClassInfo(),
        TMenuItem::ClassInfo(), TPopupMenu::ClassInfo(),
        TActionList::ClassInfo(), TAction::ClassInfo(), TControlAction::ClassInfo(),
        // Persistent parts that form texts name by class
        TFont::ClassInfo(), TMargins::ClassInfo(), TBitmap::ClassInfo(), TPngImage::ClassInfo(),
        TColumnItem::ClassInfo(), TRowItem::ClassInfo(), TControlItem::ClassInfo(),
    });
    RegisterIntegerConsts("TFontCharset", {{"ANSI_CHARSET", ANSI_CHARSET}, {"DEFAULT_CHARSET", DEFAULT_CHARSET},
                                           {"SYMBOL_CHARSET", SYMBOL_CHARSET}, {"OEM_CHARSET", OEM_CHARSET}});
    RegisterFindGlobalComponentProc(&FindFormOrDataModule);
}
