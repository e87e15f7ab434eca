/*
 * Raises OnTimer from a QTimer, with the constructor, both setters and Loaded all ending in
 * UpdateTimer, which restarts the QTimer from the stored fields.
 */
#include "vcl/Timer.h"

#include <QTimer>

#include "vcl/Application.h"

KIVO_BEGIN_CLASS(TTimer, "Vcl.ExtCtrls")
    KIVO_PROP(Enabled).Default(true);
    KIVO_PROP(Interval).Default(1000);
    KIVO_PROP_FIELD(OnTimer);
KIVO_END_CLASS

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), FTimer(std::make_unique<QTimer>()) {
    // Qt's default coarse timers may be off by about 5%, or 50 ms at the default interval of 1000;
    // precise ones aim for millisecond accuracy.
    FTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(FTimer.get(), &QTimer::timeout, [this] {
        SafeDispatch(this, [this] { OnTimer(this); });
    });
    UpdateTimer();
}

TTimer::~TTimer() { FTimer->stop(); }

void TTimer::SetInterval(int AValue) {
    if (FInterval == AValue) return;
    FInterval = AValue;
    UpdateTimer();
}

void TTimer::SetEnabled(bool AValue) {
    if (FEnabled == AValue) return;
    FEnabled = AValue;
    UpdateTimer();
}

void TTimer::Loaded() {
    TComponent::Loaded();
    UpdateTimer();
}

void TTimer::UpdateTimer() {
    FTimer->stop();
    // A zero interval never fires; nothing fires while the form is being read.
    if (FEnabled && FInterval > 0 && !IsLoading()) FTimer->start(FInterval);
}
