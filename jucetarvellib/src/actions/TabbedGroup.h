#pragma once

// Shows one page of components at a time; buttons select the page. With a single page and an
// "off" component, one toggle switches between the page and that component.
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
    // Appends a page. A group switched by one toggle (it has an off component) takes no other.
    void AddPage(ButtonBase* button, std::vector<DeclarativeUI::SmartComponent*> components,
                 DeclarativeUI::SmartComponent* offComponent);
    // Shows the page; with a single page, switches the toggle on for an index above 0. An index
    // outside the pages is an error.
    virtual void SetActivePage(int index, bool notify);
    void SetSingleToggleState(bool on);
    // Binds the group to its parameter, in the forms that have one.
    virtual void BindParameters() {}

    const std::string& GetName() const { return m_name; }
    const std::vector<Page>& GetPages() const { return m_pages; }
    DeclarativeUI::SmartComponent* GetOffComponent() const { return m_offComponent; }
    int GetActivePage() const { return m_activePage; }
    bool GetSingleToggleState() const { return m_singleToggleState; }
    bool IsSetActiveOnShow() const { return m_setActiveOnShow; }

private:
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
};

} // namespace Tarvel::JuceTarvelLib
