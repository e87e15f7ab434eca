/*
 * Gives the streaming tests their components, property tables and form texts. The property tables
 * tie names in a text to fields and accessors, and the form classes register handler names the
 * same way. Reading a text sets properties through those tables, and the Loaded overrides then
 * append to one shared log what was true at that moment. RegisterStreamingTestClasses enters the
 * classes and texts by name, which has to happen before a text naming them is read.
 */
#include "StreamingTestClasses.h"

#include "rtl/Streams.h"

std::vector<TStrmLoadRecord>& StrmLoadLog() {
    // A function-local static is built on first use, so the log exists whichever unit asks for it
    // first.
    static std::vector<TStrmLoadRecord> log;
    return log;
}

static void RecordLoaded(TComponent* AComponent, bool ALinkSet) {
    // Callers run this before TComponent::Loaded, so the flags are those on entry, before the base
    // call can change them.
    StrmLoadLog().push_back({AComponent->Name(), AComponent->ComponentState().Contains(csLoading),
                             AComponent->ComponentState().Contains(csReading), ALinkSet});
}

KIVO_BEGIN_CLASS(TStrmFont, "Test.Streaming")
    KIVO_PROP_FIELD(Name);
    KIVO_PROP_FIELD(Size).Default(8);
    KIVO_PROP_FIELD(Style);
    KIVO_PROP_FIELD(Color).Default(clWindowText);
KIVO_END_CLASS

KIVO_BEGIN_CLASS(TStrmColumn, "Test.Streaming")
    KIVO_PROP_FIELD(Title);
    KIVO_PROP_FIELD(Width).Default(64);
    KIVO_PROP_FIELD(Link);
KIVO_END_CLASS

KIVO_IMPLEMENT_CLASS(TStrmGadget, "Test.Streaming")

void TStrmGadget::Loaded() {
    RecordLoaded(this, false);
    TComponent::Loaded();
}

// The writer emits properties in the order listed here, and the expected texts in the tests depend
// on it.
KIVO_BEGIN_CLASS(TStrmWidget, "Test.Streaming")
    KIVO_PROP(Caption);
    // Without a Default the count is written even at zero, as "Count = 0".
    KIVO_PROP_FIELD(Count);
    KIVO_PROP_FIELD(Ratio);
    KIVO_PROP_FIELD(Stamp);
    KIVO_PROP_FIELD(Active);
    // A value equal to its Default is left out of the text, so each Default must match the field's
    // initialiser; otherwise an omitted value would come back as a different one.
    KIVO_PROP_FIELD(Visible).Default(true);
    KIVO_PROP_FIELD(Align).Default(alNone);
    KIVO_PROP_FIELD(Options).Default(0);
    KIVO_PROP_FIELD(Color).Default(clBtnFace);
    KIVO_PROP_FIELD(Big).Default(0);
    KIVO_PROP_FIELD(Letter).Default(0);
    KIVO_PROP_RO(Font);
    KIVO_PROP_RO(Lines);
    KIVO_PROP_RO(Columns);
    KIVO_PROP(Link);
    KIVO_PROP_FIELD(OnClick);
    KIVO_PROP_FIELD(OnChange);
KIVO_END_CLASS

TStrmWidget::TStrmWidget(TComponent* AOwner)
    : TComponent(AOwner), FFont(new TStrmFont), FLines(new TStringList), FColumns(new TOwnedCollection<TStrmColumn>(this)) {}

TStrmWidget::~TStrmWidget() {
    delete FFont;
    delete FLines;
    delete FColumns;
}

void TStrmWidget::SetCaption(const std::string& AValue) {
    FCaption = AValue;
    // Both flags describe the latest call only; a later assignment overwrites what an earlier one
    // saw.
    CaptionSetWhileReading = ComponentState().Contains(csReading);
    CaptionSetWhileLoading = ComponentState().Contains(csLoading);
}

void TStrmWidget::SetLink(TComponent* AValue) {
    // The old target is released before FLink is overwritten, as its pointer is lost afterwards.
    // Null is accepted on both sides and simply clears the link.
    if (FLink) FLink->RemoveFreeNotification(this);
    FLink = AValue;
    if (FLink) FLink->FreeNotification(this);
}

void TStrmWidget::Notification(TComponent* AComponent, TOperation AOperation) {
    TComponent::Notification(AComponent, AOperation);
    // Without this reset FLink would dangle once its target is gone.
    if (AOperation == opRemove && AComponent == FLink) FLink = nullptr;
}

void TStrmWidget::Loaded() {
    RecordLoaded(this, FLink != nullptr);
    TComponent::Loaded();
}

void TStrmWidget::DefineProperties(TFiler* AFiler) {
    TComponent::DefineProperties(AFiler);
    // The last argument decides whether the property is written at all, so an empty Blob leaves no
    // entry. Bytes are copied by range and size, which keeps zero bytes.
    AFiler->DefineBinaryProperty(
        "Blob",
        [this](TStream* AStream) {
            TBytes bytes = AStream->ReadRemaining();
            Blob.assign(bytes.begin(), bytes.end());
        },
        [this](TStream* AStream) { AStream->WriteBuffer(Blob.data(), static_cast<int64_t>(Blob.size())); }, !Blob.empty());
    AFiler->DefineProperty(
        "Extra",
        [this](TReader* AReader) {
            // Cleared first so that a second read replaces the list instead of appending to it.
            Extra.clear();
            AReader->ReadListBegin();
            while (!AReader->EndOfList()) Extra.push_back(AReader->ReadInt64());
            AReader->ReadListEnd();
        },
        [this](TWriter* AWriter) {
            AWriter->WriteListBegin();
            for (int64_t v : Extra) AWriter->WriteInteger(v);
            AWriter->WriteListEnd();
        },
        !Extra.empty());
}

KIVO_BEGIN_CLASS(TStrmForm, "Test.Streaming")
    KIVO_PROP_FIELD(Caption);
    KIVO_PROP_FIELD(Link);
    KIVO_PROP_FIELD(OnChange);
    // The string is the name a text uses for the handler. WrongSignature takes an int where the
    // other two take a TObject*, so it does not fit a TNotifyEvent.
    c.Method("ButtonClick", &TStrmForm::ButtonClick);
    c.Method("FormChange", &TStrmForm::FormChange);
    c.Method("WrongSignature", &TStrmForm::WrongSignature);
KIVO_END_CLASS

void TStrmForm::Loaded() {
    RecordLoaded(this, Link != nullptr);
    TComponent::Loaded();
}

KIVO_IMPLEMENT_CLASS(TStrmBaseForm, "Test.Streaming")
KIVO_IMPLEMENT_CLASS(TStrmDerivedForm, "Test.Streaming")
KIVO_IMPLEMENT_CLASS(TStrmEmbeddedForm, "Test.Streaming")

KIVO_BEGIN_CLASS(TStrmFrame, "Test.Streaming")
    c.Method("FrameButtonClick", &TStrmFrame::FrameButtonClick);
KIVO_END_CLASS

TStrmFrame::TStrmFrame(TComponent* AOwner) : TComponent(AOwner) { InitInheritedComponent(this, TComponent::ClassInfo()); }

void TStrmFrame::Loaded() {
    RecordLoaded(this, false);
    TComponent::Loaded();
}

KIVO_IMPLEMENT_CLASS(TStrmPlainFrame, "Test.Streaming")

const char* const kStrmFrameText = R"(object StrmFrame: TStrmFrame
  object FrameButton: TStrmWidget
    Caption = 'Frame button'
    Link = FrameGadget
    OnClick = FrameButtonClick
  end
  object FrameGadget: TStrmGadget
  end
end
)";

static const char* const kBaseFormText = R"(object BaseForm: TStrmBaseForm
  Caption = 'Base'
  object Panel1: TStrmWidget
    Caption = 'Base panel'
    Count = 1
  end
end
)";

// Restates only what changes: Panel1 gets a new caption while Count = 1 stays in the base text.
// Its Link names Gadget1, which appears further down, so the reference cannot be resolved when it
// is met.
static const char* const kDerivedFormText = R"(inherited DerivedForm: TStrmDerivedForm
  Caption = 'Derived'
  inherited Panel1: TStrmWidget
    Caption = 'Derived panel'
    Link = Gadget1
    object Child1: TStrmWidget
      Count = 2
    end
  end
  object Gadget1: TStrmGadget
  end
end
)";

static void RegisterStreamingTestClasses() {
    // TStrmColumn is not listed: its collection creates the items, and a text calls them just
    // "item".
    RegisterClasses({TStrmGadget::ClassInfo(), TStrmWidget::ClassInfo(), TStrmForm::ClassInfo(), TStrmBaseForm::ClassInfo(),
                     TStrmDerivedForm::ClassInfo(), TStrmEmbeddedForm::ClassInfo(), TStrmFrame::ClassInfo(),
                     TStrmFont::ClassInfo(), TStrmPlainFrame::ClassInfo()});
    RegisterFormText("TStrmFrame", kStrmFrameText);
    RegisterFormText("TStrmBaseForm", kBaseFormText);
    RegisterFormText("TStrmDerivedForm", kDerivedFormText);
    RegisterFormText("TStrmPlainFrame", "object PlainFrame: TStrmPlainFrame\n  object PlainButton: TStrmWidget\n    Count = 4\n  end\nend");
}

const TUnitInit StreamingTestClasses_Unit = {"Test.Streaming", &RegisterStreamingTestClasses, nullptr};
