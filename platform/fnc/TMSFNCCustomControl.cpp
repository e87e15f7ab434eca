#include "fnc/TMSFNCCustomControl.h"

#include <QWidget>

#include "fnc/TMSFNCBitmapContainer.h"
#include "fnc/TMSFNCGrid.h"
#include "fnc/TMSFNCGridDatabaseAdapter.h"
#include "fnc/TMSFNCPersistence.h"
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
    // Appearance-only saving is the pack's filter over the same writer.
    (void)AAppearanceOnly;
    TTMSFNCPersistence::SaveSettingsToStream(this, AStream, Owner());
}

void TTMSFNCCustomControl::LoadSettingsFromStream(TStream* AStream) {
    BeginUpdate();
    try {
        TTMSFNCPersistence::LoadSettingsFromStream(this, AStream, Owner());
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    Repaint();
}

bool TTMSFNCCustomControl::IsAppearanceProperty(std::string_view APropName) const {
    for (std::string_view name : {"Appearance", "Color", "Fill", "Font", "Stroke"})
        if (SameText(APropName, name)) return true;
    return false;
}

std::string TTMSFNCCustomControl::GetVersion() const { return "1.0.0.0"; }
std::string TTMSFNCCustomControl::GetDocURL() const { return {}; }
std::string TTMSFNCCustomControl::GetTipsURL() const { return {}; }

std::vector<TClass> FncClasses() {
    return {
        TTMSFNCCustomControl::ClassInfo(), TTMSFNCGrid::ClassInfo(), TTMSFNCGridDatabaseAdapter::ClassInfo(),
        TTMSFNCBitmapContainer::ClassInfo(), TTMSFNCBitmapItem::ClassInfo(), TTMSFNCBitmap::ClassInfo(),
    };
}

void RegisterFncClasses() { RegisterClasses(FncClasses()); }
