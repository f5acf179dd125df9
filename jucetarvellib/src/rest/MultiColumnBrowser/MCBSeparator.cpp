/*
 * Turns an XML node into a template separator, and that template into placed copies for single
 * rows. Create reads the attributes, Clone copies look and orientation, and InitFromTemplate
 * copies the look, names the copy and ends in Place, which works out the bounds. Place takes the
 * row from m_row, not from InitFromTemplate's row argument, so SetRow has to come first.
 */
#include "rest/MultiColumnBrowser/MCBSeparator.h"

#include <cmath>

#include "CLog.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SShared;

MCBSeparator::MCBSeparator(const std::string& name, SShared* context)
    : SmartComponent(name)
    , m_context(context)
{
    SetLayoutMode(LayoutNone);
}

MCBSeparator::~MCBSeparator() = default;

MCBSeparator* MCBSeparator::Create(const rapidxml::xml_node<>& node, const std::string& name, SShared& context)
{
    auto separator = std::make_unique<MCBSeparator>(name, &context);
    separator->ReadAttributes(node);
    return separator.release();
}

void MCBSeparator::ReadAttributes(const rapidxml::xml_node<>& node)
{
    const rapidxml::xml_node<>* style = m_context != nullptr ? m_context->GetNodeStyle(&node) : nullptr;
    if (m_context != nullptr)
        m_listNames = m_context->GetStringListAttribute("list-names", &node, style, ";");
    if (m_listNames.empty())
        TLOG("GUI", CLog::Debug,
             "Mandatory attribute "
                 << "list-names"
                 << " not found or is empty for component : " << getName());
    // The null test comes first because the last argument dereferences m_context; without a
    // context the separator is horizontal.
    m_isVertical = m_context != nullptr &&
                   GetBoolAttributeOrDefault("is-vertical", &node, style, false, m_context->doubleConstants);
}

std::unique_ptr<MCBSeparator> MCBSeparator::Clone() const
{
    // The list names and the row stay behind: the copy starts with no names.
    auto clone = std::make_unique<MCBSeparator>("tmp", m_context);
    clone->CopyAttributesFrom(*this);
    clone->m_isVertical = m_isVertical;
    return clone;
}

void MCBSeparator::InitFromTemplate(const MCBSeparator& separatorTemplate, int64_t row, int rowHeight, int itemWidth,
                                    int64_t itemsPerLine)
{
    m_isVertical = separatorTemplate.m_isVertical;
    CopyAttributesFrom(separatorTemplate);
    const std::string name = separatorTemplate.getName().toStdString();
    setName(row == -1 ? name : name + "_" + std::to_string(row));
    Place(separatorTemplate, rowHeight, itemWidth, itemsPerLine);
}

void MCBSeparator::Place(const MCBSeparator& t, int rowHeight, int itemWidth, int64_t k)
{
    const float s = GetRenderScale();
    // Only the template's own bounds are scaled; rowHeight and itemWidth enter the sums as they
    // come.
    const auto scaled = [s](int v) { return static_cast<int64_t>(std::floor(static_cast<float>(v) * s)); };
    int64_t x = scaled(t.getX()), y = scaled(t.getY());
    const int64_t w = scaled(t.getWidth()), h = scaled(t.getHeight());
    if (k == -1)
        k = 0;
    // Horizontal with k = 3, row 5, y = 0 and rowHeight 20: q = 6 / 3 = 2, so y = 40, below the
    // second line. With k = 1, row 2 and h = 2: y = 3 * 20 + 2 * 2 = 64, the last term making room
    // for the separators above. With k = 0 the template's scaled position stands.
    if (k > 1)
    {
        const int64_t m = (m_row + 1) % k;
        const int64_t q = (m_row + 1) / k;
        if (m_isVertical)
        {
            x = (x + itemWidth) * m;
            y = (q - 1) * rowHeight + q * y;
        }
        else
            y = (y + rowHeight) * q;
    }
    else if (k == 1)
        y = (m_row + 1) * rowHeight + m_row * h;
    setBounds(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h));
    repaint();
}

} // namespace Tarvel::JuceTarvelLib
