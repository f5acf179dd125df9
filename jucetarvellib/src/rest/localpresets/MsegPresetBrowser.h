#pragma once

// A strip of preset buttons for the multi-segment envelope editors (tag "msegpresetbrowser"):
// slots N_Slot1.. show a window of the buttons N_Preset1.. (one per preset of its local preset
// manager), N_ScrollLeft and N_ScrollRight move the window by "scroll-step", and a preset button
// loads its preset into the envelope the bound parameter chooses (its value index, minus 1
// unless "index-at-zero"). A successful load emits "PresetLoaded" (also on its undo and redo).
//
// Thread: message thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"
#include "rest/localpresets/LocalPresetGuiHandler.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}
class IMessagePopup;

class MsegPresetBrowser : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::IViewControlled,
                          public DeclarativeUI::ISmartComponentListener,
                          public LocalPresetGuiHandler
{
public:
    MsegPresetBrowser(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                      const std::vector<int32_t>& paramIds, int scrollStep, bool indexAtZero,
                      DeclarativeUI::SShared* context);
    ~MsegPresetBrowser() override;

    // The "msegpresetbrowser" element: "param", "scroll-step", "index-at-zero".
    static std::unique_ptr<MsegPresetBrowser> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                     DeclarativeUI::SShared& context,
                                                     DeclarativeUI::IParameterControllerGenerator* generator);

    // Errors (Tarvel::CException): a missing scroll button.
    void UpdateAfterChildrenLoading() override;
    // Errors (Tarvel::CException): no manager linked, as many buttons as presets, no
    // "MessagePopup".
    void InitAfterAllGUILoaded() override;
    void UpdateChildrenLayout() override;
    void UpdateViewFromModel(int32_t id) override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    // Shows the buttons of the presets from the offset in the slots.
    void LayoutPresets();

    // The message popup errors go to; InitAfterAllGUILoaded binds the view's "MessagePopup".
    void SetMessagePopup(IMessagePopup* popup) { m_messagePopup = popup; }
    uint64_t GetScrollOffset() const { return m_scrollOffset; }
    int GetTargetEnvelope() const { return m_targetEnvelope; }
    const std::vector<DeclarativeUI::SmartComponent*>& GetSlots() const { return m_slots; }
    const std::vector<DeclarativeUI::SmartComponent*>& GetPresetButtons() const { return m_presetButtons; }
    DeclarativeUI::SmartComponent* GetScrollLeft() const { return m_scrollLeft; }
    DeclarativeUI::SmartComponent* GetScrollRight() const { return m_scrollRight; }

private:
    void ScrollLeft();
    void ScrollRight();
    void LoadPresetButton(size_t index);
    bool CanLayout() const;

    std::vector<DeclarativeUI::SmartComponent*> m_slots;
    DeclarativeUI::SmartComponent* m_scrollLeft = nullptr;
    DeclarativeUI::SmartComponent* m_scrollRight = nullptr;
    std::vector<DeclarativeUI::SmartComponent*> m_presetButtons;
    IMessagePopup* m_messagePopup = nullptr;
    uint64_t m_scrollOffset = 0;
    int m_targetEnvelope = 0;
    int m_scrollStep = 1;
    bool m_indexAtZero = false;
    DeclarativeUI::SShared* m_context;
    boost::signals2::signal<void()> m_presetLoaded;
};

} // namespace Tarvel::JuceTarvelLib
