/*
 * Switches between pages of components by hiding and showing them or, in bring-to-front mode, by
 * raising the chosen page above the others. Clicks or mouse entries on page buttons go through
 * OnButtonClicked to SetActivePage, which updates the buttons, the components and the remembered
 * previous page. A group with exactly one page takes another path: SetSingleToggleState treats the
 * page as on or off. The group holds plain pointers to components, and the deletion callback drops
 * them all.
 */
#include "actions/TabbedGroup.h"

#include <algorithm>
#include <limits>

#include "CException.h"
#include "language/SShared.h"
#include "language/XMLUtils.h"
#include "widgets/buttons/ButtonBase.h"

namespace Tarvel::JuceTarvelLib
{

TabbedGroup::TabbedGroup(const std::string& name)
    : ISmartComponentListener(name)
    , m_name(name)
{
}

void TabbedGroup::InitFromXML(const rapidxml::xml_node<>& node, const std::string&,
                              const DeclarativeUI::SShared& context)
{
    const auto& constants = context.doubleConstants;
    m_selectOnMouseEntry = GetBoolAttributeOrDefault("select-on-mouse-entry", &node, nullptr, false, constants);
    m_setActiveOnShow = GetBoolAttributeOrDefault("set-active-on-show", &node, nullptr, true, constants);
    m_bringToFront = GetBoolAttributeOrDefault("bring-to-front", &node, nullptr, false, constants);
    m_bringControlsToFront = GetBoolAttributeOrDefault("bring-controls-to-front", &node, nullptr, false, constants);
    // -1 means the group has no all-off page. The index is not compared with the pages here;
    // SetActivePage throws if it lies outside them when it is used.
    m_allOffIndex = GetIntAttribute("all-off-idx", &node, nullptr, -1, constants, std::numeric_limits<int32_t>::max());
}

void TabbedGroup::AddPage(ButtonBase* button, std::vector<DeclarativeUI::SmartComponent*> components,
                          DeclarativeUI::SmartComponent* offComponent)
{
    // Taken before the push, since the list is never empty afterwards.
    const bool first = m_pages.empty();
    m_pages.push_back({button, components});
    if (button != nullptr)
    {
        DeclarativeUI::AddListener(button, this);
        button->SetToggleState(first);
    }
    for (DeclarativeUI::SmartComponent* component : components)
    {
        DeclarativeUI::AddListener(component, this);
        // In this mode visibility is left alone, and a page counts as shown by lying on top.
        if (m_bringToFront)
        {
            if (first)
                component->toFront(false);
        }
        else
            component->setVisible(first);
    }
    // This sees an off component stored by an earlier call. The call that brings the first one
    // therefore passes, and the next call throws.
    if (m_offComponent != nullptr)
        THROW_TARVEL_EXCEPTION("Cannot add another connection when using a tabbed group controlled by one toggle for "
                               "component " +
                               m_name);
    if (offComponent != nullptr)
    {
        m_offComponent = offComponent;
        DeclarativeUI::AddListener(offComponent, this);
    }
}

void TabbedGroup::SetActivePage(int index, bool)
{
    // With one page the index is an on/off value: 1 switches it on, 0 or a negative index switches
    // it off, and nothing is out of range.
    if (m_pages.size() == 1)
    {
        SetSingleToggleState(index > 0);
        return;
    }
    if (index < 0 || static_cast<size_t>(index) >= m_pages.size())
        THROW_TARVEL_EXCEPTION("Idx " + std::to_string(index) + " not valid for tabbed button group " + m_name);
    const Page& active = m_pages[static_cast<size_t>(index)];
    const auto inActive = [&](DeclarativeUI::SmartComponent* component) {
        return std::find(active.components.begin(), active.components.end(), component) != active.components.end();
    };
    // Tells whether another page's button was on. An all-off page without a button can be showing
    // while every button is off, and this flag reveals that case.
    bool otherWasOn = false;
    for (size_t i = 0; i < m_pages.size(); ++i)
    {
        if (static_cast<int>(i) == index)
            continue;
        const Page& page = m_pages[i];
        if (page.button != nullptr)
        {
            if (page.button->GetToggleState())
            {
                m_previousIndex = static_cast<int>(i);
                otherWasOn = true;
            }
            page.button->SetToggleState(false);
        }
        // A component the new page shares stays where it is.
        if (!m_bringToFront)
            for (DeclarativeUI::SmartComponent* component : page.components)
                if (!inActive(component))
                    component->setVisible(false);
    }
    // If all-off page 2 has no button and is showing, selecting page 1 finds no other button on,
    // so 2 is recorded as the previous page. Moving from page 0 to page 1 with button 0 on records
    // 0 in the loop instead.
    if (!otherWasOn && m_allOffIndex != -1)
        m_previousIndex = m_allOffIndex;
    m_activePage = index;
    if (active.button != nullptr)
    {
        // Also needed for the clicked button itself: a second click on the active button may have
        // turned it off, and this turns it on again.
        active.button->SetToggleState(true);
        if (m_bringControlsToFront)
            active.button->toFront(false);
    }
    for (DeclarativeUI::SmartComponent* component : active.components)
    {
        if (m_bringToFront)
            component->toFront(false);
        else
            component->setVisible(true);
    }
}

void TabbedGroup::SetSingleToggleState(bool on)
{
    // Stored before the empty check, so the state is remembered even without a page.
    m_singleToggleState = on;
    if (m_pages.empty())
        return;
    for (DeclarativeUI::SmartComponent* component : m_pages.front().components)
    {
        if (m_bringToFront)
        {
            if (on)
                component->toFront(false);
        }
        else
            component->setVisible(on);
    }
    // The off component is hidden and shown even in bring-to-front mode, where the page's own
    // components keep their visibility.
    if (m_offComponent != nullptr)
        m_offComponent->setVisible(!on);
    if (ButtonBase* button = m_pages.front().button)
    {
        button->SetToggleState(on);
        if (m_bringControlsToFront && on)
            button->toFront(false);
    }
}

bool TabbedGroup::IsPageButton(const DeclarativeUI::SmartComponent* component) const
{
    // Pages may have no button, so a null component would match one of them without the first
    // test.
    return component != nullptr && std::any_of(m_pages.begin(), m_pages.end(),
                                               [&](const Page& page) { return page.button == component; });
}

void TabbedGroup::OnButtonClicked(DeclarativeUI::SmartComponent* component)
{
    auto* button = dynamic_cast<ButtonBase*>(component);
    if (button == nullptr)
        return;
    if (m_pages.size() == 1)
    {
        SetSingleToggleState(button->GetToggleState());
        return;
    }
    for (size_t i = 0; i < m_pages.size(); ++i)
    {
        if (m_pages[i].button != button)
            continue;
        // With all-off index 2, a click that leaves button 0 off selects page 2. With index -1 the
        // same click selects page 0 again.
        const bool turnedOff = m_allOffIndex != -1 && !button->GetToggleState();
        SetActivePage(turnedOff ? m_allOffIndex : static_cast<int>(i), true);
    }
}

void TabbedGroup::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    // Components inside the pages report here too. Without the button test, a click on a button
    // within a page's content would drive a single-page group, because OnButtonClicked accepts any
    // ButtonBase there.
    if (!m_selectOnMouseEntry && IsPageButton(component))
        OnButtonClicked(component);
}

void TabbedGroup::onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    if (m_selectOnMouseEntry && IsPageButton(component))
        OnButtonClicked(component);
}

void TabbedGroup::onSmartComponentDeleted(DeclarativeUI::SmartComponent*)
{
    // Pages point at the components: once one goes, none of them is used again.
    m_pages.clear();
    m_offComponent = nullptr;
    m_activePage = -1;
}

} // namespace Tarvel::JuceTarvelLib
