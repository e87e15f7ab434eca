// The inspector window's contents: the detail pane with its tool pages and the tool contract, and
// the navigation tree. Each part has its own header; this one gathers them.
#pragma once

#include "inspector/VCL.NVKIVO.SentroCV.DetailPane.h"
#include "inspector/VCL.NVKIVO.SentroCV.NavTree.h"
#include "inspector/VCL.NVKIVO.SentroCV.ToolPage.h"
