/*
 * Builds the time-stamped step records of a session and the text its viewer shows for them.
 * Constructing a step stamps it with the current time and a new GUID; the store saves it through
 * the properties registered here, and reading it back replaces both with the stored values. Each
 * DisplayString starts with the DTSString prefix and adds its own tail, while the GUIDs in
 * screenshots and stream headers link a step to data kept in separate archive entries.
 */
#include "session/VCL.NV.SupportSession.Steps.h"

#include "rtl/DateUtils.h"

namespace {
constexpr const char* kUnit = "VCL.NV.SupportSession";
}

std::string SessionBookmarkLevelName(TNVSSessionBookmarkLevel ALevel) {
    switch (ALevel) {
        case sblInfo: return "Info";
        case sblWarn: return "Warn";
        case sblError: return "Error";
    }
    // A value outside the three levels gives an empty name.
    return {};
}

// [SECTION] Class descriptors: the published properties are the keys of each record

KIVO_BEGIN_CLASS(TNVSSessionStepBase, kUnit)
    KIVO_PROP(DTS);
    KIVO_PROP(ID);
    KIVO_PROP(SysGenerated);
KIVO_END_CLASS

KIVO_BEGIN_CLASS(TNVSSessionStepLog, kUnit)
    KIVO_PROP(StepMessage);
KIVO_END_CLASS

KIVO_BEGIN_CLASS(TNVSSessionScreenShot, kUnit)
    KIVO_PROP(FormName);
    // Only GUID text is recorded here; the image has its own archive entry, found again by this
    // GUID.
    KIVO_PROP(BitmapString);
KIVO_END_CLASS

KIVO_BEGIN_CLASS(TNVSSessionBookmark, kUnit)
    KIVO_PROP(Level);
KIVO_END_CLASS

KIVO_BEGIN_CLASS(TNVSSessionInfoStreamHeader, kUnit)
    KIVO_PROP(InfoStreamGuidString);
    KIVO_PROP(InfoStreamExtension);
KIVO_END_CLASS

KIVO_BEGIN_CLASS(TNVSSessionStepInfoStream, kUnit)
    KIVO_PROP_RO(InfoStreamHeader);
KIVO_END_CLASS

KIVO_IMPLEMENT_CLASS(TNVSSessionStepInfoTree, kUnit)

// [SECTION] Steps

TNVSSessionStepBase::TNVSSessionStepBase(bool ASysGenerated)
    : FDTS(Now()), FSysGenerated(ASysGenerated), FID(TGUID::NewGuid()) {}

std::string TNVSSessionStepBase::DTSString() const {
    // In this format nn is minutes and zzz milliseconds, so 42 ms after 9:05:07 shows as
    // 09:05:07.042.
    return "<FONT color=\"#003399\"  face=\"Consolas\" >" + FormatDateTime("hh:nn:ss.zzz", FDTS) + "</FONT> :: ";
}

TNVSSessionStepLog::TNVSSessionStepLog(const std::string& AStepMessage, bool ASysGenerated)
    : TNVSSessionStepBase(ASysGenerated), FStepMessage(AStepMessage) {}

std::string TNVSSessionStepLog::ReportHtmlText() const { return DTSString() + " : " + FStepMessage; }

std::string TNVSSessionStepLog::DisplayString() const { return DTSString() + FStepMessage; }

TNVSSessionScreenShot::TNVSSessionScreenShot(const std::string& AFormName, const std::string& AStepMessage,
                                             bool ASysGenerated)
    : TNVSSessionStepLog(AStepMessage, ASysGenerated), FFormName(AFormName), FBitmapGuid(TGUID::NewGuid()) {}

std::string TNVSSessionScreenShot::DisplayString() const {
    return DTSString() + FStepMessage + " " + FFormName + " Screen Shot ";
}

TNVSSessionBookmark::TNVSSessionBookmark(const std::string& AMessage) : TNVSSessionStepLog(AMessage, true) {}

std::string TNVSSessionBookmark::DisplayString() const {
    return DTSString() + SessionBookmarkLevelName(FBookmarkLevel) + " : " + FStepMessage;
}

TNVSSessionInfoStreamHeader::TNVSSessionInfoStreamHeader() : FStreamGuid(TGUID::NewGuid()) {}

std::string TNVSSessionInfoStreamHeader::InfoStreamFileName() const {
    // Storing and reading both derive the entry name from here, so GUID and extension must not
    // change in between. An empty extension leaves a trailing dot.
    return "InfoStreams/" + FStreamGuid.ToString() + "." + FStreamExtension;
}

TNVSSessionStepInfoStream::TNVSSessionStepInfoStream(const std::string& AStepMessage, const std::string& AStreamExtension)
    : TNVSSessionStepLog(AStepMessage, true), FInfoStreamHeader(new TNVSSessionInfoStreamHeader) {
    FInfoStreamHeader->SetInfoStreamExtension(AStreamExtension);
}

TNVSSessionStepInfoStream::~TNVSSessionStepInfoStream() { delete FInfoStreamHeader; }
