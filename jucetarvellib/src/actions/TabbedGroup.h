#pragma once

// Shows one page of components at a time; buttons select the page. With a single page and an
// "off" component, one toggle switches between the page and that component. The group listens
// to its page buttons (a click selects the button's page) and to every page component (a
// deleted one empties the group).
//
// Thread: the message thread only.

#include <string>
#include <vector>

#include <rapidxml.hpp>

#include "component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class ButtonBase;

namespace DeclarativeUI
{
class SShared;
}

class TabbedGroup : public DeclarativeUI::ISmartComponentListener
{
public:
    struct Page
    {
        ButtonBase* button = nullptr;
        std::vector<DeclarativeUI::SmartComponent*> components;
    };

    explicit TabbedGroup(const std::string& name);

    // "select-on-mouse-entry", "set-active-on-show" (default on), "all-off-idx", "bring-to-front"
    // and "bring-controls-to-front" of the group's element.
    virtual void InitFromXML(const rapidxml::xml_node<>& node, const std::string& title,
                             const DeclarativeUI::SShared& context);
    // Appends a page and listens to its button and components. The first page starts shown,
    // with its button on; later pages start hidden, with their buttons off. A group switched by
    // one toggle (it has an off component) takes no other page.
    void AddPage(ButtonBase* button, std::vector<DeclarativeUI::SmartComponent*> components,
                 DeclarativeUI::SmartComponent* offComponent);
    // Shows the page and turns its button on; the other pages are hidden (their components
    // that the page shares stay) and their buttons turned off. With a single page, switches
    // the toggle on for an index above 0. An index outside the pages is an error.
    virtual void SetActivePage(int index, bool fromClick);
    void SetSingleToggleState(bool on);
    // A click on a page button: its page, or the all-off page when the click turned the
    // active page's button off; with a single page, the toggle follows the button.
    virtual void OnButtonClicked(DeclarativeUI::SmartComponent* component);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    // Binds the group to its parameter, in the forms that have one.
    virtual void BindParameters() {}

    const std::string& GetName() const { return m_name; }
    const std::vector<Page>& GetPages() const { return m_pages; }
    DeclarativeUI::SmartComponent* GetOffComponent() const { return m_offComponent; }
    int GetActivePage() const { return m_activePage; }
    bool GetSingleToggleState() const { return m_singleToggleState; }
    bool IsSetActiveOnShow() const { return m_setActiveOnShow; }
    // The page whose button was on before the last change; -1 when none.
    int GetPreviousPage() const { return m_previousIndex; }

private:
    bool IsPageButton(const DeclarativeUI::SmartComponent* component) const;

    std::string m_name;
    std::vector<Page> m_pages;
    DeclarativeUI::SmartComponent* m_offComponent = nullptr;
    int m_activePage = -1;
    bool m_singleToggleState = false;
    bool m_setActiveOnShow = true;
    bool m_selectOnMouseEntry = false;
    bool m_bringToFront = false;
    bool m_bringControlsToFront = false;
    int m_allOffIndex = -1;
    int m_previousIndex = -1;
};

} // namespace Tarvel::JuceTarvelLib
