/*
 * Implements the update brackets, the saving and loading of settings and the class list shared by
 * the pack's controls. The file methods open a file stream and pass it to the stream methods,
 * which leave the JSON work to TTMSFNCPersistence. Loading combines an update bracket with the
 * csLoading state, so a control sees the new settings as one change.
 */
#include "fnc/TMSFNCCustomControl.h"

#include <QWidget>

#include "fnc/TMSFNCBitmapContainer.h"
#include "fnc/TMSFNCButton.h"
#include "fnc/TMSFNCCheckBox.h"
#include "fnc/TMSFNCCheckedListBox.h"
#include "fnc/TMSFNCComboBox.h"
#include "fnc/TMSFNCEdit.h"
#include "fnc/TMSFNCGrid.h"
#include "fnc/TMSFNCGridDatabaseAdapter.h"
#include "fnc/TMSFNCHTMLText.h"
#include "fnc/TMSFNCImage.h"
#include "fnc/TMSFNCObjectInspector.h"
#include "fnc/TMSFNCPageControl.h"
#include "fnc/TMSFNCPersistence.h"
#include "fnc/TMSFNCSplitter.h"
#include "fnc/TMSFNCStatusBar.h"
#include "fnc/TMSFNCTableView.h"
#include "fnc/TMSFNCTaskDialog.h"
#include "fnc/TMSFNCToolBar.h"
#include "fnc/TMSFNCTreeView.h"
#include "rtl/Streams.h"

KIVO_BEGIN_CLASS(TTMSFNCCustomControl, "VCL.TMSFNCCustomControl")
    KIVO_PROP(DataString);
    KIVO_PROP(DataInteger).Default(0);
    KIVO_PROP(DataBoolean).Default(false);
KIVO_END_CLASS

TTMSFNCCustomControl::TTMSFNCCustomControl(TComponent* AOwner) : TTMSFNCCustomControl(AOwner, new QWidget) {}

TTMSFNCCustomControl::TTMSFNCCustomControl(TComponent* AOwner, QWidget* AWidget) : TCustomControl(AOwner, AWidget) {}

void TTMSFNCCustomControl::BeginUpdate() { ++FUpdateCount; }

void TTMSFNCCustomControl::EndUpdate() {
    // An EndUpdate without a BeginUpdate is ignored, so the count stays at zero or above. With two
    // nested brackets the count goes 2, 1, 0, and UpdateControl runs at the last step.
    if (FUpdateCount == 0) return;
    if (--FUpdateCount == 0) UpdateControl();
}

void TTMSFNCCustomControl::SaveSettingsToFile(const std::string& AFileName, bool AAppearanceOnly) {
    TFileStream stream(AFileName, fmCreate);
    SaveSettingsToStream(&stream, AAppearanceOnly);
}

void TTMSFNCCustomControl::LoadSettingsFromFile(const std::string& AFileName) {
    TFileStream stream(AFileName, fmOpenRead);
    LoadSettingsFromStream(&stream);
}

void TTMSFNCCustomControl::SaveSettingsToStream(TStream* AStream, bool AAppearanceOnly) {
    if (!AStream) throw EArgumentException("SaveSettings: no stream");
    TTMSFNCPropertyFilter filter;
    // For a full save the filter stays empty. The lambda asks the virtual IsAppearanceProperty, so
    // a descendant decides which of its own properties count.
    if (AAppearanceOnly) filter = [this](const TPropInfo* AProp) { return IsAppearanceProperty(AProp->Name); };
    // The whole text is built before the first byte is written, so an error while collecting the
    // properties leaves the stream as it was.
    const std::string text = TTMSFNCPersistence::SaveSettingsToString(this, Owner(), filter);
    AStream->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void TTMSFNCCustomControl::LoadSettingsFromStream(TStream* AStream) {
    // Read as a form text is: an index may come before the list it points into, so what depends
    // on other settings waits for Loaded.
    BeginUpdate();
    SetStateFlag(csLoading, true);
    try {
        TTMSFNCPersistence::LoadSettingsFromStream(this, AStream, Owner());
    } catch (...) {
        // A failed load is closed like a good one: the settings that wait for Loaded are applied
        // and the update bracket does not stay open. The properties read before the error keep
        // their new values.
        Loaded();
        EndUpdate();
        throw;
    }
    // Loaded comes before EndUpdate, so that UpdateControl works with the settings that were held
    // back.
    Loaded();
    EndUpdate();
    Repaint();
}

bool TTMSFNCCustomControl::IsAppearanceProperty(std::string_view APropName) const {
    // Names are compared whole, so a property called HeaderFill would not match Fill; a control
    // with such properties has to override this method.
    for (std::string_view name : {"Appearance", "Color", "Fill", "Font", "Stroke"})
        if (SameText(APropName, name)) return true;
    return false;
}

std::string TTMSFNCCustomControl::GetVersion() const { return "1.0.0.0"; }
std::string TTMSFNCCustomControl::GetDocURL() const { return {}; }
std::string TTMSFNCCustomControl::GetTipsURL() const { return {}; }

// A class missing from this list is not registered by RegisterFncClasses, so a new control or item
// class needs an entry here.
std::vector<TClass> FncClasses() {
    return {
        TTMSFNCCustomControl::ClassInfo(), TTMSFNCGrid::ClassInfo(), TTMSFNCGridDatabaseAdapter::ClassInfo(),
        TTMSFNCBitmapContainer::ClassInfo(), TTMSFNCBitmapItem::ClassInfo(), TTMSFNCBitmap::ClassInfo(),
        TTMSFNCGraphicsFill::ClassInfo(), TTMSFNCGraphicsStroke::ClassInfo(), TTMSFNCButton::ClassInfo(),
        TTMSFNCCheckBox::ClassInfo(), TTMSFNCComboBox::ClassInfo(), TTMSFNCEdit::ClassInfo(),
        TTMSFNCListBoxItem::ClassInfo(), TTMSFNCListBox::ClassInfo(), TTMSFNCCheckedListBox::ClassInfo(),
        TTMSFNCImage::ClassInfo(), TTMSFNCScaledBitmap::ClassInfo(), TTMSFNCToolBarButton::ClassInfo(),
        TTMSFNCToolBar::ClassInfo(), TTMSFNCStatusBarPanel::ClassInfo(), TTMSFNCStatusBar::ClassInfo(),
        TTMSFNCSplitter::ClassInfo(), TTMSFNCPageControlPage::ClassInfo(), TTMSFNCPageControlContainer::ClassInfo(),
        TTMSFNCPageControl::ClassInfo(), TTMSFNCTaskDialog::ClassInfo(), TTMSFNCObjectInspectorColumn::ClassInfo(),
        TTMSFNCObjectInspectorGroup::ClassInfo(), TTMSFNCObjectInspector::ClassInfo(), TTMSFNCHTMLText::ClassInfo(),
        TTMSFNCTreeView::ClassInfo(), TTMSFNCTreeViewColumn::ClassInfo(), TTMSFNCTreeViewNode::ClassInfo(),
        TTMSFNCTreeViewNodeValue::ClassInfo(), TTMSFNCTableView::ClassInfo(), TTMSFNCTableViewItem::ClassInfo(),
    };
}

void RegisterFncClasses() { RegisterClasses(FncClasses()); }
