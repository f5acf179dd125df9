// The envelope panel managers and the envelope tabbed group built from descriptions: which panel
// or tab shows for the selector, the envelopes' own parameters and the sync switch, and the
// declaration errors.
#include "BehaviourFixture.h"

#include "rest/actions/envelope/EnvelopePanelManagers.h"

namespace
{

using namespace BehaviourTest;

// Builds small XML layouts and reads back, by visibility alone, which box the panel manager or tab
// group has chosen. Parameter values are put into the registry before the build, so the first
// check covers the initial state. Later changes go through Set, and Shown turns the boxes'
// visibility into digits to compare. The last test takes another route: it builds faulty
// declarations and looks only at the error text.
class EnvelopePanels : public BehaviourFixture
{
protected:
    void SetUp() override
    {
        BehaviourFixture::SetUp();
        // Three items each: a value of 0 is index 0, 0.5 is index 1 and 1.0 is index 2.
        registry.At(1).items = {"none", "env 1", "env 2"};
        registry.At(2).items = {"adsr", "mseg", "free"};
        registry.At(3).items = {"adsr", "mseg", "free"};
    }
    // The boxes share one place and size, since only their visibility counts. Names go into the
    // title attribute unescaped, so they must be valid XML text.
    static std::string Boxes(std::initializer_list<const char*> names)
    {
        std::string text;
        for (const char* name : names)
            text += std::string(R"(<box title=")") + name + R"(" x="0" y="0" w="10" h="10"/>)";
        return text;
    }
    // The value is stored before the notification, so a listener that reads the registry while
    // being notified finds the new one.
    void Set(int32_t id, float value)
    {
        registry.At(id).value = value;
        registry.Notify(id);
    }
    // "1" for each shown component, "0" for each hidden one.
    std::string Shown(std::initializer_list<const char*> names)
    {
        std::string text;
        // isVisible is the component's own flag and does not depend on its parents being on
        // screen, so no window is needed.
        for (const char* name : names)
            text += Component(name)->isVisible() ? "1" : "0";
        return text;
    }
};

TEST_F(EnvelopePanels, TheSelectedEnvelopesTypeChoosesThePanel)
{
    registry.At(1).value = 1.0f; // envelope 2
    registry.At(3).value = 0.5f; // its type: panel 1
    // With nb-env="2" three parameters are required: the selector first, then one type per
    // envelope.
    ASSERT_TRUE(Build(Boxes({"P0", "P1", "P2"}), R"(<envelopepanelmanager title="E" nb-env="2">
        <multiple_params param="1"/><multiple_params param="2"/><multiple_params param="3"/>
        <panel name="P0"/><panel name="P1"/><panel name="P2"/></envelopepanelmanager>)"));
    // Selector 1.0 is index 2, so the type comes from parameter 3, and its 0.5 is index 1: only P1
    // shows.
    EXPECT_EQ(Shown({"P0", "P1", "P2"}), "010");
    // Envelope 1's type does not show while envelope 2 is selected.
    Set(2, 1.0f);
    EXPECT_EQ(Shown({"P0", "P1", "P2"}), "010");
    Set(3, 1.0f);
    EXPECT_EQ(Shown({"P0", "P1", "P2"}), "001");
    // The selector at 0 uses its own value index.
    Set(1, 0.0f);
    // Parameter 2 still holds 1.0, which would give P2. P0 therefore shows that the index came
    // from the selector itself.
    EXPECT_EQ(Shown({"P0", "P1", "P2"}), "100");
}

TEST_F(EnvelopePanels, MsegSwitchesPanelsAndPresets)
{
    registry.At(1).value = 0.5f; // envelope 1
    registry.At(4).value = 0.0f;
    registry.At(5).value = 1.0f;
    ASSERT_TRUE(Build(Boxes({"A", "B", "PA"}), R"(<msegpanelmanager title="M" nb-envs="2">
        <multiple_params param="1"/><multiple_params param="4"/><multiple_params param="5"/>
        <panel name="A"/><panel name="B"/><presets name="PA"/></msegpanelmanager>)"));
    // Envelope 1 is selected and its switch, parameter 4, is at 0: panel A and the presets show.
    // Parameter 5 at 1.0 belongs to envelope 2 and has no effect.
    EXPECT_EQ(Shown({"A", "B", "PA"}), "101");
    // 0.3 is below one half and still switches: B replaces A, and the presets hide.
    Set(4, 0.3f);
    EXPECT_EQ(Shown({"A", "B", "PA"}), "010");
    Set(5, 0.0f); // envelope 2 is not selected
    EXPECT_EQ(Shown({"A", "B", "PA"}), "010");
}

TEST_F(EnvelopePanels, SyncedTabsShowTheVariantOfTheThirdTab)
{
    registry.At(6).items = {"a", "b", "c", "d"};
    registry.At(6).value = 0.5f; // tab 2
    registry.At(7).value = 0.7f;
    ASSERT_TRUE(Build(Boxes({"T0", "T1", "T2", "T3"}), R"(<env_tabbed_group title="G">
        <multiple_params param="6"/><multiple_params param="7"/>
        <envelope component="T0"/><envelope component="T1"/><envelope component="T2"/><envelope component="T3"/>
        </env_tabbed_group>)"));
    // Tab 2 is selected, and it has two variants: with the switch at 0.7 the fourth component T3
    // shows in place of T2. At 0.2 it is T2 again.
    EXPECT_EQ(Shown({"T0", "T1", "T2", "T3"}), "0001");
    Set(7, 0.2f);
    EXPECT_EQ(Shown({"T0", "T1", "T2", "T3"}), "0010");
    Set(6, 0.25f); // tab 1: the switch changes nothing visible
    // 0.9 would choose T3 if tab 2 were selected. With tab 1 selected, T1 stays.
    Set(7, 0.9f);
    EXPECT_EQ(Shown({"T0", "T1", "T2", "T3"}), "0100");

    // Not synced: a selector past the three tabs hides them all.
    Reset();
    registry.At(6).value = 0.9f; // index 3
    // With synced-param="0" the selector is the only parameter and there is no fourth variant to
    // list.
    ASSERT_TRUE(Build(Boxes({"T0", "T1", "T2"}), R"(<env_tabbed_group title="G" synced-param="0">
        <multiple_params param="6"/>
        <envelope component="T0"/><envelope component="T1"/><envelope component="T2"/></env_tabbed_group>)"));
    EXPECT_EQ(Shown({"T0", "T1", "T2"}), "000");
}

TEST_F(EnvelopePanels, DeclarationErrors)
{
    // The right count for two envelopes, so the cases that use it as it stands get past the count
    // check to the error they are after.
    const std::string three = R"(<multiple_params param="1"/><multiple_params param="2"/><multiple_params param="3"/>)";
    const struct
    {
        std::string action;
        std::string message;
    } cases[] = {
        {R"(<envelopepanelmanager title="E" nb-env="2">)" + three +
             R"(<multiple_params param="4"/></envelopepanelmanager>)",
         "[Envelope Panel Manager] Wrong number of parameters, expected : 3, actual : 4"},
        {R"(<envelopepanelmanager title="E" nb-env="2">)" + three + R"(<panel name="Nope"/></envelopepanelmanager>)",
         "[Env Panel Manager] Component Nope does not exist."},
        {R"(<envelopepanelmanager title="E" nb-env="2">)" + three +
             R"(<panel name="P0"/><panel name="P0"/><panel name="P0"/><panel name="P0"/></envelopepanelmanager>)",
         "[Envelope Panel Manager] Trying to have more than 3 panels."},
        {R"(<msegpanelmanager title="M" nb-envs="2">)" + three +
             R"(<presets name="P0"/><presets name="P0"/><presets name="P0"/></msegpanelmanager>)",
         "[Envelope Panel Manager] Trying to have more than 2 presets."},
        {R"(<env_tabbed_group title="G"><multiple_params param="1"/></env_tabbed_group>)",
         "[Envelope tabbed group] Wrong number of parameters, expected : 2, actual : 1"},
        {R"(<env_tabbed_group title="G" synced-param="0"><multiple_params param="1"/><envelope component="X"/></env_tabbed_group>)",
         "[EnvTabbedGroup] Component X does not exist."},
    };
    // Only P0 exists, so Nope and X are unknown. Repeating P0 exceeds a limit without adding an
    // unknown name: the fourth panel or the third preset is the one refused.
    for (const auto& c : cases)
    {
        const std::string error = BuildError(Boxes({"P0"}), c.action);
        // A substring search lets the error carry more text around the expected part. An empty
        // error still fails, as no expected message is empty.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.action << "\n" << error;
    }
}

} // namespace
