/*
 * Shows the bits of one parameter as a row of on/off image cells and flips a bit per click; a
 * holder component draws grid lines through such rows and a crosshair at the pointer. Layout
 * computes the cell spacing that both painting and hit testing use, so it has to run before either
 * gives useful results. The bits are not cached but read from the controller, so a model
 * notification needs only a repaint. Pointer moves go from a row to its listeners, where the
 * holder turns them into a hovered column and row top.
 */
#include "rest/widgets/bars/MatrixLine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "CException.h"
#include "CLog.h"
#include "core/binding/MidiAssignable.h"
#include "core/binding/ParametersAttributes.h"
#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// Plain leading decimal digits; the default without any.
int PlainInt(const XmlNode& node, std::string_view name, int defaultValue)
{
    const XmlAttribute* attribute = FindAttribute(node, name);
    if (attribute == nullptr)
        return defaultValue;
    const std::string text(ValueOf(*attribute));
    // strtol stops at the first character that is no digit, so "12px" gives 12; the default stands
    // for an absent attribute, while text without leading digits gives 0.
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

std::string Expanded(SShared& context, const XmlAttribute* attribute)
{
    return attribute != nullptr ? context.ExpandConstants(std::string(ValueOf(*attribute))) : std::string();
}
} // namespace

MatrixLine::MatrixLine(const std::string& name, IParameterControllerGenerator* generator, int32_t paramId,
                       int columnCount, int mask, bool mouseToParent)
    : SmartComponent(name)
    , IViewControlled(generator, paramId, this)
    , m_paramId(paramId)
    , m_mask(ReduceMask(mask, columnCount))
    , m_columnCount(columnCount)
    , m_mouseToParent(mouseToParent)
{
}

int MatrixLine::ReduceMask(int mask, int columnCount)
{
    // With an empty mask no cell is drawn and no press changes a bit.
    if (columnCount < 1 || columnCount > kMaxColumns)
        return 0;
    // The shift pushes the bits above the column count out of the 24-bit window and brings the
    // rest back. For 4 columns and mask 0x1F the shift is 20: 0x1F00000 is cut to 0xF00000 and
    // returns as 0xF.
    const unsigned shift = static_cast<unsigned>(kMaxColumns - columnCount) % 32u;
    return static_cast<int>(((static_cast<uint32_t>(mask) << shift) & 0xFFFFFFu) >> shift);
}

std::unique_ptr<MatrixLine> MatrixLine::Create(const XmlNode& node, const std::string& name, SShared& context,
                                               IParameterControllerGenerator* generator,
                                               BasicMidiAssignmentManager* midiManager)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    const XmlNode* style = context.GetNodeStyleOrThrow(node);
    std::string onImage, offImage;
    // One path yields both names, so "led" gives "ledOn.png" and "ledOff.png". The two single
    // attributes are read afterwards because each may replace its own half.
    if (const XmlAttribute* path = GetAttribute("img-path", &node, style))
    {
        const std::string base = Expanded(context, path);
        onImage = base + "On.png";
        offImage = base + "Off.png";
    }
    if (const XmlAttribute* on = GetAttribute("img-on", &node, style))
        onImage = Expanded(context, on);
    if (const XmlAttribute* off = GetAttribute("img-off", &node, style))
        offImage = Expanded(context, off);
    const int columns = PlainInt(node, "nb-column", kMaxColumns);
    int mask = 0;
    if (const XmlAttribute* maskAttribute = GetAttribute("mask", &node, style))
    {
        const std::string text = Expanded(context, maskAttribute);
        // Base 0 lets the text choose its notation: "0xFF" is read as hexadecimal, a leading 0 as
        // octal, the rest as decimal.
        mask = static_cast<int>(std::strtol(text.c_str(), nullptr, 0));
        // A mask of 0 is only logged; the line is still built, without visible cells.
        if (mask == 0)
            TLOG("description", CLog::Warning, "unknown mask :" << text);
    }
    const bool mouseToParent =
        GetBoolAttributeOrDefault("mouse-to-parent", &node, style, true, context.doubleConstants);
    // A row binds one parameter: the first of a list, or the single id when the list is empty.
    const int32_t id = parameters.paramIds.empty() ? parameters.paramId : parameters.paramIds.front();
    auto line = std::make_unique<MatrixLine>(name, generator, id, columns, mask, mouseToParent);
    MidiAssignable::Init(*line, midiManager, line.get());
    // An unset image name is accepted and leaves those cells blank, whereas a name that cannot be
    // loaded ends the creation; the unique_ptr then frees the line.
    if (!onImage.empty() && !line->SetImageAttribute("img-on", onImage, false))
        THROW_TARVEL_EXCEPTION("Can't find image " + onImage + " for matrixline " + name);
    if (!offImage.empty() && !line->SetImageAttribute("img-off", offImage, false))
        THROW_TARVEL_EXCEPTION("Can't find image " + offImage + " for matrixline " + name);
    return line;
}

void MatrixLine::UpdateAfterChildrenLoading()
{
    if (!m_mouseToParent)
        return;
    // A parent of another type, or none, gives null here, and the row then works without a
    // listener.
    if (auto* listener = dynamic_cast<ISmartComponentListener*>(getParentComponent()))
        AddListener(this, listener);
}

void MatrixLine::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    m_rowHeight = getHeight();
    // A single column has nothing to space: its one cell spans the row.
    if (m_columnCount > 1)
        m_cellSpacing = static_cast<float>(getWidth() - (m_rowHeight / 2) * 2) / static_cast<float>(m_columnCount - 1);
    else
        m_cellSpacing = static_cast<float>(std::max(1, getWidth()));
    UpdateViewFromModel(m_paramId);
}

void MatrixLine::UpdateViewFromModel(int32_t)
{
    repaint();
}

// The value is cast without scaling, so the parameter has to carry the bit set as a whole number.
// A float holds whole numbers up to 2^24 exactly, which covers the 24 columns.
int MatrixLine::GetBits()
{
    if (CurrentParamId() == -1)
        return 0;
    return static_cast<int>(GetParameterController(CurrentParamId()).GetNormalizedValue());
}

void MatrixLine::PaintDrawables(juce::Graphics& g)
{
    const int bits = GetBits();
    const juce::Image on = GetImageAttribute("img-on");
    const juce::Image off = GetImageAttribute("img-off");
    for (int i = 0; i < m_columnCount && i < kMaxColumns; ++i)
    {
        // A masked-out column leaves a gap; its neighbours keep their own positions.
        if ((m_mask & (1 << i)) == 0)
            continue;
        const juce::Image& image = (bits & (1 << i)) != 0 ? on : off;
        if (!image.isValid())
            continue;
        const int x = static_cast<int>(m_cellSpacing * static_cast<float>(i));
        // The width is cut at the right edge. With width 300, height 21 and 11 columns the last
        // cell starts at 280 and gets 20 pixels instead of 21.
        const int w = m_columnCount == 1 ? getWidth() : std::min(m_rowHeight, getWidth() - x);
        g.drawImage(image, x, 0, w, m_rowHeight, 0, 0, image.getWidth(), image.getHeight());
    }
}

int MatrixLine::ColumnAt(float x) const
{
    if (m_cellSpacing <= 0.f)
        return 0;
    // Each column begins a quarter of the row height before its drawn cell. With height 20 and
    // spacing 28, x = 23 gives (5 + 23) / 28 = 1, although cell 1 is drawn from 28.
    return static_cast<int>((static_cast<float>(m_rowHeight / 4) + x) / m_cellSpacing);
}

void MatrixLine::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    const int column = ColumnAt(e.position.x);
    // XOR changes the pressed bit alone: bits 0101 and column 1 give 0111, and a second press
    // gives 0101 again.
    if (column >= 0 && (m_mask & (1 << (column % 32))) != 0)
        SetAllParamsValue(static_cast<float>(GetBits() ^ (1 << column)), true);
    SmartComponent::mouseDown(e);
}

void MatrixLine::mouseMove(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    // The loop runs over a local copy, so a listener may add or remove itself during the call.
    const std::vector<ISmartComponentListener*> listeners = GetListeners();
    for (ISmartComponentListener* listener : listeners)
        listener->onSmartComponentMouseMove(this, e);
    SmartComponent::mouseMove(e);
}

void MatrixLine::mouseEnter(const juce::MouseEvent& e)
{
    // Without mouse-to-parent the base handler is left out for enter and exit, while moves are
    // still reported to whatever listeners exist.
    if (m_mouseToParent)
        SmartComponent::mouseEnter(e);
}

void MatrixLine::mouseExit(const juce::MouseEvent& e)
{
    if (m_mouseToParent)
        SmartComponent::mouseExit(e);
}

// The count is raised to 0 before it becomes a vector size, because a negative one would convert
// to a huge unsigned number.
MatrixHighlight::MatrixHighlight(const std::string& name, int columnCount, juce::Colour highlightColour,
                                 juce::Colour lineColour)
    : SmartComponent(name)
    , ISmartComponentListener(name)
    , m_columnCount(std::max(0, columnCount))
    , m_columnCentres(static_cast<size_t>(std::max(0, columnCount)), 0)
    , m_lineColour(lineColour)
    , m_highlightColour(highlightColour)
{
}

std::unique_ptr<MatrixHighlight> MatrixHighlight::Create(const XmlNode& node, const std::string& name, SShared& context)
{
    const int columns = PlainInt(node, "columns", 0);
    const juce::Colour highlight =
        TColour::GetColourAttributeOrDefault("hl-color", &node, nullptr, juce::Colour(0u), context);
    const juce::Colour line = TColour::GetColourAttributeOrDefault("color", &node, nullptr, juce::Colour(0u), context);
    return std::make_unique<MatrixHighlight>(name, columns, highlight, line);
}

void MatrixHighlight::UpdateAfterChildrenLoading()
{
    // The rows exist only once the children are loaded, so the geometry is computed again from
    // here.
    m_rowCount = getNumChildComponents();
    m_rowTops.assign(static_cast<size_t>(m_rowCount), 0);
    UpdateChildrenLayout();
}

void MatrixHighlight::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    if (getNumChildComponents() == 0)
        return;
    // The first row stands for the whole matrix: its left edge, width and height place the
    // columns, so the rows are expected to share them.
    const juce::Component* first = getChildComponent(0);
    m_left = first->getX();
    m_rowHeight = first->getHeight();
    m_cellSpacing = m_columnCount > 1 ? static_cast<float>(first->getWidth() - first->getHeight()) /
                                            static_cast<float>(m_columnCount - 1)
                                      : static_cast<float>(first->getWidth());
    m_rowTops.resize(static_cast<size_t>(getNumChildComponents()));
    for (int i = 0; i < getNumChildComponents(); ++i)
        m_rowTops[static_cast<size_t>(i)] = getChildComponent(i)->getY();
    // With left edge 10, row height 20 and spacing 28, column 2 has its centre at 10 + 56 + 10 =
    // 76.
    for (int i = 0; i < m_columnCount; ++i)
        m_columnCentres[static_cast<size_t>(i)] =
            m_rowHeight / 2 + static_cast<int>(static_cast<float>(i) * m_cellSpacing) + m_left;
}

void MatrixHighlight::PaintDrawables(juce::Graphics& g)
{
    if (m_columnCount <= 0 || m_rowTops.empty())
        return;
    // Line thickness follows the height: 400 pixels give 2, and the highlight is drawn at twice
    // that.
    const float b = static_cast<float>(getHeight()) * 0.005f;
    const float bottom = static_cast<float>(m_rowTops.back() + m_rowHeight / 2);
    const float w = static_cast<float>(getWidth());
    g.setColour(m_lineColour);
    for (const int x : m_columnCentres)
        g.drawLine(static_cast<float>(x), 0.f, static_cast<float>(x), bottom, b);
    for (const int top : m_rowTops)
    {
        const float y = static_cast<float>(top + m_rowHeight / 2);
        g.drawLine(0.f, y, w, y, b);
    }
    // Without hover the highlight lines are still drawn, but in a fully transparent colour.
    g.setColour(m_hovered ? m_highlightColour : juce::Colour(0x00FFFFFFu));
    if (m_hoveredColumn >= 0 && m_hoveredColumn < m_columnCount)
    {
        const float x = static_cast<float>(m_columnCentres[static_cast<size_t>(m_hoveredColumn)]);
        g.drawLine(x, 0.f, x, bottom, 2.f * b);
    }
    const float y = static_cast<float>(m_rowHeight / 2 + m_hoveredRowTop);
    g.drawLine(0.f, y, w, y, 2.f * b);
}

void MatrixHighlight::mouseEnter(const juce::MouseEvent& e)
{
    m_hovered = true;
    repaint();
    SmartComponent::mouseEnter(e);
}

void MatrixHighlight::mouseExit(const juce::MouseEvent& e)
{
    m_hovered = false;
    repaint();
    SmartComponent::mouseExit(e);
}

void MatrixHighlight::onSmartComponentMouseEnter(SmartComponent*, const juce::MouseEvent&)
{
    m_hovered = true;
}

void MatrixHighlight::onSmartComponentMouseExit(SmartComponent*, const juce::MouseEvent&)
{
    m_hovered = false;
}

void MatrixHighlight::onSmartComponentMouseMove(SmartComponent* row, const juce::MouseEvent& e)
{
    // Neighbouring columns meet halfway. With spacing 28 the reach is 14, so at x = 24 the centres
    // 10 and 38 both match and the lower column wins.
    const float half = std::round(m_cellSpacing) * 0.5f;
    int column = -1;
    for (int i = 0; i < m_columnCount; ++i)
        if (std::abs(static_cast<float>(m_columnCentres[static_cast<size_t>(i)]) - e.position.x) <= half)
        {
            column = i;
            break;
        }
    const int top = row->getY();
    // Moves within the same cell cause no repaint.
    if (column != m_hoveredColumn || top != m_hoveredRowTop)
    {
        m_hoveredColumn = column;
        m_hoveredRowTop = top;
        repaint();
    }
    SmartComponent::mouseMove(e);
}

} // namespace Tarvel::JuceTarvelLib
