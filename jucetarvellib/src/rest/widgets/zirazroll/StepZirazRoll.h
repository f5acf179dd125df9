#pragma once

// The step ziraz roll ("pianoroll"): a grid of pitch rows (the lowest at the bottom) over
// steps, one step per parameter of its list. A step holds one note or a rest: its parameter's
// normalized value times the row count, rounded, is 0 for a rest, else the note's row counted
// from 1. A click on a cell puts the step's note there, or rests the step when its note is
// already there; a drag that goes on across steps puts their notes on the row under the
// pointer. "rows-count" gives the rows (12 by default). Twelve rows from C shade the rows of
// the black keys.
//
// Notes are drawn in the foreground colour over the background's, with a grid of "grid-color".
//
// Thread: the message thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class ZirazRoll : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    ZirazRoll(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
              const std::vector<int32_t>& paramIds, int rows);

    int Rows() const { return m_rows; }
    int Steps() const { return static_cast<int>(GetParamCount()); }
    // The step and the row (0 the lowest) under a point; false outside the grid.
    bool CellAt(juce::Point<int> point, int& step, int& row) const;
    // The row of the step's note, -1 for a rest or a step without parameter.
    int NoteRow(int step);
    // Puts the step's note on the row, -1 rests it.
    void SetNoteRow(int step, int row);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void PaintDrawables(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t id) override;

    juce::Colour gridColour{0x40ffffffu};

private:
    int m_rows;
    // The row a drag puts notes on and the last step it changed; -1 outside a drag.
    int m_dragRow = -1;
    int m_dragStep = -1;
};

} // namespace Tarvel::JuceTarvelLib
