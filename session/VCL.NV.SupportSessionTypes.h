// Unit VCL.NV.SupportSessionTypes: the bitmap step, the screen before/after pair, the component
// export step and the inspector step that records one property change.
#pragma once

#include <memory>
#include <string>

#include "fnc/TMSFNCBitmap.h"
#include "fnc/TMSFNCTypes.h"
#include "rtl/StringList.h"
#include "session/VCL.NV.SupportSession.Steps.h"

// A step naming an image by GUID. Nothing creates one here, and the store does not restore it.
class TNVSSessionStepBitmap : public TNVSSessionStepLog {
    KIVO_CLASS(TNVSSessionStepBitmap, TNVSSessionStepLog)
public:
    // The bitmap is not kept.
    TNVSSessionStepBitmap(const std::string& AStepMessage, TTMSFNCBitmap* ABitmap, bool ASysGenerated);

    const TGUID& BMGuid() const { return FBMGUID; }
    std::string BitmapGuid() const { return FBMGUID.ToString(); }
    void SetBitmapGuid(const std::string& AValue) { FBMGUID = StringToGUID(AValue); }

private:
    TGUID FBMGUID;
};

// The screenshots of one screen taken before and after a property change.
class TNVSSessionScreenDiff : public TPersistent {
    KIVO_CLASS(TNVSSessionScreenDiff, TPersistent)
public:
    explicit TNVSSessionScreenDiff(const std::string& AScreenName = {});  // both GUIDs all-zero

    const std::string& ScreenName() const { return FScreenName; }
    void SetScreenName(const std::string& AValue) { FScreenName = AValue; }
    const TGUID& BeforeGuid() const { return FBeforeGuid; }
    void SetBeforeGuid(const TGUID& AValue) { FBeforeGuid = AValue; }
    const TGUID& AfterGuid() const { return FAfterGuid; }
    void SetAfterGuid(const TGUID& AValue) { FAfterGuid = AValue; }
    std::string BeforeGuidStr() const { return FBeforeGuid.ToString(); }
    void SetBeforeGuidStr(const std::string& AValue) { FBeforeGuid = StringToGUID(AValue); }
    std::string AfterGuidStr() const { return FAfterGuid.ToString(); }
    void SetAfterGuidStr(const std::string& AValue) { FAfterGuid = StringToGUID(AValue); }

private:
    std::string FScreenName;
    TGUID FBeforeGuid;
    TGUID FAfterGuid;
};

// The text form of a component, as component streaming writes it.
class TNVSSessionCompExport : public TNVSSessionStepLog {
    KIVO_CLASS(TNVSSessionCompExport, TNVSSessionStepLog)
public:
    using TNVSSessionStepLog::TNVSSessionStepLog;

    const std::string& TxtExport() const { return FCompExport; }
    void SetTxtExport(const std::string& AValue) { FCompExport = AValue; }

private:
    std::string FCompExport;
};

using TNVSSessionScreenDiffList = TTMSFNCObjectList<TNVSSessionScreenDiff>;

// One property change made through the object inspector, with a screenshot pair per screen.
class TNVSSessionStepInspector : public TNVSSessionStepLog {
    KIVO_CLASS(TNVSSessionStepInspector, TNVSSessionStepLog)
public:
    TNVSSessionStepInspector(const std::string& AStepMessage, bool ASysGenerated);
    ~TNVSSessionStepInspector() override;

    TNVSSessionScreenDiffList* ScreenDiffs() const { return FScreenDiffs.get(); }
    const std::string& PropertyName() const { return FPropertyName; }
    void SetPropertyName(const std::string& AValue) { FPropertyName = AValue; }
    const std::string& PropertyValue() const { return FPropertyValue; }
    void SetPropertyValue(const std::string& AValue) { FPropertyValue = AValue; }
    const std::string& CompPath() const { return FCompPath; }
    void SetCompPath(const std::string& AValue) { FCompPath = AValue; }
    const std::string& PreviousValue() const { return FPreviousValue; }
    void SetPreviousValue(const std::string& AValue) { FPreviousValue = AValue; }

    // CompPath with red backslashes between names and nameless components' classes in dark red.
    std::string CompDisplayPath() const;
    std::string DispPropertyName() const;
    std::string DispPropertyPreviousValue() const;
    std::string DispPropertyValue() const;
    // Called by the recording tool with the screen names before it fills ScreenDiffs; no effect.
    void ScreensInit(TStringList* AScreenList);

    std::string ReportHtmlText() const override;
    std::string DisplayString() const override;

private:
    std::unique_ptr<TNVSSessionScreenDiffList> FScreenDiffs;
    std::string FPropertyName;
    std::string FPropertyValue;
    std::string FCompPath;
    std::string FPreviousValue;
};
