// Component classes used only by the streaming tests: a form-like root with published handlers, a
// visual widget with every kind of property, a non-visual gadget, and a frame that reads its own text.
#pragma once

#include <string>
#include <vector>

#include "rtl/DateTime.h"
#include "rtl/Streaming.h"
#include "rtl/StringList.h"
#include "rtl/UnitInit.h"

KIVO_ENUM(TStrmAlign, alNone, alTop, alBottom, alLeft, alRight, alClient)
KIVO_ENUM(TStrmOption, woBorder, woShadow, woTabStop, woHint)
using TStrmOptions = TSet<TStrmOption>;
KIVO_ENUM(TStrmFontStyle, fsBold, fsItalic, fsUnderline)
using TStrmFontStyles = TSet<TStrmFontStyle>;

// What every test component records: Loaded calls (in order, with what was true at that moment).
struct TStrmLoadRecord {
    std::string Name;
    bool Loading;     // csLoading still set inside Loaded
    bool Reading;     // csReading still set inside Loaded
    bool LinkSet;     // the widget's Link was already resolved
};
std::vector<TStrmLoadRecord>& StrmLoadLog();

// Nested persistent object, written as Font.Name = ...
class TStrmFont : public TPersistent {
    KIVO_CLASS(TStrmFont, TPersistent)
public:
    std::string Name = "Tahoma";
    int Size = 8;
    TStrmFontStyles Style;
    TColor Color = clWindowText;
};

class TStrmColumn : public TCollectionItem {
    KIVO_CLASS(TStrmColumn, TCollectionItem)
public:
    explicit TStrmColumn(TCollection* ACollection = nullptr) : TCollectionItem(ACollection) {}
    std::string Title;
    int Width = 64;
    TComponent* Link = nullptr;
};

class TStrmGadget : public TComponent {
    KIVO_CLASS(TStrmGadget, TComponent)
public:
    explicit TStrmGadget(TComponent* AOwner) : TComponent(AOwner) {}
    void Loaded() override;
};

class TStrmWidget : public TComponent {
    KIVO_CLASS(TStrmWidget, TComponent)
public:
    explicit TStrmWidget(TComponent* AOwner);
    ~TStrmWidget() override;

    bool HasParent() const override { return FParent != nullptr; }
    TComponent* GetParentComponent() const override { return FParent; }
    void SetParentComponent(TComponent* AParent) override { FParent = AParent; }
    void Loaded() override;
    void DefineProperties(TFiler* AFiler) override;
    void Notification(TComponent* AComponent, TOperation AOperation) override;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& AValue);
    TComponent* Link() const { return FLink; }
    void SetLink(TComponent* AValue);
    TStrmFont* Font() const { return FFont; }
    TStrings* Lines() const { return FLines; }
    TCollection* Columns() const { return FColumns; }

    int Count = 0;
    double Ratio = 0;
    TDateTime Stamp = 0;
    bool Active = false;
    bool Visible = true;
    TStrmAlign Align = alNone;
    TStrmOptions Options;
    TColor Color = clBtnFace;
    int64_t Big = 0;
    char Letter = 0;
    TNotifyEvent OnClick;
    TNotifyEvent OnChange;
    std::string Blob;               // a binary defined property
    std::vector<int64_t> Extra;     // a list defined property
    bool CaptionSetWhileReading = false;
    bool CaptionSetWhileLoading = false;

private:
    std::string FCaption;
    TComponent* FParent = nullptr;
    TComponent* FLink = nullptr;
    TStrmFont* FFont;
    TStringList* FLines;
    TOwnedCollection<TStrmColumn>* FColumns;
};

// A root with published handlers.
class TStrmForm : public TComponent {
    KIVO_CLASS(TStrmForm, TComponent)
public:
    explicit TStrmForm(TComponent* AOwner) : TComponent(AOwner) {}
    void Loaded() override;
    std::string Caption;
    TComponent* Link = nullptr;
    TNotifyEvent OnChange;
    int Clicks = 0;
    void ButtonClick(TObject*) { ++Clicks; }
    void FormChange(TObject*) {}
    void WrongSignature(int) {}
};

// Roots whose texts are registered: the base, a form inheriting it, the embedded one.
class TStrmBaseForm : public TStrmForm {
    KIVO_CLASS(TStrmBaseForm, TStrmForm)
public:
    explicit TStrmBaseForm(TComponent* AOwner) : TStrmForm(AOwner) {}
};
class TStrmDerivedForm : public TStrmBaseForm {
    KIVO_CLASS(TStrmDerivedForm, TStrmBaseForm)
public:
    explicit TStrmDerivedForm(TComponent* AOwner) : TStrmBaseForm(AOwner) {}
};
class TStrmEmbeddedForm : public TStrmForm {
    KIVO_CLASS(TStrmEmbeddedForm, TStrmForm)
public:
    explicit TStrmEmbeddedForm(TComponent* AOwner) : TStrmForm(AOwner) {}
};

// A frame reads its own text when constructed, as a designed frame does.
class TStrmFrame : public TComponent {
    KIVO_CLASS(TStrmFrame, TComponent)
public:
    explicit TStrmFrame(TComponent* AOwner);
    bool HasParent() const override { return FParent != nullptr; }
    TComponent* GetParentComponent() const override { return FParent; }
    void SetParentComponent(TComponent* AParent) override { FParent = AParent; }
    void Loaded() override;
    int Clicks = 0;
    void FrameButtonClick(TObject*) { ++Clicks; }

private:
    TComponent* FParent = nullptr;
};
extern const char* const kStrmFrameText;

// A frame whose constructor does not read its text: the reader reads it for an inline frame.
class TStrmPlainFrame : public TComponent {
    KIVO_CLASS(TStrmPlainFrame, TComponent)
public:
    explicit TStrmPlainFrame(TComponent* AOwner) : TComponent(AOwner) {}
};

// Registers the classes and the texts of the base, derived and frame classes.
extern const TUnitInit StreamingTestClasses_Unit;
