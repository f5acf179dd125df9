/*
 * Keeps a long list scrollable while only the rows near the view exist as components. SetRowCount
 * drops the old content, sizes the content component for the full list and builds the first window
 * of rows. Scrolling then leads to CreateRowsFrom, which deletes distant rows and builds missing
 * ones by cloning the templates. m_rows and m_separators hold one slot per row, null where nothing
 * is built, while the clones themselves are children of the content component. Templates and owner
 * need to be set before SetRowCount, because new rows take their size, look and text from them.
 */
#include "rest/MultiColumnBrowser/MCBBrowserListContainer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "rest/MultiColumnBrowser/IMCBBrowser.h"
#include "rest/MultiColumnBrowser/MCBBrowserItem.h"
#include "rest/MultiColumnBrowser/MCBSeparator.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;

// Each signal stays null until RegisterSignalImpl creates it, so the code that emits tests the
// pointer first.
struct MCBBrowserListContainer::OwnSignals
{
    std::unique_ptr<boost::signals2::signal<void(const std::string&)>> preSelectedItemText;
    std::unique_ptr<boost::signals2::signal<void(const std::string&)>> selectedItemText;
};

namespace
{
int MCBBrowserListContainerFloor(float v)
{
    return static_cast<int>(std::floor(v));
}
} // namespace

// A count of 0 becomes 1, since m_columns serves as divisor and modulus later. The content height
// of 100 only lasts until SetRowCount computes the real one.
MCBBrowserListContainer::MCBBrowserListContainer(const std::string& name, SShared* context, uint64_t columns)
    : ZoomableComponent(name, name + "_viewport", "", false, false, false, false)
    , m_context(context)
    , m_columns(std::max<uint64_t>(1, columns))
    , m_signals(std::make_unique<OwnSignals>())
{
    // The rows' content: placed by the column itself, row by row.
    auto* content = new SmartComponent(name + "_viewport");
    content->SetLayoutMode(LayoutNone);
    content->setBounds(0, 0, getWidth(), 100);
    content->SetRenderContext(GetRenderContext());
    AddSmartChild(content);
    m_content = GetChild(name + "_viewport", false);
    if (m_content != nullptr)
    {
        m_content->setVisible(true);
        addAndMakeVisible(m_content);
    }
}

MCBBrowserListContainer::~MCBBrowserListContainer()
{
    // The vector holds plain pointers, so clearing it deletes no item.
    m_rows.clear();
    m_signals.reset();
}

MCBBrowserListContainer* MCBBrowserListContainer::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                         SShared& context)
{
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    const int32_t columns = GetIntAttribute("number-of-column", &node, style, 1, context.doubleConstants,
                                            std::numeric_limits<int32_t>::max());
    // The value is raised to at least 1 while still signed; -1 cast straight to uint64_t would
    // become a huge column count.
    auto list =
        std::make_unique<MCBBrowserListContainer>(name, &context, static_cast<uint64_t>(std::max<int32_t>(1, columns)));
    // The unique_ptr still owns the list here, so an exception while reading attributes leaks
    // nothing. Afterwards the caller takes over the raw pointer.
    list->ReadZoomableAttributes(node, context, style);
    return list.release();
}

std::unique_ptr<MCBBrowserListContainer> MCBBrowserListContainer::Clone(const std::string& name) const
{
    auto clone = std::make_unique<MCBBrowserListContainer>(name, m_context, 1);
    clone->setBounds(0, 0, getWidth(), getHeight());
    clone->CopyAttributesFrom(*this);
    clone->setBounds(getBounds());
    // A record held by the parent overrides the component's own bounds, which serve as the
    // fallback for a list without a parent or record.
    if (const ChildRecord* record = FindSmartParent() != nullptr ? FindSmartParent()->GetChildRecord(this) : nullptr)
        clone->setBounds(static_cast<int>(record->absX), static_cast<int>(record->absY), static_cast<int>(record->absW),
                         static_cast<int>(record->absH));
    return clone;
}

// Rows already built are not rebuilt; the new template is cloned for rows created from now on.
void MCBBrowserListContainer::SetItemTemplate(std::unique_ptr<IMCBBrowserItem> itemTemplate)
{
    m_itemTemplate = std::move(itemTemplate);
}

void MCBBrowserListContainer::SetSeparatorTemplate(std::unique_ptr<MCBSeparator> separator, bool vertical)
{
    (vertical ? m_secondSeparator : m_firstSeparator) = std::move(separator);
}

MCBSeparator* MCBBrowserListContainer::GetSeparatorTemplate(bool vertical) const
{
    return vertical ? m_secondSeparator.get() : m_firstSeparator.get();
}

// Forgets the row and separator pointers before the content deletes the components behind them, so
// no slot is left dangling. Both marks go back to kNoRow, so callers that want to keep a selection
// must save it first and set it again.
void MCBBrowserListContainer::ClearContent()
{
    m_rows.clear();
    m_separators.clear();
    m_lowestLive = m_highestLive = 0;
    if (m_content != nullptr)
        m_content->DeleteAllSmartChildren();
    m_selectedRow = m_preSelectedRow = kNoRow;
}

void MCBBrowserListContainer::UpdateAfterChildrenLoading()
{
    ZoomableComponent::UpdateAfterChildrenLoading();
    // The list's size must not follow its children, because rows come and go with scrolling. Only
    // the vertical scroll bar and vertical scrolling are enabled below.
    adaptToChildrenHeight = false;
    adaptToChildrenWidth = false;
    viewport.setScrollBarsShown(true, false, true, false);
    ClearContent();
    UpdateChildrenLayout();
}

void MCBBrowserListContainer::InitAfterAllGUILoaded()
{
    ZoomableComponent::InitAfterAllGUILoaded();
    // With several items per line the owner's keyboard navigation is switched off, which needs
    // SetOwner to have been called by now.
    if (m_columns > 1 && m_owner != nullptr)
        m_owner->SetKeyboardNavigationEnabled(false);
}

// Hiding also discards the rows. CreateRowsFrom does nothing on an empty list, so SetRowCount has
// to run again before the list can show anything.
void MCBBrowserListContainer::Hide()
{
    ClearContent();
    setVisible(false);
}

int MCBBrowserListContainer::GetRowHeight() const
{
    return m_itemTemplate != nullptr
               ? MCBBrowserListContainerFloor(static_cast<float>(m_itemTemplate->getHeight()) * GetRenderScale())
               : 0;
}

int MCBBrowserListContainer::GetGapHeight() const
{
    return m_firstSeparator != nullptr
               ? MCBBrowserListContainerFloor(static_cast<float>(m_firstSeparator->getHeight()) * GetRenderScale())
               : 0;
}

int MCBBrowserListContainer::ItemWidth() const
{
    return m_itemTemplate != nullptr
               ? MCBBrowserListContainerFloor(static_cast<float>(m_itemTemplate->getWidth()) * GetRenderScale())
               : 0;
}

int MCBBrowserListContainer::GetVisibleRows() const
{
    const int pitch = GetRowPitch();
    // Without a pitch the visible-row count is undefined: one row stands for the view.
    if (pitch <= 0)
        return 1;
    // A partly visible row is not counted: height 130 with pitch 22 gives 5.
    return std::max(1, getHeight() / pitch);
}

// The gaps come from the first separator alone, so without it both are 0 even when a second
// separator is set.
juce::Point<int> MCBBrowserListContainer::Gaps() const
{
    if (m_firstSeparator == nullptr)
        return {0, 0};
    const float s = GetRenderScale();
    return {MCBBrowserListContainerFloor(static_cast<float>(m_firstSeparator->getWidth()) * s),
            MCBBrowserListContainerFloor(static_cast<float>(m_firstSeparator->getHeight()) * s)};
}

size_t MCBBrowserListContainer::GetLiveItemCount() const
{
    return static_cast<size_t>(std::count_if(m_rows.begin(), m_rows.end(), [](auto* row) { return row != nullptr; }));
}

void MCBBrowserListContainer::SetRowCount(uint64_t n)
{
    ClearContent();
    const float s = GetRenderScale();
    // The sums are kept in double, so a large row count does not overflow int during the
    // multiplication. With one item per line, 10 rows of 20 and gaps of 2 give 200 + 18 = 218.
    double height = static_cast<double>(GetRowHeight()) * static_cast<double>(n);
    double width = ItemWidth();
    if (m_firstSeparator != nullptr && n > 0)
        height +=
            static_cast<double>(MCBBrowserListContainerFloor(static_cast<float>(m_firstSeparator->getHeight()) * s)) *
            static_cast<double>(n - 1);
    if (m_columns > 1)
    {
        const auto k = static_cast<double>(m_columns);
        if (m_secondSeparator != nullptr)
            width += static_cast<double>(
                         MCBBrowserListContainerFloor(static_cast<float>(m_secondSeparator->getWidth()) * s)) *
                     (k - 1.0);
        width *= k;
        height /= k;
    }
    if (m_content != nullptr)
        m_content->setBounds(0, 0, static_cast<int>(width), static_cast<int>(height));
    // The slots must exist before CreateRowsFrom runs, as it returns at once on an empty vector.
    m_rows.assign(n, nullptr);
    m_separators.assign(n, nullptr);
    CreateRowsFrom(0);
    repaint();
}

// Builds the rows around the given one and prunes the rest. With 100 rows, one per line and 5
// visible, row 20 builds rows 15 to 29 and keeps any live ones from 10 to 34. The given row falls
// inside the built window whenever it is below the row count, which SelectRow and PreSelectRow
// rely on.
void MCBBrowserListContainer::CreateRowsFrom(uint64_t row)
{
    if (m_itemTemplate == nullptr || m_rows.empty())
        return;
    const auto v = static_cast<uint64_t>(GetVisibleRows());
    const uint64_t k = m_columns;
    const uint64_t start = row > v * k ? row - v * k : 0;
    const uint64_t end = std::min<uint64_t>(m_rows.size(), start + k * v * k * 3);
    // Rows far from the window go (the marked ones stay), so that scrolling through a long
    // list keeps the live items near the window's size.
    const uint64_t slack = v * k;
    const uint64_t keepFrom = start > slack ? start - slack : 0;
    const uint64_t keepTo = end + slack;
    // Only the range recorded by the previous call is walked, so a long list is not scanned in
    // full on each scroll.
    for (uint64_t r = m_lowestLive; r < m_rows.size() && r <= m_highestLive; ++r)
    {
        if ((r >= keepFrom && r < keepTo) || r == m_selectedRow || r == m_preSelectedRow)
            continue;
        if (m_rows[r] != nullptr)
        {
            m_content->DeleteSmartChild(m_rows[r]);
            m_rows[r] = nullptr;
        }
        if (m_separators[r] != nullptr)
        {
            m_content->DeleteSmartChild(m_separators[r]);
            m_separators[r] = nullptr;
        }
    }
    m_lowestLive = std::min(keepFrom, m_rows.size());
    m_highestLive = std::max<uint64_t>(end, 1) - 1;
    // A marked row outside the window survived the pruning, so the bounds are stretched to include
    // it. Otherwise it would never be visited again and would stay alive after losing its mark.
    for (uint64_t r : {m_selectedRow, m_preSelectedRow})
        if (r < m_rows.size())
        {
            m_lowestLive = std::min(m_lowestLive, r);
            m_highestLive = std::max(m_highestLive, r);
        }
    // Rows kept from an earlier pass may lie between the built window and keepTo, so the upper
    // bound must cover them too.
    m_highestLive = std::max(m_highestLive, std::min<uint64_t>(keepTo, m_rows.size()) - 1);
    for (uint64_t r = start; r < end; ++r)
    {
        if (m_rows[r] != nullptr)
            continue;
        // A separator belongs to the row before it and is added when the next row is built, so the
        // last row gets none.
        if ((m_firstSeparator != nullptr || m_secondSeparator != nullptr) && r > 0 && m_separators[r - 1] == nullptr)
            AddSeparatorAfterRow(r - 1);
        // Without an owner or a matching node the row is still built, with empty text, so that its
        // slot is filled.
        const MCBTreeNode* node = m_owner != nullptr ? m_owner->FindNodeInColumn(m_listIndex, r) : nullptr;
        if (node != nullptr)
            CreateRow(node->GetName(), r, node->IsFactory(), node->IsLeaf());
        else
            CreateRow({}, r, true, true);
    }
}

// The caller guarantees an item template, a row below m_rows.size() and an empty slot, since the
// slot is overwritten unchecked. Layout comes last, once the item is a child of the content.
void MCBBrowserListContainer::CreateRow(const std::string& text, uint64_t row, bool isFactory, bool isLeaf)
{
    std::unique_ptr<IMCBBrowserItem> item = m_itemTemplate->Clone(text);
    item->SetRenderContext(GetRenderContext());
    item->SetColumn(this);
    item->SetRowIndex(static_cast<int64_t>(row));
    item->SetFactory(isFactory);
    const juce::Point<int> gaps = Gaps();
    item->Configure(*m_itemTemplate, static_cast<int64_t>(row), gaps);
    item->SetItemText(text);
    item->SetIcons(*m_itemTemplate, isLeaf);
    IMCBBrowserItem* raw = item.release();
    m_rows[row] = raw;
    m_content->addAndMakeVisible(raw);
    m_content->AddSmartChild(raw);
    raw->Layout(*m_itemTemplate, static_cast<int64_t>(row), gaps);
}

void MCBBrowserListContainer::AddSeparatorAfterRow(uint64_t row)
{
    MCBSeparator* t = m_firstSeparator.get();
    // With 3 items per line, rows 0 and 1 get the second separator, and row 2, which ends the
    // line, gets the first. A missing second separator falls back to the first.
    if (m_columns > 1 && (row % m_columns) + 1 != m_columns && m_secondSeparator != nullptr)
        t = m_secondSeparator.get();
    if (t == nullptr)
        return;
    std::unique_ptr<MCBSeparator> clone = t->Clone();
    clone->SetRenderContext(GetRenderContext());
    clone->SetRow(static_cast<int64_t>(row));
    clone->InitFromTemplate(*t, static_cast<int64_t>(row), GetRowHeight(), ItemWidth(),
                            static_cast<int64_t>(m_columns));
    MCBSeparator* raw = clone.release();
    if (row < m_separators.size())
        m_separators[row] = raw;
    m_content->AddSmartChild(raw);
    raw->Place(*t, GetRowHeight(), ItemWidth(), static_cast<int64_t>(m_columns));
    m_content->addAndMakeVisible(raw);
}

// Moves the selection. The old row loses its look first, while it is surely still alive: once
// unmarked, it may be pruned by CreateRowsFrom. A row out of range, such as kNoRow, just clears
// the selection and emits nothing.
void MCBBrowserListContainer::SelectRow(uint64_t row, bool alsoPreSelect)
{
    if (IMCBBrowserItem* selected = GetRowItem(m_selectedRow))
    {
        selected->SetSelected(false);
        selected->SetLook(*m_itemTemplate, 0);
    }
    if (alsoPreSelect)
    {
        if (IMCBBrowserItem* pre = GetRowItem(m_preSelectedRow))
            pre->SetLook(*m_itemTemplate, 0);
        m_selectedRow = m_preSelectedRow = row;
    }
    else
        m_selectedRow = row;
    if (row >= m_rows.size())
        return;
    if (m_rows[row] == nullptr)
        CreateRowsFrom(row);
    IMCBBrowserItem* item = m_rows[row];
    if (item == nullptr)
        return;
    item->SetSelected(true);
    // Looks are numbered 0 for plain, 1 for pre-selected, 2 for selected and 3 for both.
    item->SetLook(*m_itemTemplate, 2 + (row == m_preSelectedRow ? 1 : 0));
    if (m_signals->selectedItemText != nullptr)
        (*m_signals->selectedItemText)(item->GetTextDrawable().GetText());
}

void MCBBrowserListContainer::PreSelectRow(uint64_t row)
{
    if (IMCBBrowserItem* pre = GetRowItem(m_preSelectedRow))
        pre->SetLook(*m_itemTemplate, 0);
    m_preSelectedRow = row;
    if (row < m_rows.size())
    {
        if (m_rows[row] == nullptr)
            CreateRowsFrom(row);
        if (IMCBBrowserItem* item = m_rows[row])
        {
            item->SetLook(*m_itemTemplate, row == m_selectedRow ? 3 : 1);
            if (m_signals->preSelectedItemText != nullptr)
                (*m_signals->preSelectedItemText)(item->GetTextDrawable().GetText());
        }
    }
    // If the old pre-selected row is also the selected one, it was reset to plain above and needs
    // its look back. Moving the pre-selection from selected row 4 to row 5 takes row 4 from 3 to 0
    // and then to 2.
    if (IMCBBrowserItem* selected = GetRowItem(m_selectedRow))
        selected->SetLook(*m_itemTemplate, 2 + (m_selectedRow == m_preSelectedRow ? 1 : 0));
}

void MCBBrowserListContainer::ScrollToPreSelectedRow(bool centre, bool up)
{
    IMCBBrowserItem* item = GetRowItem(m_preSelectedRow);
    if (item == nullptr)
        return;
    const int pitch = GetRowPitch();
    int w = pitch > 0 ? getHeight() / pitch : 0;
    if (w < 1)
        w = 0;
    // The target point is shifted by k lines from the item. With 10 lines in view and a pitch of
    // 20, centre gives 6 lines (+120), up gives -2 (-40) and down gives 3 (+60).
    int k = 0;
    if (centre)
        k = w / 2 + 1;
    else if (up)
        k = -(w / 4);
    else
        k = w / 4 + 1;
    AutoScrollAt(0, k * pitch + item->getY(), 0, m_content != nullptr ? m_content->getHeight() : 0);
    repaint();
}

void MCBBrowserListContainer::AutoScrollAt(int x, int y, int border, int speed)
{
    const juce::Point<int> view = viewport.getViewPosition();
    const int unscaled = (m_firstSeparator != nullptr ? m_firstSeparator->getHeight() : 0) +
                         (m_itemTemplate != nullptr ? m_itemTemplate->getHeight() : 0);
    if (unscaled > 0)
        CreateRowsFrom(static_cast<uint64_t>(static_cast<double>(view.y / unscaled) / static_cast<double>(m_columns)));
    // autoScroll expects a point relative to the view, so the view position is subtracted: y 300
    // with the view at 220 becomes 80.
    viewport.autoScroll(x - view.x, y - view.y, border, speed);
}

void MCBBrowserListContainer::OnVisibleAreaChanged(const juce::Rectangle<int>& visibleArea)
{
    ZoomableComponent::OnVisibleAreaChanged(visibleArea);
    const int pitch = GetRowPitch();
    // A negative top is clamped to 0, because converting it to uint64_t would wrap to a huge row.
    if (pitch > 0)
        CreateRowsFrom(static_cast<uint64_t>(std::max(0, visibleArea.getY()) / pitch));
    else
        CreateRowsFrom(0);
}

// Repaints the live items only; their text and icons are not read again from the owner's nodes.
void MCBBrowserListContainer::RefreshItems()
{
    for (IMCBBrowserItem* item : m_rows)
        if (item != nullptr)
            item->repaint();
    if (m_content != nullptr)
        m_content->repaint();
}

void MCBBrowserListContainer::mouseEnter(const juce::MouseEvent& e)
{
    if (m_owner != nullptr)
        m_owner->mouseEnter(e.getEventRelativeTo(m_owner));
    SmartComponent::mouseEnter(e);
}

bool MCBBrowserListContainer::keyPressed(const juce::KeyPress& key)
{
    SmartComponent::keyPressed(key);
    // The base class result is dropped, so the key counts as handled only if the owner handles it.
    return m_owner != nullptr && m_owner->keyPressed(key);
}

bool MCBBrowserListContainer::RegisterSignalImpl(const std::string& name)
{
    using Text = boost::signals2::signal<void(const std::string&)>;
    if (name == "PreSelectedItemText")
    {
        // Registering the same name again replaces the signal and so drops its existing
        // connections.
        m_signals->preSelectedItemText = std::make_unique<Text>();
        RegisterSignal(name, m_signals->preSelectedItemText.get());
        return true;
    }
    if (name == "SelectedItemText")
    {
        m_signals->selectedItemText = std::make_unique<Text>();
        RegisterSignal(name, m_signals->selectedItemText.get());
        return true;
    }
    return ZoomableComponent::RegisterSignalImpl(name);
}

} // namespace Tarvel::JuceTarvelLib
