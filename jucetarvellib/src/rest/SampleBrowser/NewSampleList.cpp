/*
 * Lists a folder's accepted files in m_rows and makes row components for the stretch near the
 * visible part, so a long folder costs few components. While m_rowsAroundView is set, m_items[k]
 * shows m_rows[m_firstLive + k], and scrolling, resizing or a GetRow call can shift that window
 * through SetLiveRange. Markings are therefore held as indices into m_rows and reapplied when a
 * component takes on another row. Selection and cue are two separate positions. Clicks and keys
 * are reported to the owner, while SelectByName does the recording and colouring.
 */
#include "rest/SampleBrowser/NewSampleList.h"

#include <filesystem>
#include <memory>

#include "CLog.h"
#include "rest/SampleBrowser/SampleBrowserListLook.h"
#include "rest/SampleBrowser/SampleBrowserNames.h"
#include "rest/SampleBrowser/SampleFolders.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

namespace fs = std::filesystem;

NewSampleList* NewSampleList::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                     DeclarativeUI::SShared& context)
{
    // Held by a unique_ptr while the attributes are read, since a bad attribute throws and the
    // list would leak. The caller takes ownership of the returned pointer.
    auto list = std::make_unique<NewSampleList>(name);
    list->SetContext(&context);
    list->ReadListAttributes(node, context);
    // Zero stands for "not given", so an explicit item-height of 0 also becomes 30.
    if (list->m_style.itemHeight == 0.0f)
        list->m_style.itemHeight = 30.0f;
    list->ReadFileAttributes(node, context);
    list->ReadCueAttributes(node, context);
    return list.release();
}

void NewSampleList::ReadFileAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context)
{
    std::string wildcard = SampleBrowserNames::kDefaultWildcard;
    // Looked up with the node alone, unlike the cue attributes below, which are given the style
    // too.
    if (const XmlAttribute* a = FindAttribute(node, "wildcard"))
        wildcard = context.ExpandConstants(std::string(ValueOf(*a)));
    extensions = SampleFolders::ParseWildcard(wildcard);
    if (const XmlAttribute* a = FindAttribute(node, SampleBrowserNames::kSampleType))
        sampleType = context.ExpandConstants(std::string(ValueOf(*a)));
}

void NewSampleList::ReadCueAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    useCueItem = GetBoolAttributeOrDefault("use-cue-item", &node, style, useCueItem, context.doubleConstants);
    highlightLastLine =
        GetBoolAttributeOrDefault("highlight-last-line", &node, style, highlightLastLine, context.doubleConstants);
    closeOnItemDoubleClick = GetBoolAttributeOrDefault("close-on-item-double-click", &node, style,
                                                       closeOnItemDoubleClick, context.doubleConstants);
}

void NewSampleList::FillItems(bool isFactory, bool withDefaultItem)
{
    std::vector<std::string> names;
    try
    {
        // If listing throws, the failure is logged and names stays empty, so the folder shows no
        // files but still gets its default row when one is wanted.
        names = SampleFolders::ListAcceptedFiles(fs::u8path(m_folder), extensions);
    }
    catch (const fs::filesystem_error& failure)
    {
        if (CLog::GetInstance()->IsEnabled("sample", CLog::Error))
            CLog::GetInstance()->Log("sample", CLog::Error, failure.what());
    }
    // The rows are listed here and made as components when they come near the view.
    m_rows.clear();
    m_rows.reserve(names.size() + (withDefaultItem ? 1 : 0));
    // The default row comes first, which moves the first file to index 1. It is marked as
    // protected whatever isFactory says.
    if (withDefaultItem)
        m_rows.push_back({defaultItemName, true, true});
    for (std::string& name : names)
        m_rows.push_back({std::move(name), isFactory, false});
    // From here on row indices refer to m_rows and no longer to m_items. SetFolder has emptied
    // m_items by now, and the layout that follows makes the first components.
    m_rowsAroundView = true;
}

void NewSampleList::OnRowsCleared()
{
    // Every index into the old m_rows is dropped together with it. With m_everMarked off, new rows
    // are not coloured by MarkRow until SelectByName has run again.
    m_rows.clear();
    m_rowsAroundView = false;
    m_firstLive = 0;
    m_markedIndex = -1;
    m_cueBorderIndex = -1;
    m_everMarked = false;
}

int NewSampleList::LayoutItems()
{
    if (!m_rowsAroundView)
        return LayoutSampleRows(0.0f);
    m_style.showExtension = false;
    // A layout can follow a change of width, scale or style, so rows that stay live are placed and
    // styled again too.
    UpdateLiveRows(true);
    // The height covers every listed row, with or without a component, plus one spare pitch as in
    // LayoutSampleRows.
    return Geometry().pitch * static_cast<int>(m_rows.size() + 1);
}

NewSampleList::RowGeometry NewSampleList::Geometry() const
{
    // The rules of LayoutSampleRows, for rows without indent.
    const float s = m_style.renderScale;
    const float w = static_cast<float>(getWidth());
    RowGeometry geometry;
    geometry.height = static_cast<int>(s * m_style.itemHeight);
    const int inset = m_style.paddingX < 0.0f ? static_cast<int>(w * 0.031f) : static_cast<int>(s * m_style.paddingX);
    const int gap = m_style.paddingY < 0.0f ? 0 : static_cast<int>(s * m_style.paddingY);
    // Height and gap are cut to whole pixels before they are added. Scale 1.25 with height 30 and
    // padding 3 gives 37 + 3 = 40, while scaling 33 in one go would give 41 and drift from
    // LayoutSampleRows.
    geometry.pitch = geometry.height + gap;
    geometry.width = getWidth() - inset;
    return geometry;
}

// Cuts the content's vertical range by the bounds of each ancestor, converted to list coordinates.
// A list at y = -200 in a parent 300 high shows 200 to 500. The content height is passed in
// because SetFolder lays out before it gives the list its new height.
juce::Rectangle<int> NewSampleList::VisibleArea(int contentHeight) const
{
    // Rows are one under the other: only the vertical extent of the enclosing clips matters.
    juce::Range<int> rows(0, std::max(contentHeight, 0));
    for (const juce::Component* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        rows = rows.getIntersectionWith(getLocalArea(parent, parent->getLocalBounds()).getVerticalRange());
    return {0, rows.getStart(), getWidth(), rows.getLength()};
}

void NewSampleList::UpdateLiveRows(bool relayout)
{
    const size_t n = m_rows.size();
    const RowGeometry geometry = Geometry();
    size_t first = 0;
    size_t last = 0;
    // Without rows the range stays empty, and SetLiveRange then deletes what is left. A pitch of
    // zero or less cannot be used as a divisor, so that case takes a fixed number of rows from the
    // top.
    if (n == 0)
    {
    }
    else if (geometry.pitch <= 0)
        last = std::min(n, 2 * kRowMargin + 1);
    else if (const juce::Rectangle<int> visible = VisibleArea(geometry.pitch * static_cast<int>(n + 1));
             visible.getHeight() <= 0)
    {
        // Nothing of the list shows: keep the rows where they are.
        first = std::min(m_firstLive, n - 1);
        // Caps the number of components for a hidden list, however many files the folder has.
        last = std::min(n, first + 2 * kRowMargin + 1);
    }
    else
    {
        first = static_cast<size_t>(visible.getY() / geometry.pitch);
        // The range is half open and the bottom edge is exclusive, hence the -1. With pitch 30 and
        // a view from 200 to 480, first is 6 and last is 479 / 30 + 1 = 16, so rows 6 to 15 show.
        // The margin is then added at both ends.
        last = static_cast<size_t>((visible.getBottom() - 1) / geometry.pitch) + 1;
        first = first > kRowMargin ? first - kRowMargin : 0;
        last = std::min(n, last + kRowMargin);
        // SetLiveRange sizes a vector with last - first in unsigned arithmetic, so first must not
        // pass last.
        first = std::min(first, last);
    }
    // Most small scroll steps end here if the window has not changed, at no cost to the rows.
    if (!relayout && first == m_firstLive && last == m_firstLive + m_items.size())
        return;
    SetLiveRange(first, last, relayout);
}

// Makes [first, last) the live window; the caller must keep first <= last <= m_rows.size(). Going
// from [0, 10) to [3, 13), rows 3 to 9 keep their components, while those of rows 2, 1 and 0 are
// rebound to 10, 11 and 12.
void NewSampleList::SetLiveRange(size_t first, size_t last, bool relayout)
{
    std::vector<NewSampleBrowserItem*> next(last - first, nullptr);
    std::vector<NewSampleBrowserItem*> leaving;
    for (size_t k = 0; k < m_items.size(); ++k)
    {
        const size_t index = m_firstLive + k;
        if (index >= first && index < last)
            next[index - first] = m_items[k];
        else
            leaving.push_back(m_items[k]);
    }
    const RowGeometry geometry = Geometry();
    for (size_t index = first; index < last; ++index)
    {
        NewSampleBrowserItem*& row = next[index - first];
        const ListedRow& listed = m_rows[index];
        const bool fresh = row == nullptr;
        if (fresh && !leaving.empty())
        {
            // A reused component is already a child and already has this list as listener, so
            // rebinding it is enough.
            row = leaving.back();
            leaving.pop_back();
            row->Rebind(listed.name, listed.isProtected, listed.isDefaultItem, m_style);
        }
        else if (fresh)
        {
            row = new NewSampleBrowserItem(listed.name, listed.isProtected, false, m_style, listed.isDefaultItem, false,
                                           false);
            addAndMakeVisible(row);
            AddSmartChild(row);
            DeclarativeUI::AddListener(row, this);
        }
        // Set for reused components too, since one may change between the default row and a file.
        if (fresh)
            // The default row offers no removal.
            row->SetContainer(listed.isDefaultItem ? nullptr : this);
        // A row's place depends on its index and the geometry alone, so a component that keeps its
        // row is touched only on a relayout.
        if (fresh || relayout)
        {
            PlaceRow(*row, index, geometry);
            if (m_everMarked)
                MarkRow(*row, index);
        }
    }
    // Components are left over when the new window is smaller or needs fewer new rows than have
    // left it.
    for (NewSampleBrowserItem* row : leaving)
    {
        DeclarativeUI::RemoveListener(row, this);
        DeleteSmartChild(row);
    }
    // m_items and m_firstLive describe the window together, so one must not change without the
    // other.
    m_items = std::move(next);
    m_firstLive = first;
}

void NewSampleList::PlaceRow(NewSampleBrowserItem& row, size_t index, const RowGeometry& geometry)
{
    row.setBounds(0, geometry.pitch * static_cast<int>(index), geometry.width, geometry.height);
    row.ApplyStyle(m_style);
}

void NewSampleList::MarkRow(NewSampleBrowserItem& row, size_t index)
{
    const auto i = static_cast<int64_t>(index);
    // Sets all four colours, border included, so the cue's border has to come after it. With the
    // cue in use, a row that is selected but not cued ends with the selected text and background
    // and the plain border.
    MarkItem(row, i == m_markedIndex);
    // With the cue in use, borders belong to the cue marking.
    if (i == m_cueBorderIndex)
        row.SetBorderColour(m_style.selectedBorderColour);
    else if (useCueItem)
        row.SetBorderColour(m_style.borderColour);
}

// Searches the listed rows, so it also finds files that have no component now. It returns the
// first match, or -1, and treats both slash styles as equal.
int64_t NewSampleList::FindRow(const std::string& name) const
{
    std::string wanted = name;
    std::replace(wanted.begin(), wanted.end(), '\\', '/');
    for (size_t i = 0; i < m_rows.size(); ++i)
    {
        std::string own = m_rows[i].name;
        std::replace(own.begin(), own.end(), '\\', '/');
        if (own == wanted)
            return static_cast<int64_t>(i);
    }
    return -1;
}

size_t NewSampleList::GetRowCount() const
{
    return m_rowsAroundView ? m_rows.size() : m_items.size();
}

NewSampleBrowserItem* NewSampleList::GetRow(size_t index)
{
    if (!m_rowsAroundView)
        return m_items[index];
    if (index < m_firstLive || index >= m_firstLive + m_items.size())
    {
        // The window reaches up to kRowMargin rows to each side of the requested one, which
        // guarantees that the lookup at the end finds it. The index must be below GetRowCount().
        SetLiveRange(index > kRowMargin ? index - kRowMargin : 0, std::min(m_rows.size(), index + kRowMargin + 1),
                     false);
        // Callers scroll to the row they asked for; should the view stay where it is, its rows
        // come back once this event is over.
        triggerAsyncUpdate();
    }
    return m_items[index - m_firstLive];
}

void NewSampleList::handleAsyncUpdate()
{
    // Checked again because the folder may have been cleared between the trigger and this call.
    if (m_rowsAroundView && !m_layoutBusy)
        UpdateLiveRows(false);
}

NewSampleBrowserItem* NewSampleList::FindLiveRow(size_t index) const
{
    if (!m_rowsAroundView)
        return NewSampleBrowserList::FindLiveRow(index);
    // Unlike GetRow, this does not make a row or move the window; nullptr means the row has no
    // component now.
    return index >= m_firstLive && index < m_firstLive + m_items.size() ? m_items[index - m_firstLive] : nullptr;
}

void NewSampleList::moved()
{
    NewSampleBrowserList::moved();
    // A scrolling view moves the list under its clip.
    if (m_rowsAroundView && !m_layoutBusy)
        UpdateLiveRows(false);
}

void NewSampleList::parentSizeChanged()
{
    NewSampleBrowserList::parentSizeChanged();
    // A resized parent shows more or fewer rows even though the list itself has not moved.
    if (m_rowsAroundView && !m_layoutBusy)
        UpdateLiveRows(false);
}

void NewSampleList::parentHierarchyChanged()
{
    NewSampleBrowserList::parentHierarchyChanged();
    // VisibleArea walks up the parents, so a changed chain can change the result.
    if (m_rowsAroundView && !m_layoutBusy)
        UpdateLiveRows(false);
}

void NewSampleList::ClearSelection()
{
    // Without this, the old row would be marked again when it scrolls back into the window. The
    // cue border's index is left as it is.
    if (m_rowsAroundView)
        m_markedIndex = -1;
    NewSampleBrowserList::ClearSelection();
}

int64_t NewSampleList::GetSelectedIndex(bool which) const
{
    if (which)
        return NewSampleBrowserList::GetSelectedIndex(true);
    // Has its own range check for the same reason as the selected index: the cue can outlast the
    // rows it was set for.
    return m_cuedIndex >= 0 && m_cuedIndex < static_cast<int64_t>(GetRowCount()) ? m_cuedIndex : -1;
}

void NewSampleList::SetSelectedIndex(int64_t index, bool which)
{
    if (which)
        m_selectedIndex = index;
    else
        m_cuedIndex = index;
}

void NewSampleList::SelectByName(const std::string& name, bool cue)
{
    if (name.empty())
    {
        // An empty name clears the selection, whatever cue says.
        ClearSelection();
        return;
    }
    std::string wanted = name;
    std::replace(wanted.begin(), wanted.end(), '\\', '/');
    const auto matches = [&wanted](const NewSampleBrowserItem& item) {
        std::string own = item.GetName();
        std::replace(own.begin(), own.end(), '\\', '/');
        return own == wanted;
    };
    if (m_rowsAroundView)
    {
        const int64_t found = FindRow(name);
        m_everMarked = true;
        if (cue)
        {
            // An unknown name keeps the earlier cued name and index, but takes the cue border off
            // every row, since m_cueBorderIndex becomes -1.
            if (found != -1)
            {
                m_cuedName = m_rows[static_cast<size_t>(found)].name;
                m_cuedIndex = found;
            }
            m_cueBorderIndex = found;
            // Recolours the live rows; the others get the same result from MarkRow when they enter
            // the window.
            for (size_t k = 0; k < m_items.size(); ++k)
            {
                const bool match = static_cast<int64_t>(m_firstLive + k) == found;
                m_items[k]->SetBorderColour(match ? m_style.selectedBorderColour : m_style.borderColour);
                m_items[k]->repaint();
            }
            return;
        }
        m_selectedName = found != -1 ? m_rows[static_cast<size_t>(found)].name : std::string();
        m_selectedIndex = found;
        m_markedIndex = found;
        // Without the cue, the selection's marking sets every border.
        if (!useCueItem)
            m_cueBorderIndex = -1;
        for (size_t k = 0; k < m_items.size(); ++k)
        {
            MarkRow(*m_items[k], m_firstLive + k);
            m_items[k]->repaint();
        }
        return;
    }
    if (cue)
    {
        for (size_t i = 0; i < m_items.size(); ++i)
        {
            NewSampleBrowserItem* item = m_items[i];
            const bool match = matches(*item);
            if (match)
            {
                m_cuedName = item->GetName();
                m_cuedIndex = static_cast<int64_t>(i);
            }
            item->SetBorderColour(match ? m_style.selectedBorderColour : m_style.borderColour);
            item->repaint();
        }
        return;
    }
    m_selectedName.clear();
    m_selectedIndex = -1;
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        NewSampleBrowserItem* item = m_items[i];
        const bool match = matches(*item);
        if (match)
        {
            m_selectedName = item->GetName();
            m_selectedIndex = static_cast<int64_t>(i);
        }
        // With the cue in use, borders belong to the cue marking.
        const juce::Colour border = item->GetBorder().GetColour();
        // Overwrites the border along with the other colours, which is why it was read just before
        // and is put back when the cue is in use.
        MarkItem(*item, match);
        if (useCueItem)
            item->SetBorderColour(border);
        item->repaint();
    }
}

// Reports a choice to the owner and scrolls to the row, but records and colours nothing.
void NewSampleList::SelectItem(NewSampleBrowserItem* item, bool flag)
{
    if (item == nullptr || item->IsFolder())
        return;
    if (owner != nullptr)
    {
        // With the cue in use, a click or arrow key arrives with flag false and only cues the
        // sample; flag true chooses it in either mode.
        if (!useCueItem || flag)
            owner->OnSampleChosen(item->GetName(), item->IsDefaultItem(), item->folderDepth);
        else
            owner->OnCueSampleChosen(item->GetName(), item->folderDepth);
    }
    ScrollToAndFocus(*item);
}

bool NewSampleList::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        // Passing false steps the cued index in both modes; SelectItem decides whether the owner
        // hears of a choice or of a cue.
        SelectRelative(code == juce::KeyPress::upKey ? -1 : 1, false);
        return true;
    }
    if (code == juce::KeyPress::leftKey)
    {
        if (owner != nullptr)
            owner->OnLeftKey();
        return true;
    }
    if (code == juce::KeyPress::returnKey)
    {
        if (GetSelectedIndex(true) != -1 && owner != nullptr)
            owner->OnSampleChosen(m_selectedName, false, 0);
        return true;
    }
    return false;
}

void NewSampleList::onSmartComponentDoubleClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    auto* item = dynamic_cast<NewSampleBrowserItem*>(component);
    if (item == nullptr || owner == nullptr)
        return;
    // With the cue in use, the single click has only cued the sample, so it is chosen first and
    // then confirmed. Without it, the click has already chosen the sample and only the
    // confirmation is left, if the attribute asks for it.
    if (useCueItem)
    {
        if (item->IsFolder())
            return;
        owner->OnSampleChosen(item->GetName(), item->IsDefaultItem(), item->folderDepth);
        owner->OnSampleConfirmed(item->GetName());
    }
    else if (closeOnItemDoubleClick)
        owner->OnSampleConfirmed(item->GetName());
}

void NewSampleList::PaintDrawables(juce::Graphics& g)
{
    if (m_rowsAroundView)
    {
        PaintRowLines(g);
        return;
    }
    if (m_items.empty())
        return;
    const juce::Colour faint = m_style.textColour.withAlpha(static_cast<juce::uint8>(26));
    const int line = RowLineThickness();
    g.setColour(faint);
    for (const NewSampleBrowserItem* item : m_items)
        g.fillRect(item->getX(), item->getY(), item->getWidth(), line);
    const juce::Rectangle<int> last = m_items.back()->getBounds();
    const bool lastSelected = GetSelectedIndex(true) == static_cast<int64_t>(m_items.size()) - 1;
    g.setColour(highlightLastLine && lastSelected ? m_style.selectedTextColour : faint);
    g.fillRect(last.getX(), last.getBottom(), last.getWidth(), line);
}

// With the border off the thickness is 0 and the lines have no height. Otherwise it is cut to
// whole pixels: 1.8 gives 1.
int NewSampleList::RowLineThickness()
{
    float thickness = 0.0f;
    if (GetBorderOn())
    {
        thickness = GetBorder().GetThickness();
        if (thickness > 0.0f && thickness < 0.1f)
            thickness = 0.1f;
    }
    return static_cast<int>(thickness);
}

void NewSampleList::PaintRowLines(juce::Graphics& g)
{
    // A faint line over every row in the clip, and one under the last row (in the selected
    // text colour when that row is selected and highlight-last-line is on).
    const size_t n = m_rows.size();
    if (n == 0)
        return;
    const RowGeometry geometry = Geometry();
    const juce::Colour faint = m_style.textColour.withAlpha(static_cast<juce::uint8>(26));
    const int line = RowLineThickness();
    size_t first = 0;
    // With a pitch of zero or less all rows start at the same height, so one line stands for them
    // all.
    size_t last = 1;
    if (geometry.pitch > 0)
    {
        const juce::Rectangle<int> clip = g.getClipBounds();
        first = static_cast<size_t>(std::max(0, clip.getY() - line) / geometry.pitch);
        last = std::min(n, static_cast<size_t>(std::max(0, clip.getBottom()) / geometry.pitch) + 1);
    }
    g.setColour(faint);
    for (size_t i = first; i < last; ++i)
        g.fillRect(0, geometry.pitch * static_cast<int>(i), geometry.width, line);
    // n is at least 1 here, so the -1 for no selection cannot equal the last index.
    const bool lastSelected = GetSelectedIndex(true) == static_cast<int64_t>(n) - 1;
    g.setColour(highlightLastLine && lastSelected ? m_style.selectedTextColour : faint);
    // Uses the row height instead of the pitch, so the line touches the last row and not the gap
    // below it: 3 rows of height 30 and pitch 32 put it at 94.
    g.fillRect(0, geometry.pitch * static_cast<int>(n - 1) + geometry.height, geometry.width, line);
}

void NewSampleList::RemoveConfirmed(const std::string& name)
{
    // Only passes the name on; the row stays listed until the folder is filled again.
    if (owner != nullptr)
        owner->OnRemoveSample(name);
}

std::string NewSampleList::GetRemoveConfirmationText(const std::string& name)
{
    return SampleBrowserListLook::SampleRemovalQuestion(SampleFolders::ShownName(name, false), sampleType, "?");
}

} // namespace Tarvel::JuceTarvelLib
