#pragma once

// One row of a matrix of on/off cells: the bits of one parameter drawn as image cells
// ("img-on", "img-off"), a click on a cell flipping its bit. MatrixHighlight holds the rows,
// draws the matrix's grid lines and highlights the row and column under the pointer, which the
// rows report to it as their listening parent.
//
// Thread: the message thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}
class BasicMidiAssignmentManager;

class MatrixLine : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static constexpr int kMaxColumns = 24;

    MatrixLine(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId,
               int columnCount, int mask, bool mouseToParent);

    // The "matrixline" element. Errors are Tarvel::CException.
    static std::unique_ptr<MatrixLine> Create(const XmlNode& node, const std::string& name,
                                              DeclarativeUI::SShared& context,
                                              DeclarativeUI::IParameterControllerGenerator* generator,
                                              BasicMidiAssignmentManager* midiManager);
    // The mask reduced to the low column-count bits; none for a count outside 1 .. 24.
    static int ReduceMask(int mask, int columnCount);

    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenLayout() override;
    void PaintDrawables(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void UpdateViewFromModel(int32_t id) override;

    // The column a press at x falls in (before the mask).
    int ColumnAt(float x) const;
    int GetBits();
    int GetMask() const { return m_mask; }
    int GetColumnCount() const { return m_columnCount; }
    float GetCellSpacing() const { return m_cellSpacing; }
    int GetRowHeight() const { return m_rowHeight; }

private:
    int32_t m_paramId;
    int m_mask;
    int m_columnCount;
    float m_cellSpacing = 0.f;
    int m_rowHeight = 0;
    bool m_mouseToParent;
};

class MatrixHighlight : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    MatrixHighlight(const std::string& name, int columnCount, juce::Colour highlightColour, juce::Colour lineColour);

    // The "matrixhighlight" element.
    static std::unique_ptr<MatrixHighlight> Create(const XmlNode& node, const std::string& name,
                                                   DeclarativeUI::SShared& context);

    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenLayout() override;
    void PaintDrawables(juce::Graphics& g) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;

    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* row, const juce::MouseEvent& e) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* row, const juce::MouseEvent& e) override;
    void onSmartComponentMouseMove(DeclarativeUI::SmartComponent* row, const juce::MouseEvent& e) override;

    int GetHoveredColumn() const { return m_hoveredColumn; }
    int GetHoveredRowTop() const { return m_hoveredRowTop; }
    bool IsHovered() const { return m_hovered; }
    const std::vector<int>& GetColumnCentres() const { return m_columnCentres; }
    const std::vector<int>& GetRowTops() const { return m_rowTops; }

private:
    int m_columnCount;
    int m_rowCount = 0;
    int m_hoveredColumn = 0;
    int m_hoveredRowTop = 0;
    bool m_hovered = false;
    float m_cellSpacing = 0.f;
    int m_rowHeight = 0;
    int m_left = 0;
    std::vector<int> m_columnCentres;
    std::vector<int> m_rowTops;
    juce::Colour m_lineColour;
    juce::Colour m_highlightColour;
};

} // namespace Tarvel::JuceTarvelLib
