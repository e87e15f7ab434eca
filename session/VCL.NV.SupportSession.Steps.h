// The exceptions and steps of unit VCL.NV.SupportSession. A step is a time-stamped
// record of what happened while the inspector was open; its published properties are its record
// in the session archive, and DisplayString is what the session viewer shows.
#pragma once

#include <string>

#include "rtl/Classes.h"
#include "rtl/DateTime.h"
#include "rtl/GUID.h"
#include "rtl/SysUtils.h"

KIVO_EXCEPTION(ESupportSessionException, Exception);
KIVO_EXCEPTION(ESessionStepFromStoreUnknown, ESupportSessionException);
KIVO_EXCEPTION(ESessionInfoStreamNotFound, ESupportSessionException);
// An operation that needs the archive on a session that has none.
KIVO_EXCEPTION(ESessionNoStore, ESupportSessionException);

KIVO_ENUM(TNVSSessionBookmarkLevel, sblInfo, sblWarn, sblError)
// "Info", "Warn", "Error".
std::string SessionBookmarkLevelName(TNVSSessionBookmarkLevel ALevel);

// Base of every step: creation time, identity and who produced it.
class TNVSSessionStepBase : public TPersistent {
    KIVO_CLASS(TNVSSessionStepBase, TPersistent)
public:
    // A new GUID, the current local time, and ASysGenerated.
    explicit TNVSSessionStepBase(bool ASysGenerated);

    TDateTime DTS() const { return FDTS; }
    void SetDTS(TDateTime AValue) { FDTS = AValue; }
    bool SysGenerated() const { return FSysGenerated; }
    void SetSysGenerated(bool AValue) { FSysGenerated = AValue; }
    const TGUID& IDGUID() const { return FID; }
    void SetIDGUID(const TGUID& AValue) { FID = AValue; }
    // The key ID: braced GUID text; setting it parses the text (EConvertError on bad text).
    std::string ID() const { return FID.ToString(); }
    void SetID(const std::string& AValue) { FID = StringToGUID(AValue); }

    // The time of DTS as mark-up: <FONT color="#003399"  face="Consolas" >hh:nn:ss.zzz</FONT> :: 
    std::string DTSString() const;
    virtual std::string ReportHtmlText() const = 0;
    virtual std::string DisplayString() const = 0;

protected:
    TDateTime FDTS;
    bool FSysGenerated = false;
    TGUID FID;
};

// A step with a message; the plain log line of the session.
class TNVSSessionStepLog : public TNVSSessionStepBase {
    KIVO_CLASS(TNVSSessionStepLog, TNVSSessionStepBase)
public:
    TNVSSessionStepLog(const std::string& AStepMessage, bool ASysGenerated);

    const std::string& StepMessage() const { return FStepMessage; }
    void SetStepMessage(const std::string& AValue) { FStepMessage = AValue; }
    std::string ReportHtmlText() const override;
    std::string DisplayString() const override;

protected:
    std::string FStepMessage;
};

// A screenshot of one form; the image is stored in the session under BitmapGuid.
class TNVSSessionScreenShot : public TNVSSessionStepLog {
    KIVO_CLASS(TNVSSessionScreenShot, TNVSSessionStepLog)
public:
    TNVSSessionScreenShot(const std::string& AFormName, const std::string& AStepMessage, bool ASysGenerated);

    const std::string& FormName() const { return FFormName; }
    void SetFormName(const std::string& AValue) { FFormName = AValue; }
    const TGUID& BitmapGuid() const { return FBitmapGuid; }
    void SetBitmapGuid(const TGUID& AValue) { FBitmapGuid = AValue; }
    std::string BitmapString() const { return FBitmapGuid.ToString(); }
    void SetBitmapString(const std::string& AValue) { FBitmapGuid = StringToGUID(AValue); }
    std::string DisplayString() const override;

private:
    std::string FFormName;
    TGUID FBitmapGuid;
};

// A bookmark set by the user, with a level.
class TNVSSessionBookmark : public TNVSSessionStepLog {
    KIVO_CLASS(TNVSSessionBookmark, TNVSSessionStepLog)
public:
    explicit TNVSSessionBookmark(const std::string& AMessage);

    TNVSSessionBookmarkLevel Level() const { return FBookmarkLevel; }
    void SetLevel(TNVSSessionBookmarkLevel AValue) { FBookmarkLevel = AValue; }
    std::string DisplayString() const override;

private:
    TNVSSessionBookmarkLevel FBookmarkLevel = sblInfo;
};

// Names the archive entry that holds an information stream.
class TNVSSessionInfoStreamHeader : public TPersistent {
    KIVO_CLASS(TNVSSessionInfoStreamHeader, TPersistent)
public:
    TNVSSessionInfoStreamHeader();  // a new GUID, no extension

    const TGUID& InfoStreamGuid() const { return FStreamGuid; }
    void SetInfoStreamGuid(const TGUID& AValue) { FStreamGuid = AValue; }
    std::string InfoStreamGuidString() const { return FStreamGuid.ToString(); }
    void SetInfoStreamGuidString(const std::string& AValue) { FStreamGuid = StringToGUID(AValue); }
    const std::string& InfoStreamExtension() const { return FStreamExtension; }
    void SetInfoStreamExtension(const std::string& AValue) { FStreamExtension = AValue; }
    // "InfoStreams/" + braced GUID + "." + extension
    std::string InfoStreamFileName() const;

private:
    TGUID FStreamGuid;
    std::string FStreamExtension;
};

// Says that a block of data (an export) was stored in the session as an information stream.
class TNVSSessionStepInfoStream : public TNVSSessionStepLog {
    KIVO_CLASS(TNVSSessionStepInfoStream, TNVSSessionStepLog)
public:
    TNVSSessionStepInfoStream(const std::string& AStepMessage, const std::string& AStreamExtension);
    ~TNVSSessionStepInfoStream() override;

    TNVSSessionInfoStreamHeader* InfoStreamHeader() const { return FInfoStreamHeader; }

private:
    TNVSSessionInfoStreamHeader* FInfoStreamHeader;  // owned
};

// An information stream holding a hierarchical JSON export (shown as a tree).
class TNVSSessionStepInfoTree : public TNVSSessionStepInfoStream {
    KIVO_CLASS(TNVSSessionStepInfoTree, TNVSSessionStepInfoStream)
public:
    using TNVSSessionStepInfoStream::TNVSSessionStepInfoStream;
};
