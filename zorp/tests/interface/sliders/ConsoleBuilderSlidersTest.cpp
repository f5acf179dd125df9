// The console's builder makes its sliders through the console's factory: the device sets
// build over the registry's own parameters.
#include <gtest/gtest.h>

#include <memory>

#include "ViewTestSupport.h"
#include "XmlTools.h"
#include "gui/sliders/WithBaltaroFader.h"
#include "gui/sliders/WithLimiter.h"
#include "gui/view/BaltaroPresetManager.h"
#include "gui/view/BaltaroUIBuilder.h"
#include "core/widgets/sliders/ISlider.h"

namespace
{
using Tarvel::Baltaro::BaltaroPresetManager;
using Tarvel::Baltaro::BaltaroUIBuilder;
using Tarvel::JuceTarvelLib::ISlider;
using Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent;

// Builds sliders from XML snippets against two registered parameters; tests refer to these by
// name, through param attributes.
class ConsoleBuilderSliders : public ViewTest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        // The range has to contain 0, or the fader's load is refused for a mapping that doesn't
        // cross 0.
        AddParam({"Level", {}, -60.f, 6.f});
        AddParam({"Level Limit"});
        root = std::make_unique<SmartComponent>("root");
        builder = std::make_unique<BaltaroUIBuilder>(root.get(), &presets);
        builder->SetController(controller.get());
    }
    // Returns an owning pointer, null when no widget was made or it is not an ISlider, so callers
    // assert on it before use.
    std::unique_ptr<ISlider> Slider(const std::string& element)
    {
        const auto document = ParseXmlString("<r>" + element + "</r>", false);
        const auto& node = *document->GetRootNode()->first_node();
        SmartComponent* widget = nullptr;
        // EXPECT rather than ASSERT, since a fatal assertion can't return from a non-void
        // function. The name is built with its length, so no terminator is relied on.
        EXPECT_TRUE(builder->CreateSlider(widget, node, std::string(node.name(), node.name_size())));
        return std::unique_ptr<ISlider>(dynamic_cast<ISlider*>(widget));
    }

    // Declared before the builder, which is given raw pointers to presets and root: members are
    // destroyed in reverse order, so the builder goes first.
    BaltaroPresetManager presets;
    std::unique_ptr<SmartComponent> root;
    std::unique_ptr<BaltaroUIBuilder> builder;
};

TEST_F(ConsoleBuilderSliders, DeviceSetsBuildOverRegistryParameters)
{
    auto fader =
        Slider(R"(<softbar title="Fader" param="Level" type="btfader"><zone val="0.5" size="0.1"/></softbar>)");
    ASSERT_NE(fader, nullptr);
    EXPECT_EQ(fader->GetFeatureSetName(), "btfader");
    auto* look = dynamic_cast<Tarvel::JuceTarvelLib::Baltaro::WithBaltaroFader*>(fader.get());
    ASSERT_NE(look, nullptr);
    // 0 lies 60 above the minimum in a span of 66, about 0.909.
    EXPECT_NEAR(look->mZeroPosition, 60.f / 66.f, 1e-6);

    auto knob = Slider(R"(<softknob title="Knob" param="Level" type="limited-knob">
        <multiple_params param="Level Limit" title="limiter"/></softknob>)");
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->GetFeatureSetName(), "limited-knob");
    EXPECT_NE(dynamic_cast<Tarvel::Baltaro::WithLimiter*>(knob.get()), nullptr);
}

} // namespace
