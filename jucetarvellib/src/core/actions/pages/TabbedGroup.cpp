/*
 * Shows one page of a group at a time and keeps the page buttons, the visible components and the
 * outgoing signals in step. Slots, clicks and mouse entry lead to SetActivePage, which for a
 * single page hands over to SetSingleToggleState, where index 0 is off and 1 is on. Attributes
 * must be read by InitFromXML before AddPage, because AddPage already applies them to each new
 * page. The controlled group adds a parameter with one value per page, or two values for a single
 * page, and converts between index and normalized value. Once a listened component is deleted, all
 * pages are forgotten.
 */
#include "core/actions/pages/TabbedGroup.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "CLog.h"
#include "core/binding/IParameterController.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/buttons/ButtonBase.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

// The constructor passes the addresses of these signals to RegisterSignal, so they live together
// in one heap object whose address does not change.
struct TabbedGroup::OwnSignals
{
    boost::signals2::signal<void(int)> switchVisible;
    boost::signals2::signal<void(int)> switchVisibleByClick;
    boost::signals2::signal<void()> changeFinished;
    boost::signals2::signal<void(int)> changeFinishedForComponent;
};

TabbedGroup::TabbedGroup(const std::string& name)
    : ISmartComponentListener(name)
    , m_signals(std::make_unique<OwnSignals>())
    , m_name(name)
{
    RegisterSignal("SwitchVisible", &m_signals->switchVisible);
    RegisterSignal("SwitchVisibleByClick", &m_signals->switchVisibleByClick);
    RegisterSignal("ChangeFinished", &m_signals->changeFinished);
    RegisterSignal("ChangeFinishedForComponent", &m_signals->changeFinishedForComponent);

    // The slots read the members when they are called, not when they are registered, so attributes
    // and pages that arrive after construction still count.
    RegisterSlot<void()>("AllVisible", [this] {
        for (const Page& page : m_pages)
            SetPageShown(page, !m_closeInsteadOfOpen, true);
    });
    RegisterSlot<void(int)>("SetActive", [this](int index) { SetActivePage(index, false); });
    RegisterSlot<void(int)>("HidePage", [this](int index) { HidePage(index); });
    RegisterSlot<void(int)>("ShowPage", [this](int index) { ShowPage(index); });
    RegisterSlot<void()>("SetPrevious", [this] {
        if (m_previousIndex == -1)
            return;
        // This call records the page being left as the new previous one, and the next line wipes
        // that. After going from 0 to 2, one SetPrevious returns to 0, and a second one does
        // nothing until the page changes again.
        SetActivePage(m_previousIndex, false);
        m_previousIndex = -1;
    });
    RegisterSlot<void()>("ResetActive", [this] { SetActivePage(0, false); });
}

TabbedGroup::~TabbedGroup()
{
    // The signals go first so that no slot is called into a half-destroyed group.
    m_signals.reset();
}

void TabbedGroup::InitFromXML(const rapidxml::xml_node<>& node, const std::string&, const SShared& context)
{
    const auto& constants = context.doubleConstants;
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    // The first three attributes are looked up without a style, the later ones with the node's
    // style as well.
    m_selectOnMouseEntry = GetBoolAttributeOrDefault("select-on-mouse-entry", &node, nullptr, false, constants);
    m_setActiveOnShow = GetBoolAttributeOrDefault("set-active-on-show", &node, nullptr, true, constants);
    m_allOffIndex = GetIntAttribute("all-off-idx", &node, nullptr, -1, std::numeric_limits<int32_t>::max());
    m_bringToFront = GetBoolAttributeOrDefault("bring-to-front", &node, style, false, constants);
    m_bringControlsToFront = GetBoolAttributeOrDefault("bring-controls-to-front", &node, style, false, constants);
    m_closeInsteadOfOpen = GetBoolAttributeOrDefault("close-instead-of-open", &node, style, false, constants);
    // Bringing to front leaves components visible and only restacks them, while closing works by
    // hiding the active page, so the two cannot be combined.
    if (m_bringToFront && m_closeInsteadOfOpen)
        THROW_TARVEL_EXCEPTION(std::string("Attributes ") + "bring-to-front" + " and " + "close-instead-of-open" +
                               " are exclusives");
}

// Adds a page at the next index and registers slots for it by number and, if it has a button, by
// button name. The first page starts as the active one with its button on, the others with theirs
// off. The pointers in components must not be null, as they are used without a test.
void TabbedGroup::AddPage(ButtonBase* button, std::vector<SmartComponent*> components, SmartComponent* offComponent)
{
    const bool first = m_pages.empty();
    const int index = static_cast<int>(m_pages.size());
    m_pages.push_back({button, components});
    const std::string number = std::to_string(index);
    RegisterSlot<void()>("HidePage_" + number, [this, index] { HidePage(index); });
    RegisterSlot<void()>("SetActivePage_" + number, [this, index] { SetActivePage(index, false); });
    if (button != nullptr)
    {
        RegisterSlot<void()>("SetActivePage_" + button->getName().toStdString(),
                             [this, index] { SetActivePage(index, false); });
        AddListener(button, this);
        button->SetToggleState(first);
    }
    for (SmartComponent* component : components)
    {
        AddListener(component, this);
        // When bringing to front, only the first page is raised, and false keeps it from taking
        // the keyboard focus. Otherwise the first page is shown and later ones hidden, or the
        // reverse with m_closeInsteadOfOpen.
        if (m_bringToFront)
        {
            if (first)
                component->toFront(false);
        }
        else
            component->setVisible(first != m_closeInsteadOfOpen);
    }
    // An off component belongs to a group of one page with an on and an off state, so a further
    // page is refused.
    if (m_offComponent != nullptr)
        THROW_TARVEL_EXCEPTION("Cannot add another connection when using a tabbed group controlled by one toggle for "
                               "component " +
                               m_name);
    if (offComponent != nullptr)
    {
        m_offComponent = offComponent;
        AddListener(offComponent, this);
        // With a single page, index 1 is the on state and not a second page, which is why its
        // slots are registered here: SetActivePage(1) turns the toggle on, SetActivePage(0) turns
        // it off.
        RegisterSlot<void()>("HidePage_1", [this] { HidePage(1); });
        RegisterSlot<void()>("SetActivePage_1", [this] { SetActivePage(1, false); });
    }
}

void TabbedGroup::SetActivePage(int index, bool fromClick)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_pages.size() == 1)
    {
        SetSingleToggleState(index > 0);
        return;
    }
    // Checked before anything changes, so a throw leaves buttons and components as they were. An
    // empty group throws for every index.
    if (index < 0 || static_cast<size_t>(index) >= m_pages.size())
        THROW_TARVEL_EXCEPTION("Idx " + std::to_string(index) + " not valid for tabbed button group " + m_name);
    const Page& active = m_pages[static_cast<size_t>(index)];
    const auto inActive = [&](SmartComponent* component) {
        return std::find(active.components.begin(), active.components.end(), component) != active.components.end();
    };
    // Tells whether the button of another page was on. The state has to be read before that button
    // is switched off below, and it gives the page SetPrevious returns to.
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
            for (SmartComponent* component : page.components)
                if (!inActive(component))
                    component->setVisible(m_closeInsteadOfOpen);
    }
    // Covers leaving an all-off page that has no button to be found on. With m_allOffIndex 0,
    // going from there to page 2 stores 0 as the previous page.
    if (!otherWasOn && m_allOffIndex != -1)
        m_previousIndex = m_allOffIndex;
    m_activePage = index;
    if (active.button != nullptr)
    {
        active.button->SetToggleState(true);
        if (m_bringControlsToFront)
            active.button->toFront(false);
    }
    // With m_closeInsteadOfOpen the active page is the one hidden, and the loop above has shown
    // the others.
    for (SmartComponent* component : active.components)
    {
        if (m_bringToFront)
            component->toFront(false);
        else
            component->setVisible(!m_closeInsteadOfOpen);
    }
    // Signals go out once buttons and components are in their final state. The click signal comes
    // first and is an addition: SwitchVisible follows for clicks too.
    if (fromClick)
        m_signals->switchVisibleByClick(index);
    EmitSwitchVisible(index);
    EmitChangeFinishedForComponent(index);
    EmitChangeFinished();
}

// Sets the two states of a group with one page. Of the signals it emits just ChangeFinished, and
// it leaves m_activePage alone.
void TabbedGroup::SetSingleToggleState(bool on)
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_singleToggleState = on;
    if (m_pages.empty())
        return;
    // On shows the page unless m_closeInsteadOfOpen reverses it: on with closing gives false, so
    // the page is hidden and the off component shown.
    const bool visible = on != m_closeInsteadOfOpen;
    if (m_offComponent != nullptr)
        m_offComponent->setVisible(!visible);
    if (ButtonBase* button = m_pages.front().button)
    {
        button->SetToggleState(on);
        if (m_bringControlsToFront && on)
            button->toFront(false);
    }
    for (SmartComponent* component : m_pages.front().components)
    {
        // When bringing to front, switching off leaves the page visible where it is in the stack;
        // switching on raises it.
        if (!m_bringToFront)
            component->setVisible(visible);
        else if (visible)
            component->toFront(false);
    }
    EmitChangeFinished();
}

// ShowPage and HidePage log a bad index and carry on without effect, unlike SetActivePage, which
// throws.
bool TabbedGroup::CheckPageIndex(int index, const char* function, int line) const
{
    if (index >= 0 && static_cast<size_t>(index) < m_pages.size())
        return true;
    SignalsDetail::LogLocated("gui", CLog::Error, __FILE__, line, function,
                              std::string("Inavlid index for ") + function +
                                  " \n[LOG] ## inIdx = " + std::to_string(index) + "\n[LOG] ## mName = " + m_name);
    return false;
}

void TabbedGroup::SetPageShown(const Page& page, bool shown, bool buttonToo)
{
    if (buttonToo && page.button != nullptr)
        page.button->setVisible(shown);
    for (SmartComponent* component : page.components)
        component->setVisible(shown);
}

// Changes the visibility or stacking of this one page. Toggle states, m_activePage and the other
// pages stay as they are, and no signal is emitted.
void TabbedGroup::ShowPage(int index)
{
    if (!CheckPageIndex(index, "TabbedGroup::ShowPage", __LINE__))
        return;
    const Page& page = m_pages[static_cast<size_t>(index)];
    if (page.button != nullptr)
        page.button->setVisible(!m_closeInsteadOfOpen);
    for (SmartComponent* component : page.components)
    {
        if (m_bringToFront)
            component->toFront(false);
        else
            component->setVisible(!m_closeInsteadOfOpen);
    }
}

void TabbedGroup::HidePage(int index)
{
    if (!CheckPageIndex(index, "TabbedGroup::HidePage", __LINE__))
        return;
    const Page& page = m_pages[static_cast<size_t>(index)];
    if (page.button != nullptr)
        page.button->setVisible(m_closeInsteadOfOpen);
    // When bringing to front, components are not hidden by the group, so just the button above
    // disappears.
    if (!m_bringToFront)
        for (SmartComponent* component : page.components)
            component->setVisible(m_closeInsteadOfOpen);
}

bool TabbedGroup::IsPageButton(const SmartComponent* component) const
{
    // The null test matters because a page may have no button: a null component would otherwise
    // match that page.
    return component != nullptr &&
           std::any_of(m_pages.begin(), m_pages.end(), [&](const Page& page) { return page.button == component; });
}

// A button that is off at this point means its page was switched off, and the all-off page takes
// over if there is one. With m_allOffIndex 0, the button of page 2 gives 2 when on and 0 when off.
int TabbedGroup::ClickedPageIndex(size_t page, const ButtonBase& button) const
{
    return m_allOffIndex == -1 || button.GetToggleState() ? static_cast<int>(page) : m_allOffIndex;
}

void TabbedGroup::OnButtonClicked(SmartComponent* component)
{
    auto* button = dynamic_cast<ButtonBase*>(component);
    if (button == nullptr)
        return;
    if (m_pages.size() == 1)
    {
        // A single page follows the state the button already has instead of an index.
        SetSingleToggleState(button->GetToggleState());
        return;
    }
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i].button == button)
            SetActivePage(ClickedPageIndex(i, *button), true);
}

void TabbedGroup::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // Clicks and mouse entry exclude each other: m_selectOnMouseEntry decides which of the two
    // handlers selects pages, so pointing at a button and then clicking it does not select twice.
    if (!m_selectOnMouseEntry && IsPageButton(component))
        OnButtonClicked(component);
}

void TabbedGroup::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    if (m_selectOnMouseEntry && IsPageButton(component))
        OnButtonClicked(component);
}

void TabbedGroup::onSmartComponentDeleted(SmartComponent*)
{
    ForgetPages();
}

void TabbedGroup::ForgetPages()
{
    // Pages point at the components: once one goes, none of them is used again.
    m_pages.clear();
    m_offComponent = nullptr;
    m_activePage = -1;
}

// OwnSignals is defined in this source file, so derived groups elsewhere emit through these
// methods.
void TabbedGroup::EmitSwitchVisible(int index)
{
    m_signals->switchVisible(index);
}

void TabbedGroup::EmitChangeFinishedForComponent(int index)
{
    m_signals->changeFinishedForComponent(index);
}

void TabbedGroup::EmitChangeFinished()
{
    m_signals->changeFinished();
}

// ---------------------------------------------------------------------------------------

TabbedGroupControlled::TabbedGroupControlled(const std::string& name, IParameterControllerGenerator* generator,
                                             int32_t paramId)
    : TabbedGroup(name)
    , IViewControlled(generator, paramId, nullptr)
{
    // The qualified calls in these slots show the given index directly. The override of
    // SetActivePage would drop the index and read the parameter instead.
    RegisterSlot<void(int)>("ActivateParameter", [this](int index) {
        if (index == ParameterIndex())
            return;
        WriteIndex(index);
        TabbedGroup::SetActivePage(index, false);
    });
    // The number of these slots is fixed at construction by the value count of the parameter;
    // without a controller there are none.
    const int32_t count = ValueCount();
    for (int32_t i = 0; i < count; ++i)
        RegisterSlot<void()>("ActivateParameterIdx_" + std::to_string(i), [this, i] {
            WriteIndex(i);
            TabbedGroup::SetActivePage(i, false);
        });
    RegisterSlot<void()>("ResetParameter", [this] {
        if (!HasController())
            return;
        WriteValue(GetParameterControllerAt(0).GetDefaultNormalizedValue());
        // The default is a normalized value, so the page is found by reading the parameter back.
        TabbedGroup::SetActivePage(ParameterIndex(), false);
    });
    RegisterSlot<void()>("RefreshParameter", [this] { TabbedGroup::SetActivePage(ParameterIndex(), false); });
}

int32_t TabbedGroupControlled::ValueCount()
{
    return HasController() ? GetParameterControllerAt(0).GetNumValues() : 0;
}

// Splits the range 0 to 1 into equal parts, one for each value. With 4 values, 0.5 gives 2, while
// 1.0 gives 4 and is clamped to 3. Without a controller or values the index is 0.
int TabbedGroupControlled::ParameterIndex()
{
    const int32_t count = ValueCount();
    if (count < 1)
        return 0;
    const float value = GetParameterControllerAt(0).GetNormalizedValue();
    const auto index = static_cast<int32_t>(std::trunc(static_cast<float>(count) * value));
    return std::clamp(index, 0, count - 1);
}

void TabbedGroupControlled::WriteValue(float value)
{
    if (!HasController())
        return;
    IParameterController& controller = GetParameterControllerAt(0);
    // The write is enclosed in a gesture on the first controller, so begin and end must stay
    // paired around it.
    controller.BeginGesture();
    SetAllParamsValue(value, true);
    controller.EndGesture();
}

void TabbedGroupControlled::WriteIndex(int index)
{
    const int32_t count = ValueCount();
    // Spreads the indices from 0 to 1 so that ParameterIndex finds them again: index 2 of 4 is
    // written as 0.667, and 4 * 0.667 truncates to 2. A single value is written as 0, which avoids
    // a division by zero.
    WriteValue(count > 1 ? static_cast<float>(index) / static_cast<float>(count - 1) : 0.0f);
}

void TabbedGroupControlled::InitFromXML(const rapidxml::xml_node<>& node, const std::string& title,
                                        const SShared& context)
{
    TabbedGroup::InitFromXML(node, title, context);
    m_noChangeAfterInit =
        GetBoolAttributeOrDefault("no-change-after-init", &node, nullptr, false, context.doubleConstants);
}

void TabbedGroupControlled::onAllGUILoaded()
{
    // Announces the starting page to the connected slots, though no page has changed.
    // m_initialized is set after that.
    EmitSwitchVisible(ParameterIndex());
    m_initialized = true;
}

// Checks that pages and parameter values match, so that each index from ParameterIndex has a page.
// A single page needs 2 values, for off and on.
void TabbedGroupControlled::BindParameters()
{
    const int32_t count = ValueCount();
    if (m_pages.size() == 1)
    {
        if (count != 2)
            THROW_TARVEL_EXCEPTION("Parameter used for tabbed group '" + GetName() +
                                   "' with 2 elements should have 2 items instead of " + std::to_string(count));
    }
    else if (static_cast<size_t>(count) != m_pages.size())
        THROW_TARVEL_EXCEPTION("There is not as many parameter id as buttons in the tabbed group '" + GetName() +
                               "'. comp: " + std::to_string(m_pages.size()) + " param: " + std::to_string(count));
}

// Both arguments are ignored: whatever index a caller passes, the page of the parameter is shown.
// Code that needs a certain page calls TabbedGroup::SetActivePage by its qualified name.
void TabbedGroupControlled::SetActivePage(int, bool)
{
    // A group emptied by a deleted component has nothing left to show.
    if (FollowsParameter() && !m_pages.empty())
        TabbedGroup::SetActivePage(ParameterIndex(), false);
}

void TabbedGroupControlled::UpdateViewFromModel(int32_t)
{
    SetActivePage(0, false);
}

void TabbedGroupControlled::OnButtonClicked(SmartComponent* component)
{
    auto* button = dynamic_cast<ButtonBase*>(component);
    if (button == nullptr)
        return;
    if (m_pages.size() == 1)
    {
        SetSingleToggleState(button->GetToggleState());
        // The extremes of the range select the two values: 0.0 reads back as index 0, and 1.0
        // gives 2, clamped to 1.
        if (m_pages.front().button != nullptr)
            WriteValue(button->GetToggleState() ? 1.0f : 0.0f);
        return;
    }
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i].button == button)
        {
            const int index = ClickedPageIndex(i, *button);
            // The page changes before the parameter is written, so the override, which reads the
            // parameter, would still find the old page here. Passing true also emits the click
            // signal.
            TabbedGroup::SetActivePage(index, true);
            WriteIndex(index);
            break;
        }
}

} // namespace Tarvel::JuceTarvelLib
