/*
 * Draws a title band and column titles, and turns clicks on each column's child components into
 * sort and option notifications. Loading looks the children up by name and registers this object
 * as their listener, so the columns must exist before then. A click changes the column's state,
 * recolours the columns through the active-column setter and informs the listeners. Layout
 * computes the column positions that painting reads, and painting does nothing until loading has
 * finished.
 */
#include "core/lists/ResultListHeader.h"
#include "core/widgets/windows/ModalMenu.h"
#include "JuceText.h"

#include <algorithm>

#include "CLog.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TFont.h"
#include "core/widgets/buttons/Button.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

namespace
{

// A failed font lookup is logged and leaves the default font, so painting goes on. The 0.1 floor
// keeps the height positive when the component's width, and with it the computed size, is 0.
juce::Font HeaderFont(const std::string& name, float pointHeight)
{
    juce::Font font;
    try
    {
        font = TFont::GetInstance()->GetFont(name);
    }
    catch (const std::exception& error)
    {
        CLog::Log("gui", CLog::Warning, std::string("Result list header font: ") + error.what());
    }
    return font.withPointHeight(std::max(pointHeight, 0.1f));
}

// Default for m_menuShower; the click handler takes the result as an item id and anything below 1
// as no choice.
int ShowMenuSynchronously(const juce::PopupMenu& menu, juce::Component& target)
{
    juce::PopupMenu shown(menu);
    return ShowMenuModally(shown, juce::PopupMenu::Options().withTargetComponent(&target));
}

} // namespace

ResultListHeader::ResultListHeader(const std::string& name, const ResultListStyle& style)
    : SmartComponent(name)
    , ISmartComponentListener(name + "_Listener")
    , m_displayTitle(style.displayTitle)
    , m_titleColour(style.titleColour)
    , m_headerColour(style.headerColour)
    , m_barColour(style.barColour)
    , m_subtitleColour(style.textActiveColour)
    , m_inactiveColour(style.secondaryTextColour)
    , m_titleFontName(style.titleFontName)
    , m_fontName(style.fontName)
    , m_titleFontSize(style.titleFontSize)
    , m_fontSize(style.fontSize)
    , m_sideMargin(style.sideMargin)
    , m_menuShower(ShowMenuSynchronously)
{
    // The member pointer lets one lambda build both slots. Text that does not parse as a colour
    // gives the default juce::Colour, which is transparent.
    const auto colourSlot = [this](juce::Colour ResultListHeader::*field) {
        return std::function<void(const std::string&)>([this, field](const std::string& text) {
            this->*field = TColour::ParseHexColour(text).value_or(juce::Colour());
            repaint();
        });
    };
    RegisterSlot<void(const std::string&)>("SetTitleColor", colourSlot(&ResultListHeader::m_titleColour));
    // This slot changes the subtitle's colour only; the active column takes its colour from
    // ActiveColour().
    RegisterSlot<void(const std::string&)>("SetTextActiveColor", colourSlot(&ResultListHeader::m_subtitleColour));
}

ResultListHeader::~ResultListHeader()
{
    ForgetChildren();
}

// Unregisters from the bound children before dropping the pointers, so that none of them keeps
// this object as a listener once it is destroyed.
void ResultListHeader::ForgetChildren()
{
    for (ResultListColumn& column : m_columns)
    {
        for (SmartComponent* child : {static_cast<SmartComponent*>(column.sortButton),
                                      static_cast<SmartComponent*>(column.selectionButton), column.headerComponent})
            if (child != nullptr)
                DeclarativeUI::RemoveListener(child, this);
        column.sortButton = nullptr;
        column.selectionButton = nullptr;
        column.headerComponent = nullptr;
    }
}

// Read from the header's own text drawable on every call, so a changed text colour takes effect
// the next time the columns are coloured or painted.
juce::Colour ResultListHeader::ActiveColour() const
{
    return GetTextDrawable().GetColour();
}

void ResultListHeader::UpdateAfterChildrenLoading()
{
    if (getWidth() > 0)
    {
        // Turns the sizes into ratios of the loading width, which painting multiplies by the
        // current width: size 12 at width 600 becomes 0.02, and at width 900 gives 18. The
        // division is done in place, so it must happen only once.
        m_titleFontSize /= static_cast<float>(getWidth());
        m_fontSize /= static_cast<float>(getWidth());
    }
    const std::string name = getName().toStdString();
    for (size_t i = 0; i < m_columns.size(); ++i)
    {
        ResultListColumn& column = m_columns[i];
        const std::string n = std::to_string(i + 1);
        // Child names count from 1 while columns count from 0: column 0 of a header named "Songs"
        // looks for "Songs Sort Button 1". A child that is not a Button gives null, and later uses
        // check for that.
        column.sortButton = dynamic_cast<Button*>(GetChild(name + " Sort Button " + n, true));
        column.selectionButton = dynamic_cast<Button*>(GetChild(name + " Sel Button " + n, true));
        column.headerComponent = GetChild(name + " Header Component " + n, true);
        for (SmartComponent* child : {static_cast<SmartComponent*>(column.sortButton),
                                      static_cast<SmartComponent*>(column.selectionButton), column.headerComponent})
            if (child != nullptr)
                DeclarativeUI::AddListener(child, this);
    }
    // Colours the first column as active without sending a sort notification.
    SetActiveColumn(0);
    m_loaded = true;
}

void ResultListHeader::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    for (ResultListColumn& column : m_columns)
    {
        if (column.sortButton != nullptr)
            column.sortButton->UpdateChildrenLayout();
        if (column.selectionButton != nullptr)
            column.selectionButton->UpdateChildrenLayout();
    }
    // Painting derives its margin by the same formula, so change both together. Width 800 with a
    // margin ratio of 0.125 gives 100 on each side and 600 for the columns.
    const int side = static_cast<int>(static_cast<float>(getWidth()) * m_sideMargin);
    LayoutResultListColumns(m_columns, getWidth() - 2 * side, side);
}

// Changes only state and appearance; callers send the notifications. An index out of range leaves
// the current column active.
void ResultListHeader::SetActiveColumn(int column)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (column < 0 || column >= static_cast<int>(m_columns.size()))
        return;
    m_activeColumn = column;
    const juce::Colour active = ActiveColour();
    for (size_t i = 0; i < m_columns.size(); ++i)
    {
        ResultListColumn& c = m_columns[i];
        const juce::Colour colour = static_cast<int>(i) == column ? active : m_inactiveColour;
        if (c.sortButton != nullptr)
        {
            // Both setters mark the colours as set by code and apply them for the toggle state.
            c.sortButton->SetTextColourInactive(colour);
            c.sortButton->SetTextColourActive(colour);
            // With a header component to click, the sort button shows only on the active column.
            // Without one it stays visible, since it is then what the user clicks to activate the
            // column.
            if (c.headerComponent != nullptr)
                c.sortButton->setVisible(static_cast<int>(i) == column);
            c.sortButton->repaint();
        }
        if (c.headerComponent != nullptr)
        {
            c.headerComponent->SetTextColour(colour);
            c.headerComponent->repaint();
        }
    }
}

void ResultListHeader::NotifyColumnOptionChosen(int column, int64_t option, bool flag)
{
    // Iterating over a copy lets a listener add or remove listeners during the call. One removed
    // meanwhile is still called from the copy, so it must stay alive until the loop ends.
    for (IListener* l : std::set<IListener*>(m_listeners))
        l->OnColumnOptionChosen(column, option, flag);
}

void ResultListHeader::NotifySortChanged(int column, int64_t option, bool sortUp)
{
    for (IListener* l : std::set<IListener*>(m_listeners))
        l->OnSortChanged(column, option, sortUp);
}

void ResultListHeader::SetSortIcon(ResultListColumn& column)
{
    if (column.sortButton == nullptr)
        return;
    column.sortButton->SetIconText(column.sortUp ? kCaretUp : kCaretDown);
    column.sortButton->UpdateIconLayout();
}

void ResultListHeader::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    for (size_t n = 0; n < m_columns.size(); ++n)
    {
        const int i = static_cast<int>(n);
        ResultListColumn& c = m_columns[n];
        if (component == c.sortButton)
        {
            // The first click on an inactive column keeps its direction and only a further click
            // flips it: with sortUp false, the first reports false and the second true.
            if (i == m_activeColumn)
                c.sortUp = !c.sortUp;
            SetSortIcon(c);
            // Sent before the column becomes active, so a listener asking for the active column
            // here still sees the previous one; the other two branches activate first.
            NotifySortChanged(i, c.optionIndex, c.sortUp);
            SetActiveColumn(i);
            return;
        }
        if (component == c.selectionButton && component != nullptr)
        {
            if (c.options.size() < 2)
                return;
            juce::PopupMenu menu;
            // Item ids start at 1 because a popup menu returns 0 when dismissed; the third option
            // has id 3 and maps back to index 2. The current option is ticked.
            for (size_t k = 0; k < c.options.size(); ++k)
                menu.addItem(static_cast<int>(k) + 1, Tarvel::ToJuceString(c.options[k]), true,
                             static_cast<int64_t>(k) == c.optionIndex);
            // The header can be deleted while the menu is open, so the safe pointer is tested
            // before any member or column is touched again.
            juce::Component::SafePointer<ResultListHeader> self(this);
            const int r = m_menuShower(menu, *c.selectionButton);
            if (self == nullptr || r < 1)
                return;
            c.optionIndex = 0;
            if (static_cast<size_t>(r - 1) < c.options.size())
            {
                c.optionIndex = r - 1;
                c.title = c.options[static_cast<size_t>(r - 1)];
            }
            // The option is reported first; a sort change follows only if the choice also made
            // another column active.
            NotifyColumnOptionChosen(i, r - 1, true);
            if (i != m_activeColumn)
            {
                SetActiveColumn(i);
                NotifySortChanged(i, c.optionIndex, c.sortUp);
            }
            repaint();
            return;
        }
        if (component == c.headerComponent && component != nullptr)
        {
            // Activating a column keeps its sort direction, while clicking the active one flips
            // it; both paths end in a sort notification.
            if (i != m_activeColumn)
            {
                SetActiveColumn(i);
                NotifyColumnOptionChosen(i, 0, true);
            }
            else
            {
                c.sortUp = !c.sortUp;
                SetSortIcon(c);
            }
            NotifySortChanged(i, c.optionIndex, c.sortUp);
            repaint();
            return;
        }
    }
}

void ResultListHeader::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    for (ResultListColumn& c : m_columns)
        if (component != nullptr && component == c.headerComponent)
        {
            component->SetTextColour(ActiveColour());
            component->repaint();
        }
}

void ResultListHeader::onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent&)
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (component != nullptr && component == m_columns[i].headerComponent)
        {
            // The active column goes back to the active colour, so hovering over it changes
            // nothing visible.
            component->SetTextColour(static_cast<int64_t>(i) == m_activeColumn ? ActiveColour() : m_inactiveColour);
            component->repaint();
        }
}

void ResultListHeader::PaintDrawables(juce::Graphics& g)
{
    // Until loading is done the font sizes are not yet ratios, and multiplying them by the width
    // would give huge text.
    if (!m_loaded)
        return;
    const int w = getWidth();
    const int h = getHeight();
    const float fw = static_cast<float>(w);
    const int side = static_cast<int>(fw * m_sideMargin);
    const int inner = w - 2 * side;
    // A title takes the second quarter of the height and the columns the lower half: with h 80, q
    // is 20 and t is 40. Without a title the columns get the full height.
    const int q = m_title.empty() ? 0 : h / 4;
    const int t = m_title.empty() ? 0 : 2 * q;

    g.setColour(GetBackground().GetColour());
    g.fillRect(g.getClipBounds());

    if (m_displayTitle && !m_title.empty())
    {
        g.setFont(HeaderFont(m_titleFontName, fw * m_titleFontSize));
        g.setColour(m_titleColour);
        g.drawText(Tarvel::ToJuceString(m_title), juce::Rectangle<int>(side, q, inner, t - q), juce::Justification(33),
                   false);
    }
    if (m_displayTitle && !m_subtitle.empty())
    {
        g.setFont(HeaderFont(m_fontName, fw * m_titleFontSize));
        g.setColour(m_subtitleColour);
        const int x = static_cast<int>(static_cast<float>(inner) * 0.25f);
        g.drawText(Tarvel::ToJuceString(m_subtitle), juce::Rectangle<int>(x, q, inner - x, t - q),
                   juce::Justification(33), false);
    }

    g.setFont(HeaderFont(m_fontName, fw * m_fontSize));
    const juce::Colour active = ActiveColour();
    for (size_t i = 0; i < m_columns.size(); ++i)
    {
        const ResultListColumn& c = m_columns[i];
        if (c.headerComponent != nullptr)
        {
            // The component draws the title itself.
            c.headerComponent->SetDrawableText(c.title);
            continue;
        }
        g.setColour(static_cast<int64_t>(i) == m_activeColumn ? active : m_headerColour);
        g.drawText(Tarvel::ToJuceString(c.title), juce::Rectangle<int>(c.textX, t, c.textWidth, h - t),
                   juce::Justification(c.justification), false);
    }

    // One-pixel gaps in the background colour at the left edge of each column after the first,
    // painted after the titles so that they stay visible over them.
    g.setColour(GetBackground().GetColour());
    if (t < h)
        for (size_t i = 1; i < m_columns.size(); ++i)
            g.fillRect(m_columns[i].x, t, 1, h - t);

    g.setColour(m_barColour);
    if (side < w)
    {
        // Starts at the side margin and reaches the right edge; at height 80 and scale 1 it lies
        // at y 76.
        g.fillRect(side, static_cast<int>(static_cast<float>(h) - 4.0f * GetRenderScale()), w - side, 1);
        g.fillRect(side, h, w - side, 1);
    }
}

} // namespace Tarvel::JuceTarvelLib
