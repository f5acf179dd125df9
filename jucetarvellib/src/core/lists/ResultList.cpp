/*
 * Draws a list of rows whose cell texts come from a row source, and turns pointer and key input
 * into selection changes and row events for listeners. The list is as tall as all its rows; an
 * enclosing ZoomableComponent scrolls it, and its viewport limits which rows are painted. Clicks
 * and arrow keys first edit m_selection, then reach HandleRowClick, which decides whether
 * listeners hear of an activated row. One timer can hold back a single click until a double click
 * is ruled out; another slides hovered text that is too wide. Scaling relies on the width recorded
 * in UpdateAfterChildrenLoading, and nothing is painted before that.
 */
#include "core/lists/ResultList.h"
#include "JuceText.h"

#include <algorithm>
#include <cmath>

#include <boost/signals2/signal.hpp>

#include "CLog.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TFont.h"
#include "core/widgets/layout/ZoomableComponent.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

juce::Colour ResultListHalfAlpha(juce::Colour colour)
{
    // The cast selects the withAlpha overload that takes 0 to 255; the float overload expects 0 to
    // 1. An alpha of 200 becomes 100.
    return colour.withAlpha(static_cast<juce::uint8>(std::min(255, juce::roundToInt(colour.getAlpha() * 0.5))));
}

// A font of the resources at a point height; JUCE's default font when the name is unknown, so
// that painting never throws.
juce::Font FontAt(const std::string& name, float pointHeight)
{
    // Stays the default font when the lookup below throws.
    juce::Font font;
    try
    {
        font = TFont::GetInstance()->GetFont(name);
    }
    catch (const std::exception& error)
    {
        if (CLog::GetInstance()->IsEnabled("gui", CLog::Warning))
            CLog::GetInstance()->Log("gui", CLog::Warning, std::string("Result list font: ") + error.what());
    }
    // A list of width 0 asks for height 0; the floor keeps the height positive.
    return font.withPointHeight(std::max(pointHeight, 0.1f));
}

} // namespace

// Complete only in this file, which is why the destructor that frees it is defined here too.
struct ResultList::OwnSignals
{
    boost::signals2::signal<void()> listChanged;
    boost::signals2::signal<void()> listDoubleClicked;
};

ResultList::ResultListAH::ResultListAH(ResultList& list)
    : juce::AccessibilityHandler(list, juce::AccessibilityRole::listItem,
                                 juce::AccessibilityActions().addAction(juce::AccessibilityActionType::press, [&list] {
                                     // A press from assistive technology takes the keyboard's
                                     // path, as a Return key given to keyPressed.
                                     list.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
                                 }))
{
}

// The row source is used without a null check whenever a cell's text is needed, so rows must point
// to a live object while the list is in use.
ResultList::ResultList(const std::string& name, const ResultListStyle& style, ISRows* rows)
    : SmartComponent(name)
    , m_rows(rows)
    , m_textHoverColour(style.textHoverColour)
    , m_textActiveColour(style.textActiveColour)
    , m_secondaryTextColour(style.secondaryTextColour)
    , m_backgroundHoverColour(style.backgroundHoverColour)
    , m_backgroundActiveColour(style.backgroundActiveColour)
    , m_fontName(style.fontName)
    , m_fontSize(style.fontSize)
    , m_rowHeight(style.rowHeight)
    , m_sideMargin(style.sideMargin)
    , m_nonClickableIcon(style.nonClickableIcon)
    , m_signals(std::make_unique<OwnSignals>())
{
    RegisterSignal("ListChanged", &m_signals->listChanged);
    RegisterSignal("ListDoubleClicked", &m_signals->listDoubleClicked);
    // Builds one slot per colour member. The member pointer is captured by value because the slot
    // runs long after this lambda's caller has returned.
    const auto colourSlot = [this](juce::Colour ResultList::*field) {
        return std::function<void(const std::string&)>([this, field](const std::string& text) {
            // Text that is not hexadecimal gives the parser's default colour.
            this->*field = TColour::ParseHexColour(text).value_or(juce::Colour());
            repaint();
        });
    };
    RegisterSlot<void(const std::string&)>("SetTextHoverColor", colourSlot(&ResultList::m_textHoverColour));
    RegisterSlot<void(const std::string&)>("SetTextActiveColor", colourSlot(&ResultList::m_textActiveColour));
    RegisterSlot<void(const std::string&)>("SetBgActiveColor", colourSlot(&ResultList::m_backgroundActiveColour));
}

ResultList::~ResultList()
{
    SetTimerClock(nullptr);
}

// ---- Geometry ----------------------------------------------------------------------------------

int ResultList::RowPx() const
{
    // Row heights are given for the design width and scale with the current one: 20 at a design
    // width of 400 becomes 30 at 600. While no design width is stored, the current width stands in
    // and the factor is 1.
    const float design = m_designWidth > 0.0f ? m_designWidth : static_cast<float>(getWidth());
    // Both widths are 0 here, and the division below would have no meaning.
    if (design <= 0.0f)
        return std::max(1, static_cast<int>(m_rowHeight));
    // At least 1, because RowAt divides by this value.
    return std::max(1, static_cast<int>(m_rowHeight / design * static_cast<float>(getWidth())));
}

int ResultList::RowAt(int y) const
{
    // The result also covers the extra slots under the real rows: with 10 rows and 2 extra, 0 to
    // 11 are valid and anything past them gives -1. Callers that need a real row must compare with
    // RowCount().
    const int row = y / RowPx();
    if (row < 0)
        return -1;
    return row < RowCount() + m_extraRows ? row : -1;
}

int ResultList::RowY(int row) const
{
    // A row out of range maps to the top of the list, so ScrollToRow with an outdated row scrolls
    // to the start.
    return (row >= 0 && row < RowCount() + m_extraRows) ? row * RowPx() : 0;
}

int ResultList::ClampedRowAt(int y) const
{
    const int r = RowAt(y);
    // The result lies between 0 and RowCount(), and RowCount() itself means the extra space, not a
    // row. With 10 rows and 3 extra, slot 12 gives 10, while -1 becomes 0. Callers must test for
    // RowCount() before they use the result as a row.
    return r > RowCount() ? RowCount() : std::max(r, 0);
}

void ResultList::ScrollToRow(int row)
{
    if (m_container == nullptr)
        return;
    // The container works in its own coordinates, so the row's position is converted out of the
    // list's.
    const juce::Point<int> at = m_container->getLocalPoint(this, juce::Point<int>(0, RowY(row)));
    m_container->AutoScrollAt(at.x, at.y, 3 * RowPx(), 2147483647);
}

namespace
{
// The part of the list that the viewport shows, in the list's coordinates. The view area is
// relative to the viewed component, which need not be the list itself, hence the conversion. With
// nothing viewed, the whole list counts as visible.
juce::Rectangle<int> VisibleArea(const juce::Component& list, ZoomableComponent& container)
{
    juce::Viewport& viewport = container.GetViewport();
    if (juce::Component* viewed = viewport.getViewedComponent())
        return list.getLocalArea(viewed, viewport.getViewArea());
    return list.getLocalBounds();
}
} // namespace

int ResultList::FirstVisibleRow() const
{
    if (m_container == nullptr)
        return 0;
    // Starts one row early; the clamp absorbs the negative values that the subtraction can give at
    // the top.
    return std::clamp(RowAt(VisibleArea(*this, *m_container).getY()) - 1, 0, RowCount());
}

int ResultList::LastVisibleRow() const
{
    if (m_container == nullptr)
        return RowCount();
    const juce::Rectangle<int> area = VisibleArea(*this, *m_container);
    // An exclusive end, as the paint loops expect: a bottom pixel in row 12 gives 13, so row 12 is
    // still drawn.
    return std::clamp(RowAt(area.getY() + area.getHeight() - 1) + 1, 0, RowCount());
}

void ResultList::UpdateHeight()
{
    // An empty list keeps the height of one row. The result depends on the row count, the extra
    // rows and the width, so it must run again after a change to one of them.
    setBounds(getX(), getY(), getWidth(), std::max(1, RowCount() + m_extraRows) * RowPx());
}

int ResultList::GetColumnTextWidth(int column) const
{
    if (column < 0 || column >= static_cast<int>(m_columns.size()))
        return 0;
    return m_columns[static_cast<size_t>(column)].textWidth;
}

void ResultList::RepaintRow(int row)
{
    // Row -1 gives a rectangle wholly above the component, which repaints nothing, so callers may
    // pass m_hoveredRow without a test.
    repaint(0, row * RowPx(), getWidth(), RowPx());
}

// ---- Building and layout -----------------------------------------------------------------------

void ResultList::FindContainer()
{
    // Only the nearest ZoomableComponent is considered, and only when it is attached to this list
    // by name.
    if (auto* zoomable = findParentComponentOfClass<ZoomableComponent>())
        if (zoomable->attachedName == getName().toStdString())
            m_container = zoomable;
}

void ResultList::parentHierarchyChanged()
{
    SmartComponent::parentHierarchyChanged();
    FindContainer();
}

void ResultList::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    // Looked up again before the warning, since a list that had no container at an earlier
    // hierarchy change may have one now.
    FindContainer();
    // The list grows to all its rows: only a scrolling parent shows those past its height.
    if (m_container == nullptr)
        TLOG("description", CLog::Warning,
             "The result list \"" << getName().toStdString()
                                  << "\" lies in no zoomablecomponent attached to it "
                                     "(attached_comp): the rows past its height can never be shown");
}

void ResultList::UpdateAfterChildrenLoading()
{
    m_loaded = true;
    // Sizes given at the description's width scale with the width from now on.
    m_designWidth = static_cast<float>(getWidth());
    // Turns the size into a fraction of the width, which RowFont multiplies back: 14 at width 400
    // is stored as 0.035 and gives 21 at width 600. The division happens in place, so this must
    // run only once per list.
    if (getWidth() > 0)
        m_fontSize /= static_cast<float>(getWidth());
}

void ResultList::UpdateChildrenLayout()
{
    // The height comes first, because the row height follows the width and the scroll below needs
    // rows at their new positions.
    UpdateHeight();
    SmartComponent::UpdateChildrenLayout();
    if (!m_noAutoScroll)
        ScrollToRow(m_selection.empty() ? 0 : m_selection.front());
    const int side = static_cast<int>(static_cast<float>(getWidth()) * m_sideMargin);
    // Painting and text scrolling read the positions and widths set here. At width 400 and a
    // margin of 0.05, side is 20 and the columns share 360.
    LayoutResultListColumns(m_columns, getWidth() - 2 * side, side);
}

juce::Font ResultList::RowFont() const
{
    return FontAt(m_fontName, static_cast<float>(getWidth()) * m_fontSize);
}

// ---- Painting ----------------------------------------------------------------------------------

int ResultList::CellTextWidth(int row, int column) const
{
    const juce::String text = Tarvel::ToJuceString(m_rows->GetCellText(row, column));
    // Rounded up, so that text of 100.2 pixels counts as too wide for a column of 100.
    return static_cast<int>(std::ceil(RowFont().getStringWidthFloat(text)));
}

void ResultList::DrawCell(juce::Graphics& g, int row, int column, juce::Rectangle<int> area, bool ellipsis)
{
    const ResultListColumn& c = m_columns[static_cast<size_t>(column)];
    const juce::String text = Tarvel::ToJuceString(m_rows->GetCellText(row, column));
    // Only the scrolling row is shifted. The size test is needed because m_scrollOffsets is
    // resized in SetTextScrollOffset alone and can be shorter than the column list.
    const int offset = (row == m_scrollRow && column < static_cast<int>(m_scrollOffsets.size()))
                           ? m_scrollOffsets[static_cast<size_t>(column)]
                           : 0;
    if (offset != 0)
    {
        // Offsets are zero or negative. For a cell at x 100, width 80 and offset -30, the text box
        // starts at 70 and is 110 wide, so more of the end comes into view, while the clip keeps
        // the text inside 100 to 180. The saved state lifts that clip before the next cell.
        juce::Graphics::ScopedSaveState saved(g);
        g.reduceClipRegion(area);
        g.drawText(text,
                   juce::Rectangle<int>(area.getX() + offset, area.getY(), std::max(0, area.getWidth() - offset),
                                        area.getHeight()),
                   juce::Justification(c.justification), !m_noEllipsis);
        return;
    }
    g.drawText(text, area, juce::Justification(c.justification), ellipsis);
}

void ResultList::PaintDrawables(juce::Graphics& g)
{
    // Until the children are loaded, the font size is not yet a fraction of the width.
    if (!m_loaded)
        return;
    const int first = FirstVisibleRow();
    const int last = LastVisibleRow();
    const int rowPx = RowPx();
    const int width = getWidth();
    const int side = static_cast<int>(static_cast<float>(width) * m_sideMargin);
    const juce::Rectangle<int> clip = g.getClipBounds();

    g.setColour(GetBackground().GetColour());
    g.fillRect(clip);

    const auto isSelected = [this](int row) {
        return std::find(m_selection.begin(), m_selection.end(), row) != m_selection.end();
    };
    // Backgrounds, separators and texts are drawn in separate passes, in this order, so later ones
    // lie on top. Each pass skips rows outside the clip, which keeps the repaint of a single row
    // cheap.
    for (int i = first; i < last; ++i)
    {
        const juce::Rectangle<int> area(side, i * rowPx, width, rowPx);
        if (!area.intersects(clip))
            continue;
        // Selection wins over hover and highlight; other rows keep the plain background filled
        // above.
        if (isSelected(i))
            g.setColour(m_backgroundActiveColour);
        else if (i == m_hoveredRow || i == m_highlightedRow)
            g.setColour(m_backgroundHoverColour);
        else
            continue;
        g.fillRect(area);
    }

    const juce::Colour text = GetTextDrawable().GetColour();
    const juce::Colour separator =
        text.withAlpha(static_cast<juce::uint8>(std::min(255, juce::roundToInt(text.getAlpha() * 0.1))));
    g.setColour(separator);
    // The line takes the last pixel of its row: with 20-pixel rows, row 0 has it at y = 19.
    for (int i = first; i < last; ++i)
        if (juce::Rectangle<int>(side, i * rowPx, width, rowPx).intersects(clip))
            g.drawRect(juce::Rectangle<int>(side, (i + 1) * rowPx - 1, width, 1), 1);

    const juce::Font rowFont = RowFont();
    for (int j = first; j < last; ++j)
    {
        const int y = j * rowPx;
        if (!juce::Rectangle<int>(side, y, width, rowPx).intersects(clip))
            continue;
        g.setFont(rowFont);
        juce::Colour c1 = text;
        juce::Colour c2 = m_secondaryTextColour;
        // Runs before the state colours are chosen, so selection, hover and highlight override
        // whatever it sets.
        AdjustRowColours(c1, c2, j);
        if (isSelected(j))
            c1 = c2 = m_textActiveColour;
        else if (j == m_hoveredRow || j == m_highlightedRow)
            c1 = c2 = m_textHoverColour;
        const bool enabled = IsRowEnabled(j);
        if (!enabled)
        {
            c1 = ResultListHalfAlpha(c1);
            c2 = ResultListHalfAlpha(c1);
            if (!m_nonClickableIcon.empty() && !m_columns.empty())
            {
                const ResultListColumn& c0 = m_columns.front();
                g.setColour(c1);
                g.setFont(FontAt("fontawesome-webfont.ttf", 1.3f * static_cast<float>(width) * m_fontSize));
                // The icon shares the first column with the name, whose box is shortened by a full
                // row height below. With a text width of 200 and 20-pixel rows, the icon's box
                // ends at 190 and the name's at 180.
                g.drawText(Tarvel::ToJuceString(m_nonClickableIcon),
                           juce::Rectangle<int>(c0.textX, y, c0.textWidth - rowPx / 2, rowPx), juce::Justification(34),
                           false);
                // The cells that follow need the row font again after the icon font.
                g.setFont(rowFont);
            }
        }
        if (m_columns.empty())
            continue;
        g.setColour(c1);
        const ResultListColumn& c0 = m_columns.front();
        // The first column asks for an ellipsis regardless of m_noEllipsis; the others follow that
        // flag.
        DrawCell(g, j, 0, {c0.textX, y, c0.textWidth - (enabled ? 0 : rowPx), rowPx}, true);
        g.setColour(c2);
        for (int k = 1; k < static_cast<int>(m_columns.size()); ++k)
            DrawCell(g, j, k, {m_columns[static_cast<size_t>(k)].textX, y, GetColumnTextWidth(k), rowPx},
                     !m_noEllipsis);
    }
}

// ---- Pointer -----------------------------------------------------------------------------------

void ResultList::mouseMove(const juce::MouseEvent& e)
{
    const int r = RowAt(e.y);
    const int h = ClampedRowAt(e.y);
    const int reported = r == RowCount() ? -1 : r;
    // Movement inside one row ends here; otherwise each small movement would restart the text
    // scroll and notify again.
    if (h == m_hoveredRow)
        return;
    StopTimerId(kMarqueeTimer);
    // Must come before m_scrollRow and m_hoveredRow change: SetTextScrollOffset measures the texts
    // of the first and repaints the second, and both must still mean the row being left.
    SetTextScrollOffset(m_scrollRow, 0);
    m_scrollRow = h;
    RepaintRow(m_hoveredRow);
    m_hoveredRow = h;
    RepaintRow(h);
    // Measures the texts of m_scrollRow, so it needs the new value set above.
    StartTextScroll();
    NotifyRowHovered(reported);
}

void ResultList::mouseExit(const juce::MouseEvent&)
{
    if (m_hoveredRow == -1)
        return;
    StopTimerId(kMarqueeTimer);
    SetTextScrollOffset(m_scrollRow, 0);
    // Repainted while m_hoveredRow still names the row that loses its hover colour.
    RepaintRow(m_hoveredRow);
    m_hoveredRow = -1;
    NotifyRowHovered(-1);
}

void ResultList::ClearSelectionForNewRow()
{
    m_selection.clear();
    m_highlightedRow = -1;
    // Listeners get an empty selection here, and a second notification once the caller has added
    // the new row and reports it.
    NotifySelectionChanged(m_selection);
    repaint();
}

void ResultList::mouseUp(const juce::MouseEvent& e)
{
    // The release that ends a drag is not a click, so it changes neither the selection nor the
    // double-click state.
    if (m_dragInProgress)
    {
        m_dragInProgress = false;
        return;
    }
    const int row = ClampedRowAt(e.y);
    const int64_t now = e.eventTime.toMilliseconds();
    const int64_t dt = now - m_lastClickTime;
    m_lastClickTime = now;
    // Needs two releases on the same row within kDoubleClickMs. The row is not reset afterwards,
    // so a quick third click counts as a double click again.
    if (dt < kDoubleClickMs && row == m_lastClickedRow)
    {
        // In this mode the first click is still waiting for its timer. Cancelling it means that
        // listeners get the double click alone; in other modes the single click has already gone
        // out.
        if (m_clickMode == 1)
        {
            StopTimerId(kClickTimer);
            m_pendingRow = -1;
            m_pendingX = 0;
            m_pendingMods = {};
        }
        HandleRowClick(kDoubleClick, row, e.x, e.mods);
        return;
    }
    if (row >= RowCount())
        return;
    const bool right = e.mods.isRightButtonDown();
    // A right click stores -1, which no clicked row equals, so it cannot become the first half of
    // a double click.
    m_lastClickedRow = right ? -1 : row;
    if (!m_selectionLocked)
    {
        const bool selected = std::find(m_selection.begin(), m_selection.end(), row) != m_selection.end();
        // Ctrl toggles one row and Shift selects a range from the row selected last. A plain click
        // selects just this row, and on a disabled row it leaves the selection alone.
        if (m_multiSelect && e.mods.isCtrlDown())
        {
            if (selected)
                RemoveFromSelection(row);
            else
                AddToSelection(row);
            NotifySelectionChanged(m_selection);
        }
        else if (m_multiSelect && e.mods.isShiftDown() && !m_selection.empty())
        {
            SelectRange(row);
            NotifySelectionChanged(m_selection);
        }
        else if (IsRowEnabled(row))
        {
            // A row whose first cell is empty is treated as blank: it is neither selected nor
            // reported.
            if (m_rows->GetCellText(row, 0).empty())
                return;
            ClearSelectionForNewRow();
            AddToSelection(row);
            NotifySelectionChanged(m_selection);
        }
    }
    if (m_clickMode == 1 && !right)
    {
        // The click is stored and delivered by timerCallback once the double-click time has
        // passed. The selection has already changed, so only the row event is delayed.
        m_pendingRow = row;
        m_pendingX = e.x;
        m_pendingMods = e.mods;
        StartTimerMs(kClickTimer, kDoubleClickMs);
        return;
    }
    HandleRowClick(right ? kRightClick : kClick, row, e.x, e.mods);
}

// Decides whether a click becomes a row event; the selection is the caller's business and is not
// changed here. Blank and disabled rows produce no event.
void ResultList::HandleRowClick(int clickType, int row, int, const juce::ModifierKeys& mods)
{
    if (m_rows->GetCellText(row, 0).empty())
        return;
    if (clickType == kDoubleClick)
    {
        if (IsRowEnabled(row))
        {
            // A listener may delete the list while it handles the double click, so the signal is
            // emitted only if the list still exists.
            juce::Component::SafePointer<ResultList> self(this);
            NotifyRowClicked(row, kDoubleClick);
            if (self != nullptr)
                m_signals->listDoubleClicked();
        }
        return;
    }
    if (clickType == kClick || (clickType == kRightClick && m_rightClickActivates))
    {
        // Clicks with these modifiers only edit a multiple selection and do not activate the row.
        if (m_multiSelect && (mods.isCtrlDown() || (mods.isShiftDown() && !m_selection.empty())))
            return;
        if (IsRowEnabled(row))
        {
            // Starts the text scroll's cycle again from its opening pause.
            m_marqueeElapsed = 0.0f;
            NotifyRowClicked(row, clickType);
        }
    }
}

void ResultList::mouseDrag(const juce::MouseEvent& e)
{
    if (!m_dragEnabled || m_dragInProgress)
        return;
    // Small movements while the button is down remain a click; the distance must round to at least
    // 7 pixels.
    if (juce::roundToInt(e.position.getDistanceFrom(e.mouseDownPosition)) <= 6)
        return;
    juce::DragAndDropContainer* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    const int row = RowAt(e.y);
    if (container == nullptr || row < 0 || row >= RowCount())
        return;
    m_dragInProgress = true;
    // Kept so that the selection can be put back once the dragged rows are known. Listeners are
    // told of both the temporary and the restored selection.
    const std::vector<int> before = m_selection;
    const juce::ModifierKeys mods = juce::ModifierKeys::getCurrentModifiersRealtime();
    const bool selected = std::find(m_selection.begin(), m_selection.end(), row) != m_selection.end();
    if (mods.isCtrlDown())
    {
        if (selected)
            RemoveFromSelection(row);
        else
            AddToSelection(row);
    }
    else if (mods.isShiftDown() && !m_selection.empty())
        SelectRange(row);
    else if (!selected)
    {
        ClearSelectionForNewRow();
        AddToSelection(row);
    }
    NotifySelectionChanged(m_selection);
    // Ctrl-dragging the only selected row takes it out of the selection and leaves nothing to
    // carry.
    if (m_selection.empty() || RowCount() == 0)
        return;
    m_draggedRows = m_selection;
    // The selection is in the order of clicking, the drag in row order: 7, 2, 5 becomes 2, 5, 7.
    // CreateDragImage reads this list, so it must be filled first.
    std::sort(m_draggedRows.begin(), m_draggedRows.end());
    juce::Point<int> offset;
    const juce::Image image = CreateDragImage(e.position.toInt(), offset);
    // The drag carries the rows; the selection stays what it was before the gesture.
    m_selection = before;
    NotifySelectionChanged(m_selection);
    UpdateAccessibilityTitle({}, false);
    StartDrag(container, image, offset);
}

juce::Image ResultList::CreateDragImage(juce::Point<int> mouse, juce::Point<int>& offsetOut)
{
    const int rowPx = RowPx();
    const int row = ClampedRowAt(mouse.y);
    const int count = static_cast<int>(m_draggedRows.size());
    const auto found = std::find(m_draggedRows.begin(), m_draggedRows.end(), row);
    const int idx = static_cast<int>(found - m_draggedRows.begin());
    const int margin = static_cast<int>(static_cast<float>(getWidth()) * 0.025f);
    const int half = getWidth() / 2;
    // The picture shows at most 25 rows, though the drag carries all of m_draggedRows.
    const int n = std::min(count, 25);
    // Finds the picture line of the row under the pointer and puts the pointer at its middle. For
    // the third dragged row and 20-pixel rows, k is 3 and the vertical offset is 10 - 60 = -50. A
    // row that is not being dragged uses the last line.
    const int k = idx < count ? idx + 1 : count;
    offsetOut = {-mouse.x, rowPx / 2 - rowPx * k};

    // The lower limits keep both sides of the image positive, even for a very narrow list.
    juce::Image image(juce::Image::ARGB, std::max(1, getWidth() - margin), std::max(1, n * rowPx), true);
    juce::Graphics g(image);
    g.setColour(m_backgroundActiveColour.withMultipliedAlpha(0.5f));
    g.fillAll();
    g.setFont(RowFont());
    g.setColour(m_textActiveColour.withMultipliedAlpha(0.6f));
    for (int i = 0; i < n; ++i)
    {
        const int r = m_draggedRows[static_cast<size_t>(i)];
        // Rows outside the current range leave their line in the picture empty.
        if (r < 0 || r >= RowCount())
            continue;
        g.drawText(Tarvel::ToJuceString(m_rows->GetCellText(r, 0)),
                   juce::Rectangle<int>(margin, i * rowPx, half - margin, rowPx), juce::Justification(33), false);
        g.drawText(Tarvel::ToJuceString(m_rows->GetCellText(r, 1)),
                   juce::Rectangle<int>(half, i * rowPx, half - margin, rowPx), juce::Justification(33), false);
    }
    return image;
}

// ---- Keys and focus ----------------------------------------------------------------------------

bool ResultList::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::deleteKey)
    {
        // Returning false leaves the key unconsumed, so another component can handle it.
        if (!m_deleteKeyEnabled)
            return false;
        NotifyDeleteRequested(m_selection);
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::tabKey && !hasKeyboardFocus(false))
    {
        grabKeyboardFocus();
        return true;
    }
    const bool up = key.getKeyCode() == juce::KeyPress::upKey;
    const bool down = key.getKeyCode() == juce::KeyPress::downKey;
    const int n = RowCount();
    if ((up || down) && n > 0)
    {
        // With nothing selected, both arrow keys start at the first row.
        int c = 0;
        if (!m_selection.empty())
        {
            const int d = m_selection.back() + (up ? -1 : 1);
            // Steps wrap at the ends: in a list of 10 rows, up from row 0 gives -1 and so row 9,
            // and down from row 9 gives 10 and so row 0.
            c = d < 0 ? n + d : (d >= n ? d - n : d);
            if (m_container != nullptr)
            {
                const int rowPx = RowPx();
                const juce::Point<int> at = m_container->getLocalPoint(this, juce::Point<int>(0, RowY(c)));
                // A plain step has d equal to c and passes 1.5 row heights, while a wrap passes
                // the whole list: with 10 rows of 20 pixels, 30 against 200.
                const double steps = std::max(static_cast<double>(std::abs(d - c)), 1.5);
                m_container->AutoScrollAt(at.x, at.y, 3 * rowPx, static_cast<int>(rowPx * steps));
            }
        }
        ClearSelectionForNewRow();
        AddToSelection(c);
        NotifySelectionChanged(m_selection);
        // The empty modifiers make this a plain click, even if Ctrl or Shift is held on the
        // keyboard.
        HandleRowClick(kClick, c, 0, juce::ModifierKeys());
        repaint();
        return true;
    }
    return SmartComponent::keyPressed(key);
}

void ResultList::focusGained(FocusChangeType cause)
{
    UpdateAccessibilityTitle({}, false);
    SmartComponent::focusGained(cause);
}

std::unique_ptr<juce::AccessibilityHandler> ResultList::createAccessibilityHandler()
{
    return std::make_unique<ResultListAH>(*this);
}

// Joins all column texts of the row selected last, such as "name, type, designer". Neither
// argument is used, and with no selection the previous title stays.
void ResultList::UpdateAccessibilityTitle(const std::string&, bool)
{
    if (m_selection.empty())
        return;
    std::string title;
    for (size_t i = 0; i < m_columns.size(); ++i)
    {
        if (i > 0)
            title += ", ";
        title += m_rows->GetCellText(m_selection.back(), static_cast<int>(i));
    }
    // The texts are set only when the title differs, since this runs on each selection change and
    // focus gain.
    if (title != getTitle().toStdString())
        SetAccessibilityTexts(title, {}, {}, false);
}

// ---- Notifications -----------------------------------------------------------------------------

void ResultList::NotifyDeleteRequested(const std::vector<int>& rows)
{
    // As in the other notifiers, the loop runs over a copy of the set, so a callback may add or
    // remove listeners.
    for (IListener* l : std::set<IListener*>(m_listeners))
        l->OnDeleteRequested(rows);
}

void ResultList::NotifyRowEvent(int a, int b, bool c)
{
    for (IListener* l : std::set<IListener*>(m_listeners))
        l->OnRowEvent(a, b, c);
}

void ResultList::NotifyRowClicked(int row, int clickType)
{
    for (IListener* l : std::set<IListener*>(m_listeners))
        l->OnRowClicked(row, clickType);
}

void ResultList::NotifySelectionChanged(const std::vector<int>& rows)
{
    // The argument is usually m_selection itself. The copy gives each listener the same rows, even
    // when an earlier one changes the selection.
    const std::vector<int> copy = rows;
    for (IListener* l : std::set<IListener*>(m_listeners))
        l->OnSelectionChanged(copy);
}

void ResultList::EmitListChanged()
{
    m_signals->listChanged();
}

void ResultList::NotifyRowHovered(int row)
{
    for (IListener* l : std::set<IListener*>(m_listeners))
        l->OnRowHovered(row);
}

// ---- Selection ---------------------------------------------------------------------------------

void ResultList::SetSelectedRows(const std::vector<int>& rows, bool scroll)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (scroll)
    {
        // Must run before m_selection is replaced, because it compares with the old selection. An
        // empty selection scrolls to the top, a single row only if it was not already the sole
        // selected one, and several rows do not scroll.
        if (rows.empty())
            ScrollToRow(0);
        else if (rows.size() == 1 && !(m_selection.size() == 1 && m_selection.front() == rows.front()))
            ScrollToRow(rows.front());
    }
    // Rows are taken as given, without the range and duplicate checks of AddToSelection, so
    // callers must pass valid, distinct rows.
    m_selection = rows;
    if (!m_selection.empty())
        m_highlightedRow = -1;
    NotifySelectionChanged(m_selection);
    repaint();
}

void ResultList::SetHighlightedRow(int row)
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_highlightedRow = row;
    if (row >= 0)
        ScrollToRow(row);
    repaint();
}

void ResultList::AddToSelection(int row)
{
    // Keeps the selection free of duplicates and of rows out of range.
    if (row < 0 || row >= RowCount() || std::find(m_selection.begin(), m_selection.end(), row) != m_selection.end())
        return;
    // The newest row goes last, and that position matters: arrow keys, Shift ranges and the
    // accessibility title all start from the last entry. Listeners are not notified here, so
    // callers do that when their change is complete.
    m_selection.push_back(row);
    UpdateAccessibilityTitle({}, true);
    repaint();
}

void ResultList::RemoveFromSelection(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    std::erase(m_selection, row);
    UpdateAccessibilityTitle({}, true);
    NotifySelectionChanged(m_selection);
    repaint();
}

void ResultList::SelectRange(int row)
{
    if (m_selection.empty())
        return;
    // The range runs from the row selected last to the given one and replaces the whole selection.
    // Rows are added upwards, so from 7 to 4 gives 4, 5, 6, 7, and the next range starts at 7.
    const int from = m_selection.back();
    m_selection.clear();
    for (int i = std::min(from, row); i <= std::max(from, row); ++i)
        AddToSelection(i);
    repaint();
}

void ResultList::SelectNextRow()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const int r = m_highlightedRow >= 0 ? m_highlightedRow : (m_selection.empty() ? -1 : m_selection.front());
    if (r < 0)
    {
        SetHighlightedRow(0);
        SetSelectedRows({0}, true);
        return;
    }
    const int n = r + 1;
    if (n < RowCount())
    {
        // The highlight goes first because SetSelectedRows clears it for a non-empty selection; in
        // the other order the row would end up both highlighted and selected.
        SetHighlightedRow(n);
        SetSelectedRows({n}, true);
    }
    HandleRowClick(kClick, n, 0, juce::ModifierKeys());
}

void ResultList::SelectFirstRow()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (RowCount() != 0)
    {
        SetSelectedRows({0}, true);
        HandleRowClick(kClick, 0, 0, juce::ModifierKeys());
    }
    // Focus is taken even when the list is empty.
    grabKeyboardFocus();
}

// ---- Marquee and timers ------------------------------------------------------------------------

void ResultList::StartTextScroll()
{
    // Holds the largest overflow as a negative number, or 0 if all texts fit. Texts of 130 and 90
    // pixels in columns of 100 and 80 give -30 and -10, so -30 is kept.
    m_marqueeOverflow = 0;
    for (int i = 0; i < static_cast<int>(m_columns.size()); ++i)
        m_marqueeOverflow = std::min(m_marqueeOverflow, GetColumnTextWidth(i) - CellTextWidth(m_scrollRow, i));
    if (m_marqueeOverflow == 0)
        return;
    m_marqueeElapsed = 0.0f;
    // The time grows with the overflow, so long and short texts slide at the same speed.
    m_marqueeDuration = static_cast<float>(-m_marqueeOverflow) * kMarqueeMsPerPixel;
    StartTimerMs(kMarqueeTimer, static_cast<int>(kMarqueeTickMs));
}

void ResultList::SetTextScrollOffset(int row, int offset)
{
    // The row argument is only checked for range; the widths below are measured on m_scrollRow, so
    // callers pass that row.
    if (!m_noEllipsis || row < 0 || row >= RowCount())
        return;
    m_scrollOffsets.resize(m_columns.size(), 0);
    for (int i = 0; i < static_cast<int>(m_columns.size()); ++i)
    {
        const int space = GetColumnTextWidth(i) - CellTextWidth(m_scrollRow, i);
        // Columns slide together, but each stops when its own text ends: at offset -20, a column
        // short of 10 pixels stays at -10 while one short of 30 moves to -20.
        if (space <= 0)
            m_scrollOffsets[static_cast<size_t>(i)] = std::max(space, offset);
    }
    RepaintRow(m_hoveredRow);
}

void ResultList::timerCallback(int timerId)
{
    if (timerId == kClickTimer)
    {
        // The timer is stopped here so that one stored click is delivered once.
        StopTimerId(kClickTimer);
        if (m_pendingRow != -1)
        {
            // Copied and cleared before the click is handled, because a listener may run code that
            // stores a new pending click or deletes the list.
            const int row = m_pendingRow;
            const int x = m_pendingX;
            const juce::ModifierKeys mods = m_pendingMods;
            m_pendingRow = -1;
            m_pendingX = 0;
            m_pendingMods = {};
            HandleRowClick(kClick, row, x, mods);
        }
        return;
    }
    if (timerId != kMarqueeTimer)
        return;
    // Negative during the opening pause and above 1 during the closing one; the clamp turns these
    // into standing still at either end. Halfway through the slide, an overflow of -30 gives an
    // offset of -15.
    float progress = (m_marqueeElapsed - kMarqueePauseMs) / m_marqueeDuration;
    // A zero duration can make this 0 / 0, and clamp would let the NaN through to the integer
    // conversion.
    if (std::isnan(progress))
        progress = 0.0f;
    progress = std::clamp(progress, 0.0f, 1.0f);
    SetTextScrollOffset(m_scrollRow, static_cast<int>(progress * static_cast<float>(m_marqueeOverflow)));
    m_marqueeElapsed += kMarqueeTickMs;
    // One cycle is a pause, the slide and a second pause; after that the text jumps back to its
    // start.
    if (m_marqueeElapsed > 2.0f * kMarqueePauseMs + m_marqueeDuration)
        m_marqueeElapsed = 0.0f;
}

} // namespace Tarvel::JuceTarvelLib
