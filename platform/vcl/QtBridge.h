// Platform-private glue between our classes and Qt: conversions and the event bridge.
// Only platform .cpp files include this header.
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QRect>
#include <QString>
#include <string>

#include "rtl/Types.h"
#include "rtl/UITypes.h"

class TFont;
class TControl;

inline QString QStr(const std::string& AText) { return QString::fromStdString(AText); }
inline std::string StdStr(const QString& AText) { return AText.toStdString(); }

QColor ToQColor(TColor AColor);
TColor FromQColor(const QColor& AColor);
// The Qt font for a font description; negative heights are character heights in pixels.
QFont ToQFont(const TFont& AFont);

inline QRect ToQRect(const TRect& R) { return QRect(R.Left, R.Top, R.Width(), R.Height()); }
inline TRect FromQRect(const QRect& R) { return Bounds(R.x(), R.y(), R.width(), R.height()); }

// Hands every event of a control's widget to TControl::WidgetEvent; ignores everything while the
// control is being destroyed.
class TWidgetBridge : public QObject {
public:
    explicit TWidgetBridge(TControl* AControl) : FControl(AControl) {}
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void Detach() { FControl = nullptr; }
    TControl* Control() const { return FControl; }

private:
    TControl* FControl;
};
