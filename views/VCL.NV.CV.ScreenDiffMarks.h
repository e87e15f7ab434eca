// Unit VCL.NV.CV.ScreenDiffMarks: how the session viewer outlines the differing regions of a screen
// on its before and after screenshots. The regions come from the step's screen-difference analysis
// in screenshot pixels; the image control maps them to wherever and at whatever scale it draws the
// picture.
#pragma once

#include <vector>

#include "rtl/RectF.h"
#include "rtl/UITypes.h"

class TNVSScreenDiffInfo;
class TTMSFNCImage;

constexpr TColor DiffMarkColor = clRed;
constexpr int DiffMarkWidth = 2;
// The noise level a new detail view starts with: regions of 8 pixels or fewer are not outlined.
constexpr int DefaultDiffNoiseLevel = 8;

// Whether the analysis says the two screenshots differ (a score of exactly 1 means identical).
bool ScreenDiffers(const TNVSScreenDiffInfo& AInfo);
// The screen's regions, in the analysis's order, whose width times height is greater than
// ANoiseLevel; none when the analysis lists no regions. A region with one negative side has a
// negative area and is never outlined.
std::vector<TRectF> DiffRectsAboveNoise(const TNVSScreenDiffInfo& AInfo, int ANoiseLevel);
// Outlines each region on the image's picture.
void DrawDiffRects(TTMSFNCImage* AImage, const std::vector<TRectF>& ARects);
