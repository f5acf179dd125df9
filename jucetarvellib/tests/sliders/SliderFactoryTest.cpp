// The framework's slider factory: every view with every feature set, the "slider" alias and
// "view" attribute, records of used components and the two factory errors.
#include <gtest/gtest.h>

#include "../graphics/ImageFixtures.h"
#include "DeclarativeUI/Binding/IParameterData.h"
#include "FeatureTestSupport.h"
#include "graphics/TarvelImageManager.h"
#include "widgets/sliders/SliderFeatureSets.h"
#include "widgets/sliders/Sliders.h"
#include "widgets/sliders/views/SoftKnob.h"

namespace
{
using namespace SliderTest;
using namespace GraphicsTest;

// Parameter 5 is an 8-byte data parameter (a highlighted region).
class RegionGenerator : public IParameterControllerGenerator
{
    class Region : public FakeController, public IParameterData
    {
    public:
        using FakeController::FakeController;
        std::span<const uint8_t> GetData() const override { return bytes; }
        int32_t GetMaxTextLength() const override { return 8; }
        std::array<uint8_t, 8> bytes{};
    };

public:
    explicit RegionGenerator(FakeRegistry& r) : m_registry(r) {}
    IParameterController* CreateParameterController(int32_t id, SmartComponent*, IViewControlled* view) override
    {
        if (id == 5)
            return new Region(m_registry, id, view);
        return new FakeController(m_registry, id, view);
    }
    void ReleaseParameterController(IParameterController*, int32_t) override {}

private:
    FakeRegistry& m_registry;
};

class SliderFactory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TarvelImageManager::DestroyInstance();
        std::filesystem::create_directories(resources.Resources() / "fonts");
        std::filesystem::copy_file(BuiltResources() / "fonts" / "fontawesome-webfont.ttf",
                                   resources.Resources() / "fonts" / "fontawesome-webfont.ttf");
        for (int k = 1; k <= 5; ++k)
            WriteFile(resources.Resources() / ("dial_" + std::to_string(k) + ".png"),
                      Png(4, 4, juce::Colour(static_cast<uint8_t>(k), 0, 0)));
    }
    void TearDown() override { TarvelImageManager::DestroyInstance(); }

    std::unique_ptr<ISlider> Build(const std::string& element, SShared* record = nullptr)
    {
        XmlFixture xml(element);
        xml.context.parameterControllerGenerator = &generator;
        xml.context.doubleConstants["KIND"] = 0;
        xml.context.stringConstants["GHOSTY"] = "ghostfader";
        xml.context.recordUsedComponents = record != nullptr;
        std::unique_ptr<ISlider> slider(CreateSliderComposer(*xml.node, "comp", nullptr, xml.context));
        if (record != nullptr)
            record->usedTags = xml.context.usedTags;
        return slider;
    }

    ScopedResources resources{"slider-factory"};
    FakeRegistry registry;
    RegionGenerator generator{registry};
};

// Everything any feature set requires.
const std::string kEverything = R"( param="1" fader-size="10" image="dial_.png" image-nb="5" center-image="NO_IMAGE">
    <multiple_params param="2" title="secondary"/><multiple_params param="3" title="mod-amount"/>
    <multiple_params param="4" title="Switch"/><multiple_params param="5" title="highlighted-region"/>
    <multiple_params param="6" title="sum-base"/><multiple_params param="7" title="sum-offset"/>
    <multiple_params param="8" title="mouse-down-param"/><multiple_params param="10" title="constrain-upper"/>
    <zone val="0.5" size="0.1"/>)";

TEST_F(SliderFactory, EveryViewWithEverySetBuildsItsClass)
{
    ASSERT_EQ(SliderViews().size(), 9u);
    int built = 0;
    for (const SliderViewRow& view : SliderViews())
    {
        ASSERT_EQ(view.creators().size(), 44u) << view.view;
        for (const SliderCreatorRow& row : view.creators())
        {
            const std::string tag(view.view);
            const std::string element = "<" + tag + " type=\"" + std::string(row.keyword) + "\"" + kEverything + "</" +
                                        tag + ">";
            std::unique_ptr<ISlider> slider;
            ASSERT_NO_THROW(slider = Build(element)) << tag << " " << row.keyword;
            EXPECT_EQ(slider->GetViewName(), view.view);
            EXPECT_EQ(slider->GetFeatureSetName(), row.keyword);
            ++built;
        }
    }
    EXPECT_EQ(built, 9 * 44);
    // The class of a pair, with its mixins in the set's order.
    auto knob = Build(R"(<slider view="softknob" type="magneticfader")" + kEverything + "</slider>");
    using MagneticFaderKnob = SliderComposer<SoftKnob, MagneticFader, WithMagnetism, WithFader>;
    EXPECT_NE(dynamic_cast<MagneticFaderKnob*>(knob.get()), nullptr);
}

TEST_F(SliderFactory, ViewAndTypeChoiceAndRecords)
{
    SShared record;
    auto plain = Build(R"(<slider param="1"/>)", &record);
    using PlainSlider = SliderComposer<ISlider, NoFeature, WithNoFeature>;
    EXPECT_NE(dynamic_cast<PlainSlider*>(plain.get()), nullptr);
    EXPECT_EQ(record.usedTags, (std::set<std::string>{"ISlider", "slider"}));

    auto knob = Build(R"(<slider param="1" view="softknob" type="magneticfader" fader-size="5"><zone val="0.5" size="0.1"/></slider>)",
                      &record);
    EXPECT_EQ(record.usedTags, (std::set<std::string>{"ISlider", "magneticfader_softknob"}));

    // "view" only counts on the tag "slider"; type "slider" is the plain slider, recorded as typed.
    auto stillKnob = Build(R"(<softknob param="1" view="softbar" type="slider"/>)", &record);
    EXPECT_EQ(stillKnob->GetViewName(), "softknob");
    EXPECT_EQ(stillKnob->GetFeatureSetName(), "");
    EXPECT_EQ(record.usedTags, (std::set<std::string>{"ISlider", "slider_softknob"}));

    auto ghost = Build(R"(<softbar param="1" type="${GHOSTY}" fader-size="5"/>)");
    EXPECT_EQ(ghost->GetFeatureSetName(), "ghostfader");
    auto empty = Build(R"(<softbar param="1" type=""/>)");
    EXPECT_EQ(empty->GetFeatureSetName(), "");

    const std::pair<const char*, const char*> errors[] = {
        {R"(<softknob param="1" type="Fader"/>)", "ISlider: slider unknown. view:'softknob', type='Fader'"},
        {R"(<slider param="1" view="knob"/>)", "ISlider: view unknown:'knob'"},
        {R"(<slider param="1" view="knob" type="fader"/>)", "ISlider: slider unknown. view:'knob', type='fader'"},
        {R"(<softknob param="1" type="btfader"/>)", "ISlider: slider unknown. view:'softknob', type='btfader'"},
    };
    for (const auto& [element, message] : errors)
    {
        SShared failed;
        EXPECT_EQ(ErrorOf([&] { Build(element, &failed); }), message) << element;
    }
}

} // namespace
