// One place that registers this library's component classes and form-text names.
//
// A new control, in the shape of Mask.h / Mask.cpp:
//  1. Header: a comment on the unit's role and one on the class; `KIVO_CLASS(TFoo, TParent)`; a
//     constructor taking the owner; an X() / SetX() pair for each published value, fields private.
//  2. Source, the descriptor first: `KIVO_BEGIN_CLASS(TFoo, "Vcl.Unit")`, one line per published
//     property: `KIVO_PROP(X)` for an X() / SetX() pair, `KIVO_PROP_RO(X)` for X() alone,
//     `KIVO_PROP_FIELD(OnX)` for an event field. `.Default(v)` states the value the constructor
//     leaves (true/false for Booleans; a Boolean without one must start false). When the constructor
//     changes an inherited property (TabStop, Align, AutoSize ...), restate it in one line:
//     `c.Default("TabStop", true)`. The writer leaves a value equal to its default out of form
//     texts, so a wrong default loses the user's value on the way back.
//  3. The constructor creates the widget and connects its signals through Dispatch (exceptions never
//     reach Qt); a typed widget accessor; setters store the value, then apply it to the widget.
//  4. Add TFoo::ClassInfo() to the list below, so form texts create it by name; the sweep in
//     tests/platform/RegisteredClassesTest.cpp then checks its defaults and its round trips.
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

std::vector<TClass> VclClasses() {
    return {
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
    };
}

void RegisterVclClasses() {
    RegisterClasses(VclClasses());
    RegisterIntegerConsts("TFontCharset", {{"ANSI_CHARSET", ANSI_CHARSET}, {"DEFAULT_CHARSET", DEFAULT_CHARSET},
                                           {"SYMBOL_CHARSET", SYMBOL_CHARSET}, {"OEM_CHARSET", OEM_CHARSET}});
    RegisterFindGlobalComponentProc(&FindFormOrDataModule);
}
