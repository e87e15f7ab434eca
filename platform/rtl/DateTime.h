// TDateTime: days since 30 December 1899, local time, with the time of day as the fraction.
#pragma once

#include "rtl/TypInfo.h"

// A double with its own type, so that run-time type information can tell a date-time from a float.
struct TDateTime {
    double Value = 0;
    constexpr TDateTime() = default;
    constexpr TDateTime(double AValue) : Value(AValue) {}  // NOLINT: a date-time is a double
    constexpr operator double() const { return Value; }    // NOLINT
    TDateTime& operator+=(double ADays) {
        Value += ADays;
        return *this;
    }
    TDateTime& operator-=(double ADays) {
        Value -= ADays;
        return *this;
    }
};

const TTypeInfo* TypeInfoOf(TDateTime*);
