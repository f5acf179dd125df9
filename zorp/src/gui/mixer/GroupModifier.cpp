/*
 * Turns clicks on a panel's Edit, Clear and group buttons into a mode and a group index, both sent
 * out as signals. UpdateAfterChildrenLoading has to run first: it finds the buttons, listens to
 * them and enters mode 0. From then on onSmartComponentClicked drives the panel, changing the mode
 * on Edit or Clear and reading m_mode to decide what a group click means.
 */
#include "gui/mixer/GroupModifier.h"

#include <algorithm>

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "CLog.h"
#include "core/widgets/buttons/IButton.h"

namespace Tarvel::Baltaro
{

using namespace JuceTarvelLib;
using namespace JuceTarvelLib::DeclarativeUI;

struct GroupModifier::OwnSignals
{
    boost::signals2::signal<void(int)> editModeChanged;
    boost::signals2::signal<void(int)> clearGroup;
    boost::signals2::signal<void(int)> currentGroupChanged;
    boost::signals2::signal<void()> refreshEmptyness;
};

GroupModifier::GroupModifier(const std::string& name)
    : SmartComponent(name)
    , ISmartComponentListener(name)
    , m_signals(std::make_unique<OwnSignals>())
{
    RegisterSignal("EditModeChanged", &m_signals->editModeChanged);
    RegisterSignal("ClearGroupInt", &m_signals->clearGroup);
    RegisterSignal("CurrentGroupNumberChanged", &m_signals->currentGroupChanged);
    RegisterSignal("RefreshEmptyness", &m_signals->refreshEmptyness);
}

GroupModifier::~GroupModifier() = default;

void GroupModifier::UpdateAfterChildrenLoading()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const std::string own = getName().toStdString();
    for (size_t i = 0; i < GetSmartChildCount(); ++i)
    {
        auto* button = dynamic_cast<IButton*>(GetSmartChild(static_cast<int>(i)));
        if (button == nullptr)
            continue;
        const std::string name = button->getName().toStdString();
        const size_t underscore = name.find('_');
        if (underscore == std::string::npos)
        {
            CLog::Log("gui", CLog::Info,
                      "The component " + name + " is a child of a group modifier but is unrelated to it.");
            continue;
        }
        if (name.substr(0, underscore) != own)
            continue;
        // The suffix keeps its underscore: for a panel "grp", the child "grp_Group3" gives
        // "_Group3". Exactly one character may follow "_Group", so "grp_Group10" ends in the
        // exception below.
        const std::string suffix = name.substr(underscore);
        if (suffix == "_Clear" || suffix == "_Edit")
        {
            (suffix == "_Clear" ? m_clear : m_edit) = button;
            // The click handler sets the toggle state of Edit and Clear itself, so both start off
            // and not monostable.
            button->SetMonostable(false);
            button->SetToggleState(false);
        }
        else if (suffix.size() == std::string("_Group").size() + 1 && suffix.rfind("_Group", 0) == 0)
            m_groups.push_back(button);
        else
        {
            CLog::Log("gui", CLog::Error, "The component " + name + " have a bad suffix");
            THROW_TARVEL_EXCEPTION("Invalid GroupModifier children");
        }
        AddListener(button, this);
    }
    if (m_edit == nullptr)
        THROW_TARVEL_EXCEPTION("GroupModifier need an Edit button");
    if (m_clear == nullptr)
        THROW_TARVEL_EXCEPTION("GroupModifier need a Clear button");
    if (m_groups.empty())
        THROW_TARVEL_EXCEPTION("GroupModifier need at least one control button");
    // Comes last because it walks m_groups, which must be complete by now.
    SetEditMode(0);
}

// With off false the toggle states are left as they are; no call switches a group button on.
void GroupModifier::SetGroupButtons(bool off, bool enabled, bool monostable)
{
    for (IButton* group : m_groups)
    {
        if (off)
            group->SetToggleState(false);
        group->setEnabled(enabled);
        group->SetMonostable(monostable);
    }
}

// Slots run inside the emit, before m_mode is stored, so a slot that calls GetMode still sees the
// previous mode. Modes 0 and 2 both emit 0.
void GroupModifier::SetEditMode(int mode)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (mode == 0)
    {
        SetGroupButtons(true, false, false);
        m_signals->editModeChanged(0);
    }
    else if (mode == 1)
    {
        SetGroupButtons(false, true, false);
        m_signals->editModeChanged(1);
    }
    else if (mode == 2)
    {
        SetGroupButtons(true, true, true);
        m_signals->editModeChanged(0);
    }
    m_mode = mode;
}

void GroupModifier::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (component == nullptr)
        return;
    if (component == m_edit)
    {
        // A second click on Edit leaves the mode: in mode 1 the state becomes false and
        // SetEditMode(0) follows. From mode 0 or 2 it becomes true, and Clear is switched off with
        // it.
        m_edit->SetToggleState(m_mode != 1);
        m_clear->SetToggleState(false);
        if (!m_edit->GetToggleState())
        {
            SetEditMode(0);
            return;
        }
        SetGroupButtons(false, true, false);
        m_signals->editModeChanged(1);
        m_mode = 1;
        return;
    }
    if (component == m_clear)
    {
        m_clear->SetToggleState(m_mode != 2);
        m_edit->SetToggleState(false);
        if (!m_clear->GetToggleState())
        {
            SetEditMode(0);
            return;
        }
        SetGroupButtons(true, true, true);
        m_signals->editModeChanged(0);
        m_mode = 2;
        return;
    }
    const auto found = std::find(m_groups.begin(), m_groups.end(), component);
    if (found == m_groups.end())
        return;
    // The index is the button's place among the group children, counted from 0; the character in
    // its name is not read.
    const int index = static_cast<int>(found - m_groups.begin());
    if (m_mode == 2)
        m_signals->clearGroup(index);
    else if (m_mode == 1)
    {
        // Keeps at most one group lit while editing. The clicked button's own state is not touched
        // here.
        for (IButton* other : m_groups)
            if (other != component)
                other->SetToggleState(false);
        m_signals->currentGroupChanged(index);
    }
}

} // namespace Tarvel::Baltaro
