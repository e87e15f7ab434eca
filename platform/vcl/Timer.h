// A message-loop timer: OnTimer is raised on the user-interface thread every Interval milliseconds.
#pragma once

#include <memory>

#include "rtl/Classes.h"

class QTimer;

class TTimer : public TComponent {
    KIVO_CLASS(TTimer, TComponent)
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    int Interval() const { return FInterval; }
    void SetInterval(int AValue);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool AValue);
    TNotifyEvent OnTimer;  // raised when set; the timer runs whenever Enabled and Interval > 0
    void Loaded() override;

private:
    void UpdateTimer();
    std::unique_ptr<QTimer> FTimer;
    int FInterval = 1000;
    bool FEnabled = true;
};
