/*
 * Registers and implements a component that owns a collection of named bitmaps. Each item owns one
 * bitmap for its whole life, and assignments copy image data into it rather than exchange the
 * pointer.
 */
#include "fnc/TMSFNCBitmapContainer.h"

KIVO_BEGIN_CLASS(TTMSFNCBitmapItem, "VCL.TMSFNCBitmapContainer")
    KIVO_PROP(Bitmap);
    KIVO_PROP(Name);
    KIVO_PROP(Tag).Default(0);
KIVO_END_CLASS

KIVO_IMPLEMENT_CLASS(TTMSFNCBitmapItems, "VCL.TMSFNCBitmapContainer")

KIVO_BEGIN_CLASS(TTMSFNCBitmapContainer, "VCL.TMSFNCBitmapContainer")
    KIVO_PROP(Items);
KIVO_END_CLASS

TTMSFNCBitmapItem::TTMSFNCBitmapItem(TCollection* ACollection)
    : TCollectionItem(ACollection), FBitmap(new TTMSFNCBitmap) {}

TTMSFNCBitmapItem::~TTMSFNCBitmapItem() { delete FBitmap; }

void TTMSFNCBitmapItem::Assign(TPersistent* ASource) {
    if (auto* other = dynamic_cast<TTMSFNCBitmapItem*>(ASource)) {
        FName = other->FName;
        FTag = other->FTag;
        FBitmap->Assign(other->FBitmap);
        return;
    }
    TCollectionItem::Assign(ASource);
}

TTMSFNCBitmapContainer::TTMSFNCBitmapContainer(TComponent* AOwner)
    : TComponent(AOwner), FItems(new TTMSFNCBitmapItems(this)) {}

TTMSFNCBitmapContainer::~TTMSFNCBitmapContainer() { delete FItems; }

TTMSFNCBitmapItem* TTMSFNCBitmapContainer::AddBitmap(const std::string& AName, const TTMSFNCBitmap* ABitmap) {
    TTMSFNCBitmapItem* item = FItems->Add();
    item->SetName(AName);
    // A null ABitmap leaves the new item with an empty bitmap. Names are not checked for
    // duplicates, so a second item of the same name is not reached by FindBitmap.
    if (ABitmap) item->Bitmap()->SetData(ABitmap->Data());
    return item;
}

// The result still belongs to its item, so callers must not delete it or keep it after the item is
// gone.
TTMSFNCBitmap* TTMSFNCBitmapContainer::FindBitmap(std::string_view AName) const {
    for (int i = 0; i < FItems->Count(); ++i)
        if (SameText(FItems->Items(i)->Name(), AName)) return FItems->Items(i)->Bitmap();
    return nullptr;
}
