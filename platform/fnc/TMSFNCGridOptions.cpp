// The grid's option objects and the cell layout its get-cell-layout event fills.
//
// [SECTION] Options
// [SECTION] Cell layout
#include "fnc/TMSFNCGrid.h"

// [SECTION] Options

KIVO_BEGIN_CLASS(TTMSFNCGridMouseOptions, "VCL.TMSFNCGrid")
    KIVO_PROP(ColumnSizing).Default(false);
// The setters store the value first and then call the grid, so OptionsChanged already finds the
// new setting in place.
KIVO_END_CLASS

void TTMSFNCGridMouseOptions::SetColumnSizing(bool AValue) {
    FColumnSizing = AValue;
    // Options made without a grid just keep the value; with one, the grid is told even when the
    // value is the same as before.
    if (FGrid) FGrid->OptionsChanged();
}

void TTMSFNCGridMouseOptions::Assign(TPersistent* ASource) {
    // The cast also yields null for a null source, so that case goes to the base class too, like a
    // source of another class.
    auto* src = dynamic_cast<TTMSFNCGridMouseOptions*>(ASource);
    if (!src) return TPersistent::Assign(ASource);
    // Goes through the setter rather than the field, so that the grid hears of a copied value as
    // well.
    SetColumnSizing(src->FColumnSizing);
}

// The owner is the grid's options object, not the grid itself; without a grid there is none.
TPersistent* TTMSFNCGridMouseOptions::GetOwner() const { return FGrid ? FGrid->Options() : nullptr; }

KIVO_BEGIN_CLASS(TTMSFNCGridColumnSizeOptions, "VCL.TMSFNCGrid")
    KIVO_PROP(SyncWithGrid).Default(false);
KIVO_END_CLASS

void TTMSFNCGridColumnSizeOptions::SetSyncWithGrid(bool AValue) {
    FSyncWithGrid = AValue;
    if (FGrid) FGrid->OptionsChanged();
}

void TTMSFNCGridColumnSizeOptions::Assign(TPersistent* ASource) {
    auto* src = dynamic_cast<TTMSFNCGridColumnSizeOptions*>(ASource);
    if (!src) return TPersistent::Assign(ASource);
    SetSyncWithGrid(src->FSyncWithGrid);
}

TPersistent* TTMSFNCGridColumnSizeOptions::GetOwner() const { return FGrid ? FGrid->Options() : nullptr; }

KIVO_BEGIN_CLASS(TTMSFNCGridOptions, "VCL.TMSFNCGrid")
    KIVO_PROP(ColumnSize);
    KIVO_PROP(Mouse);
KIVO_END_CLASS

TTMSFNCGridOptions::TTMSFNCGridOptions(TTMSFNCGrid* AGrid)
    : FGrid(AGrid), FMouse(std::make_unique<TTMSFNCGridMouseOptions>(AGrid)),
      FColumnSize(std::make_unique<TTMSFNCGridColumnSizeOptions>(AGrid)) {}

TTMSFNCGridOptions::~TTMSFNCGridOptions() = default;

void TTMSFNCGridOptions::Assign(TPersistent* ASource) {
    auto* src = dynamic_cast<TTMSFNCGridOptions*>(ASource);
    if (!src) return TPersistent::Assign(ASource);
    // Copies into the existing sub-objects, so pointers to them stay valid. Each one notifies
    // through its own setter, so one Assign calls the grid's OptionsChanged twice.
    FMouse->Assign(src->FMouse.get());
    FColumnSize->Assign(src->FColumnSize.get());
}

TPersistent* TTMSFNCGridOptions::GetOwner() const { return FGrid; }

KIVO_BEGIN_CLASS(TTMSFNCGridIOOptions, "VCL.TMSFNCGrid")
    KIVO_PROP(AlwaysQuotes).Default(false);
    // 0 stands for the comma when a CSV file is written.
    KIVO_PROP(Delimiter).Default(0);
    KIVO_PROP(QuoteEmptyCells).Default(true);
    KIVO_PROP(XMLEncoding);
KIVO_END_CLASS

void TTMSFNCGridIOOptions::Assign(TPersistent* ASource) {
    auto* src = dynamic_cast<TTMSFNCGridIOOptions*>(ASource);
    if (!src) return TPersistent::Assign(ASource);
    // The settings are copied as one block, and unlike the Assign methods above this one does not
    // call the grid.
    FSettings = src->FSettings;
}

TPersistent* TTMSFNCGridIOOptions::GetOwner() const { return FGrid; }

// [SECTION] Cell layout

KIVO_BEGIN_CLASS(TTMSFNCGridCellLayout, "VCL.TMSFNCGrid")
    KIVO_PROP(Fill);
    KIVO_PROP(Font);
    KIVO_PROP(TextAlign).Default(taLeftJustify);
KIVO_END_CLASS

TTMSFNCGridCellLayout::TTMSFNCGridCellLayout() : FFont(std::make_unique<TFont>()), FFill(std::make_unique<TBrush>()) {}
TTMSFNCGridCellLayout::~TTMSFNCGridCellLayout() = default;

void TTMSFNCGridCellLayout::Assign(TPersistent* ASource) {
    auto* src = dynamic_cast<TTMSFNCGridCellLayout*>(ASource);
    if (!src) return TPersistent::Assign(ASource);
    // Font and brush are copied into the objects this layout owns, so two layouts never share one
    // and either may be destroyed first.
    FFont->Assign(src->FFont.get());
    FFill->Assign(src->FFill.get());
    FTextAlign = src->FTextAlign;
}
