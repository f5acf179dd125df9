#pragma once

// The patch panel: connects cable inputs to cable outputs with simulated hanging cables. It
// keeps no connection of its own: each input's discrete parameter holds, as its value index,
// the output it is plugged into. Drags between jacks connect, unplug and re-plug; a right-click
// on a jack opens a menu of connections. Every parameter change redraws the cables.
//
// Thread: the message thread only (builder calls, mouse, parameter notifications, the timer).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"
#include "rest/widgets/cables/SimulatedCable.h"

namespace Tarvel::JuceTarvelLib
{

class CableInput;
class CableOutput;

struct CableMenuItem
{
    int index = 0;
    bool enabled = true;
};

struct CableSubMenu
{
    std::string title;
    std::vector<CableMenuItem> items;
    bool enabled = true;
};

// A jack's right-click menu before it is shown: what the tests inspect and what is turned into
// a juce::PopupMenu.
struct CableMenuModel
{
    struct Item
    {
        int id = 0;
        std::string text;
        bool enabled = true;
        bool ticked = false;
    };
    struct Section
    {
        std::string title;
        bool enabled = true;
        bool ticked = false;
        std::vector<Item> items;
    };
    std::string header;
    std::vector<Section> subMenus;
    // After a separator.
    std::vector<Item> tail;
};

class CableManager : public DeclarativeUI::SmartComponent,
                     public DeclarativeUI::ISmartComponentListener,
                     public DeclarativeUI::IViewControlled,
                     private juce::Timer
{
public:
    CableManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<int32_t>& paramIds, int inputCount, int outputCount, int noneIndex,
                 const CablePhysicsSettings& physics);
    ~CableManager() override;

    // The creator of "cablemanager". Errors are Tarvel::CException.
    static std::unique_ptr<CableManager> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                DeclarativeUI::SShared& context);

    using DeclarativeUI::IViewControlled::RegisterSignalImpl;
    using DeclarativeUI::IViewControlled::RegisterSlotImpl;
    using SmartComponent::RegisterSignalImpl;
    using SmartComponent::RegisterSlotImpl;

    void AddInputSubMenu(const std::string& title, const std::string& displayOrder);
    void AddOutputSubMenu(const std::string& title, const std::string& displayOrder);
    void UpdateCable(int inputIndex);

    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenLayout() override;
    void onSmartComponentClicked(SmartComponent* c, const juce::MouseEvent& e) override;
    void onSmartComponentMouseUp(SmartComponent* c, const juce::MouseEvent& e) override;
    void onSmartComponentMouseDrag(SmartComponent* c, const juce::MouseEvent& e) override;
    void onSmartComponentVisibilityChanged(SmartComponent* c, bool visible) override;
    void UpdateViewFromModel(int32_t id) override;

    // The menus of a jack and the effect of a chosen id (0 for a dismissed menu).
    CableMenuModel BuildOutputMenu(int valueIndex);
    CableMenuModel BuildInputMenu(int inputIndex);
    void ApplyOutputMenuResult(int valueIndex, int id);
    void ApplyInputMenuResult(int inputIndex, int id);
    // Shows a menu and answers the chosen id; a synchronous juce::PopupMenu by default.
    std::function<int(const CableMenuModel&, juce::Component& target)> menuRunner;

    // One simulation tick (the timer's work), with the time from the clock.
    void Tick();
    // The clock in whole milliseconds; the steady clock by default.
    std::function<int32_t()> clock;
    // The pointer position and the pressed buttons that the tick reads; the main mouse source
    // by default.
    std::function<juce::Point<int>()> pointerPosition;
    std::function<bool()> anyButtonDown;

    // Where the drop of the pointer lands; the deepest child under the pointer by default.
    std::function<juce::Component*()> dropTarget;

    int GetValueIndex(int inputIndex);
    int GetDragMode() const { return m_dragMode; }
    SimulatedCable* GetCable(int inputIndex) const { return m_cables[static_cast<size_t>(inputIndex)].get(); }
    SimulatedCable& GetCurrentCable() { return *m_current; }
    const std::vector<CableSubMenu>& GetInputSubMenus() const { return m_inputMenus; }
    const std::vector<CableSubMenu>& GetOutputSubMenus() const { return m_outputMenus; }
    CablePhysicsSettings& GetPhysics() { return m_physics; }
    juce::Point<int> CentreOf(const juce::Component& jack) const;

private:
    void timerCallback() override { Tick(); }
    void SetInput(int inputIndex, int valueIndex);
    int InputIndexOf(const juce::Component* c) const;
    int OutputIndexOf(const juce::Component* c) const;
    CableOutput* OutputAt(int valueIndex) const;
    void SetBorders(bool inputs, bool on);
    void ClearBorders();
    void SetItemEnabled(std::vector<CableSubMenu>& menus, int index, int enabled);
    std::vector<CableSubMenu> ParseSubMenu(const std::string& title, const std::string& order, bool output,
                                           const char* where);

    std::vector<int32_t> m_ids;
    int m_inputCount;
    int m_outputCount;
    int m_noneIndex;
    int m_dragSource;
    CablePhysicsSettings m_physics;
    std::vector<std::unique_ptr<SimulatedCable>> m_cables;
    std::unique_ptr<SimulatedCable> m_current;
    std::vector<CableInput*> m_inputs;
    std::vector<CableOutput*> m_outputs;
    int m_dragMode = 0;
    std::vector<CableSubMenu> m_inputMenus;
    std::vector<CableSubMenu> m_outputMenus;
    bool m_managerShowing = false;
    bool m_showingChecked = false;
    int32_t m_showingCheckedAt = 0;
};

} // namespace Tarvel::JuceTarvelLib
