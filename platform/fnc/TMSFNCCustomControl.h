// The base of every control of the UI pack, and the interfaces a tool asks of such a control: its
// settings persistence (the control's published state as JSON) and its product information.
#pragma once

#include <string>
#include <string_view>

#include "vcl/Controls.h"

class TStream;
class QWidget;

// Saving and loading a control's published state in the record JSON form. Asked of a control with
// dynamic_cast, as the pack's Supports asks for an interface.
class ITMSFNCPersistence {
public:
    virtual ~ITMSFNCPersistence() = default;
    // With AAppearanceOnly, only the properties the control marks as appearance are written.
    virtual void SaveSettingsToFile(const std::string& AFileName, bool AAppearanceOnly = false) = 0;
    virtual void LoadSettingsFromFile(const std::string& AFileName) = 0;
    virtual void SaveSettingsToStream(TStream* AStream, bool AAppearanceOnly = false) = 0;
    virtual void LoadSettingsFromStream(TStream* AStream) = 0;
};

// Version and help addresses that a pack control reports about itself.
class ITMSFNCProductInfo {
public:
    virtual ~ITMSFNCProductInfo() = default;
    virtual std::string GetVersion() const = 0;
    virtual std::string GetDocURL() const = 0;
    virtual std::string GetTipsURL() const = 0;
};

class TTMSFNCUndoManager;

class TTMSFNCCustomControl : public TCustomControl, public ITMSFNCPersistence, public ITMSFNCProductInfo {
    KIVO_CLASS(TTMSFNCCustomControl, TCustomControl)
public:
    explicit TTMSFNCCustomControl(TComponent* AOwner);

    // Free data a program attaches to the control; DataObject and DataPointer are not owned.
    const std::string& DataString() const { return FDataString; }
    void SetDataString(const std::string& AValue) { FDataString = AValue; }
    int64_t DataInteger() const { return FDataInteger; }
    void SetDataInteger(int64_t AValue) { FDataInteger = AValue; }
    bool DataBoolean() const { return FDataBoolean; }
    void SetDataBoolean(bool AValue) { FDataBoolean = AValue; }
    TObject* DataObject() const { return FDataObject; }
    void SetDataObject(TObject* AValue) { FDataObject = AValue; }
    void* DataPointer() const { return FDataPointer; }
    void SetDataPointer(void* AValue) { FDataPointer = AValue; }

    // The control's undo history, or nullptr for controls that keep none.
    virtual TTMSFNCUndoManager* UndoManager() const { return nullptr; }

    // Update brackets: painting and expensive work wait for the outermost EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const { return FUpdateCount > 0; }

    // ITMSFNCPersistence: the record JSON form of the control's published properties. Loading runs
    // inside an update bracket and repaints the control afterwards.
    void SaveSettingsToFile(const std::string& AFileName, bool AAppearanceOnly = false) override;
    void LoadSettingsFromFile(const std::string& AFileName) override;
    void SaveSettingsToStream(TStream* AStream, bool AAppearanceOnly = false) override;
    void LoadSettingsFromStream(TStream* AStream) override;
    // Whether a published property belongs to the control's appearance (colours, fonts, fills,
    // strokes and the like); what "appearance only" saving keeps.
    virtual bool IsAppearanceProperty(std::string_view APropName) const;

    // ITMSFNCProductInfo
    std::string GetVersion() const override;
    std::string GetDocURL() const override;
    std::string GetTipsURL() const override;

protected:
    // AWidget becomes the control's: it is deleted with the control.
    TTMSFNCCustomControl(TComponent* AOwner, QWidget* AWidget);
    // Called when the outermost update bracket closes.
    virtual void UpdateControl() { Invalidate(); }

private:
    std::string FDataString;
    int64_t FDataInteger = 0;
    bool FDataBoolean = false;
    TObject* FDataObject = nullptr;
    void* FDataPointer = nullptr;
    int FUpdateCount = 0;
};

// The pack's classes that form texts and the record JSON form create by name; RegisterFncClasses
// registers them. Safe to call again.
std::vector<TClass> FncClasses();
void RegisterFncClasses();
