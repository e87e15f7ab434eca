/*
 * Creates menu items in call order; repeated captions are not merged, so each call appends another
 * item with its own handler.
 */
#include "inspector/VCL.NV.PopupMenu.h"

KIVO_BEGIN_CLASS(TNVPopupMenu, "VCL.NV.PopupMenu")
    KIVO_PROP(PopupComponent);
KIVO_END_CLASS

TMenuItem* TNVPopupMenu::AddMenuItem(const std::string& AMenuItemName, const TNotifyEvent& ANotifyEvent) {
    auto* item = new TMenuItem(this);  // owned by the menu, which frees it
    item->SetCaption(AMenuItemName);
    Items()->Add(item);
    item->OnClick = ANotifyEvent;
    return item;
}
