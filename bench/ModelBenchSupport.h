// Shared by the inspection-model benchmarks: a big form of nested panels, the model's units, and a
// way to drop the log lines that pile up while no message loop runs.
#pragma once

#include <string>
#include <vector>

#include "model/VCL.NV.Logger.h"
#include "model/VCL.NVKIVO.Registry.h"
#include "rtl/UnitInit.h"
#include "vcl/Application.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

inline void EnsureModelUnits() {
    static const bool done = [] {
        RunUnitInitializations({VCL_NV_Logger_Unit, VCL_NVKIVO_Registry_Unit});
        TLogMessageEvent discard;
        discard.Bind([](TNVLogList) {});
        Logger->SetLogReceiver(discard);
        return true;
    }();
    (void)done;
}

// Hands the queued log lines to the discarding receiver, as the delivery timer would.
inline void DrainLog() { dynamic_cast<TNVLogger*>(Logger.get())->DeliverNow(); }

// A form of ACount components: panels nested at most AMaxDepth deep, with labels and edits on them;
// every fourth component is a nameless label. The form is owned by the application.
inline TForm* BuildBigForm(int ACount, const std::string& AName, int AMaxDepth = 8) {
    TForm* form = TForm::CreateNew(Application);
    form->SetName(AName);
    form->SetBounds(0, 0, 960, 720);
    struct TSlot {
        TWinControl* Panel;
        int Depth;
    };
    std::vector<TSlot> panels{{form, 0}};
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFFFF;
    };
    for (int i = 0; i < ACount; ++i) {
        const size_t host = next() % panels.size();
        TWinControl* parent = panels[host].Panel;
        TControl* control;
        if (i % 4 == 0) {
            control = new TLabel(form);  // nameless
        } else if (i % 4 == 1 && panels[host].Depth < AMaxDepth) {
            auto* panel = new TPanel(form);
            panel->SetName("pnl" + std::to_string(i));
            panels.push_back({panel, panels[host].Depth + 1});
            control = panel;
        } else {
            auto* edit = new TEdit(form);
            edit->SetName("edt" + std::to_string(i));
            control = edit;
        }
        control->SetBounds(static_cast<int>(next() % 200), static_cast<int>(next() % 150), 40, 20);
        control->SetParent(parent);
    }
    return form;
}
