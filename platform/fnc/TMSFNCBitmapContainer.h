// The pack's bitmap container: a component holding named bitmaps.
#pragma once

#include <string>
#include <string_view>

#include "fnc/TMSFNCBitmap.h"
#include "rtl/Classes.h"

class TTMSFNCBitmapItem : public TCollectionItem {
    KIVO_CLASS(TTMSFNCBitmapItem, TCollectionItem)
public:
    explicit TTMSFNCBitmapItem(TCollection* ACollection = nullptr);
    ~TTMSFNCBitmapItem() override;
    void Assign(TPersistent* ASource) override;

    const std::string& Name() const { return FName; }
    void SetName(const std::string& AValue) { FName = AValue; }
    TTMSFNCBitmap* Bitmap() const { return FBitmap; }
    void SetBitmap(TTMSFNCBitmap* AValue) { FBitmap->Assign(AValue); }
    int Tag() const { return FTag; }
    void SetTag(int AValue) { FTag = AValue; }
    std::string GetDisplayName() const override { return FName.empty() ? ClassName() : FName; }

private:
    std::string FName;
    TTMSFNCBitmap* FBitmap;  // owned
    int FTag = 0;
};

class TTMSFNCBitmapItems : public TOwnedCollection<TTMSFNCBitmapItem> {
    KIVO_CLASS(TTMSFNCBitmapItems, TCollection)
public:
    explicit TTMSFNCBitmapItems(TPersistent* AOwner = nullptr) : TOwnedCollection<TTMSFNCBitmapItem>(AOwner) {}
};

class TTMSFNCBitmapContainer : public TComponent {
    KIVO_CLASS(TTMSFNCBitmapContainer, TComponent)
public:
    explicit TTMSFNCBitmapContainer(TComponent* AOwner);
    ~TTMSFNCBitmapContainer() override;

    TTMSFNCBitmapItems* Items() const { return FItems; }
    void SetItems(TTMSFNCBitmapItems* AValue) { FItems->Assign(AValue); }
    // A new item named AName holding a copy of ABitmap.
    TTMSFNCBitmapItem* AddBitmap(const std::string& AName, const TTMSFNCBitmap* ABitmap);
    // The bitmap of the first item of that name (compared without case); nullptr when none.
    TTMSFNCBitmap* FindBitmap(std::string_view AName) const;
    int BitmapCount() const { return FItems->Count(); }

private:
    TTMSFNCBitmapItems* FItems;  // owned
};
