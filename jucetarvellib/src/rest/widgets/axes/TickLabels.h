#pragma once

// Bar-and-beat labels of a synchronised time ruler and the label density that fits its width.
// Bars and beats count from 1.

#include <array>
#include <string>

namespace Tarvel::JuceTarvelLib
{

// A bar of 8 eighths (6 in triplet): the bar alone at its start, "bar.beat" on even ticks of
// a straight ruler, empty otherwise.
std::string FormatTickLabelEighths(int tick, bool triplet);
// A bar of 16 sixteenths (12 in triplet), 4 (3) per beat: "bar", "bar.beat" or
// "bar.beat.sixteenth".
std::string FormatTickLabelSixteenths(int tick, bool triplet);
// A bar of 32 thirty-seconds (24 in triplet), 8 (6) per beat; odd ticks within a quarter bar
// get no label.
std::string FormatTickLabelThirtySeconds(int tick, bool triplet);

// Bars, beats, eighths, sixteenths, thirty-seconds.
enum LabelLevel
{
    LabelBars = 0,
    LabelBeats,
    LabelEighths,
    LabelSixteenths,
    LabelThirtySeconds,
    LabelLevelCount
};
using LabelLevels = std::array<bool, LabelLevelCount>;

// The finest levels whose labels (30 pixels each) fit into 70 % of width, for a ruler of
// `ticks` ticks with `division` ticks per bar. Bars are always labelled.
void ChooseLabelLevels(LabelLevels& levels, int division, int ticks, int width);

} // namespace Tarvel::JuceTarvelLib
