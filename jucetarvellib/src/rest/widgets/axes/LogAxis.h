#pragma once

// A logarithmic axis (equaliser and filter screens): normalised positions to values.

namespace Tarvel::JuceTarvelLib
{

// Threads: a value free of shared state; the widgets use it on the message thread.
struct LogAxis
{
    float minValue = 0.0f;
    float maxValue = 0.0f;
    float offset = 0.0f; // decimal logarithm of the value at the start of the axis
    float span = 0.0f;   // decades the axis covers

    // x is clamped to 0 .. 1 (NaN counts as 0); the value is kept within minValue .. maxValue
    // (NaN gives minValue).
    float NormalizedToValue(float x) const;
};

} // namespace Tarvel::JuceTarvelLib
