// Creation of composed sliders: the parameter list the features see, the order of the
// construction, initialisation and destruction steps, and failures that leave nothing bound.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeParameters.h"
#include "SliderTestSupport.h"
#include "core/widgets/ParamTooltipManager.h"
#include "core/widgets/sliders/composed/SliderComposer.h"
#include "core/widgets/sliders/views/SoftBar.h"

namespace
{
using namespace SliderTest;

// Follows a composed slider from its XML element to its destruction by letting the view and two
// features write each step into one global trace. The fixture clears the trace and the failure
// switches, then calls the real creator with a fake parameter source and a tooltip manager. Tests
// compare the trace with the expected order, and look at the registry and the tooltip manager to
// see what is still bound. Globals are used because the creator builds the features itself and a
// test cannot reach them before they run.
std::vector<std::string> g_trace;
// This switch and the next one are read by the second feature only, so a failure happens with the
// view and first feature already built.
bool g_failInConstructor = false;
bool g_failInInit = false;

class TracedBar : public SoftBar
{
public:
    using SoftBar::SoftBar;
    ~TracedBar() override { g_trace.push_back("destroy view"); }
    // Logs before forwarding, so the step appears in the trace even when the base class rejects
    // the attributes.
    void LoadViewAttributes(const rapidxml::xml_node<>& node, SShared& context) override
    {
        g_trace.push_back("view attributes");
        SoftBar::LoadViewAttributes(node, context);
    }
};

// Records what the creator hands it; the second one can fail where the test says.
template <int N>
class WithStep : public SliderFeature
{
public:
    // Logs first and throws afterwards, so a failed construction still leaves its "construct 2"
    // entry.
    WithStep()
    {
        g_trace.push_back("construct " + std::to_string(N));
        if (N == 2 && g_failInConstructor)
            throw std::runtime_error("constructor");
    }
    ~WithStep() override { g_trace.push_back("destroy " + std::to_string(N)); }
    // Keeps copies of the ids and titles, since the test looks at them after the creator has
    // returned.
    void Init(const rapidxml::xml_node<>&, const std::string& name, SShared&, const ParametersAttributes& params)
    {
        g_trace.push_back("init " + std::to_string(N));
        ids = params.paramIds;
        titles = params.paramNames;
        if (N == 2 && g_failInInit)
            THROW_TARVEL_EXCEPTION("(" + name + ") WithStep misses a title");
    }
    void OnParamValueChanged(int32_t id)
    {
        g_trace.push_back("changed " + std::to_string(N) + " " + std::to_string(id));
    }

    std::vector<int32_t> ids;
    std::vector<std::string> titles;
};

struct Steps
{
    static constexpr std::string_view Name = "steps";
};
using Stepped = SliderComposer<TracedBar, Steps, WithStep<1>, WithStep<2>>;

class Creation : public ::testing::Test
{
protected:
    // The globals outlive a test, so the switches are reset here and again in the destructor, also
    // when a test ended early.
    Creation()
    {
        g_trace.clear();
        g_failInConstructor = g_failInInit = false;
    }
    ~Creation() override { g_failInConstructor = g_failInInit = false; }

    // The XML fixture is gone once this returns, while the slider lives on with the generator and
    // tooltip manager of the test fixture.
    std::unique_ptr<Stepped> Create(const std::string& element)
    {
        XmlFixture xml(element);
        xml.context.parameterControllerGenerator = &generator;
        xml.context.paramTooltipManager = &tooltips;
        return Stepped::Create(*xml.node, "comp", nullptr, xml.context);
    }

    FakeRegistry registry;
    FakeGenerator generator{registry};
    // Declared before the tooltip manager, which is given its address, and so destroyed after it.
    juce::Component messageArea;
    ParamTooltipManager tooltips{&messageArea};
};

TEST_F(Creation, MainParameterComesFirstInTheListTheFeaturesSee)
{
    struct Case
    {
        const char* element;
        std::vector<int32_t> ids;
        std::vector<std::string> titles;
    };
    // In the second case the main parameter is already listed: it is not added twice and keeps its
    // title. In the third, 6 is put in front with an empty title. In the last, the first listed
    // parameter becomes the main one.
    const Case cases[] = {
        {R"(<softbar param="4"/>)", {4}, {""}},
        {R"(<softbar param="4"><multiple_params param="4" title="main"/><multiple_params param="5" title="x"/></softbar>)",
         {4, 5},
         {"main", "x"}},
        {R"(<softbar param="6"><multiple_params param="4" title="a"/><multiple_params param="5" title="b"/></softbar>)",
         {6, 4, 5},
         {"", "a", "b"}},
        {R"(<softbar><multiple_params param="4" title="a"/><multiple_params param="5" title="b"/></softbar>)",
         {4, 5},
         {"a", "b"}},
    };
    for (const Case& c : cases)
    {
        auto slider = Create(c.element);
        // Looks at the feature initialised last, so a list changed along the way would show.
        const WithStep<2>& step = *slider;
        EXPECT_EQ(step.ids, c.ids) << c.element;
        EXPECT_EQ(step.titles, c.titles) << c.element;
        EXPECT_EQ(slider->GetParamCount(), c.ids.size()) << c.element;
        EXPECT_EQ(slider->GetActiveParamId(), c.ids.front()) << c.element;
        // Every facet leads back to the slider the creator returned.
        EXPECT_EQ(static_cast<SliderFeature&>(static_cast<WithStep<1>&>(*slider)).GetSlider(), slider.get());
        EXPECT_EQ(static_cast<const SliderFeature&>(step).GetSlider(), slider.get());
    }
}

TEST_F(Creation, StepsRunViewFirstThenFeaturesInOrderAndUndoInReverse)
{
    registry.At(4).value = 0.5f;
    auto slider = Create(R"(<softbar param="4"/>)");
    // Both features are initialised before the first value arrives, so the change hook can rely on
    // what Init stored.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"construct 1", "construct 2", "view attributes", "init 1", "init 2",
                                                 "changed 1 4", "changed 2 4"}));
    EXPECT_FLOAT_EQ(slider->mLastShownValue, 0.5f);
    EXPECT_EQ(tooltips.GetRegistered().count(slider.get()), 1u);
    g_trace.clear();
    slider.reset();
    // C++ destroys bases in reverse order. The view is built first and dies last, so a feature's
    // destructor still finds it alive.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"destroy 2", "destroy 1", "destroy view"}));
    EXPECT_TRUE(tooltips.GetRegistered().empty());
}

TEST_F(Creation, FailuresLeaveNoSliderAllocatedOrBound)
{
    // After the binding steps: the error passes unchanged, and the slider is gone with its
    // registrations (the tooltip manager, the parameters' views).
    g_failInInit = true;
    EXPECT_EQ(SliderErrorOf([&] { Create(R"(<softbar param="4"><multiple_params param="5" title="x"/></softbar>)"); }),
              "(comp) WithStep misses a title");
    // No "changed" entry follows the failed Init, and all three parts are destroyed, as the object
    // was fully constructed.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"construct 1", "construct 2", "view attributes", "init 1", "init 2",
                                                 "destroy 2", "destroy 1", "destroy view"}));
    EXPECT_TRUE(tooltips.GetRegistered().empty());
    // Both parameters are checked, because each of them could keep a view pointing to the
    // destroyed slider.
    EXPECT_TRUE(registry.At(4).views.empty());
    EXPECT_TRUE(registry.At(5).views.empty());

    // The view rejecting its attributes, after the binding too.
    g_trace.clear();
    g_failInInit = false;
    EXPECT_EQ(SliderErrorOf([&] { Create(R"(<softbar param="4" inner-width="3" margin-width="2"/>)"); }),
              "Can't have both margin-width and inner-width for slider comp");
    EXPECT_EQ(g_trace.back(), "destroy view");
    EXPECT_TRUE(tooltips.GetRegistered().empty());
    EXPECT_TRUE(registry.At(4).views.empty());

    // A mixin constructor: the parts built so far are destroyed, nothing else runs.
    g_trace.clear();
    g_failInConstructor = true;
    EXPECT_EQ(SliderErrorOf([&] { Create(R"(<softbar param="4"/>)"); }), "std: constructor");
    // "destroy 2" is absent: C++ runs no destructor for a part whose own constructor threw, just
    // for those completed before it.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"construct 1", "construct 2", "destroy 1", "destroy view"}));

    // No parameter at all: -1 goes first and the slider base finds no controller for it.
    g_trace.clear();
    g_failInConstructor = false;
    // The id -1 is printed as an unsigned 32-bit number, 2^32 - 1 = 4294967295.
    EXPECT_EQ(SliderErrorOf([&] { Create("<softbar/>"); }),
              "An IViewControlled does not have its IParameterController param_id 4294967295");
    // The slider base fails before any feature is built, and the view's destructor does not run
    // because its own base never finished.
    EXPECT_TRUE(g_trace.empty());
    // A valid extra parameter does not rescue the slider: the explicit -1 still goes first, and
    // parameter 5 must end up with no view.
    EXPECT_EQ(SliderErrorOf([&] { Create(R"(<softbar param="-1"><multiple_params param="5" title="x"/></softbar>)"); }),
              "An IViewControlled does not have its IParameterController param_id 4294967295");
    EXPECT_TRUE(registry.At(5).views.empty());
}

} // namespace
