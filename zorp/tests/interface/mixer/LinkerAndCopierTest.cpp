// The parameter linker and the mixer copier over registry records, built from descriptions.
#include <gtest/gtest.h>

#include <boost/signals2/signal.hpp>

#include "CLog.h"
#include "StripFixture.h"
#include "gui/actions/MixerCopier.h"
#include "gui/actions/ParamLinker.h"

namespace
{

using namespace StripTest;
using Tarvel::Baltaro::MixerCopier;
using Tarvel::Baltaro::ParamLinker;
using Strings = std::vector<std::string>;

// Builds a parameter linker and a mixer copier from markup, changes parameters with Set and checks
// what follows. For the linker that is the list of parameters Writes() reports since it was last
// read, so a bare Writes() call discards earlier ones. For the copier it is the current and target
// pairs its CopyMix signal delivers, gathered in copies. Titles decide the part each bound
// parameter plays, and the parameter names are free.
class Linker : public StripFixture
{
protected:
    // Binds titles[i] to parameter "P" plus i, so the defaults make P0 and P1 the linked pair and
    // P2 a source. Null means that the build failed or that "L" is not a linker.
    ParamLinker* BuildLinker(const std::string& attributes, const Strings& titles = {"Param1", "Param2", "Source"})
    {
        std::string node = R"(<param_linker title="L" )" + attributes + ">";
        for (size_t i = 0; i < titles.size(); ++i)
        {
            const std::string name = "P" + std::to_string(i);
            // A test may build several linkers; parameters added for an earlier one are used
            // again, not added twice.
            if (!ids.count(name))
                Add(name);
            node += R"(<multiple_params title=")" + titles[i] + R"(" param=")" + name + R"("/>)";
        }
        if (!Build(node + "</param_linker>"))
            return nullptr;
        auto* linker = dynamic_cast<ParamLinker*>(view->GetDeviceBuilder()->FindAction("L"));
        // The lambda reads the member when the linker asks, so a test can change modifiers after
        // the build.
        if (linker != nullptr)
            linker->SetModifierSource([this] { return modifiers; });
        return linker;
    }
    juce::ModifierKeys modifiers;
};

TEST_F(Linker, LinkedParametersFollowEveryBoundOne)
{
    ParamLinker* linker = BuildLinker("");
    ASSERT_NE(linker, nullptr);
    Set("P0", 0.4f);
    EXPECT_EQ(Writes(), Strings{"P1"}) << "the partner once; a source that is not linked is never written";
    EXPECT_FLOAT_EQ(Get("P1"), 0.4f);
    Set("P2", 0.6f);
    EXPECT_EQ(Writes(), (Strings{"P0", "P1"}));
    // P0 took 0.6 from P2 in the step before, so the partner has nothing to change.
    Set("P1", 0.6f);
    EXPECT_EQ(Writes(), Strings{}) << "the value is there already";

    // Excluded, the second linked parameter still drives the others but is not written.
    linker->EnableOrDisableParam(1, 0);
    // Index 1 is P1, and 0 excludes it. The repeated call checks that a parameter is not listed as
    // excluded twice.
    linker->EnableOrDisableParam(1, 0);
    EXPECT_EQ(linker->GetExcluded().size(), 1u);
    Set("P2", 0.1f);
    EXPECT_EQ(Writes(), Strings{"P0"});
    Set("P1", 0.9f);
    EXPECT_EQ(Writes(), Strings{"P0"});
    // Passing 1 takes the parameter back in, and the source reaches both again.
    linker->EnableOrDisableParam(1, 1);
    Set("P2", 0.2f);
    EXPECT_EQ(Writes(), (Strings{"P0", "P1"}));
}

TEST_F(Linker, AKeyMustBeHeld)
{
    // Key names are case-sensitive. An unknown one such as "Alt" or "meta" is no build error: the
    // linker is made but does not link, even with a modifier held.
    const struct
    {
        const char* key;
        juce::ModifierKeys held;
        bool links;
    } cases[] = {
        {"alt", {}, false},
        {"alt", juce::ModifierKeys(juce::ModifierKeys::altModifier), true},
        // Ctrl + Shift stands for Alt where the window manager takes Alt + drag; either alone does not.
        {"alt", juce::ModifierKeys(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier), true},
        {"alt", juce::ModifierKeys(juce::ModifierKeys::shiftModifier), false},
        {"ctrl", juce::ModifierKeys(juce::ModifierKeys::ctrlModifier), true},
        {"shift", juce::ModifierKeys(juce::ModifierKeys::altModifier), false},
        {"shift", juce::ModifierKeys(juce::ModifierKeys::shiftModifier), true},
        {"Alt", juce::ModifierKeys(juce::ModifierKeys::altModifier), false},
        {"meta", juce::ModifierKeys(juce::ModifierKeys::commandModifier), false},
    };
    // Grows by 0.1 for each case, so P0 moves to a value its partner does not hold yet. With a
    // repeated value nothing would be written, and a working link would look broken.
    float value = 0.1f;
    for (const auto& c : cases)
    {
        ASSERT_NE(BuildLinker(std::string("key=\"") + c.key + "\""), nullptr) << c.key;
        modifiers = c.held;
        Writes();
        value += 0.1f;
        Set("P0", value);
        EXPECT_EQ(!Writes().empty(), c.links) << c.key;
    }
}

TEST_F(Linker, ASwitchLinksWhileOnAndTheUnitsReportsAreNeverPassedOn)
{
    // Here P0 is the switch, and P1 and P2 are the linked pair.
    ParamLinker* linker = BuildLinker("", {"Switch", "Param1", "Param2"});
    ASSERT_NE(linker, nullptr);
    EXPECT_EQ(linker->GetSwitch(), static_cast<int32_t>(ids.at("P0")));
    Set("P1", 0.3f);
    EXPECT_EQ(Writes(), Strings{}) << "the switch is off";

    // P1 is at 0.3 at this point; switching on copies it nowhere, and the next change of either
    // side is the first to pass over.
    Set("P0", 1.0f);
    EXPECT_EQ(Writes(), Strings{}) << "turning the link on leaves both sides as the unit holds them";
    Set("P1", 0.4f);
    EXPECT_EQ(Writes(), Strings{"P2"});
    EXPECT_FLOAT_EQ(Get("P2"), 0.4f);
    Set("P2", 0.7f);
    EXPECT_EQ(Writes(), Strings{"P1"});

    {
        // A read of the unit after a slow start: each side is its own value, nothing is written.
        Tarvel::Baltaro::ParameterSet::DeviceReport unit(Registry());
        // The change counts as the unit's report while the guard above lives. The inner block ends
        // it, so later Set calls act as the user's again.
        Set("P1", 0.2f);
    }
    EXPECT_EQ(Writes(), Strings{});
    EXPECT_FLOAT_EQ(Get("P2"), 0.7f);

    // With the switch off again, P1 moves alone.
    Set("P0", 0.0f);
    Set("P1", 0.9f);
    EXPECT_EQ(Writes(), Strings{}) << "unlinked again";
}

class Copier : public StripFixture
{
protected:
    // Each mixer parameter has three choices, so a value of 0.5 picks index 1, "Mixer 2", and 0
    // picks index 0.
    void SetUp() override
    {
        StripFixture::SetUp();
        ids["Current"] = AddParam({"Current", {"Mixer 1", "Mixer 2", "Mixer 3"}}).id;
        ids["Target"] = AddParam({"Target", {"Mixer 1", "Mixer 2", "Mixer 3"}}).id;
        Add("Armed");
    }
    // Pairs each title with the parameter at the same position, starting over when there are more
    // titles than parameters: a fourth title gets "Current" again. Returns null when the build
    // fails.
    MixerCopier* BuildCopier(const Strings& titles, const Strings& params = {"Current", "Target", "Armed"})
    {
        std::string node = R"(<mixer-copier title="C">)";
        for (size_t i = 0; i < titles.size(); ++i)
            node += R"(<multiple_params title=")" + titles[i] + R"(" param=")" + params[i % params.size()] + R"("/>)";
        if (!Build(node + "</mixer-copier>"))
            return nullptr;
        auto* copier = dynamic_cast<MixerCopier*>(view->GetDeviceBuilder()->FindAction("C"));
        if (copier != nullptr)
        {
            Tarvel::JuceTarvelLib::DeclarativeUI::SignalSlotEntry entry;
            // Records the pairs in the order they are emitted, current mixer first.
            if (copier->GetSignal("CopyMix", entry))
                boost::any_cast<boost::signals2::signal<void(int, int)>*>(entry.value)
                    ->connect([this](int current, int target) { copies.emplace_back(current, target); });
        }
        return copier;
    }
    std::vector<std::pair<int, int>> copies;
};

TEST_F(Copier, EmitsOnTargetChangesWhileArmed)
{
    // The titles' order does not matter.
    ASSERT_NE(BuildCopier({"TargetMixer", "IsInit", "CurrentMixer"}, {"Target", "Armed", "Current"}), nullptr);
    Set("Current", 0.5f); // Mixer 2
    Set("Armed", 1.0f);
    EXPECT_TRUE(copies.empty()) << "the current mixer and the flag emit nothing";
    // Current is at index 1 and the target goes to index 0, which gives the pair {1, 0}.
    Set("Target", 0.0f);
    Set("Target", 0.5f); // the current one: still announced
    Set("Target", 0.5f); // unchanged: still announced
    EXPECT_EQ(copies, (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}, {1, 1}}));
    // The flag at 0.5 does not arm the copier, so the target change after it leaves the count at
    // three.
    Set("Armed", 0.5f);
    Set("Target", 0.9f);
    EXPECT_EQ(copies.size(), 3u) << "half armed is not armed";
}

TEST_F(Copier, DescriptionErrorsAndAMissingFlag)
{
    // Both messages are looked for inside the exception's text, so they have to match the copier's
    // wording letter for letter.
    const std::string exactlyThree =
        "MixerCopier should have exactly three parameters, CurrentMixer, TargetMixer and IsInit.";
    const std::string notFound = "MixerCopiern, one param havn't been found.";
    const struct
    {
        Strings titles;
        std::string error;
    } cases[] = {
        {{"CurrentMixer", "TargetMixer"}, exactlyThree},
        {{"CurrentMixer", "TargetMixer", "IsInit", "IsInit"}, exactlyThree},
        {{"CurrentMixer", "Target", "IsInit"}, notFound},
    };
    // An empty build provides the device builder that Create needs as its generator.
    ASSERT_TRUE(Build(""));
    Tarvel::JuceTarvelLib::DeclarativeUI::IParameterControllerGenerator* generator = view->GetDeviceBuilder();
    for (const auto& c : cases)
    {
        std::vector<int32_t> list;
        // The same pairing as in BuildCopier, by id: positions 0 and 3 get "Current", 1 "Target"
        // and 2 "Armed".
        for (size_t i = 0; i < c.titles.size(); ++i)
            list.push_back(static_cast<int32_t>(ids.at(i % 3 == 0 ? "Current" : i % 3 == 1 ? "Target" : "Armed")));
        try
        {
            // Called directly because a failed build shows just a null, not the message. Should
            // Create return, the copier is deleted and the missing error reported.
            delete MixerCopier::Create("C", generator, list, c.titles);
            ADD_FAILURE() << "no error";
        }
        catch (const std::exception& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
        // Through the builder the error fails the build, which the view logs.
        EXPECT_EQ(BuildCopier(c.titles), nullptr);
    }

    // Without "IsInit" the copier is made but never emits, whatever the other parameters say.
    MixerCopier* copier = BuildCopier({"CurrentMixer", "TargetMixer", "Other"});
    ASSERT_NE(copier, nullptr);
    // -1 stands for no flag. "Armed" is bound under the title "Other" here, so setting it to 1
    // arms nothing. A missing mixer title is an error, a missing "IsInit" among three titles is
    // not.
    EXPECT_EQ(copier->GetArmedId(), -1);
    Set("Armed", 1.0f);
    Set("Current", 1.0f);
    Set("Target", 0.5f);
    EXPECT_TRUE(copies.empty());
}

} // namespace
