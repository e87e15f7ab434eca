// The inspector controller: builds the contents of the inspector window (regions, tool bar, status
// bar, log panel, navigation tree, detail pane), creates the repository and loads the tree from it,
// opens the application's page and the inspectors that were open in the last run, and keeps tree
// and detail pane in step. Tools reach back into it through TNVSentroCVProxy. Beyond that it runs
// the window's pick, highlight and search.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "inspector/VCL.NVKIVO.SentroCV.DetailPane.h"
#include "inspector/VCL.NVKIVO.SentroCV.NavTree.h"
#include "inspector/VCL.NVKIVO.SentroCV.ToolPage.h"
#include "model/VCL.NV.SupportTypes.h"
#include "rtl/StringList.h"

class TForm;
class TEdit;
class TNVCVBookmarkPanel;
class TNVCVLogPanel;
class TNVCVSentro;
class TNVSRepoRoot;
class TTMSFNCSplitter;
class TTMSFNCStatusBarPanel;
class TTMSFNCTaskDialog;
class TControlPicker;
class TControlHighlight;
class TKeyWatch;

// The settings handed from a caller to the window and its controller; the caller owns them.
class TNVKIVOSentroOptions : public TObject {
    KIVO_CLASS(TNVKIVOSentroOptions, TObject)
public:
    explicit TNVKIVOSentroOptions(bool AReOpenInspectors) : FReOpenInspectors(AReOpenInspectors) {}

    int FormWidth() const { return FFormWidth; }
    void SetFormWidth(int AValue) { FFormWidth = AValue; }
    int FormHeight() const { return FFormHeight; }
    void SetFormHeight(int AValue) { FFormHeight = AValue; }
    bool ReOpenInspectors() const { return FReOpenInspectors; }
    void SetReOpenInspectors(bool AValue) { FReOpenInspectors = AValue; }

private:
    int FFormWidth = 480;
    int FFormHeight = 480;
    bool FReOpenInspectors;
};

// The narrow interface through which tools reach the controller. Components travel as the decimal
// text of their hash code.
class TNVSentroCVProxy : public TObject {
    KIVO_CLASS(TNVSentroCVProxy, TObject)
public:
    explicit TNVSentroCVProxy(TNVCVSentro* ASentroCV) : FSentroCV(ASentroCV) {}

    bool HashInTree(const std::string& ACompHashcode) const;
    // Shows, selects and inspects the component's node; nothing when it is not in the tree.
    void SwitchToHash(const std::string& ACompHashcode);
    // The repository root of the component's branch; false (ARepoRoot unchanged) when not found.
    bool RepoRootByHash(const std::string& ACompHashcode, TNVSRepoRoot*& ARepoRoot) const;
    // Rebuilds the children of the component's node from its item.
    void ReloadNodeByHash(const std::string& ACompHashcode);

private:
    TNVCVSentro* FSentroCV;  // not owned
};

class TNVCVSentro : public TObject {
    KIVO_CLASS(TNVCVSentro, TObject)
public:
    static constexpr const char* OpenInspectorsFileName = "open_inspectors.txt";

    // Builds everything with the controller's own options (open inspectors are not reopened).
    TNVCVSentro(TNVLayout* ALayout, TForm* AOwner);
    // With the caller's options (not owned); nil is logged and gives the controller's own.
    TNVCVSentro(TNVLayout* ALayout, TForm* AOwner, TNVKIVOSentroOptions* ASentroOptions);
    ~TNVCVSentro() override;

    // Opens or activates the detail tab of a tree node.
    void InspectNode(TTMSFNCTreeViewNode* ANode);
    void RestoreInspectors();
    void SaveOpenInspectors();
    // Runs the "Add Session Bookmark" dialog.
    void BookmarkClick(TObject* Sender);
    // The window has been hidden: highlight and pick stop.
    void WindowHidden();

    TNVSRepository* Repository() const { return FRepository.get(); }
    TNVCVNavTree* TreeDisp() const { return FTreeDisp.get(); }
    TNVCVDetailPane* PageDisp() const { return FPageDisp.get(); }
    TNVCVLogPanel* LogPanel() const { return FLogPanel.get(); }
    TNVCVToolBar* ToolBar() const { return FToolBar.Get(); }
    TNVSentroCVProxy* SentroProxy() const { return FSentroProxy.get(); }
    TNVKIVOSentroOptions* SentroOptions();
    TNVCVBookmarkPanel* BookmarkPanel() const;
    TTMSFNCTaskDialog* BookmarkDialog() const;
    // The open detail tabs by the decimal hash code of their component.
    const std::map<std::string, std::unique_ptr<TNVCVDetailTab>>& ComponentTabs() const { return FComponentTabs; }
    TNVCVDetailTab* TabOf(const std::string& AKey) const;
    const TStringList& OpenInspectors() const { return *FOpenInspectors; }
    const std::string& OpenInspectorsFilename() const { return FOpenInspectorsFilename; }
    // The text of the status line.
    std::string StatusText() const;
    TNVLayout* Region(const std::string& AName) const;

    // -- pick, highlight and search (the window's tool bar, after "Show Session" and "Bookmark")
    // While picking, the next click on a control of another form selects and inspects its node.
    void PickSet(bool AOn);
    bool Picking() const;
    // Outlining the hovered or selected node's control on its form.
    void HighlightSet(bool AOn);
    bool Highlighting() const { return FHighlightOn; }
    TControlHighlight* Highlight() const { return FHighlight.get(); }
    TEdit* SearchBox() const;
    // Filters the tree to the nodes whose name, class name or path contains AText (any case).
    void SearchSet(const std::string& AText);

private:
    void Construct();
    void BuildRegions();
    void BuildToolBar();
    void BuildStatusBar();
    void BuildSearchBox();
    void LoadRepository();
    void OpenInspectorsSetup();
    void ConnectEvents();
    void Show(const std::string& AMsg);

    void NodeClick(TObject* Sender, TTMSFNCTreeViewNode* ANode);
    void NodeSelected(TObject* Sender, TTMSFNCTreeViewNode* ANode);
    void DetailPageChange(TObject* Sender, TNVCVDetailTab* ATab);
    void DetailPageAdd(TObject* Sender, TNVCVDetailTab* ATab);
    void DetailPageClose(TObject* Sender, TNVCVDetailTab* ATab);
    void NodeReloaded(TObject* Sender);
    void BookmarkResult(TObject* Sender, int AModalResult);
    void BookmarkClosed(TObject* Sender);

    void PickClick(TObject* Sender);
    void Picked(TControl* AControl);
    void HighlightClick(TObject* Sender);
    void SearchClick(TObject* Sender);
    void NodeHovered(TObject* Sender, TTMSFNCTreeViewNode* ANode);
    void HighlightNode(TTMSFNCTreeViewNode* ANode);
    void SearchChange(TObject* Sender);
    bool SearchKey(int AKey);

    TNVLayout* FLayout;
    TForm* FOwner;
    std::unique_ptr<TNVSRepository> FRepository;
    std::map<std::string, std::unique_ptr<TNVCVDetailTab>> FComponentTabs;
    std::unordered_map<const TNVCVDetailTab*, std::string> FTabPaths;  // restore path of each tab
    TWeakRef<TNVLayout> FlytLeft, FlytClient, FlytMain, FlytTools, FlytStatus;
    TWeakRef<TTMSFNCSplitter> FsplitR;
    TWeakRef<TTMSFNCStatusBar> FSBNVTools;
    std::unique_ptr<TNVCVNavTree> FTreeDisp;
    std::unique_ptr<TNVCVDetailPane> FPageDisp;
    std::unique_ptr<TNVCVLogPanel> FLogPanel;
    TWeakRef<TNVCVToolBar> FToolBar;
    TWeakRef<TTMSFNCTaskDialog> FBookmarkDialog;
    TWeakRef<TNVCVBookmarkPanel> FBookmarkPanel;
    TNVKIVOSentroOptions* FSentroOptions = nullptr;
    std::unique_ptr<TNVKIVOSentroOptions> FOwnOptions;  // set when the controller made its options
    std::unique_ptr<TStringList> FOpenInspectors;
    std::string FOpenInspectorsFilename;
    std::unique_ptr<TNVSentroCVProxy> FSentroProxy;

    std::unique_ptr<TControlPicker> FPicker;
    std::unique_ptr<TControlHighlight> FHighlight;
    std::unique_ptr<TKeyWatch> FSearchKeys;
    TWeakRef<TEdit> FSearchBox;
    bool FHighlightOn = true;
};
