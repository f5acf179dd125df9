#pragma once

// What every keyboard widget answers: the velocity of a press at height y of a key.

namespace Tarvel::JuceTarvelLib
{

// Threads: message thread, as every widget.
class IKeyboard
{
public:
    virtual ~IKeyboard() = default;
    // 1 to 127 from y / keyHeight; a black key reaches 127 sooner unless its zone is ignored.
    virtual int ComputeVelocity(bool isBlackKey, bool ignoreBlackKeyZone, const int& y, const int& keyHeight) = 0;

    // Pitch classes 0, 2, 4, 5, 7, 9 and 11.
    static bool IsWhiteNote(int note)
    {
        switch (((note % 12) + 12) % 12)
        {
        case 1:
        case 3:
        case 6:
        case 8:
        case 10:
            return false;
        default:
            return true;
        }
    }
    // A velocity 1..127 from a ratio clamped to [1/127, 1].
    static int VelocityFromRatio(float ratio)
    {
        constexpr float kMin = 0.007874016f;
        if (!(ratio >= kMin))
            ratio = kMin;
        if (ratio > 1.0f)
            ratio = 1.0f;
        return static_cast<int>(ratio * 127.0f);
    }
};

inline constexpr float kVelocityToValue = 0.007874016f;

} // namespace Tarvel::JuceTarvelLib
