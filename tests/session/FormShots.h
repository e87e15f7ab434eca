// Form screenshots for the session tests: a small form with a label and a panel, its image as the
// session stores it, and an inspector step recorded with before/after pairs of such images.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fnc/TMSFNCBitmap.h"
#include "rtl/Streams.h"
#include "session/VCL.NV.SupportSession.h"
#include "session/VCL.NV.SupportSessionTypes.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

// A form with a label and a panel, painted the way the session's screenshots are.
struct TDiffForm {
    TDiffForm() : Form(TForm::CreateNew(nullptr)) {
        Form->SetBounds(0, 0, 360, 220);
        Label = new TLabel(Form.get());
        Label->SetParent(Form.get());
        Label->SetBounds(24, 20, 60, 16);
        Label->SetCaption("Customer");
        Panel = new TPanel(Form.get());
        Panel->SetParent(Form.get());
        Panel->SetParentBackground(false);
        Panel->SetCaption("");
        Panel->SetBounds(150, 70, 160, 100);
    }
    std::unique_ptr<TBitmap> Image() const { return Form->GetFormImage(); }

    std::unique_ptr<TForm> Form;
    TLabel* Label;
    TPanel* Panel;
};

inline std::unique_ptr<TTMSFNCBitmap> Stored(const TBitmap& AImage) {
    TMemoryStream png;
    AImage.SaveToStream(&png);
    const auto* bytes = static_cast<const uint8_t*>(png.Memory());
    return std::make_unique<TTMSFNCBitmap>(TBytes(bytes, bytes + png.Size()));
}

// A live session holding a before/after pair per screen and the inspector step naming them.
struct TRecording {
    // AFill completes the step before it is added (its record is written then).
    TNVSSessionStepInspector* AddStep(TNVSSession& ASession, const std::function<void(TNVSSessionStepInspector&)>& AFill = {}) {
        auto step = std::make_unique<TNVSSessionStepInspector>("Property changed", false);
        if (AFill) AFill(*step);
        for (auto& [name, before, after] : Pairs) {
            auto pair = std::make_unique<TNVSSessionScreenDiff>(name);
            pair->SetBeforeGuid(before);
            pair->SetAfterGuid(after);
            step->ScreenDiffs()->Add(std::move(pair));
        }
        TNVSSessionStepInspector* added = step.get();
        ASession.StepAdd(std::move(step));
        return added;
    }
    void AddPair(TNVSSession& ASession, const std::string& AName, const TBitmap* ABefore, const TBitmap* AAfter) {
        TGUID before = ABefore ? TGUID::NewGuid() : TGUID{}, after = AAfter ? TGUID::NewGuid() : TGUID{};
        if (ABefore) ASession.AddBitmap(Stored(*ABefore), before);
        if (AAfter) ASession.AddBitmap(Stored(*AAfter), after);
        Pairs.push_back({AName, before, after});
    }
    struct TPair {
        std::string Name;
        TGUID Before, After;
    };
    std::vector<TPair> Pairs;
};
