/*
 * Keeps the items, the selection and the active index of a list in step with clicks, keys and
 * outside requests. Items are collected once the children are loaded, and from then on their
 * clicks come back through the listener interface. Most input ends in ClearSelection followed by
 * SetActive, because SetActive only adds to the selection and never empties it. currentIndex is an
 * index into items, or -1 when nothing is active. With fitOnChildResize on, a resized item makes
 * the list restack from that item down and set its own height to fit.
 */
#include "core/lists/SCList.h"

#include <algorithm>
#include <cmath>

#include "CLog.h"
#include "core/component/SmartComponentSignals.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

struct SCList::ListSignals
{
    SmartComponent::BuiltInSignals::Ptr<void(const std::string&, int)> lastActive;
    SmartComponent::BuiltInSignals::Ptr<void(const std::string&, int)> cleanItem;
};

// keyStateChanged is not told which key changed, so the default isKeyDown asks JUCE for the live
// state of one key code; modifiers play no part in it.
SCList::SCList(const std::string& name)
    : SmartComponent(name)
    , ISmartComponentListener(name + "_Listener")
    , isKeyDown([](const juce::KeyPress& key) { return juce::KeyPress::isKeyCurrentlyDown(key.getKeyCode()); })
    , m_signals(std::make_unique<ListSignals>())
{
    setWantsKeyboardFocus(true);
}

// Listeners go first, while the item pointers are still in the list. Items found among the
// description's children are entered as not owned and are only detached here; the delete is for
// entries flagged as owned.
SCList::~SCList()
{
    StopListening();
    for (ListItem& item : items)
    {
        if (item.component == nullptr)
            continue;
        removeChildComponent(item.component);
        if (item.owned)
            delete item.component;
    }
    items.clear();
}

void SCList::StopListening()
{
    const std::string name = getName().toStdString();
    for (size_t i = 0; i < items.size(); ++i)
    {
        SmartComponent* item = items[i].component;
        if (item == nullptr)
            continue;
        DeclarativeUI::RemoveListener(item, this);
        if (SmartComponent* clean = item->GetFirstChildNamed(item->getName().toStdString() + "_Clean"))
            DeclarativeUI::RemoveListener(clean, this);
    }
}

bool SCList::RegisterSignalImpl(const std::string& name)
{
    if (name == "SCList_LastActive")
        return DeclarativeUI::CreateAndRegister(*this, m_signals->lastActive, name);
    if (name == "SCList_CleanItem")
        return DeclarativeUI::CreateAndRegister(*this, m_signals->cleanItem, name);
    return SmartComponent::RegisterSignalImpl(name);
}

bool SCList::RegisterSlotImpl(const std::string& name)
{
    if (name == "SCList_UpdateLastActive")
    {
        RegisterSlot<void(int)>(name, [this](int index) {
            ClearSelection();
            SetActive(index, true);
        });
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

void SCList::UpdateAfterChildrenLoading()
{
    const std::string prefix = getName().toStdString() + "_Item_";
    // Names count from 1 while indices count from 0, so LIST_Item_3 becomes index 2. A gap ends
    // the search: with 1, 2 and 4 present, only two items are taken.
    for (int n = 1;; ++n)
    {
        SmartComponent* item = GetFirstChildNamed(prefix + std::to_string(n));
        if (item == nullptr)
            break;
        items.push_back({true, item, false});
        ++visibleCount;
        DeclarativeUI::AddListener(item, this);
        if (SmartComponent* clean = item->GetFirstChildNamed(item->getName().toStdString() + "_Clean"))
            DeclarativeUI::AddListener(clean, this);
    }
}

void SCList::UpdateChildrenLayout()
{
    if (!fitOnChildResize)
    {
        SmartComponent::UpdateChildrenLayout();
        return;
    }
    // Fit mode stretches the items to the list's width and keeps their position and height. This
    // path bypasses the base layout, so the size signals are sent here, and only where one is
    // registered with a void(int) signature.
    for (const ListItem& item : items)
        if (item.component != nullptr)
            item.component->setBounds(item.component->getX(), item.component->getY(), getWidth(),
                                      item.component->getHeight());
    UpdateDrawablesBounds();
    DeclarativeUI::SignalSlotEntry entry;
    for (const auto& [signalName, value] :
         {std::pair{"HeightChanged", getHeight()}, std::pair{"WidthChanged", getWidth()}})
        if (GetSignal(signalName, entry) && entry.type == DeclarativeUI::e_void_int)
            if (auto* const* signal = boost::any_cast<boost::signals2::signal<void(int)>*>(&entry.value))
                (**signal)(value);
}

void SCList::PaintItem(int index, juce::Colour colour)
{
    if (!hasActiveColour || index < 0 || index >= static_cast<int>(items.size()))
        return;
    SmartComponent* item = items[static_cast<size_t>(index)].component;
    if (item == nullptr)
        return;
    item->SetBackgroundColour(colour);
    item->repaint();
}

void SCList::EmitLastActive(int index)
{
    DeclarativeUI::EmitIfCreated(m_signals->lastActive, getName().toStdString(), index);
}

// Adds one item to the selection without clearing what was there, and makes it current. The stored
// index is clamped: with 5 items, 9 becomes 4, and in an empty list any index becomes -1.
void SCList::SetActive(int index, bool notify)
{
    const int count = static_cast<int>(items.size());
    if (hasActiveColour && index >= 0 && index < count && items[static_cast<size_t>(index)].component != nullptr)
    {
        SmartComponent* item = items[static_cast<size_t>(index)].component;
        // The first activated item supplies the colour that later restores every deselected item.
        // It has to be read before PaintItem replaces it; an ARGB of zero means nothing has been
        // taken yet.
        if (inactiveColour.getARGB() == 0)
            inactiveColour = item->GetBackground().GetColour();
        PaintItem(index, activeColour);
    }
    currentIndex = std::clamp(index, -1, count - 1);
    selection.push_back(currentIndex);
    if (notify)
        EmitLastActive(currentIndex);
}

void SCList::ClearSelection()
{
    for (const int index : selection)
        PaintItem(index, inactiveColour);
    selection.clear();
    currentIndex = -1;
}

void SCList::Toggle(int index)
{
    const auto found = std::find(selection.begin(), selection.end(), index);
    if (found == selection.end())
    {
        if (!multiSelectOrder)
        {
            SetActive(index, true);
        }
        else
        {
            selection.push_back(index);
            EmitLastActive(currentIndex);
        }
        return;
    }
    if (selection.size() == 1 && !allowEmptySelection)
        return;
    PaintItem(index, inactiveColour);
    selection.erase(found);
    if (selection.empty())
    {
        ClearSelection();
        return;
    }
    // By default the newest remaining entry becomes current: removing 4 from 1, 4, 6 gives 6. With
    // multiSelectOrder the current item changes only when it is the one removed.
    if (index == currentIndex || !multiSelectOrder)
        currentIndex = selection.back();
    EmitLastActive(currentIndex);
}

void SCList::HandleClick(SmartComponent* component, juce::ModifierKeys modifiers)
{
    for (size_t i = 0; i < items.size(); ++i)
    {
        SmartComponent* item = items[i].component;
        if (item == nullptr)
            continue;
        const int index = static_cast<int>(i);
        SmartComponent* clean = item->GetFirstChildNamed(item->getName().toStdString() + "_Clean");
        if (clean != nullptr && component == clean)
        {
            DeclarativeUI::EmitIfCreated(m_signals->cleanItem, getName().toStdString(), index);
        }
        else if (component == item)
        {
            if (modifiers.isCtrlDown() && allowMultipleSelection)
            {
                Toggle(index);
            }
            else if (modifiers.isShiftDown() && allowMultipleSelection && currentIndex >= 0)
            {
                // The anchor is saved because ClearSelection resets currentIndex. Anchor 2 and a
                // click on 5 select 3, 4 and 5 silently and then 2, so the anchor stays current
                // for the next Shift click and a single lastActive signal is sent.
                const int anchor = currentIndex;
                ClearSelection();
                for (int j = std::min(index, anchor); j <= std::max(index, anchor); ++j)
                    if (j != anchor)
                        SetActive(j, false);
                SetActive(anchor, true);
            }
            else
            {
                ClearSelection();
                SetActive(index, true);
            }
        }
    }
}

void SCList::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    HandleClick(component, e.mods);
}

bool SCList::keyStateChanged(bool)
{
    const int64_t n = std::min(static_cast<int64_t>(items.size()), visibleCount);
    // A page is a tenth of the list, rounded up: 25 items give 3, and a list of 4 still moves by
    // 1.
    const int64_t step = static_cast<int64_t>(std::ceil(0.1 * static_cast<double>(n)));
    const int64_t c = currentIndex;
    const int64_t last = n - 1;
    const char* message = nullptr;
    int64_t target = 0;
    if (isKeyDown(juce::KeyPress(juce::KeyPress::upKey)))
    {
        target = c >= 2 ? c - 1 : 0;
        message = "Upkey pressed on SCList ";
    }
    else if (isKeyDown(juce::KeyPress(juce::KeyPress::downKey)))
    {
        target = c + 1 < last ? c + 1 : last;
        message = "Downkey pressed on SCList ";
    }
    else if (isKeyDown(juce::KeyPress(juce::KeyPress::pageUpKey)))
    {
        target = c - step < 1 ? 0 : c - step;
        message = "pageUpKey pressed on SCList ";
    }
    else if (isKeyDown(juce::KeyPress(juce::KeyPress::pageDownKey)))
    {
        target = c + step < last ? c + step : last;
        message = "pageDownKey pressed on SCList ";
    }
    // False lets the key travel on to other components; true consumes it, even for an empty list.
    if (message == nullptr)
        return false;
    // A list without items has nothing to move to.
    if (items.empty())
        return true;
    ClearSelection();
    SetActive(static_cast<int>(target), true);
    TLOG("gui", CLog::Notice, message << getName() << ", current idx = " << currentIndex);
    return true;
}

void SCList::onSmartComponentResized(SmartComponent* component)
{
    if (!fitOnChildResize || relayoutInProgress)
        return;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].component == component)
        {
            RelayoutFrom(static_cast<int>(i));
            return;
        }
}

bool SCList::onSmartComponentVisibilityChangeRequested(SmartComponent* component, bool visible)
{
    if (component != nullptr && visible != component->isVisible())
        visibleCount += visible ? 1 : -1;
    return true;
}

// Whichever component is reported, all items are dropped, so no pointer to a deleted one remains
// in the list.
void SCList::onSmartComponentDeleted(SmartComponent*)
{
    items.clear();
    selection.clear();
}

void SCList::RelayoutFrom(int index)
{
    if (relayoutInProgress || index < 0)
        return;
    // Moving items and sizing the list can bring resize callbacks back in; the flag makes them
    // return early instead of restarting the pass.
    relayoutInProgress = true;
    visibleCount = 0;
    int y = 0;
    if (index >= 1 && static_cast<size_t>(index - 1) < items.size() && items[static_cast<size_t>(index - 1)].component)
        y = items[static_cast<size_t>(index - 1)].component->getBottom();
    for (size_t i = static_cast<size_t>(index); i < items.size(); ++i)
    {
        SmartComponent* item = items[i].component;
        // Skipped items take no space, so the ones below close up. Starting under a bottom edge of
        // 60, heights 20 and 30 land at 60 and 80, and the list ends at 110.
        if (item == nullptr || !items[i].inLayout || !item->isVisible())
            continue;
        ++visibleCount;
        if (item->getY() != y)
            item->setTopLeftPosition(item->getX(), y);
        y = item->getBottom();
    }
    setSize(getWidth(), y);
    relayoutInProgress = false;
}

} // namespace Tarvel::JuceTarvelLib
