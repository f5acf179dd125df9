// The parameter actions built from the "actions" section of a description by the builder's
// action factory, over parameters the builder resolves by name.
#include "BuilderTestSupport.h"
#include "ValueActionsSupport.h"
#include "core/actions/ComponentFlasher.h"
#include "core/actions/values/ABComparison.h"
#include "core/actions/values/ExclusiveComboboxValue.h"
#include "core/actions/values/Expression.h"
#include "core/actions/values/LinkedComponentParamDispatcher.h"
#include "core/actions/values/UnisonPolyConstrainer.h"
#include "core/actions/values/ViewLinked.h"

namespace
{
using BuilderTestSupport::BuilderTest;
using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

// The framework's builder over the fake parameters, which it knows by name.
class ActionsBuilder : public BuilderTestSupport::PlainBuilder
{
public:
    // The registry is kept by reference, not copied, so it must outlive the builder and later
    // changes to its parameters are seen.
    ActionsBuilder(IPresetManager* presets, BasicMidiAssignmentManager* midi, SmartComponent* root,
                   BindingTest::FakeRegistry& registry)
        : PlainBuilder(presets, midi, root)
        , m_registry(registry)
    {
    }
    IParameterController* CreateParameterController(int32_t id, SmartComponent*, IViewControlled* view) override
    {
        // Every controller works on the same registry, so actions that name the same parameter
        // share its value. The component argument plays no part.
        return new ValueActionsTest::IndexedController(m_registry, id, view);
    }
    // Turns a name used in the description into an id by scanning the registered parameters. The
    // first string and the bool are left untouched, and with duplicate names the first one in
    // iteration order wins.
    int32_t GetParameterId(const std::string&, const std::string& name, bool&) override
    {
        for (const auto& [id, parameter] : m_registry.parameters)
            if (parameter.name == name)
                return id;
        // No match gives -1. The internal parameters of the test also have negative ids, but they
        // start at the lowest 32-bit value and so stay distinct from it.
        return -1;
    }

private:
    BindingTest::FakeRegistry& m_registry;
};

class ActionCreatorsTest : public BuilderTest
{
protected:
    // Registers a parameter under the id and the name that GetParameterId searches for. Leaving
    // out the items makes it continuous, while a list makes it discrete with one value for each
    // item.
    void Param(const std::string& name, int32_t id, float value, std::vector<std::string> items = {})
    {
        BindingTest::FakeParameter& parameter = registry.At(id);
        parameter.name = name;
        parameter.value = value;
        parameter.items = std::move(items);
        parameter.maxTextLength = 0;
    }

    // As a fixture member it outlives the ActionsBuilder, which is a local of the test body and
    // holds a reference to it.
    BindingTest::FakeRegistry registry;
};

TEST_F(ActionCreatorsTest, EveryParameterActionBuildsFromTheActionsSection)
{
    // These names must match the ones in the description exactly. Gain has id 0 and LastVSTParam
    // id 1, so Gain is the parameter that comes before that mark, which the ABComparison check
    // below relies on.
    Param("Gain", 0, 0.25f);
    Param("LastVSTParam", 1, 0.0f);
    // 0x80000000 does not fit in a positive int32_t, so the cast gives the lowest negative value.
    // ABView follows it directly at 0x80000001.
    Param("LastInternalParam", static_cast<int32_t>(0x80000000u), 0.0f);
    Param("ABView", static_cast<int32_t>(0x80000001u), 0.0f);
    Param("Gain_1", 2, 0.5f);
    Param("Gain_2", 3, 0.5f);
    Param("Link", 4, 1.0f);
    Param("Unison", 5, 0.0f, {"1", "2"});
    Param("Poly", 6, 0.0f, {"1", "2", "4"});
    // The tree is declared before the builder that points to it, so it is destroyed after it.
    SmartComponent tree("root");
    ActionsBuilder actions(&presets, &midi, &tree, registry);
    // The raw string needs the x delimiter because normVal(Gain)" contains a closing parenthesis
    // followed by a quote, which would end a plain raw string. The prefix Gain_ with a count of 2
    // corresponds to Gain_1 and Gain_2 registered above.
    const std::string description = R"x(<rootnode><components x="0" y="0" w="800" h="600">
        <smartcomponent title="Box" x="0" y="0" w="10" h="10" bg-color="#FFFF0000"/>
      </components><actions>
        <expression title="E" evaluate="a * 2" type="double" a="normVal(Gain)"/>
        <unisonpolyconstrainer title="U"><multiple_params param="Link"/><multiple_params param="Unison"/>
          <multiple_params param="Poly"/><multiple_params param="Link"/></unisonpolyconstrainer>
        <abcomparison title="AB"><multiple_params param="LastVSTParam"/>
          <multiple_params param="LastInternalParam"/><multiple_params param="ABView"/></abcomparison>
        <component-flasher title="Flash"><smartcomponent title="Box" flash-type="bg-color"/></component-flasher>
        <linkedcompparamdispatcher title="D" param_prefix="Gain_" params_count="2"/>
        <exclusive_combobox title="X"><multiple_params param="Unison"/><multiple_params param="Unison"/>
          </exclusive_combobox>
        <view_linked title="L"><multiple_params param="Gain_1"/><multiple_params param="Gain_2"/></view_linked>
        <view_linked_controlled title="LC" param="Link"><multiple_params param="Gain_1"/>
          <multiple_params param="Gain_2"/></view_linked_controlled>
      </actions></rootnode>)x";
    // A failed build stops the test here with the builder's own message, since the lookups that
    // follow all need the finished actions.
    ASSERT_TRUE(actions.BuildUI(Write("main.xml", description))) << actions.GetLastError();

    // The cast checks two things at once: that the title is known and that the element name
    // produced this class. It gives null when either fails.
    auto* expression = dynamic_cast<Expression*>(actions.FindAction("E"));
    ASSERT_NE(expression, nullptr);
    // Bound once the whole interface was built.
    EXPECT_EQ(expression->GetVariables().numbers.at("a"), 0.25);
    EXPECT_NE(dynamic_cast<UnisonPolyConstrainer*>(actions.FindAction("U")), nullptr);
    auto* ab = dynamic_cast<ABComparison*>(actions.FindAction("AB"));
    ASSERT_NE(ab, nullptr);
    // Entry 0 already holds the 0.25 of Gain, so the comparison copied the current value when it
    // was built.
    EXPECT_EQ(ab->GetOtherValues().at(0), 0.25f);
    auto* flasher = dynamic_cast<ComponentFlasher*>(actions.FindAction("Flash"));
    ASSERT_NE(flasher, nullptr);
    // The single entry stands for the one smartcomponent child, Box.
    EXPECT_EQ(flasher->GetEntries().size(), 1u);
    EXPECT_NE(dynamic_cast<LinkedComponentParamDispatcher*>(actions.FindAction("D")), nullptr);
    EXPECT_NE(dynamic_cast<ExclusiveComboboxValue*>(actions.FindAction("X")), nullptr);
    EXPECT_NE(dynamic_cast<ViewLinked*>(actions.FindAction("L")), nullptr);
    EXPECT_NE(dynamic_cast<ViewLinkedControlled*>(actions.FindAction("LC")), nullptr);

    // The builder hands its preset manager to the actions that ask their generator for it.
    IParameterControllerGenerator& generator = actions;
    EXPECT_EQ(generator.GetPresetManager(), &presets);
}

} // namespace
