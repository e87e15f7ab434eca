/*
 * Finds the open inspector window through its API on every call and steps from there to
 * controller, repository and session, answering null where a link is missing.
 */
#include "SentroAccess.h"

#include "inspector/VCL.NV.KIVO.Sentro.h"
#include "model/VCL.NVKIVO.Repository.h"

TForm* SentroWindow() { return TNVKIVOSentroAPI::FindSentroForm(); }

TNVCVSentro* SentroController() {
    TNVKIVOSentroForm* window = TNVKIVOSentroAPI::FindSentroForm();
    return window ? window->UITools() : nullptr;
}

TNVSSession* SentroSession() {
    TNVCVSentro* controller = SentroController();
    return controller && controller->Repository() ? controller->Repository()->Session() : nullptr;
}
