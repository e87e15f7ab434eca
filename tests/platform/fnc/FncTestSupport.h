// Helpers for the UI-pack control tests: a blank form that owns and parents the controls, screenshots
// of a control, pixel counts, and mouse input sent to a widget as the toolkit would deliver it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "fnc/TMSFNCBitmap.h"
#include "fnc/TMSFNCCustomControl.h"
#include "rtl/Streams.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"

class FncFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Form = TForm::CreateNew(nullptr);
        Form->SetBounds(0, 0, 480, 360);
    }
    void TearDown() override { delete Form; }

    template <class T>
    T* Make(TWinControl* AParent = nullptr) {
        auto* c = new T(Form);
        c->SetParent(AParent ? AParent : Form);
        return c;
    }

    // A PNG of one colour.
    static TBytes SolidPng(int AWidth, int AHeight, TColor AColor) {
        TBitmap bitmap(AWidth, AHeight);
        bitmap.Canvas()->Brush()->SetColor(AColor);
        bitmap.Canvas()->FillRect(Rect(0, 0, AWidth, AHeight));
        TBytesStream stream;
        bitmap.SaveToStream(&stream);
        return stream.Bytes();
    }

    // The colour at (X, Y) of the form as painted, in form coordinates.
    TColor PixelAt(int X, int Y) {
        std::unique_ptr<TBitmap> image = Form->GetFormImage();
        return image->Pixel(X, Y);
    }

    TForm* Form = nullptr;
};

// The same form, larger and white, with controls placed at given bounds.
class FncFormFixture : public FncFixture {
protected:
    void SetUp() override {
        FncFixture::SetUp();
        Form->SetBounds(0, 0, 520, 400);
        Form->SetColor(clWhite);
    }
    using FncFixture::Make;
    template <class T>
    T* Make(int ALeft, int ATop, int AWidth, int AHeight) {
        T* c = Make<T>();
        c->SetBounds(ALeft, ATop, AWidth, AHeight);
        return c;
    }
};

// The control as it is drawn now.
inline QImage GrabControl(TControl* AControl) {
    QApplication::processEvents();
    return AControl->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Saves the control's picture as a PNG in the test output folder (for a person to look at).
inline void SaveControlShot(TControl* AControl, const std::string& AFileName) {
    TBitmap bitmap;
    bitmap.SetImage(GrabControl(AControl));
    bitmap.SaveToFile(TestOutputDir() + "/" + AFileName);
}

inline int CountPixels(const QImage& AImage, const QRect& AArea, const std::function<bool(QRgb)>& AWanted) {
    int count = 0;
    const QRect area = AArea.intersected(AImage.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) count += AWanted(AImage.pixel(x, y)) ? 1 : 0;
    return count;
}

inline bool IsStrongRed(QRgb P) { return qRed(P) > 200 && qGreen(P) < 70 && qBlue(P) < 70; }
inline bool IsDark(QRgb P) { return qRed(P) < 110 && qGreen(P) < 110 && qBlue(P) < 110; }

inline void SendMouse(QWidget* AWidget, QEvent::Type AType, const QPoint& APos, Qt::MouseButton AButton = Qt::LeftButton) {
    const Qt::MouseButtons buttons = AType == QEvent::MouseButtonRelease || AType == QEvent::MouseMove ? Qt::NoButton : Qt::MouseButtons(AButton);
    QMouseEvent e(AType, QPointF(APos), QPointF(AWidget->mapToGlobal(APos)), AType == QEvent::MouseMove ? Qt::NoButton : AButton,
                  buttons, Qt::NoModifier);
    QApplication::sendEvent(AWidget, &e);
}

inline void ClickAt(QWidget* AWidget, const QPoint& APos) {
    SendMouse(AWidget, QEvent::MouseButtonPress, APos);
    SendMouse(AWidget, QEvent::MouseButtonRelease, APos);
}
