/*
 * Drops difference regions whose area is not above the noise level and outlines regions as image
 * marks; at level 8 a 2 by 4 region goes and a 3 by 3 one stays.
 */
#include "views/VCL.NV.CV.ScreenDiffMarks.h"

#include "fnc/TMSFNCImage.h"
#include "session/VCL.NV.SupportSessionDiff.h"

bool ScreenDiffers(const TNVSScreenDiffInfo& AInfo) { return AInfo.Score != 1; }

std::vector<TRectF> DiffRectsAboveNoise(const TNVSScreenDiffInfo& AInfo, int ANoiseLevel) {
    std::vector<TRectF> rects;
    if (!AInfo.Diffs) return rects;
    for (const TRectF& r : *AInfo.Diffs)
        if (r.Width() * r.Height() > ANoiseLevel) rects.push_back(r);
    return rects;
}

void DrawDiffRects(TTMSFNCImage* AImage, const std::vector<TRectF>& ARects) {
    for (const TRectF& r : ARects) AImage->AddMark(r, DiffMarkColor, DiffMarkWidth);
}
