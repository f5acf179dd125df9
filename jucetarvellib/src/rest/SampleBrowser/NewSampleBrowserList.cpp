/*
 * Keeps a column of row components in step with one folder and one selected name, and leaves it to
 * subclasses how rows are listed, placed and reported. SetFolder drops the old rows, calls
 * FillItems and then sizes the list to the height LayoutItems returns. Attributes, captured looks
 * and the render scale collect in m_style, which reaches the rows when they are laid out or
 * marked. Clicks and SelectRelative end in the subclass's SelectItem, while SelectByName records
 * the selection and colours it. InitAfterAllGUILoaded has to run before a removal can ask
 * anything, since it finds the popup.
 */
#include "rest/SampleBrowser/NewSampleBrowserList.h"

#include <filesystem>
#include <limits>
#include <stdexcept>

#include "rest/SampleBrowser/SampleBrowserListLook.h"
#include "rest/SampleBrowser/SampleBrowserNames.h"
#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/layout/ZoomableComponent.h"
#include "core/widgets/windows/MessagePopup.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

NewSampleBrowserList::NewSampleBrowserList(const std::string& name)
    : SmartComponent(name)
    , ISmartComponentListener(name + "_Listener")
{
    // The new colours apply from the next marking on; rows already marked keep theirs.
    const auto colourSlot = [this](const char* slot, juce::Colour ItemStyle::*field) {
        // The pointer to member lets one lambda serve all three colours. Parsing needs the
        // context, so a call that arrives before SetContext is ignored.
        RegisterSlot<void(const std::string&)>(slot, [this, field](const std::string& text) {
            if (m_context != nullptr)
                m_style.*field = TColour::ParseColour(*m_context, text);
        });
    };
    colourSlot("SetTextColorSelected", &ItemStyle::selectedTextColour);
    colourSlot("SetBorderColorSelected", &ItemStyle::selectedBorderColour);
    colourSlot("SetBgColorSelected", &ItemStyle::selectedBackgroundColour);
}

NewSampleBrowserList::~NewSampleBrowserList()
{
    // Done here, while m_items and the listener base still exist, so that each row can drop this
    // list as its listener before the row goes.
    DeleteAllItems();
}

void NewSampleBrowserList::ReadListAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    const auto colour = [&](const char* name, juce::Colour& field) {
        if (const XmlAttribute* a = GetAttribute(name, &node, style))
            field = TColour::GetColourAttribute(a, context);
    };
    colour(SampleBrowserNames::kTextColorSelected, m_style.selectedTextColour);
    colour(SampleBrowserNames::kBorderColorSelected, m_style.selectedBorderColour);
    colour("bg-color-selected", m_style.selectedBackgroundColour);
    const auto number = [&](const char* name, float& field) {
        // The field's present value is passed as the default, so an absent attribute leaves it
        // alone.
        field = GetFloatAttribute(name, &node, style, field, context.doubleConstants, 1.0e9f);
    };
    number("item-height", m_style.itemHeight);
    number("item-padding-x", m_style.paddingX);
    number("item-padding-y", m_style.paddingY);
    number("fontsize", m_style.fontSize);
    m_style.displayIcon =
        GetBoolAttributeOrDefault("display-icon", &node, style, m_style.displayIcon, context.doubleConstants);
    const auto text = [&](const char* name, std::string& field) {
        if (const XmlAttribute* a = GetAttribute(name, &node, style))
            field = context.ExpandConstants(std::string(ValueOf(*a)));
    };
    text("sample-icon", m_style.sampleIcon);
    text("folder-icon", m_style.folderIcon);
}

void NewSampleBrowserList::CaptureLayoutStyle()
{
    SampleBrowserListLook::CaptureLayout(*this, m_style);
}

void NewSampleBrowserList::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    SampleBrowserListLook::CaptureLook(*this, m_style);
    m_style.backgroundColour = GetBackground().GetColour();
}

void NewSampleBrowserList::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    // SetFolder lays the rows out itself and then calls setBounds, which can lead back here; the
    // flag stops a second layout in the middle of the first.
    if (m_layoutBusy)
        return;
    CaptureLayoutStyle();
    // Has to precede LayoutItems, which multiplies the row height and the paddings by this scale.
    m_style.renderScale = GetRenderScale();
    (void)LayoutItems();
}

void NewSampleBrowserList::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    if (m_context != nullptr)
    {
        const auto found = m_context->components.find("MessagePopup");
        // A component registered under this name but of another type gives nullptr as well, and so
        // ends in the same exception as a missing one.
        m_messagePopup = found != m_context->components.end() ? dynamic_cast<MessagePopup*>(found->second) : nullptr;
        if (m_messagePopup == nullptr)
            throw std::runtime_error("Mandatory component MessagePopup not found");
    }
    m_zoomableParent = dynamic_cast<ZoomableComponent*>(FindSmartParent());
    if (m_zoomableParent == nullptr)
        throw std::runtime_error("Parent of SampleBrowserList \"" + getName().toStdString() +
                                 "\" should be a zoomablecomponent");
}

void NewSampleBrowserList::PaintDrawables(juce::Graphics&)
{
    // The rows paint themselves; the list has no look of its own on screen.
}

void NewSampleBrowserList::NotifyVisibilityChanged(bool showing)
{
    // The qualified call reads this class's selection even where a subclass overrides the method;
    // the row count it is checked against is still the subclass's.
    const int64_t selected = NewSampleBrowserList::GetSelectedIndex(true);
    if (m_zoomableParent != nullptr && selected != -1)
    {
        const int h = m_items.front()->getHeight();
        m_zoomableParent->AutoScrollAt(0, h * static_cast<int>(selected), 3 * h, std::numeric_limits<int>::max());
    }
    SmartComponent::NotifyVisibilityChanged(showing);
}

void NewSampleBrowserList::AddItem(NewSampleBrowserItem* item, size_t index)
{
    // An index past the end appends: 99 in a list of three rows becomes 3.
    index = std::min(index, m_items.size());
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(index), item);
    addAndMakeVisible(item);
    AddSmartChild(item);
    DeclarativeUI::AddListener(item, this);
}

void NewSampleBrowserList::DeleteItem(size_t index)
{
    // The index must be below m_items.size(); it is not checked. The pointer leaves m_items before
    // the row is deleted, so the vector does not hold a dead row.
    NewSampleBrowserItem* item = m_items[index];
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
    DeclarativeUI::RemoveListener(item, this);
    DeleteSmartChild(item);
}

void NewSampleBrowserList::DeleteAllItems()
{
    for (NewSampleBrowserItem* item : m_items)
        DeclarativeUI::RemoveListener(item, this);
    // Taking the rows out one by one costs a search each; when they are all the children,
    // clear the records at once.
    if (GetSmartChildCount() == m_items.size())
        DeleteAllSmartChildren();
    else
        for (NewSampleBrowserItem* item : m_items)
            DeleteSmartChild(item);
    // Cleared last, because the listener loop, the size comparison and the one-by-one deletion
    // above all read it.
    m_items.clear();
}

void NewSampleBrowserList::SetFolder(const std::string& path, bool force, bool isFactory, bool withDefaultItem)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (path == m_folder && !force)
        return;
    // Set before FillItems, which may read the folder from here. It is also kept when the folder
    // turns out to be missing, so asking for the same path again does nothing unless force is set.
    m_folder = path;
    // Subclasses see each row while it is still alive, and OnRowsCleared follows once they are
    // gone.
    for (NewSampleBrowserItem* item : m_items)
        OnItemRemoved(item);
    DeleteAllItems();
    OnRowsCleared();
    // With an error code, a path that cannot be examined counts as missing and leaves an empty
    // list instead of throwing.
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::u8path(path), error))
        return;
    FillItems(isFactory, withDefaultItem);
    m_layoutBusy = true;
    const int height = LayoutItems();
    setBounds(getX(), getY(), getWidth(), height);
    m_layoutBusy = false;
}

int64_t NewSampleBrowserList::GetSelectedIndex(bool) const
{
    // The stored index can outlive the rows it was set for, so it is checked against the present
    // count at each reading.
    return m_selectedIndex >= 0 && m_selectedIndex < static_cast<int64_t>(GetRowCount()) ? m_selectedIndex : -1;
}

void NewSampleBrowserList::SetSelectedIndex(int64_t index, bool)
{
    m_selectedIndex = index;
}

void NewSampleBrowserList::MarkItem(NewSampleBrowserItem& item, bool selected)
{
    // A selected row gets its background colour as hover colour too, so the pointer does not
    // change its fill.
    if (selected)
        item.SetColours(m_style.selectedTextColour, m_style.selectedBorderColour, m_style.selectedBackgroundColour,
                        m_style.selectedBackgroundColour);
    else
        item.SetColours(m_style.textColour, m_style.borderColour, m_style.backgroundColour, m_style.hoverColour);
}

namespace
{
// Makes both separator styles compare equal: Kicks\a.wav and Kicks/a.wav both become Kicks/a.wav.
std::string Slashed(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}
} // namespace

void NewSampleBrowserList::SelectByName(const std::string& name)
{
    if (name.empty())
    {
        ClearSelection();
        return;
    }
    m_selectedName.clear();
    m_selectedIndex = -1;
    const std::string wanted = Slashed(name);
    // Runs through all rows without stopping at a match, because the others must lose an earlier
    // marking. The row's own spelling is stored, which is what onSmartComponentClicked compares
    // with. If nothing matches, the selection stays empty.
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        NewSampleBrowserItem* item = m_items[i];
        const bool match = Slashed(item->GetName()) == wanted;
        if (match)
        {
            m_selectedName = item->GetName();
            m_selectedIndex = static_cast<int64_t>(i);
        }
        MarkItem(*item, match);
        item->repaint();
    }
}

void NewSampleBrowserList::ClearSelection()
{
    // The row is looked up before the index is reset. A selected row that has no component at the
    // moment needs no recolouring, hence the null check.
    const int64_t selected = NewSampleBrowserList::GetSelectedIndex(true);
    if (selected != -1)
        if (NewSampleBrowserItem* row = FindLiveRow(static_cast<size_t>(selected)))
            MarkItem(*row, false);
    m_selectedIndex = -1;
    m_selectedName.clear();
    repaint();
}

void NewSampleBrowserList::SelectRelative(int64_t step, bool which)
{
    const auto n = static_cast<int64_t>(GetRowCount());
    // An emptied list has nothing to move to.
    if (n == 0)
        return;
    const int64_t c = GetSelectedIndex(which);
    // With nothing selected, a step of 3 goes to row 2, and zero or a negative step to row 0. The
    // last formula wraps: with 5 rows, row 4 and step 1 give 0, and row 2 and step -3 give (-1 +
    // 5) % 5 = 4. The added n is needed because a C++ remainder keeps the sign of the dividend.
    int64_t target = 0;
    if (c == -1)
        target = step <= 0 ? 0 : step - 1;
    else if (c == 0)
        target = step == n ? n - 1 : step;
    else
        target = ((c + step) % n + n) % n;
    if (target >= 0 && target < n)
    {
        // The row from GetRow is used at once, as it is valid only until the next scroll or
        // layout. The index is written afterwards, so it holds the target whatever SelectItem set
        // off.
        SelectItem(GetRow(static_cast<size_t>(target)), which);
        SetSelectedIndex(target, which);
    }
}

void NewSampleBrowserList::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    auto* item = dynamic_cast<NewSampleBrowserItem*>(component);
    // A click on the row that is already selected is not reported again.
    if (item != nullptr && item->GetName() != m_selectedName)
        SelectItem(item, false);
}

void NewSampleBrowserList::ScrollToAndFocus(const NewSampleBrowserItem& item)
{
    SampleBrowserListLook::ScrollToAndFocus(*this, m_zoomableParent, item, m_savedWantsFocus);
}

void NewSampleBrowserList::focusLost(FocusChangeType cause)
{
    SmartComponent::focusLost(cause);
    // Reads the field that ScrollToAndFocus hands to SampleBrowserListLook, so the two functions
    // have to be changed together.
    setWantsKeyboardFocus(m_savedWantsFocus);
}

int NewSampleBrowserList::LayoutSampleRows(float indent)
{
    m_style.showExtension = false;
    const float s = m_style.renderScale;
    const float w = static_cast<float>(getWidth());
    // Sizes are cut to whole pixels one by one. Scale 1.5 with height 30 and vertical padding 2
    // gives h = 45 and gap = 3, so row 2 starts at 96. A width of 400 with negative paddingX gives
    // an inset of 12.
    const int h = static_cast<int>(s * m_style.itemHeight);
    const int inset = m_style.paddingX < 0.0f ? static_cast<int>(w * 0.031f) : static_cast<int>(s * m_style.paddingX);
    const int gap = m_style.paddingY < 0.0f ? 0 : static_cast<int>(s * m_style.paddingY);
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        NewSampleBrowserItem* item = m_items[i];
        const int x = static_cast<int>(static_cast<float>(item->folderDepth) * indent);
        // The indent is taken off the width as well, so rows of different depth end at the same
        // right edge.
        item->setBounds(x, (h + gap) * static_cast<int>(i), getWidth() - x - inset, h);
        item->ApplyStyle(m_style);
    }
    // Counts one row more than there are, which leaves an empty row's space at the end: 10 rows of
    // 48 give 528.
    return (h + gap) * static_cast<int>(m_items.size() + 1);
}

void NewSampleBrowserList::RequestRemove(NewSampleBrowserItem* item)
{
    if (item == nullptr || m_messagePopup == nullptr)
        return;
    // The callback gets a copy of the name and not the row, because the row can be deleted or
    // rebound to another file before the question is answered.
    const std::string name = item->GetName();
    SampleBrowserListLook::AskBeforeRemoving(*m_messagePopup, GetRemoveConfirmationText(name),
                                             [this, name] { RemoveConfirmed(name); });
}

} // namespace Tarvel::JuceTarvelLib
