/*
 * Shows a folder as rows, tracks the selected one by name and by index, and turns clicks and arrow
 * keys into calls to SelectItem, which derived lists supply. SetFolder drops the old rows, has
 * FillItems make new ones and takes its height from LayoutItems, while m_layoutBusy keeps
 * UpdateChildrenLayout from laying out a second time. A removal goes from the row to
 * RequestRemove, through the popup, and reaches RemoveConfirmed only after "Ok".
 */
#include "rest/SampleBrowser/SampleBrowserList.h"

#include <filesystem>
#include <limits>
#include <stdexcept>

#include "rest/SampleBrowser/SampleBrowserListLook.h"
#include "rest/SampleBrowser/SampleBrowserNames.h"
#include "rest/SampleBrowser/SampleFolders.h"
#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/layout/ZoomableComponent.h"
#include "core/widgets/windows/MessagePopup.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

SampleBrowserList::SampleBrowserList(const std::string& name)
    : SmartComponent(name)
    , ISmartComponentListener(name + "_Listener")
{
    RegisterSignal(SampleBrowserNames::kIsAdditionalElementClick, &additionalElementClick);
}

SampleBrowserList::~SampleBrowserList()
{
    // Done here, while the list is still a complete listener and m_items still exists; the members
    // and base classes are destroyed after this body.
    DeleteItems();
}

void SampleBrowserList::ReadSelectionColours(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context)
{
    // A colour found in neither the node nor its style keeps its present value: by default opaque
    // white for the text and transparent white for the border.
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    if (const XmlAttribute* a = GetAttribute(SampleBrowserNames::kTextColorSelected, &node, style))
        m_style.selectedTextColour = TColour::GetColourAttribute(a, context);
    if (const XmlAttribute* a = GetAttribute(SampleBrowserNames::kBorderColorSelected, &node, style))
        m_style.selectedBorderColour = TColour::GetColourAttribute(a, context);
}

void SampleBrowserList::CaptureLayoutStyle()
{
    SampleBrowserListLook::CaptureLayout(*this, m_style);
}

void SampleBrowserList::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    SampleBrowserListLook::CaptureLook(*this, m_style);
}

void SampleBrowserList::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    // SetFolder resizes the list after placing the rows itself, and that resize can lead back
    // here.
    if (m_layoutBusy)
        return;
    // Font and text x may have changed with the new size, so they are captured before the rows are
    // placed. The height that LayoutItems returns is dropped, as the list keeps the bounds it was
    // given.
    CaptureLayoutStyle();
    (void)LayoutItems();
}

void SampleBrowserList::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    // Needs SetContext first; without a context the popup stays null and RequestRemove does
    // nothing.
    if (m_context != nullptr)
        m_messagePopup = m_context->GetRequiredComponentAs<MessagePopup>("MessagePopup");
    // The cast gives null both for a missing parent and for one of another kind, so either case
    // throws.
    m_zoomableParent = dynamic_cast<ZoomableComponent*>(FindSmartParent());
    if (m_zoomableParent == nullptr)
        throw std::runtime_error("Parent of SampleBrowserList \"" + getName().toStdString() +
                                 "\" should be a zoomablecomponent");
}

void SampleBrowserList::PaintDrawables(juce::Graphics&)
{
    // The rows paint themselves; the list has no look of its own on screen.
}

void SampleBrowserList::AddItem(SampleBrowserItem* item, size_t index)
{
    // An index past the end appends: 5 in a list of 3 rows becomes 3. The list owns the row from
    // here on and deletes it in DeleteItems.
    index = std::min(index, m_items.size());
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(index), item);
    addAndMakeVisible(item);
    AddSmartChild(item);
    DeclarativeUI::AddListener(item, this);
}

void SampleBrowserList::DeleteItems()
{
    std::vector<SampleBrowserItem*> items;
    // m_items is emptied before a row is deleted, so code called during the deletion finds no
    // dangling pointers in it.
    items.swap(m_items);
    for (SampleBrowserItem* item : items)
        DeclarativeUI::RemoveListener(item, this);
    // Taking the rows out one by one costs a search each; when they are all the children,
    // clear the records at once.
    if (GetSmartChildCount() == items.size())
        DeleteAllSmartChildren();
    else
        for (SampleBrowserItem* item : items)
            DeleteSmartChild(item);
}

void SampleBrowserList::SetFolder(const std::string& path, bool force, bool isFactory, bool withDefaultItem)
{
    JUCE_ASSERT_MESSAGE_THREAD
    std::error_code error;
    // With an error code, a check that fails counts as a missing folder instead of throwing.
    if (!std::filesystem::exists(std::filesystem::u8path(path), error))
        return;
    if (path == m_folder && !force)
        return;
    // Set before FillItems, which is handed only the two flags and not the path.
    m_folder = path;
    DeleteItems();
    FillItems(isFactory, withDefaultItem);
    m_layoutBusy = true;
    const int height = LayoutItems();
    setBounds(getX(), getY(), getWidth(), height);
    m_layoutBusy = false;
}

int64_t SampleBrowserList::GetSelectedIndex() const
{
    // The stored index can outlive its row: index 4 kept after a change to a folder of 3 rows
    // gives -1.
    return m_selectedIndex >= 0 && m_selectedIndex < static_cast<int64_t>(m_items.size()) ? m_selectedIndex : -1;
}

// Compares shown names, not full ones, and recolours every row without calling SelectItem. Rows
// with equal shown names are all coloured as selected, and the last of them gives the index; a
// name that matches none leaves nothing selected.
void SampleBrowserList::SelectByName(const std::string& name)
{
    if (name.empty())
    {
        ClearSelection();
        return;
    }
    m_selectedName.clear();
    m_selectedIndex = -1;
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        SampleBrowserItem* item = m_items[i];
        if (SampleFolders::ShownName(item->GetName(), m_style.showExtension) == name)
        {
            m_selectedName = name;
            m_selectedIndex = static_cast<int64_t>(i);
            item->SetColours(m_style.selectedTextColour, m_style.selectedBorderColour);
        }
        else
            item->SetColours(m_style.textColour, m_style.borderColour);
        item->repaint();
    }
}

void SampleBrowserList::ClearSelection()
{
    // Read before the reset below, since it tells which row must get its normal colours back.
    const int64_t selected = GetSelectedIndex();
    if (selected != -1)
        m_items[static_cast<size_t>(selected)]->SetColours(m_style.textColour, m_style.borderColour);
    m_selectedIndex = -1;
    m_selectedName.clear();
    repaint();
}

void SampleBrowserList::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    auto* item = dynamic_cast<SampleBrowserItem*>(component);
    if (item == nullptr)
        return;
    const std::string name = item->GetName();
    if (name == m_selectedName)
        return;
    // Emitted before SelectItem, with 1 for the additional element and 0 for other rows. An empty
    // additionalElementName matches no row, as empty names never get here.
    if (!name.empty())
        additionalElementClick(name == additionalElementName ? 1 : 0);
    SelectItem(item);
}

void SampleBrowserList::ScrollToAndFocus(const SampleBrowserItem& item)
{
    SampleBrowserListLook::ScrollToAndFocus(*this, m_zoomableParent, item, m_savedWantsFocus);
}

void SampleBrowserList::focusLost(FocusChangeType cause)
{
    SmartComponent::focusLost(cause);
    // The value was saved by ScrollToAndFocus when the list took the focus.
    setWantsKeyboardFocus(m_savedWantsFocus);
}

// Down wraps round but up stops at the top: with 3 rows, down from 2 gives 0, and up from 0 gives
// -1. With nothing selected, either key goes to row 0.
int64_t SampleBrowserList::ArrowTarget(bool up) const
{
    const auto n = static_cast<int64_t>(m_items.size());
    // An emptied list has nothing to move to.
    if (n == 0)
        return -1;
    const int64_t s = GetSelectedIndex();
    if (s == -1)
        return 0;
    if (up)
        return s == 0 ? -1 : (s - 1) % n;
    return (s + 1) % n;
}

void SampleBrowserList::SelectByArrow(bool up)
{
    const int64_t target = ArrowTarget(up);
    if (target >= 0 && target < static_cast<int64_t>(m_items.size()))
    {
        SelectItem(m_items[static_cast<size_t>(target)]);
        // Set again after SelectItem, because a selection by name ends on the last of several rows
        // with the same shown name, which need not be the target.
        m_selectedIndex = target;
    }
}

void SampleBrowserList::RequestRemove(SampleBrowserItem* item)
{
    if (item == nullptr || m_messagePopup == nullptr)
        return;
    // The callback keeps a copy of the name and not the row, which may be gone by the time the
    // question is answered.
    const std::string name = item->GetName();
    SampleBrowserListLook::AskBeforeRemoving(*m_messagePopup, GetRemoveConfirmationText(name),
                                             [this, name] { RemoveConfirmed(name); });
}

} // namespace Tarvel::JuceTarvelLib
