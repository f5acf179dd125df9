// The group panel built from descriptions: which children it takes, its three modes and the
// signals its clicks emit.
#include <gtest/gtest.h>

#include <boost/signals2/signal.hpp>

#include "ViewFixture.h"
#include "gui/mixer/GroupModifier.h"
#include "gui/view/BaltaroUIBuilder.h"
#include "core/widgets/buttons/IButton.h"

namespace
{

using Tarvel::Baltaro::GroupModifier;
using Tarvel::JuceTarvelLib::IButton;
using Tarvel::JuceTarvelLib::DeclarativeUI::SignalSlotEntry;

// Drives a group panel through markup strings and synthetic clicks, then checks its mode, its
// buttons' state and the signals it emits. Children writes one button node per suffix, and
// BuildPanel wraps those nodes in a panel, builds it and records its signals in emitted as text. A
// suffix with an underscore gets the panel's name in front, so "_Edit" in "GroupsA" becomes
// "GroupsA_Edit", while "Label" stays as it is. Tests clear emitted before the steps they measure.
std::string Children(const std::string& panel, const std::vector<std::string>& suffixes)
{
    std::string text;
    int y = 0;
    for (const std::string& suffix : suffixes)
        text += "<ibutton title=\"" + (suffix.find('_') == std::string::npos ? suffix : panel + suffix) +
                "\" x=\"0\" y=\"" + std::to_string(y += 20) + "\" w=\"40\" h=\"20\"/>";
    return text;
}

class Groups : public ViewTest::ViewFixture
{
protected:
    // The base view has to exist before BuildDevice runs; if it fails, the fatal assertion here
    // keeps the test body from running.
    void SetUp() override
    {
        ViewFixture::SetUp();
        ASSERT_TRUE(BuildBase());
    }

    // Returns null both when the build is refused and when the named component is not a group
    // panel, so ChildErrorsFailTheBuild can test for null alone.
    GroupModifier* BuildPanel(const std::string& name, const std::string& children)
    {
        if (!BuildDevice("<group-modifier title=\"" + name + "\" x=\"10\" y=\"10\" w=\"200\" h=\"200\">" + children +
                         "</group-modifier>"))
            return nullptr;
        auto* panel = dynamic_cast<GroupModifier*>(view->GetDeviceBuilder()->FindComponent(name));
        if (panel == nullptr)
            return nullptr;
        for (const char* signal : {"EditModeChanged", "ClearGroupInt", "CurrentGroupNumberChanged"})
        {
            SignalSlotEntry entry;
            // The cast must name the exact signal type, as boost::any_cast throws on a mismatch.
            // The lambda keeps the literal's pointer by value, so it outlives the loop.
            if (panel->GetSignal(signal, entry))
                boost::any_cast<boost::signals2::signal<void(int)>*>(entry.value)->connect([this, signal](int value) {
                    emitted.push_back(signal + std::string(" ") + std::to_string(value));
                });
        }
        return panel;
    }

    // Calls the panel's handler directly, so a test that needs a latched group sets its toggle
    // state first, and a disabled button does not stop the click.
    void Click(GroupModifier& panel, IButton* button)
    {
        panel.onSmartComponentClicked(button, Tarvel::JuceTarvelLib::DeclarativeUI::MakeSyntheticMouseEvent(
                                                  {}, button, {}, juce::ModifierKeys()));
    }

    // One letter per group in order: L or l for lit, O or o for unlit, the capital meaning
    // enabled. "OLO" is three enabled groups with the middle one lit.
    std::string Lit(const GroupModifier& panel)
    {
        std::string text;
        for (IButton* group : panel.GetGroupButtons())
            text += group->GetToggleState() ? (group->isEnabled() ? "L" : "l") : (group->isEnabled() ? "O" : "o");
        return text;
    }

    std::vector<std::string> emitted;
};

TEST_F(Groups, PanelTakesItsOwnButtonsAndStartsOff)
{
    // "Other_Edit" is added by hand because Children would turn it into "GroupsAOther_Edit".
    // Neither it nor "Label" stops the build or counts as a group.
    GroupModifier* panel =
        BuildPanel("GroupsA", Children("GroupsA", {"_Edit", "_Clear", "_Group1", "_Group2", "Label"}) +
                                  "<ibutton title=\"Other_Edit\" x=\"0\" y=\"0\" w=\"4\" h=\"4\"/>");
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->GetGroupButtons().size(), 2u);
    EXPECT_EQ(panel->GetGroupButtons()[1]->getName(), "GroupsA_Group2");
    EXPECT_EQ(panel->GetMode(), 0);
    EXPECT_EQ(Lit(*panel), "oo") << "off: unlit and disabled";
    EXPECT_FALSE(panel->GetEditButton()->IsMonostable());
}

TEST_F(Groups, ChildErrorsFailTheBuild)
{
    const struct
    {
        const char* name;
        std::vector<std::string> children;
    } cases[] = {
        {"GroupsA", {"_Edit", "_Clear", "_Group12"}},     // a bad suffix
        {"GroupsA", {"Other_Edit", "_Clear", "_Group1"}}, // another panel's Edit
        {"GroupsA", {"_Edit", "_Group1"}},                // no Clear
        {"GroupsA", {"_Edit", "_Clear"}},                 // no group
        {"Groups_A", {"_Edit", "_Clear", "_Group1"}},     // an underscore in the panel's name
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildPanel(c.name, Children(c.name, c.children)), nullptr) << c.name << " " << c.children[0];
}

TEST_F(Groups, EditAndClearModes)
{
    GroupModifier* panel = BuildPanel("G", Children("G", {"_Edit", "_Clear", "_Group1", "_Group2", "_Group3"}));
    ASSERT_NE(panel, nullptr);
    IButton* edit = panel->GetEditButton();
    IButton* clear = panel->GetClearButton();
    const std::vector<IButton*>& groups = panel->GetGroupButtons();
    emitted.clear();

    // Edit: groups enabled and latching; a group click unlights the others.
    Click(*panel, edit);
    EXPECT_EQ(panel->GetMode(), 1);
    EXPECT_TRUE(edit->GetToggleState());
    // Both are lit by hand so that the click has another group to unlight. The second click on the
    // same group leaves it lit and announces its zero-based index again.
    groups[0]->SetToggleState(true);
    groups[1]->SetToggleState(true);
    Click(*panel, groups[1]);
    Click(*panel, groups[1]);
    EXPECT_EQ(Lit(*panel), "OLO");
    EXPECT_EQ(emitted, (std::vector<std::string>{"EditModeChanged 1", "CurrentGroupNumberChanged 1",
                                                 "CurrentGroupNumberChanged 1"}));

    // Clear: groups unlit, enabled and monostable; a click clears that group.
    emitted.clear();
    // Goes from edit straight to clear, without passing through off, and still announces the end
    // of edit mode.
    Click(*panel, clear);
    EXPECT_EQ(panel->GetMode(), 2);
    EXPECT_FALSE(edit->GetToggleState());
    EXPECT_TRUE(groups[0]->IsMonostable());
    EXPECT_EQ(Lit(*panel), "OOO");
    Click(*panel, groups[0]);
    EXPECT_EQ(emitted, (std::vector<std::string>{"EditModeChanged 0", "ClearGroupInt 0"}));

    // The lit button again: off, groups disabled and unlit.
    Click(*panel, clear);
    EXPECT_EQ(panel->GetMode(), 0);
    EXPECT_EQ(Lit(*panel), "ooo");
    emitted.clear();
    // The click reaches the handler although the group is disabled, so the panel's own mode has to
    // reject it.
    Click(*panel, groups[2]);
    EXPECT_TRUE(emitted.empty()) << "off: group clicks do nothing";
    Click(*panel, edit);
    Click(*panel, edit);
    EXPECT_EQ(panel->GetMode(), 0);
    EXPECT_EQ(Lit(*panel), "ooo");
}

} // namespace
