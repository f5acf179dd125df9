#pragma once

// Shows one page of components at a time; buttons select the page. With a single page and an
// "off" component, one toggle switches between the page and that component. The group listens
// to its page buttons (a click selects the button's page) and to every page component (a
// deleted one empties the group). "close-instead-of-open" turns every show into a hide and back.
//
// TabbedGroupControlled follows a discrete parameter (one value per page): its buttons write the
// parameter and the page shown is always the parameter's.
//
// Thread: the message thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <rapidxml.hpp>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"
#include "language/signals/Signals.h"

namespace Tarvel::JuceTarvelLib
{

class ButtonBase;

namespace DeclarativeUI
{
class SShared;
class IParameterControllerGenerator;
} // namespace DeclarativeUI

class TabbedGroup : public DeclarativeUI::ISmartComponentListener,
                    public DeclarativeUI::Signals,
                    public DeclarativeUI::Slots
{
public:
    struct Page
    {
        ButtonBase* button = nullptr;
        std::vector<DeclarativeUI::SmartComponent*> components;
    };

    explicit TabbedGroup(const std::string& name);
    ~TabbedGroup() override;

    // Binds the group to its parameter, in the forms that have one.
    virtual void BindParameters() {}
    // Shows the page and turns its button on; the other pages are hidden (their components
    // that the page shares stay) and their buttons turned off. With a single page, switches
    // the toggle on for an index above 0. An index outside the pages is an error.
    virtual void SetActivePage(int index, bool fromClick);
    // A click on a page button: its page, or the all-off page when the click turned the
    // active page's button off; with a single page, the toggle follows the button.
    virtual void OnButtonClicked(DeclarativeUI::SmartComponent* component);
    virtual void SetSingleToggleState(bool on);
    // "select-on-mouse-entry", "set-active-on-show" (default on), "all-off-idx", "bring-to-front",
    // "bring-controls-to-front" and "close-instead-of-open" of the group's element.
    virtual void InitFromXML(const rapidxml::xml_node<>& node, const std::string& title,
                             const DeclarativeUI::SShared& context);

    // Appends a page and listens to its button and components. The first page starts shown,
    // with its button on; later pages start hidden, with their buttons off. A group switched by
    // one toggle (it has an off component) takes no other page.
    void AddPage(ButtonBase* button, std::vector<DeclarativeUI::SmartComponent*> components,
                 DeclarativeUI::SmartComponent* offComponent);
    // Show or hide one page's button and components, nothing else; a bad index is logged.
    void ShowPage(int index);
    void HidePage(int index);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    const std::string& GetName() const { return m_name; }
    const std::vector<Page>& GetPages() const { return m_pages; }
    DeclarativeUI::SmartComponent* GetOffComponent() const { return m_offComponent; }
    int GetActivePage() const { return m_activePage; }
    bool GetSingleToggleState() const { return m_singleToggleState; }
    bool IsSetActiveOnShow() const { return m_setActiveOnShow; }
    bool IsCloseInsteadOfOpen() const { return m_closeInsteadOfOpen; }
    // The page whose button was on before the last change; -1 when none.
    int GetPreviousPage() const { return m_previousIndex; }

protected:
    void EmitSwitchVisible(int index);
    void EmitChangeFinishedForComponent(int index);
    void EmitChangeFinished();
    // Empties the group after one of its components went.
    void ForgetPages();
    // The page a click on the button of page selects: that page, or the all-off page when the
    // click turned the button off.
    int ClickedPageIndex(size_t page, const ButtonBase& button) const;

    std::vector<Page> m_pages;
    DeclarativeUI::SmartComponent* m_offComponent = nullptr;

private:
    struct OwnSignals;

    bool IsPageButton(const DeclarativeUI::SmartComponent* component) const;
    bool CheckPageIndex(int index, const char* function, int line) const;
    void SetPageShown(const Page& page, bool shown, bool buttonToo);

    std::unique_ptr<OwnSignals> m_signals;
    std::string m_name;
    int m_activePage = -1;
    bool m_singleToggleState = false;
    bool m_setActiveOnShow = true;
    bool m_selectOnMouseEntry = false;
    bool m_bringToFront = false;
    bool m_bringControlsToFront = false;
    bool m_closeInsteadOfOpen = false;
    int m_allOffIndex = -1;
    int m_previousIndex = -1;
};

class TabbedGroupControlled : public TabbedGroup, public DeclarativeUI::IViewControlled
{
public:
    TabbedGroupControlled(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                          int32_t paramId);

    void onAllGUILoaded() override;
    // Checks the parameter's item count against the pages.
    void BindParameters() override;
    // Whatever the index, the page follows the parameter (unless frozen after loading).
    void SetActivePage(int index, bool fromClick) override;
    void OnButtonClicked(DeclarativeUI::SmartComponent* component) override;
    // Also "no-change-after-init".
    void InitFromXML(const rapidxml::xml_node<>& node, const std::string& title,
                     const DeclarativeUI::SShared& context) override;
    void UpdateViewFromModel(int32_t id) override;

    // The parameter's page: its value times its item count, within the items.
    int ParameterIndex();
    bool IsInitialized() const { return m_initialized; }

protected:
    int32_t ValueCount();
    // Writes item index to the parameter, as one change.
    void WriteIndex(int index);
    // Writes a normalised value to the parameter, as one change.
    void WriteValue(float value);
    bool FollowsParameter() const { return !(m_initialized && m_noChangeAfterInit); }

    bool m_initialized = false;
    bool m_noChangeAfterInit = false;
};

} // namespace Tarvel::JuceTarvelLib
