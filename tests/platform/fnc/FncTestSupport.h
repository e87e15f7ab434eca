// Shared fixture of the pack's control tests: a blank form that owns and parents the controls.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fnc/TMSFNCBitmap.h"
#include "fnc/TMSFNCCustomControl.h"
#include "rtl/Streams.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"

class FncFixture : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterFncClasses();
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
