/*
 * Registers the published properties of the session step classes and builds the text shown for an
 * inspector step. The registration blocks name the properties that the class macros expose, and
 * the constructors set up each object's starting state. DisplayString joins the Disp helpers and
 * CompDisplayPath into one piece of FONT and BR markup, so the helpers must return complete,
 * closed tags.
 */
#include "session/VCL.NV.SupportSessionTypes.h"

namespace {
constexpr const char* kUnit = "VCL.NV.SupportSessionTypes";
}

KIVO_BEGIN_CLASS(TNVSSessionStepBitmap, kUnit)
    KIVO_PROP(BitmapGuid);
KIVO_END_CLASS

KIVO_BEGIN_CLASS(TNVSSessionScreenDiff, kUnit)
    KIVO_PROP(ScreenName);
    // The GUIDs are published through their string accessors; the setters parse the text back with
    // StringToGUID.
    KIVO_PROP(BeforeGuidStr);
    KIVO_PROP(AfterGuidStr);
KIVO_END_CLASS

KIVO_BEGIN_CLASS(TNVSSessionCompExport, kUnit)
    KIVO_PROP(TxtExport);
KIVO_END_CLASS

KIVO_BEGIN_CLASS(TNVSSessionStepInspector, kUnit)
    KIVO_PROP_RO(ScreenDiffs);
    KIVO_PROP(PropertyName);
    KIVO_PROP(PropertyValue);
    KIVO_PROP(CompPath);
    KIVO_PROP(PreviousValue);
KIVO_END_CLASS

TNVSSessionStepBitmap::TNVSSessionStepBitmap(const std::string& AStepMessage, TTMSFNCBitmap*, bool ASysGenerated)
    : TNVSSessionStepLog(AStepMessage, ASysGenerated), FBMGUID(TGUID::NewGuid()) {}

TNVSSessionScreenDiff::TNVSSessionScreenDiff(const std::string& AScreenName) : FScreenName(AScreenName) {}

// The list is created empty here and owned by the step, so ScreenDiffs() can be filled at once.
TNVSSessionStepInspector::TNVSSessionStepInspector(const std::string& AStepMessage, bool ASysGenerated)
    : TNVSSessionStepLog(AStepMessage, ASysGenerated), FScreenDiffs(std::make_unique<TNVSSessionScreenDiffList>()) {}

TNVSSessionStepInspector::~TNVSSessionStepInspector() = default;

std::string TNVSSessionStepInspector::CompDisplayPath() const {
    std::string path = StringReplaceAll(FCompPath, "|", " <FONT color=\"#FF0000\">\\</FONT> ");
    // Braces are replaced only when both kinds occur, so a lone one cannot leave a FONT tag
    // unbalanced. A closing brace opens the colour and an opening brace ends it: Form1|}TButton{
    // gives Form1, a red backslash, then TButton in dark red.
    if (path.find('}') != std::string::npos && path.find('{') != std::string::npos) {
        path = StringReplaceAll(path, "}", "<FONT color=\"#800000\">");
        path = StringReplaceAll(path, "{", "</FONT>");
    }
    return path;
}

std::string TNVSSessionStepInspector::DispPropertyName() const {
    return "<FONT color=\"#800000\"><B>Property Changed:</B> " + FPropertyName + "</FONT>";
}

std::string TNVSSessionStepInspector::DispPropertyPreviousValue() const {
    return "<FONT color=\"#993366\"><B>Before:</B> " + FPreviousValue + "</FONT>";
}

std::string TNVSSessionStepInspector::DispPropertyValue() const {
    return "<FONT color=\"#0000FF\"><B>After:</B> " + FPropertyValue + "</FONT>";
}

void TNVSSessionStepInspector::ScreensInit(TStringList*) {}

std::string TNVSSessionStepInspector::ReportHtmlText() const { return {}; }

std::string TNVSSessionStepInspector::DisplayString() const {
    return DTSString() + FStepMessage + "<BR>" + DispPropertyName() + "<BR>" + DispPropertyPreviousValue() + "<BR>" +
           DispPropertyValue() + " <BR> path= " + CompDisplayPath();
}
