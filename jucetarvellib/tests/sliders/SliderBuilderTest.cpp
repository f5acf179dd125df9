// The framework builder's slider step: every slider tag of a description reaches the slider
// factory with the node's title and the builder's MIDI-assignment manager.
#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "ImageFixtures.h"
#include "core/graphics/TarvelImageManager.h"
#include "core/widgets/sliders/ISlider.h"

namespace
{
using namespace BuilderTestSupport;

// Feeds XML descriptions to the framework builder and looks at the sliders that come out. The
// success test assembles one description holding every listed tag, builds it, and finds each
// component again by its title to check view, feature set, name and MIDI manager. The failure test
// expects the factory's message to come out of the build. Both register parameter 3 before
// building, because the tags refer to it.
class SliderBuilder : public BuilderTest
{
protected:
    // The image manager is a shared instance, so it is dropped before and after each test to keep
    // images from leaking between them. The strip image must be on disk before a build names it.
    void SetUp() override
    {
        BuilderTest::SetUp();
        TarvelImageManager::DestroyInstance();
        GraphicsTest::WriteFile(folder.Path() / "strip.png", GraphicsTest::Png(4, 4));
    }
    void TearDown() override { TarvelImageManager::DestroyInstance(); }
};

TEST_F(SliderBuilder, EverySliderTagIsBuiltByTheFactoryUnderItsTitle)
{
    builder->parameters[3] = {"gain", {}, 0, 0.25f};
    // Pairs a tag with the extra attributes its view is given here; an empty string means the
    // common ones are enough.
    const std::pair<const char*, const char*> tags[] = {
        {"slider", ""},           {"softbar", ""},
        {"softknob", ""},         {"softimageknob", R"( center-image="NO_IMAGE")"},
        {"slidingknob", ""},      {"imageslider", R"( image="strip.png" image-nb="1")"},
        {"textslider", ""},       {"imagetextslider", R"( image="strip.png")"},
        {"curveslopeslider", ""},
    };
    // Titles are made from the tag, so each is unique and can serve as the lookup key after the
    // build.
    std::string components;
    for (const auto& [tag, extra] : tags)
        components += "<" + std::string(tag) + " title=\"my " + tag +
                      R"(" param="3" type="ghost" x="0" y="0" w="10" h="10")" + extra +
                      "><multiple_params param=\"3\" title=\"main\"/></" + tag + ">";
    ASSERT_TRUE(
        Build(R"(<rootnode><components x="0" y="0" w="800" h="600">)" + components + "</components></rootnode>"));
    for (const auto& [tag, extra] : tags)
    {
        auto* slider = dynamic_cast<ISlider*>(builder->FindComponent("my " + std::string(tag)));
        ASSERT_NE(slider, nullptr) << tag;
        EXPECT_EQ(slider->GetViewName(), tag);
        EXPECT_EQ(slider->GetFeatureSetName(), "ghost");
        EXPECT_EQ(slider->getName(), juce::String("my ") + tag);
        EXPECT_EQ(slider->GetEntries().front().assignable.GetManager(), &midi) << tag;
    }
}

TEST_F(SliderBuilder, FactoryErrorsStopTheBuild)
{
    builder->parameters[3] = {"gain", {}, 0, 0.25f};
    // The view exists, as the test above builds it with another type; it is the pair of view and
    // type that is refused. Searching for the text allows the builder to add words around it.
    EXPECT_NE(BuildError(R"(<rootnode><components x="0" y="0" w="800" h="600"><softknob title="k" param="3"
                            type="btfader" x="0" y="0" w="10" h="10"/></components></rootnode>)")
                  .find("ISlider: slider unknown. view:'softknob', type='btfader'"),
              std::string::npos);
}

} // namespace
