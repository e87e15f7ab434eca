#include "SentroAccess.h"

#include "inspector/VCL.NV.KIVO.Sentro.h"
#include "model/VCL.NVKIVO.Repository.h"

TForm* SentroWindow() { return TNVKIVOSentroAPI::FindSentroForm(); }

TNVSSession* SentroSession() {
    TNVKIVOSentroForm* window = TNVKIVOSentroAPI::FindSentroForm();
    TNVCVSentro* controller = window ? window->UITools() : nullptr;
    return controller && controller->Repository() ? controller->Repository()->Session() : nullptr;
}
