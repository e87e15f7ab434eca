// The pack's settings persistence on its controls: appearance-only saving writes only what each
// control marks as appearance, saved files load back, and every declared default is the value of
// a fresh instance.
#include "FncTestSupport.h"
#include "TestSupport.h"
#include "fnc/TMSFNCButton.h"
#include "fnc/TMSFNCCheckBox.h"
#include "fnc/TMSFNCCheckedListBox.h"
#include "fnc/TMSFNCComboBox.h"
#include "fnc/TMSFNCEdit.h"
#include "fnc/TMSFNCImage.h"
#include "fnc/TMSFNCJSONReader.h"
#include "fnc/TMSFNCObjectInspector.h"
#include "fnc/TMSFNCPageControl.h"
#include "fnc/TMSFNCPersistence.h"
#include "fnc/TMSFNCSplitter.h"
#include "fnc/TMSFNCStatusBar.h"
#include "fnc/TMSFNCTaskDialog.h"
#include "fnc/TMSFNCToolBar.h"
#include "fnc/TMSFNCUndo.h"
#include "rtl/IOUtils.h"

namespace {

// Runs real pack controls through save and load and compares the JSON text, its top-level keys and
// the property values. One class list drives both the appearance check and the default check, so a
// control class added to it is covered by both. The helpers save a control to JSON in memory and
// reduce JSON to its key names, while the file tests write to temporary directories. Controls are
// created on the fixture's Form, which must therefore exist first.
std::vector<TClass> PackControlClasses() {
    return {TTMSFNCButton::ClassInfo(),         TTMSFNCCheckBox::ClassInfo(),  TTMSFNCComboBox::ClassInfo(),
            TTMSFNCEdit::ClassInfo(),           TTMSFNCListBox::ClassInfo(),   TTMSFNCCheckedListBox::ClassInfo(),
            TTMSFNCImage::ClassInfo(),          TTMSFNCToolBar::ClassInfo(),   TTMSFNCToolBarButton::ClassInfo(),
            TTMSFNCStatusBar::ClassInfo(),      TTMSFNCSplitter::ClassInfo(),  TTMSFNCPageControl::ClassInfo(),
            TTMSFNCPageControlContainer::ClassInfo(), TTMSFNCObjectInspector::ClassInfo()};
}

// The names of the top-level keys of a saved object, "$type" left out.
std::vector<std::string> TopLevelKeys(const std::string& AJson) {
    TTMSFNCJSONReader reader(AJson);
    std::vector<std::string> keys;
    reader.ReadBeginObject();
    while (reader.HasNext()) {
        std::string name = reader.ReadName();
        if (name != "$type") keys.push_back(name);
        // The value has to be consumed before HasNext is asked again. Skipping takes a nested
        // object as a whole, so its inner keys do not end up in the list.
        reader.SkipValue();
    }
    reader.ReadEndObject();
    return keys;
}

// Goes through a memory stream so that the settings come back as one string; two equal strings
// mean that everything saved is equal.
std::string Saved(TTMSFNCCustomControl* AControl, bool AAppearanceOnly) {
    TStringStream stream;
    AControl->SaveSettingsToStream(&stream, AAppearanceOnly);
    return stream.DataString();
}

}  // namespace

TEST_F(FncFixture, AppearanceOnlyWritesOnlyTheAppearanceOfEachControl) {
    for (TClass cls : PackControlClasses()) {
        auto* control = dynamic_cast<TTMSFNCCustomControl*>(cls->Create(Form));
        ASSERT_NE(control, nullptr) << cls->Name;
        control->SetParent(Form);
        // Gives the one key that the last two checks look for a value of its own: it must be in
        // the full save and missing from the appearance save.
        control->SetDataString("not appearance");
        const std::vector<std::string> appearance = TopLevelKeys(Saved(control, true));
        const std::vector<std::string> all = TopLevelKeys(Saved(control, false));
        // With an empty list the next loop would pass without checking anything.
        EXPECT_FALSE(appearance.empty()) << cls->Name;
        for (const std::string& key : appearance) EXPECT_TRUE(control->IsAppearanceProperty(key)) << cls->Name << "." << key;
        // The opposite direction: an appearance key found in the full save must not be lost from
        // the appearance save.
        for (const std::string& key : all) {
            if (control->IsAppearanceProperty(key)) {
                EXPECT_NE(std::find(appearance.begin(), appearance.end(), key), appearance.end()) << cls->Name << "." << key;
            }
        }
        EXPECT_NE(std::find(all.begin(), all.end(), "DataString"), all.end());
        EXPECT_EQ(std::find(appearance.begin(), appearance.end(), "DataString"), appearance.end());
    }
}

TEST_F(FncFixture, AnAppearanceFileChangesTheLookAndLeavesTheRest) {
    const std::string file = TPath::Combine(MakeTempDir("fnc-settings"), "TTMSFNCToolBar.json");
    auto* source = Make<TTMSFNCToolBar>();
    // In hex 250, 235, 215 is FA, EB, D7, which is the "#FAEBD7" expected in the file below.
    source->Appearance()->Fill()->SetColor(RGB(250, 235, 215));
    source->OptionsMenu()->SetShowButton(false);
    source->SetDataString("source");
    source->SaveSettingsToFile(file, true);
    const std::string text = TFile::ReadAllText(file);
    EXPECT_EQ(text.find("DataString"), std::string::npos) << text;
    EXPECT_NE(text.find("\"#FAEBD7\""), std::string::npos) << text;

    auto* target = Make<TTMSFNCToolBar>();
    // Text and bounds are set before loading, so a load that reset what the file does not name
    // would show up in the last two checks.
    target->SetDataString("target");
    target->SetBounds(0, 100, 300, 32);
    target->LoadSettingsFromFile(file);
    EXPECT_EQ(target->Appearance()->Fill()->Color(), RGB(250, 235, 215));
    EXPECT_FALSE(target->OptionsMenu()->ShowButton());
    EXPECT_EQ(target->DataString(), "target");
    EXPECT_EQ(target->Width(), 300);
}

TEST_F(FncFixture, ASavedSettingsFileLoadsBackIntoTheSameControl) {
    const std::string file = TPath::Combine(MakeTempDir("fnc-settings"), "TTMSFNCPageControl.json");
    auto* pages = Make<TTMSFNCPageControl>();
    pages->SetName("Pages");
    pages->SetCloseButtons(true);
    for (const char* caption : {"Properties", "Events", "Plus"}) pages->AddPage(caption);
    pages->SetActivePageIndex(2);
    pages->SaveSettingsToFile(file);
    // Snapshot of the full settings, compared as text after the reload.
    const std::string saved = Saved(pages, false);

    // Changed meanwhile, then the file is loaded again, as the FNC control tool does.
    pages->Page(0)->SetText("renamed");
    // Together with the lines around it this changes a page's text, a page's visibility, the
    // active page and the close buttons, so the reload has something to undo in each.
    pages->Page(1)->SetVisible(false);
    pages->SetActivePageIndex(0);
    pages->SetCloseButtons(false);
    pages->LoadSettingsFromFile(file);
    // Comparing the whole text also covers saved properties that have no check of their own here,
    // such as the visibility of page 1.
    EXPECT_EQ(Saved(pages, false), saved);
    // Three captions and not six: loading replaces the pages that are there instead of adding to
    // them.
    EXPECT_EQ(pages->TabCaptions(), (std::vector<std::string>{"Properties", "Events", "Plus"}));
    EXPECT_EQ(pages->ActivePageIndex(), 2);
    EXPECT_TRUE(pages->TabHasCloseButton(0));
    EXPECT_NE(pages->Page(0)->Container(), nullptr);

    // A broken file changes nothing it did not reach and says what is wrong.
    TFile::WriteAllText(file, "{\"$type\":\"TTMSFNCPageControl\",\"CloseButtons\":");
    // The text stops where the value of CloseButtons should be, so the reader throws there. The
    // active page is not named before that point and stays at 2.
    EXPECT_THROW(pages->LoadSettingsFromFile(file), ETMSFNCJSONReaderException);
    EXPECT_EQ(pages->ActivePageIndex(), 2);
}

TEST_F(FncFixture, TheEditsUndoManagerIsTheOneTheToolsSee) {
    auto* edit = Make<TTMSFNCEdit>();
    auto* button = Make<TTMSFNCButton>();
    // A control without undo history answers null, so a caller has to test the pointer before
    // using it.
    EXPECT_EQ(button->UndoManager(), nullptr);
    ASSERT_NE(edit->UndoManager(), nullptr);
    // Creating and parenting the edit records no step; 20 is the capacity as long as nobody sets
    // another.
    EXPECT_EQ(edit->UndoManager()->StackCount(), 0);
    EXPECT_EQ(edit->UndoManager()->Capacity(), 20);
}

TEST_F(FncFixture, EveryDeclaredDefaultIsTheValueOfAFreshInstance) {
    std::vector<TClass> classes = PackControlClasses();
    // Parts of controls, collection items and the dialog join only this copy of the list, because
    // the appearance test insists that each class it creates is a TTMSFNCCustomControl.
    for (TClass c : {TTMSFNCGraphicsFill::ClassInfo(), TTMSFNCGraphicsStroke::ClassInfo(), TTMSFNCListBoxItem::ClassInfo(),
                     TTMSFNCScaledBitmap::ClassInfo(), TTMSFNCStatusBarPanel::ClassInfo(), TTMSFNCPageControlPage::ClassInfo(),
                     TTMSFNCObjectInspectorColumn::ClassInfo(), TTMSFNCObjectInspectorGroup::ClassInfo(),
                     TTMSFNCTaskDialog::ClassInfo(), TTMSFNCToolBarOptionsMenu::ClassInfo(),
                     TTMSFNCToolBarButtonAppearance::ClassInfo(), TTMSFNCListBoxHeader::ClassInfo()})
        classes.push_back(c);
    for (TClass cls : classes) {
        ASSERT_TRUE(cls->Factory) << cls->Name;
        // Freed at the end of each pass, so the instances do not pile up on the Form.
        std::unique_ptr<TObject> fresh(cls->Create(Form));
        if (auto* control = dynamic_cast<TControl*>(fresh.get())) control->SetParent(Form);
        for (const TPropInfo* p : cls->Properties()) {
            // Defaults are stored as ordinals, so the value read from the fresh instance is
            // converted to one before comparing. VCL-style streaming leaves out a value equal to
            // its declared default, so a default that differed from the fresh value would not
            // survive a save and load.
            if (p->HasDefault && p->IsReadable()) {
                EXPECT_EQ(rtti_detail::ValueToOrdinal(p->Getter(fresh.get())), p->Default) << cls->Name << "." << p->Name;
            }
        }
        // What form texts and settings files create by name must be registered.
        if (fresh->InheritsFrom(TComponent::ClassInfo()) || fresh->InheritsFrom(TCollectionItem::ClassInfo())) {
            EXPECT_NE(GetClass(cls->Name), nullptr) << cls->Name << " is not registered";
        }
    }
}
