// Unit VCL.NV.SupportSessionDiffWriter: computes the screen-difference analysis of an inspector step
// and stores it in the session's archive as "Analysis/ScreenDiff/" + the step's braced GUID, the
// document that TNVStepDiffAnalysis reads. The recording tool calls WriteStepScreenDiffAnalysis once
// the step and its before/after images are in the session.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "rtl/GUID.h"
#include "session/VCL.NV.SupportSessionDiffCompute.h"

class TBitmap;
class TNVSSession;
class TNVSSessionStepInspector;

// The result for one screen of a step.
struct TNVSScreenDiffEntry {
    std::string ScreenName;
    TNVSScreenCompare Compare;
};

// Bitmaps the caller already holds, by the GUID under which they are stored in the session. They
// are compared as they are; an image not given here is decoded from the session's stored PNG.
using TNVSScreenImages = std::map<TGUID, const TBitmap*>;

// The pixels of a bitmap, valid while the bitmap lives unchanged.
TNVSDiffImage DiffImageOf(const TBitmap& ABitmap);

// "Analysis/ScreenDiff/" + braced GUID.
std::string ScreenDiffAnalysisEntryName(const TGUID& AStepGuid);

// Compares every before/after pair of the step, in the step's order. A pair with neither image is
// left out, and so is a second pair of a screen name already compared (the reader refuses
// duplicate names); both are logged. A missing or unreadable image counts as an empty one.
std::vector<TNVSScreenDiffEntry> ComputeStepScreenDiffs(TNVSSession& ASession, const TNVSSessionStepInspector& AStep,
                                                        const TNVSScreenImages& AImages = {},
                                                        const TNVSScreenDiffOptions& AOptions = {});

// The analysis document: [{"ScreenName":…,"Score":…,"Diffs":[{"x":…,"y":…,"w":…,"h":…}]}].
std::string ScreenDiffAnalysisJson(const std::vector<TNVSScreenDiffEntry>& AScreens);

// Computes the step's analysis and appends it to the session's live archive. False (nothing
// written, logged) when the archive already holds an analysis for the step: the reader would only
// ever see the first. Raises ESessionNoStore on a session without archive and
// ESupportSessionException on a read-only one.
bool WriteStepScreenDiffAnalysis(TNVSSession& ASession, const TNVSSessionStepInspector& AStep,
                                 const TNVSScreenImages& AImages = {}, const TNVSScreenDiffOptions& AOptions = {});
