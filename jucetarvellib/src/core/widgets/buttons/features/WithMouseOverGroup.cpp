/*
 * Forces the button's hover state on when the mouse enters the group and off when it leaves,
 * through a listener that SetAttributes creates.
 */
#include "core/widgets/buttons/features/WithMouseOverGroup.h"

namespace Tarvel::JuceTarvelLib
{

WithMouseOverGroup::MouseOverListener::MouseOverListener(IButton& button)
    : MouseEnterGroup(button)
    , m_button(button)
{
}

void WithMouseOverGroup::MouseOverListener::SetHover(bool on)
{
    // The state changes before the repaint request, which is made only for buttons that repaint on
    // mouse activity.
    m_button.SetForcedHover(on);
    if (m_button.GetRepaintOnMouseActivity())
        m_button.repaint();
}

void WithMouseOverGroup::MouseOverListener::MouseEnteredGroup(const juce::MouseEvent&)
{
    SetHover(true);
}

void WithMouseOverGroup::MouseOverListener::MouseExitedGroup(const juce::MouseEvent&)
{
    SetHover(false);
}

void WithMouseOverGroup::SetAttributes(const rapidxml::xml_node<>&, const rapidxml::xml_node<>*,
                                       DeclarativeUI::SShared&)
{
    // The new listener is constructed before the old one is destroyed, so both exist for a moment.
    m_listener = std::make_unique<MouseOverListener>(GetButton());
}

} // namespace Tarvel::JuceTarvelLib
