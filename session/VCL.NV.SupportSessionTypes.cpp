#include "session/VCL.NV.SupportSessionTypes.h"

namespace {
constexpr const char* kUnit = "VCL.NV.SupportSessionTypes";
}

KIVO_BEGIN_CLASS(TNVSSessionStepBitmap, kUnit)
    c.Prop("BitmapGuid", &TNVSSessionStepBitmap::BitmapGuid, &TNVSSessionStepBitmap::SetBitmapGuid);
KIVO_END_CLASS

KIVO_BEGIN_CLASS(TNVSSessionScreenDiff, kUnit)
    c.Prop("ScreenName", &TNVSSessionScreenDiff::ScreenName, &TNVSSessionScreenDiff::SetScreenName);
    c.Prop("BeforeGuidStr", &TNVSSessionScreenDiff::BeforeGuidStr, &TNVSSessionScreenDiff::SetBeforeGuidStr);
    c.Prop("AfterGuidStr", &TNVSSessionScreenDiff::AfterGuidStr, &TNVSSessionScreenDiff::SetAfterGuidStr);
KIVO_END_CLASS

KIVO_BEGIN_CLASS(TNVSSessionCompExport, kUnit)
    c.Prop("TxtExport", &TNVSSessionCompExport::TxtExport, &TNVSSessionCompExport::SetTxtExport);
KIVO_END_CLASS

KIVO_BEGIN_CLASS(TNVSSessionStepInspector, kUnit)
    c.Prop("ScreenDiffs", &TNVSSessionStepInspector::ScreenDiffs, nullptr);
    c.Prop("PropertyName", &TNVSSessionStepInspector::PropertyName, &TNVSSessionStepInspector::SetPropertyName);
    c.Prop("PropertyValue", &TNVSSessionStepInspector::PropertyValue, &TNVSSessionStepInspector::SetPropertyValue);
    c.Prop("CompPath", &TNVSSessionStepInspector::CompPath, &TNVSSessionStepInspector::SetCompPath);
    c.Prop("PreviousValue", &TNVSSessionStepInspector::PreviousValue, &TNVSSessionStepInspector::SetPreviousValue);
KIVO_END_CLASS

TNVSSessionStepBitmap::TNVSSessionStepBitmap(const std::string& AStepMessage, TTMSFNCBitmap*, bool ASysGenerated)
    : TNVSSessionStepLog(AStepMessage, ASysGenerated), FBMGUID(TGUID::NewGuid()) {}

TNVSSessionScreenDiff::TNVSSessionScreenDiff(const std::string& AScreenName) : FScreenName(AScreenName) {}

TNVSSessionStepInspector::TNVSSessionStepInspector(const std::string& AStepMessage, bool ASysGenerated)
    : TNVSSessionStepLog(AStepMessage, ASysGenerated), FScreenDiffs(new TNVSSessionScreenDiffList(true)) {}

TNVSSessionStepInspector::~TNVSSessionStepInspector() { delete FScreenDiffs; }

std::string TNVSSessionStepInspector::CompDisplayPath() const {
    std::string path = StringReplaceAll(FCompPath, "|", " <FONT color=\"#FF0000\">\\</FONT> ");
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
