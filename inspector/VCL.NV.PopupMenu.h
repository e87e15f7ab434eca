// A popup menu with a one-call item factory.
#pragma once

#include <string>

#include "vcl/Menus.h"

class TNVPopupMenu : public TPopupMenu {
    KIVO_CLASS(TNVPopupMenu, TPopupMenu)
public:
    explicit TNVPopupMenu(TComponent* AOwner) : TPopupMenu(AOwner) {}

    // Appends an item owned by the menu with this caption and click handler; returns it.
    TMenuItem* AddMenuItem(const std::string& AMenuItemName, const TNotifyEvent& ANotifyEvent);
};
