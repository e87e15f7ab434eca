// Unit VCL.NV.SupportSessionDiff: the screen-difference analysis of one inspector step, read from
// the archive entry "Analysis/ScreenDiff/" + step GUID. The document is an array of screen objects,
// each with "ScreenName", "Score" and optionally "Diffs" (rectangles with "x", "y", "w", "h"), in
// exactly that order; anything else fails with the JSON reader's error.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rtl/Classes.h"
#include "rtl/RectF.h"
#include "rtl/Streams.h"

// The result for one screen.
class TNVSScreenDiffInfo : public TObject {
    KIVO_CLASS(TNVSScreenDiffInfo, TObject)
public:
    std::string ScreenName;
    double Score = 0;  // exactly 1: no differences
    // The differing regions in document order; null when the document has no "Diffs" for the screen.
    std::unique_ptr<std::vector<TRectF>> Diffs;
};

class TNVStepDiffAnalysis : public TObject {
    KIVO_CLASS(TNVStepDiffAnalysis, TObject)
public:
    TNVStepDiffAnalysis() = default;

    // Reads the document from the stream's position and adds one screen per element. Two screens
    // of one name raise EListError "Duplicates not allowed".
    void JsonLoad(TStream* AJsonStream);
    // The screen's result (still owned by the analysis); false when the analysis has no such screen.
    bool ScreenDiffInfo(const std::string& AScreenName, TNVSScreenDiffInfo*& AScreenDiffInfo) const;
    int ScreenCount() const { return static_cast<int>(FScreenList.size()); }

    // The pack's JSON convenience members: the object's own record form (it has no published
    // properties, so they carry only its "$type").
    std::string JSON();
    void SaveToJSONStream(TStream* AStream);
    void SaveToJSONFile(const std::string& AFileName);

private:
    std::map<std::string, std::unique_ptr<TNVSScreenDiffInfo>> FScreenList;
};
