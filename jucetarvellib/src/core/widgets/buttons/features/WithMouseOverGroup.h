#pragma once

// Shows the button's hover look while the mouse is over the button or any of its children.

#include <memory>

#include "core/component/SmartComponentMouseGroup.h"
#include "core/widgets/buttons/ButtonComposer.h"

namespace Tarvel::JuceTarvelLib
{

// Threads: message thread, as the button it is part of.
class WithMouseOverGroup : public ButtonFeature
{
public:
    class MouseOverListener : public DeclarativeUI::MouseEnterGroup
    {
    public:
        explicit MouseOverListener(IButton& button);
        void MouseEnteredGroup(const juce::MouseEvent& e) override;
        void MouseExitedGroup(const juce::MouseEvent& e) override;

    private:
        void SetHover(bool on);
        IButton& m_button;
    };

    // A new listener replaces an earlier one.
    void SetAttributes(const rapidxml::xml_node<>&, const rapidxml::xml_node<>*, DeclarativeUI::SShared&);
    MouseOverListener* GetMouseOverListener() const { return m_listener.get(); }

private:
    std::unique_ptr<MouseOverListener> m_listener;
};

using MouseGroupIButton = ButtonComposer<MouseGroupButton, WithMouseOverGroup>;

} // namespace Tarvel::JuceTarvelLib
