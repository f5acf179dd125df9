// Voices grouped for editing: the edited group, the lit edit buttons, the group menu with its
// new group copied by the preset manager, and the declaration errors.
#include "BehaviourFixture.h"

#include "core/actions/groups/GroupVoiceManager.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/combobox/Combobox.h"

namespace
{

using namespace BehaviourTest;

// Records the part copies into the registry's write log, so their order shows.
class CopyingPresets : public IPresetManager
{
public:
    explicit CopyingPresets(Registry& registry)
        : m_registry(registry)
    {
    }
    // Pushes into the same list as the parameter writes, so a test can require the copy to come
    // before the write that moves the voice. Returning true reports the copy as done.
    bool CopyChild(int32_t source, int32_t target) override
    {
        m_registry.writes.push_back("copy " + std::to_string(source) + "->" + std::to_string(target));
        return true;
    }

private:
    // Held by reference: the registry has to outlive this object.
    Registry& m_registry;
};

// A single click at (2, 2) without modifiers, with c as both the event's component and its
// originator.
juce::MouseEvent GroupVoiceManagerAt(juce::Component& c)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {2.f, 2.f}, {}, 0.f, 0.f, 0.f, 0.f, 0.f,
                            &c, &c, juce::Time(0), {2.f, 2.f}, juce::Time(0), 1, false);
}

// Flattens a menu into one string an entry: "---" for a separator, "[text]" for a section header
// and "id:text" for a choice. Whole menus can then be compared, order and ids included.
std::vector<std::string> MenuTexts(const juce::PopupMenu& menu)
{
    std::vector<std::string> out;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const juce::PopupMenu::Item& item = it.getItem();
        // Separators and headers are sorted out first, since they are no choices and their ids
        // would mean nothing in the expectation.
        if (item.isSeparator)
            out.push_back("---");
        else if (item.isSectionHeader)
            out.push_back("[" + item.text.toStdString() + "]");
        else
            out.push_back(std::to_string(item.itemID) + ":" + item.text.toStdString());
    }
    return out;
}

// Voice i is made of combobox Vi, bound to parameter 10 + i, and edit button Ei. Voices writes the
// widgets, Children the matching nodes of the manager, and Make joins the two, so both have to use
// the same names and count.
class VoiceGroups : public BehaviourFixture
{
protected:
    void SetUp() override
    {
        BehaviourFixture::SetUp();
        // Replaces the builder so that the manager gets the recording preset manager. This has to
        // happen before anything is built.
        builder = std::make_unique<TestBuilder>(&copying, &midi, root.get(), registry, calls);
        // Four values make group g the normalised value g / 3. Five ids are prepared because the
        // declaration errors need one voice more than "nb-voices" allows.
        for (int32_t id = 10; id <= 14; ++id)
            registry.At(id).items = {"1", "2", "3", "4"};
        // The parameter for the edited group, used when a test binds it with param="20". It has
        // the same four values.
        registry.At(20).items = {"1", "2", "3", "4"};
    }
    // Voices in the groups given, under "nb-voices" 4 (unless the attributes say otherwise).
    std::string Voices(size_t count)
    {
        std::string out;
        for (size_t i = 0; i < count; ++i)
        {
            const std::string n = std::to_string(i);
            out += R"(<combobox title="V)" + n + R"(" param=")" + std::to_string(10 + i) +
                   R"(" show-popup="0" x="0" y="0" w="20" h="10"/><button title="E)" + n +
                   R"(" bg-color="#FF202020" x="30" y="0" w="10" h="10"/>)";
        }
        return out;
    }
    // One voice node for each pair of widgets that Voices made with the same count.
    std::string Children(size_t count)
    {
        std::string out;
        for (size_t i = 0; i < count; ++i)
            out += R"(<voice group_component="V)" + std::to_string(i) + R"(" edit_component="E)" + std::to_string(i) +
                   R"("/>)";
        return out;
    }
    // Takes normalised values, not group numbers: 1.0f / 3 is group 1. The number of values is
    // also the number of voices built. Returns null if the action is missing or of another type.
    GroupVoiceManager* Make(const std::vector<float>& groups, const std::string& attributes = R"(nb-voices="4")")
    {
        // The values are stored before the build, so the manager finds the voices already grouped.
        for (size_t i = 0; i < groups.size(); ++i)
            registry.At(static_cast<int32_t>(10 + i)).value = groups[i];
        EXPECT_TRUE(Build(Voices(groups.size()) + R"(<rec title="Log" x="0" y="0" w="1" h="1"/>)",
                          R"(<groupvoicemanager title="GV" )" + attributes + ">" + Children(groups.size()) +
                              "</groupvoicemanager>"));
        auto* manager = dynamic_cast<GroupVoiceManager*>(builder->FindAction("GV"));
        if (manager != nullptr)
            SignalConnector(manager, Rec("Log")).ConnectSignalToSlot("CurrentEditedGroupChanged", "Int");
        // Both logs are emptied, so what the build itself reported or wrote stays out of the
        // tests.
        TakeCalls();
        registry.TakeWrites();
        return manager;
    }
    // The cast is not checked, so Ei must exist and be a Button.
    bool Lit(int i) { return dynamic_cast<Button*>(Component("E" + std::to_string(i)))->GetToggleState(); }
    // One digit a voice, voice 0 first: "0100" means that E1 alone is lit.
    std::string LitButtons(size_t count)
    {
        std::string out;
        for (size_t i = 0; i < count; ++i)
            out += Lit(static_cast<int>(i)) ? "1" : "0";
        return out;
    }

    // Built from the registry of the base class, which exists by the time this member is
    // initialised.
    CopyingPresets copying{registry};
};

TEST_F(VoiceGroups, TheMenuOffersTheUsedGroupsAndANewOneCopiedFromTheEditedGroup)
{
    // Groups 0, 0, 1, 3.
    GroupVoiceManager* manager = Make({0.0f, 0.0f, 1.0f / 3, 1.0f});
    ASSERT_NE(manager, nullptr);
    manager->onAllGUILoaded();
    // Voices 0 and 1 are in group 0, so loading lights both of their buttons and reports the group
    // once.
    EXPECT_EQ(manager->GetEditedGroup(), 0);
    EXPECT_EQ(LitButtons(4), "1100");
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"Log.Int(0)"});
    // Items are numbered from one: group g has id g + 1 and the label G(g + 1). Group 2 has no
    // voice, so "3:G3" is left out. The new group's id, 5, comes after all four possible groups
    // and cannot clash with one.
    EXPECT_EQ(MenuTexts(manager->BuildGroupMenu()),
              (std::vector<std::string>{"[Assign To]", "1:G1", "2:G2", "4:G4", "---", "5:Create New group"}));

    // Voice 3 to a new group: the lowest free number, 2, after the edited group's part was
    // copied into it.
    manager->runMenu = [](const juce::PopupMenu&, juce::Component*) { return 5; };
    manager->onSmartComponentClicked(Component("V3"), GroupVoiceManagerAt(*Component("V3")));
    // The copy has to come first, so that the voice arrives in a group that already has its
    // content. 0.666666687 is 2 / 3 as a float, group 2 of 0 to 3.
    EXPECT_EQ(registry.TakeWrites(), (std::vector<std::string>{"copy 0->2", "13=0.666666687!"}));
    EXPECT_EQ(manager->GetEditedGroup(), 2);
    // V3 is the sole member of the new group.
    EXPECT_EQ(LitButtons(4), "0001");
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"Log.Int(2)"});

    // Moving to an existing group makes it the edited one; a dismissed menu changes nothing.
    manager->runMenu = [](const juce::PopupMenu&, juce::Component*) { return 2; };
    // Choice 2 is group 1, written as 1 / 3. The group is already in use, so no copy is logged.
    manager->onSmartComponentClicked(Component("V0"), GroupVoiceManagerAt(*Component("V0")));
    EXPECT_EQ(registry.TakeWrites(), std::vector<std::string>{"10=0.333333343!"});
    EXPECT_EQ(manager->GetEditedGroup(), 1);
    // V0 has joined V2 in group 1, so E0 and E2 are lit.
    EXPECT_EQ(LitButtons(4), "1010");
    // Zero is what a popup menu returns when nothing was chosen.
    manager->runMenu = [](const juce::PopupMenu&, juce::Component*) { return 0; };
    manager->onSmartComponentClicked(Component("V0"), GroupVoiceManagerAt(*Component("V0")));
    EXPECT_TRUE(registry.TakeWrites().empty());
    EXPECT_EQ(manager->GetEditedGroup(), 1);

    // An edit button makes its voice's group the edited one.
    manager->onSmartComponentClicked(Component("E1"), GroupVoiceManagerAt(*Component("E1")));
    EXPECT_EQ(manager->GetEditedGroup(), 0);
    // V0 has left group 0 and V1 is alone in it. Before the moves the same group lit two buttons.
    EXPECT_EQ(LitButtons(4), "0100");
}

TEST_F(VoiceGroups, FourGroupsInUseOfferNoNewGroupAndThePrefixNamesThem)
{
    // "nb-voices" is given as an expression, and the menu below has the four groups that 2 * 2
    // allows.
    GroupVoiceManager* manager = Make({0.0f, 1.0f / 3, 2.0f / 3, 1.0f}, R"(nb-voices="2 * 2" group-prefix="V")");
    ASSERT_NE(manager, nullptr);
    // With no free number left both the "Create New group" item and the separator before it are
    // gone.
    EXPECT_EQ(MenuTexts(manager->BuildGroupMenu()),
              (std::vector<std::string>{"[Assign To]", "1:V1", "2:V2", "3:V3", "4:V4"}));
}

TEST_F(VoiceGroups, TheBoundParameterAndTheSlotSetTheEditedGroup)
{
    // Voice 0 is in group 1 and voice 1 in group 0.
    GroupVoiceManager* manager = Make({1.0f / 3, 0.0f}, R"(nb-voices="4" param="20")");
    ASSERT_NE(manager, nullptr);
    // 1.0 is the last of four values, group 3. No voice is in it, and it becomes the edited group
    // all the same.
    registry.At(20).value = 1.0f;
    registry.Notify(20);
    EXPECT_EQ(manager->GetEditedGroup(), 3);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"Log.Int(3)"});
    registry.Notify(20);
    EXPECT_TRUE(TakeCalls().empty()) << "the same group is not reported again";
    // The slot's number counts from zero like GetEditedGroup, not from one like the menu labels.
    Call<void()>(*manager, "EditGroup1");
    EXPECT_EQ(manager->GetEditedGroup(), 1);
    // Voice 0 is the one in group 1.
    EXPECT_EQ(LitButtons(2), "10");
}

TEST_F(VoiceGroups, UnreadableGroupsCountAsGroupZero)
{
    // Created before the manager, then emptied after the build, so exactly the errors of the three
    // calls below are counted.
    ErrorLog log;
    // Two voices of four: the others cannot be read. A combobox showing a group beyond the
    // voice count counts as group 0.
    registry.At(11).items = {"1", "2", "3", "4", "5"};
    // The combobox of voice 1 has five values here, so 1.0 is index 4, past the groups 0 to 3.
    GroupVoiceManager* manager = Make({0.0f, 1.0f}, R"(nb-voices="4")");
    ASSERT_NE(manager, nullptr);
    log.Take();
    // The order of the three calls fixes the places in the error list checked below: 3 first, -1
    // second, the bad value of V1 last.
    EXPECT_EQ(manager->GetVoiceGroupIdx(3), 0);
    EXPECT_EQ(manager->GetVoiceGroupIdx(-1), 0);
    EXPECT_EQ(manager->GetVoiceGroupIdx(1), 0);
    const std::vector<std::string> errors = log.Errors();
    // Asserted rather than expected, because the next checks index the list up to 2.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("GroupVoiceManager : Invalid Voice Idx : 3"), std::string::npos);
    EXPECT_NE(errors[2].find("GroupVoiceManager : Invalid Value for GroupID recorded for combobox V1 : 4"),
              std::string::npos);
    // Voice 1 falls back to group 0, which voice 0 already uses, so one group is left and group 4
    // never appears.
    EXPECT_EQ(manager->GetUsedGroups(), std::set<int32_t>{0});
}

TEST_F(VoiceGroups, DeclarationErrors)
{
    // Five voices, so that the child count can exceed "nb-voices", and a plain box that is neither
    // combobox nor button for the wrong type case.
    const std::string voices = Voices(5) + R"(<box title="Plain" x="0" y="0" w="1" h="1"/>)";
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"(<groupvoicemanager title="GV"/>)", "Attribute (nb-voices) required not defined"},
        {R"(<groupvoicemanager title="GV" nb-voices="4">)" + Children(5) + "</groupvoicemanager>",
         "Too many children [5] for component GV_Listener[Max=4]"},
        {R"(<groupvoicemanager title="GV" nb-voices="4"><voice edit_component="E0"/></groupvoicemanager>)",
         "Attribute (group_component) required not defined"},
        {R"(<groupvoicemanager title="GV" nb-voices="4"><voice group_component="V0"/></groupvoicemanager>)",
         "Attribute (edit_component) required not defined"},
        {R"(<groupvoicemanager title="GV" nb-voices="4"><voice group_component="Nope" edit_component="E0"/>
            </groupvoicemanager>)",
         "Child component Nope not found for GroupVoiceManager GV"},
        {R"(<groupvoicemanager title="GV" nb-voices="4"><voice group_component="Plain" edit_component="E0"/>
            </groupvoicemanager>)",
         "Child component Plain should be a combobox for GroupVoiceManager GV"},
        {R"(<groupvoicemanager title="GV" nb-voices="4"><voice group_component="V0" edit_component="V1"/>
            </groupvoicemanager>)",
         "Child component V1 should be a button for GroupVoiceManager GV"},
    };
    for (const auto& [actions, error] : cases)
    {
        // A failed build must not leave anything for the next case, so each starts from a reset
        // fixture with a new builder, set up as in SetUp.
        Reset();
        builder = std::make_unique<TestBuilder>(&copying, &midi, root.get(), registry, calls);
        // The init capture is needed because a lambda cannot portably capture a structured binding
        // by reference in C++17. The whole message is compared here, not a part of it.
        EXPECT_EQ(Text(TestSupport::MessageOf([&, a = actions] { Build(voices, a); })), error) << actions;
    }
}

} // namespace
