#pragma once

// A selectable list over children of a description: the children named LIST_Item_1,
// LIST_Item_2, ... (up to the first missing number) are its items. A click activates an item
// (Ctrl toggles, Shift extends from the active one), the arrow and page keys move the active
// item, active items take the active colour, and the list reports through "SCList_LastActive"
// and "SCList_CleanItem" (a click on an item's LIST_Item_N_Clean child).
//
// Thread: message thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class SCList : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    struct ListItem
    {
        bool inLayout = true;
        DeclarativeUI::SmartComponent* component = nullptr;
        bool owned = false;
    };

    explicit SCList(const std::string& name);
    ~SCList() override;

    virtual void SetActive(int index, bool notify);
    virtual void ClearSelection();

    // SmartComponent
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenLayout() override;
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;
    bool keyStateChanged(bool isKeyDown) override;

    // ISmartComponentListener
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentResized(DeclarativeUI::SmartComponent* component) override;
    bool onSmartComponentVisibilityChangeRequested(DeclarativeUI::SmartComponent* component, bool visible) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    // The click handling with explicit modifiers (the listener passes the event's).
    void HandleClick(DeclarativeUI::SmartComponent* component, juce::ModifierKeys modifiers);
    void RelayoutFrom(int index);

    int GetCurrentIndex() const { return currentIndex; }
    const std::vector<int>& GetSelection() const { return selection; }
    const std::vector<ListItem>& GetItems() const { return items; }
    int64_t GetVisibleCount() const { return visibleCount; }

    bool fitOnChildResize = false;
    bool allowEmptySelection = true;
    bool allowMultipleSelection = true;
    bool multiSelectOrder = false;
    juce::Colour activeColour{0x00000000u};
    bool hasActiveColour = false;

    // Whether a key is held; JUCE's global key state by default, replaced in tests.
    std::function<bool(const juce::KeyPress&)> isKeyDown;

private:
    struct ListSignals;

    void Toggle(int index);
    void PaintItem(int index, juce::Colour colour);
    void EmitLastActive(int index);
    void StopListening();

    int currentIndex = -1;
    std::vector<int> selection;
    bool relayoutInProgress = false;
    juce::Colour inactiveColour{0x00000000u};
    int64_t visibleCount = 0;
    std::vector<ListItem> items;
    std::unique_ptr<ListSignals> m_signals;
};

} // namespace Tarvel::JuceTarvelLib
