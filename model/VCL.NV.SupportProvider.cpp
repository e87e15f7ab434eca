/*
 * Exposes the running application's forms, data modules and displays as objects that can be
 * inspected. Building a root collects its components as items in a hash dictionary, then links
 * those items into a tree by level and parent hash; a component that raises a std::exception is
 * logged and the walk goes on. Both concrete roots do this from their constructors, so they are
 * ready once built. The provider reads the global application and screen objects on request and
 * leaves out the form named by InspectorFormName. The display classes copy monitor data but read
 * form sizes live, and match forms to displays by number.
 */
#include "model/VCL.NV.SupportProvider.h"

#include "fnc/TMSFNCBitmap.h"
#include "model/VCL.NV.Logger.h"
#include "rtl/IOUtils.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "vcl/Application.h"
#include "vcl/DataModule.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"

namespace {

std::string MessageOf(const std::exception& AException) {
    // The runtime's own Exception carries its text in Message; others, such as std::bad_alloc,
    // have just what().
    if (auto* e = dynamic_cast<const Exception*>(&AException)) return e->Message;
    return AException.what();
}

// A snapshot, so that components freed while the roots are built do not upset the walk.
std::vector<TComponent*> OwnedComponents(const TComponent* AOwner) { return AOwner->ComponentList(); }

bool Collectable(const TComponent* AComponent) { return AComponent && !AComponent->IsDestroying(); }

// Collecting reads each component's class, number, name and state, which lie in its first 128
// bytes, and its parent link; on a big form they are out of the cache, so they are asked for a few
// components ahead.
constexpr size_t CollectAhead = 4;
void PrefetchForCollecting(const TComponent* AComponent) {
    const char* head = reinterpret_cast<const char*>(AComponent);
    __builtin_prefetch(head);
    __builtin_prefetch(head + 64);
    // When the object does not start on a 64-byte line, its first 128 bytes reach into a third
    // one, which offset 127 covers.
    __builtin_prefetch(head + 127);
    TControl::PrefetchParentLink(AComponent);
}

}  // namespace

// -- TNVSRepoForm ------------------------------------------------------------------------------

TNVSRepoForm::TNVSRepoForm(TComponent* AComponent) : TNVSRepoRoot(AComponent) { CreateTree(); }

std::string TNVSRepoForm::GetDisplayName() const { return LiveComponent()->Name(); }

// Reads the weak reference without the check in LiveComponent, so unlike HasActive it raises no
// error of its own for a destroyed form.
TCustomForm* TNVSRepoForm::Form() const { return As<TCustomForm>(AppComponent()); }

void TNVSRepoForm::TreeComps() {
    Logger->Debug("RepoForm::TreeComps: starting the tree process");
    // The count covers what the form owns directly; components inside frames come on top and make
    // the containers grow. A form owning a button and a frame with two components reserves 2
    // places and enters 4 items.
    ReserveHashes(LiveComponent()->ComponentList().size());
    const std::vector<TComponent*> components = OwnedComponents(LiveComponent());
    for (size_t i = 0; i < components.size(); ++i) {
        if (i + CollectAhead < components.size()) PrefetchForCollecting(components[i + CollectAhead]);
        CollectComponent(components[i], "Component List Exception ");
    }
    Logger->Debug("RepoForm::TreeComps: Hashes loaded with count= " + IntToStr(HashCount()));
    // On a form without a parent, a component that has an owner but no visual parent has level 1
    // (0 plus one link to the form) and goes straight under the root. A control placed on the form
    // has level 2 and gets there through its parent's hash.
    TreeChildObjects(1);
}

// The exception is caught per component, so one that cannot be read or is already in the
// dictionary costs its own entry and not the rest of the walk.
void TNVSRepoForm::CollectComponent(TComponent* AComponent, const char* AFailurePrefix) {
    if (!Collectable(AComponent)) return;
    try {
        AddHash(std::make_unique<TNVSupportRepoItem>(AComponent));
        // Comes after AddHash, so a frame refused as a duplicate is not expanded a second time.
        if (auto* frame = As<TCustomFrame>(AComponent)) ExpandFrame(frame);
    } catch (const std::exception& e) {
        Logger->Debug(AFailurePrefix + MessageOf(e));
    }
}

// A frame's components are owned by the frame, so the form's list does not hold them.
// CollectComponent calls back here for a frame inside this one.
void TNVSRepoForm::ExpandFrame(TCustomFrame* AFrame) {
    Logger->Debug("Expanding Frame: " + AFrame->Name() + " comp count = " + IntToStr(AFrame->ComponentCount()));
    for (TComponent* component : OwnedComponents(AFrame)) CollectComponent(component, "Frame List Exception ");
}

bool TNVSRepoForm::HasActive() const {
    TCustomForm* form = As<TCustomForm>(LiveComponent());
    return form && form->ActiveControl();
}

int32_t TNVSRepoForm::ActiveHash() const {
    TCustomForm* form = As<TCustomForm>(LiveComponent());
    if (!form || !form->ActiveControl()) throw Exception("No active control");
    // The same hash code keys the root's dictionary, so the result can be given to FindItem, which
    // returns nullptr if the control was not collected.
    return form->ActiveControl()->GetHashCode();
}

std::unique_ptr<TTMSFNCBitmap> TNVSRepoForm::ScreenShot() const { return EncodePNG(*ScreenShotImage()); }

std::unique_ptr<TBitmap> TNVSRepoForm::ScreenShotImage() const {
    TCustomForm* form = As<TCustomForm>(LiveComponent());
    // This covers a component that is not a form; for a destroyed one LiveComponent has already
    // raised EAccessViolation.
    if (!form) throw EInvalidOperation("A screenshot needs a form");
    return form->GetFormImage();
}

std::unique_ptr<TTMSFNCBitmap> TNVSRepoForm::EncodePNG(const TBitmap& AImage) {
    TMemoryStream png;
    AImage.SaveToStream(&png);
    // Saving leaves the position at the end of the data, so it goes back to 0 for the load to
    // start at the first byte.
    png.SetPosition(0);
    auto bitmap = std::make_unique<TTMSFNCBitmap>();
    bitmap->LoadFromStream(&png);
    return bitmap;
}

// -- TNVSRepoDataModule ------------------------------------------------------------------------

TNVSRepoDataModule::TNVSRepoDataModule(TComponent* AComponent) : TNVSRepoRoot(AComponent) { CreateTree(); }

std::string TNVSRepoDataModule::GetDisplayName() const { return LiveComponent()->Name(); }

void TNVSRepoDataModule::TreeComps() {
    for (TComponent* component : OwnedComponents(LiveComponent())) {
        if (!Collectable(component)) continue;
        try {
            AddHash(std::make_unique<TNVSupportRepoItem>(component));
        } catch (const std::exception& e) {
            Logger->Debug(MessageOf(e));
        }
    }
    // A component owned by the module and without a parent has level 1, so start level 0 does not
    // pick it; it lands under the root because its owner's hash equals the root's.
    TreeChildObjects(0);
}

// -- TNVSProvider ------------------------------------------------------------------------------

bool TNVSProvider::FilterForm(const std::string& AFormName) { return AFormName == InspectorFormName; }

TApplication* TNVSProvider::AppComp() const { return Application; }

std::string TNVSProvider::ExecutablePath() const { return Application ? Application->ExeName() : std::string(); }

std::string TNVSProvider::ApplicationName() const { return ApplicationNameOf(ExecutablePath()); }

std::string TNVSProvider::ApplicationNameOf(const std::string& AExecutablePath) {
    const std::string name = TPath::GetFileName(AExecutablePath);
    // SameText ignores case: "Tool.EXE" gives "Tool", while "Tool.v2" keeps its full name.
    return SameText(TPath::GetExtension(name), ".exe") ? TPath::GetFileNameWithoutExtension(name) : name;
}

// Where a relative name would resolve to; the file itself is never touched.
std::string TNVSProvider::WorkingDirectory() const { return TPath::GetDirectoryName(TPath::GetFullPath("pid.txt")); }

std::vector<TComponent*> TNVSProvider::DataModuleComps() const {
    std::vector<TComponent*> result;
    if (!Application) return result;
    // Looks at what the application object owns; a data module with another owner is not listed.
    for (TComponent* component : Application->ComponentList())
        if (As<TDataModule>(component)) result.push_back(component);
    return result;
}

std::vector<TCustomForm*> TNVSProvider::UnfilteredForms() const {
    std::vector<TCustomForm*> result;
    for (TCustomForm* form : Screen->FormList()) {
        if (FilterForm(form->Name()))
            Logger->Debug("Form filtered =" + form->Name());
        else
            result.push_back(form);
    }
    return result;
}

std::vector<std::unique_ptr<TNVSRepoForm>> TNVSProvider::ListForms() const {
    Logger->Debug("Provider::ListForms: Creating forms list");
    Logger->Debug("Provider::ListForms: Screen form count = " + IntToStr(Screen->FormCount()));
    std::vector<std::unique_ptr<TNVSRepoForm>> result;
    // The constructor walks the whole form, so this costs a full walk per form, and the trees show
    // the components as they are now.
    for (TCustomForm* form : UnfilteredForms()) result.push_back(std::make_unique<TNVSRepoForm>(form));
    Logger->Debug("Forms Loaded");
    return result;
}

std::vector<std::unique_ptr<TNVSRepoDataModule>> TNVSProvider::ListDataModules() const {
    Logger->Debug("Provider::ListDataModules: Creating DataModule list");
    std::vector<std::unique_ptr<TNVSRepoDataModule>> result;
    for (TComponent* module : DataModuleComps()) result.push_back(std::make_unique<TNVSRepoDataModule>(module));
    Logger->Debug("DataModules loaded");
    return result;
}

// The pointers are not owned and do not notice a component's destruction, so use them at once or
// keep them through a weak reference.
std::vector<TComponent*> TNVSProvider::ListRootComps() const {
    std::vector<TComponent*> result = DataModuleComps();
    for (TCustomForm* form : UnfilteredForms()) result.push_back(form);
    return result;
}

// -- Display and form information --------------------------------------------------------------

TNVSDisplayInfo::TNVSDisplayInfo(TMonitor* AMonitor) : FMonitor(AMonitor) {
    // A missing monitor keeps the defaults: not primary, 0 by 0, number -1.
    if (!AMonitor) return;
    FPrimary = AMonitor->Primary();
    FWidth = AMonitor->Width();
    FHeight = AMonitor->Height();
    FDisplayNum = AMonitor->MonitorNum();
}

TMonitor* TNVSDisplayInfo::Monitor() const { return FMonitor.Get(); }

TNVSFormInfo::TNVSFormInfo(TCustomForm* AForm) : FForm(AForm) {}
TCustomForm* TNVSFormInfo::Form() const { return FForm.Get(); }

// Makes a display object for this form alone, not shared with the screen's map, which is why
// FormsByDisplay compares numbers and not pointers.
void TNVSFormInfo::AssignMonitor(TMonitor* AMonitor) { FDisplayInfo = std::make_unique<TNVSDisplayInfo>(AMonitor); }

TCustomForm* TNVSFormInfo::LiveForm() const {
    TCustomForm* form = FForm.Get();
    if (!form) throw EAccessViolation("Access violation: the form has been destroyed");
    return form;
}

int TNVSFormInfo::Width() const { return LiveForm()->Width(); }
int TNVSFormInfo::Height() const { return LiveForm()->Height(); }
int TNVSFormInfo::ClientWidth() const { return LiveForm()->ClientWidth(); }
int TNVSFormInfo::ClientHeight() const { return LiveForm()->ClientHeight(); }

std::string TNVSFormInfo::FormName() const {
    TCustomForm* form = LiveForm();
    // A form "frmMain" of class TfrmMain gives "frmMain:TfrmMain"; a nameless one gives
    // ":TfrmMain".
    return StringReplaceAll(form->Name() + ":" + form->ClassName(), " ", "");
}

TNVSScreenInfo::TNVSScreenInfo() { LoadInfo(); }

void TNVSScreenInfo::LoadInfo() {
    // The key is the monitor's position in the screen's list, from 0 to MonitorCount - 1;
    // FormsByDisplay goes by DisplayNum instead.
    for (int i = 0; i < Screen->MonitorCount(); ++i)
        FDisplayInfo[i] = std::make_unique<TNVSDisplayInfo>(Screen->Monitors(i));
    for (TCustomForm* form : Screen->FormList()) {
        if (TNVSProvider::FilterForm(form->Name())) {
            Logger->Debug("Form filtered =" + form->Name());
            continue;
        }
        auto info = std::make_unique<TNVSFormInfo>(form);
        info->AssignMonitor(form->Monitor());
        FFormInfo.push_back(std::move(info));
    }
}

// A form whose display is unknown belongs to no display.
int TNVSScreenInfo::FormsByDisplay(const TNVSDisplayInfo* ADisplayInfo, std::vector<TNVSFormInfo*>& ADisplayList) const {
    // Without the number test, a display numbered -1 would match the forms whose own display is
    // unknown, as they carry -1 too.
    if (!ADisplayInfo || ADisplayInfo->DisplayNum() < 0) return 0;
    int added = 0;
    for (const auto& info : FFormInfo) {
        if (info->DisplayInfo() && info->DisplayInfo()->DisplayNum() == ADisplayInfo->DisplayNum()) {
            // The list is not cleared first: with 2 pointers in it and 3 matches it ends with 5,
            // and 3 is returned. The pointers last as long as this snapshot keeps its form infos.
            ADisplayList.push_back(info.get());
            ++added;
        }
    }
    return added;
}

KIVO_IMPLEMENT_CLASS(TNVSRepoForm, "VCL.NV.SupportProvider")
KIVO_IMPLEMENT_CLASS(TNVSRepoDataModule, "VCL.NV.SupportProvider")
KIVO_IMPLEMENT_CLASS(TNVSProvider, "VCL.NV.SupportProvider")
KIVO_IMPLEMENT_CLASS(TNVSDisplayInfo, "VCL.NV.SupportProvider")
KIVO_IMPLEMENT_CLASS(TNVSFormInfo, "VCL.NV.SupportProvider")
KIVO_IMPLEMENT_CLASS(TNVSScreenInfo, "VCL.NV.SupportProvider")
