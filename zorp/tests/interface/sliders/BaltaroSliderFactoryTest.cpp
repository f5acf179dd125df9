// The console's slider factory against the framework's: the console's sets only through the
// console's factory, which records "custom_slider_features"; the framework's sets, the view
// resolution and the errors are the framework's.
#include <gtest/gtest.h>

#include "BaltaroSliderFixture.h"
#include "gui/sliders/BaltaroSliderFactory.h"
#include "core/widgets/sliders/composed/Sliders.h"
#include "core/widgets/sliders/views/SoftKnob.h"

namespace
{
using namespace BaltaroSliderTest;
using Tags = std::set<std::string>;

class BaltaroSliderFactory : public BaltaroSliderFixture
{
protected:
    void SetUp() override
    {
        BaltaroSliderFixture::SetUp();
        // The range must cross 0, or the console's fader refuses the parameter; the last test
        // raises the minimum to provoke that.
        registry.At(1).mapping.min = -60.f;
        registry.At(1).mapping.max = 6.f;
    }
    using Factory = ISlider* (*)(const rapidxml::xml_node<>&, const std::string&, BasicMidiAssignmentManager*,
                                 SShared&);
    // The slider, and what the factory recorded.
    std::unique_ptr<ISlider> Build(Factory factory, const std::string& element, Tags& recorded)
    {
        XmlFixture xml(element);
        xml.context.parameterControllerGenerator = &generator;
        xml.context.stringConstants["DEVICE_FADER"] = "btfader";
        // Without this flag the used tags would not be asked for, and the comparisons on them
        // would mean nothing.
        xml.context.recordUsedComponents = true;
        // Cleared before the call, so that tags of an earlier build cannot pass for those of this
        // one.
        recorded.clear();
        std::unique_ptr<ISlider> slider;
        try
        {
            // The factory returns a raw pointer, which is owned from here on.
            slider.reset(factory(*xml.node, "comp", nullptr, xml.context));
        }
        catch (...)
        {
            // Copied before rethrowing, since the context dies with this call and the tests also
            // check what a failed creation recorded.
            recorded = xml.context.usedTags;
            throw;
        }
        recorded = xml.context.usedTags;
        return slider;
    }
    // Both factories share one signature, so a test can run the same element through either and
    // compare.
    static constexpr Factory kConsole = &Tarvel::Baltaro::CreateSliderComposer;
    static constexpr Factory kFramework = &Tarvel::JuceTarvelLib::CreateSliderComposer;
};

// The rest of an element whose opening tag is still unfinished; callers add the closing tag. The
// zone serves "btfader" and the limiter parameter "limited-knob", so one text suits both types.
const std::string kDeviceFader =
    R"( param="1"><multiple_params param="2" title="limiter"/><zone val="0.5" size="0.1"/>)";

TEST_F(BaltaroSliderFactory, ConsoleSetsOnlyThroughTheConsoleFactory)
{
    Tags recorded;
    for (const char* type : {"btfader", "limited-knob"})
    {
        const std::string element = std::string("<softknob type=\"") + type + "\"" + kDeviceFader + "</softknob>";
        auto slider = Build(kConsole, element, recorded);
        EXPECT_EQ(slider->GetFeatureSetName(), type);
        EXPECT_EQ(slider->GetViewName(), "softknob");
        // Type and view are joined into one tag, for example "btfader_softknob".
        EXPECT_EQ(recorded, (Tags{"ISlider", std::string(type) + "_softknob", "custom_slider_features"}));

        EXPECT_EQ(SliderErrorOf([&] { Build(kFramework, element, recorded); }),
                  std::string("ISlider: slider unknown. view:'softknob', type='") + type + "'");
        EXPECT_TRUE(recorded.empty());
    }
    // Through "view" on the tag "slider" and a constant: the same class.
    auto knob =
        Build(kConsole, R"(<slider view="softknob" type="${DEVICE_FADER}")" + kDeviceFader + "</slider>", recorded);
    using DeviceFaderKnob = SliderComposer<SoftKnob, BTFader, WithMagnetism, WithBaltaroFader>;
    // The mixins and their order are part of the C++ type, so the cast fails for any other
    // composition.
    EXPECT_NE(dynamic_cast<DeviceFaderKnob*>(knob.get()), nullptr);
}

TEST_F(BaltaroSliderFactory, FrameworkSetsAndUntypedSlidersAreRecordedAsCustomToo)
{
    Tags recorded;
    auto magnetic =
        Build(kConsole, R"(<softbar param="1" type="magnetic"><zone val="0.5" size="0.1"/></softbar>)", recorded);
    EXPECT_EQ(magnetic->GetFeatureSetName(), "magnetic");
    EXPECT_EQ(recorded, (Tags{"ISlider", "magnetic_softbar", "custom_slider_features"}));
    auto plain = Build(kConsole, R"(<softbar param="1"/>)", recorded);
    EXPECT_EQ(recorded, (Tags{"ISlider", "softbar", "custom_slider_features"}));
    // Type "slider" builds a slider with an empty feature set name, yet the recorded tag keeps the
    // word: "slider_softbar" instead of "softbar".
    auto typedPlain = Build(kConsole, R"(<softbar param="1" type="slider"/>)", recorded);
    EXPECT_EQ(typedPlain->GetFeatureSetName(), "");
    EXPECT_EQ(recorded, (Tags{"ISlider", "slider_softbar", "custom_slider_features"}));
}

TEST_F(BaltaroSliderFactory, UnknownNamesAndCreatorErrorsRecordNothing)
{
    // Type names match exactly: neither a change of case nor a trailing space is forgiven. An
    // unknown view is reported as such when no type is given; with a type, the message names the
    // pair.
    const std::pair<std::string, std::string> errors[] = {
        {R"(<softknob param="1" type="BTFader"/>)", "ISlider: slider unknown. view:'softknob', type='BTFader'"},
        {R"(<softknob param="1" type="btfader "/>)", "ISlider: slider unknown. view:'softknob', type='btfader '"},
        {R"(<slider param="1" view="knob"/>)", "ISlider: view unknown:'knob'"},
        {R"(<slider param="1" view="knob" type="btfader"/>)", "ISlider: slider unknown. view:'knob', type='btfader'"},
        // The creators' own errors pass unchanged.
        {R"(<softbar param="1" type="btfader"/>)", "(comp) WithMagnetism: need at least one <zone>."},
        {R"(<softbar param="1" type="limited-knob"/>)",
         R"((comp) : WithLimiter requires a multiple_params node with title "limiter" )"},
    };
    for (const auto& [element, message] : errors)
    {
        // The starting entry shows that the set was really replaced, not merely left empty.
        Tags recorded{"untouched"};
        // The init-capture is needed because C++17 lambdas cannot capture a structured binding by
        // reference.
        EXPECT_EQ(SliderErrorOf([&, element = element] { Build(kConsole, element, recorded); }), message) << element;
        EXPECT_TRUE(recorded.empty()) << element;
        // A creation that fails must leave no view bound to the parameter.
        EXPECT_TRUE(registry.At(1).views.empty()) << element;
    }
    // The range is now 1 to 6, which leaves 0 out.
    registry.At(1).mapping.min = 1.f;
    Tags recorded;
    EXPECT_EQ(
        SliderErrorOf([&] { Build(kConsole, "<softbar type=\"btfader\"" + kDeviceFader + "</softbar>", recorded); }),
        "WithBaltaroFader: mapping attached to parameter doesn't cross 0.");
    EXPECT_TRUE(registry.At(1).views.empty());
}

} // namespace
