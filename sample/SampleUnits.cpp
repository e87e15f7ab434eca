/*
 * Registers the sample's data module, form and frame classes, then its embedded form texts,
 * through the unit's start-up hook, before any of them is created by name.
 */
#include "SampleUnits.h"

#include "EmbeddedFormTexts_kivo_sample.h"
#include "dmKivoVCLU.h"
#include "frmFramedVCLU.h"
#include "frmKivoVCLU.h"
#include "frmSubFramedVCLU.h"
#include "rtl/TypInfo.h"

namespace {
void Initialize() {
    RegisterClasses({TdmKIVO::ClassInfo(), TfrmKIVOVCL::ClassInfo(), TFramedVCL::ClassInfo(),
                     TFrameSubFramedVCL::ClassInfo()});
    RegisterEmbeddedFormTexts_kivo_sample();
}
}  // namespace

const TUnitInit KIVO_Sample_Unit{"KIVO.VCL", &Initialize, nullptr};
