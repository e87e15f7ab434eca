// Small helpers shared by the files of unit VCL.NVKIVO.TI.DataSet (not part of its interface).
#pragma once

#include <functional>
#include <string>

#include "model/VCL.NV.Logger.h"
#include "rtl/Classes.h"

namespace nvkivo_dataset {

inline void Log(const std::string& AMsg) {
    if (Logger) Logger->Debug(AMsg);
}

// A click handler bound to a published method (its name is what inspectors show).
template <class T>
TNotifyEvent Handler(T* AObject, void (T::*AMethod)(TObject*), const char* AName) {
    TNotifyEvent event;
    event.Bind(AObject, AMethod, AName);
    return event;
}

inline TNotifyEvent Handler(std::function<void(TObject*)> ACode) {
    TNotifyEvent event;
    event.Bind(std::move(ACode));
    return event;
}

}  // namespace nvkivo_dataset
