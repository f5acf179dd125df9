#pragma once

// The button that opens the sound-design tips menu ("highlightmenu"): "Show Tips",
// "(Advanced) Edit Tips" and "Remove All" (after a confirmation in the interface's shared
// message popup, announced on the signal "RemoveAll"). While the pointer is over its target
// button (attribute "button"; it may be the menu itself) it previews the tips.
//
// Thread: the message thread only. The menu runs a modal loop inside the press.

#include <functional>
#include <memory>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/binding/IViewControlledWithParamList.h"
#include "core/widgets/buttons/Button.h"

namespace Tarvel::JuceTarvelLib
{

class MessagePopup;

class HighlightMenu : public Button,
                      public DeclarativeUI::IViewControlledWithParamList,
                      public DeclarativeUI::ISmartComponentListener
{
public:
    enum ParamIndex : size_t
    {
        On = 0,
        Edit = 1,
        Hover = 2,
    };
    enum Item : int
    {
        ShowTips = 1,
        EditTips = 2,
        RemoveAll = 3,
    };
    // Shows the menu and answers the chosen item id (0: none).
    using MenuRunner = std::function<int(const juce::PopupMenu&, HighlightMenu&)>;

    HighlightMenu(const std::string& name, bool toggleable, DeclarativeUI::IParameterControllerGenerator* generator,
                  const DeclarativeUI::ParamListSpec& spec, std::string targetName);
    ~HighlightMenu() override;

    // The creator of "highlightmenu". Errors are Tarvel::CException.
    static std::unique_ptr<HighlightMenu> Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                 DeclarativeUI::SShared& context);

    using Button::RegisterSignalImpl;
    using Button::RegisterSlotImpl;
    using DeclarativeUI::IViewControlled::RegisterSignalImpl;
    using DeclarativeUI::IViewControlled::RegisterSlotImpl;

    void mouseDown(const juce::MouseEvent& e) override;
    // Finds the target and the message popup; the button's own start-up signals are not sent.
    void InitAfterAllGUILoaded() override;
    void UpdateViewFromModel(int32_t) override {}

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    // The menu for the parameters' current values, and what a chosen item does.
    juce::PopupMenu BuildMenu();
    void ActOn(int item);
    void SetMenuRunner(MenuRunner runner) { m_runner = std::move(runner); }

    DeclarativeUI::SmartComponent* GetTarget() const { return m_target; }
    const std::string& GetTargetName() const { return m_targetName; }
    MessagePopup* GetMessagePopup() const { return m_messagePopup; }
    void SetMessagePopup(MessagePopup* popup) { m_messagePopup = popup; }
    void SetBuildContext(DeclarativeUI::SShared* context) { m_context = context; }

private:
    float ValueAt(size_t index);
    void WriteHover(float value);

    std::string m_targetName;
    DeclarativeUI::SmartComponent* m_target = nullptr;
    MessagePopup* m_messagePopup = nullptr;
    DeclarativeUI::SShared* m_context = nullptr;
    MenuRunner m_runner;
    struct OwnSignals;
    std::unique_ptr<OwnSignals> m_signals;
};

} // namespace Tarvel::JuceTarvelLib
