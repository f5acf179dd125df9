// The component flasher: its phases tick by tick, yielding to other writers, finishing early,
// and the declarations it refuses.
#include <gtest/gtest.h>

#include <memory>

#include "ValueActionsSupport.h"
#include "core/actions/ComponentFlasher.h"
#include "core/graphics/AttributesHolder.h"

namespace
{
using namespace ValueActionsTest;

// Steps a flasher by hand, calling timerCallback directly, so the tests count ticks and never wait
// for real time. One box is registered in the context, and its colour is written and read through
// the same bg-color attribute that the flasher is told to flash. Flash has to come before Ticks,
// which runs only while the box's entry is active. The remaining checks cover step counts and
// refused declarations.
const juce::Colour kRest(0xFFFF0000u);
const juce::Colour kWhite(0xFFFFFFFFu);

class FlasherTest : public ValueActionTest
{
protected:
    FlasherTest()
    {
        SetBackground(kRest);
        // The key must equal the title in the XML child, as the flasher finds its component by
        // that name.
        context.components["Box"] = &box;
    }
    // An empty child means the default one, Box flashing its bg-color; the refused declarations
    // pass their own. Create returns a bare pointer, which the unique_ptr takes over.
    std::unique_ptr<ComponentFlasher> Make(const std::string& attributes, const std::string& child = {})
    {
        Xml xml(R"(<component-flasher title="F" )" + attributes + ">" +
                (child.empty() ? std::string(R"(<smartcomponent title="Box" flash-type="bg-color"/>)") : child) +
                "</component-flasher>");
        return std::unique_ptr<ComponentFlasher>(ComponentFlasher::Create(xml.Root(), "F", context));
    }
    juce::Colour Background() const
    {
        return GetAttributeDescriptorByName(box.GetAttributeDescriptors(), "bg-color").getter(box).ToColourChecked();
    }
    void SetBackground(juce::Colour colour)
    {
        GetAttributeDescriptorByName(box.GetAttributeDescriptors(), "bg-color").setter(box, AttributeValue(colour));
    }
    // The colour after each tick until the flasher's flash of the box has ended.
    std::vector<juce::Colour> Ticks(ComponentFlasher& flasher)
    {
        std::vector<juce::Colour> colours;
        // The limit of 1000 keeps a flash that never ends from hanging the test; the size check
        // then fails instead.
        while (flasher.GetEntries().at(&box).active && colours.size() < 1000)
        {
            flasher.timerCallback();
            // Recorded after the tick, so colours[i] is the colour after tick i + 1.
            colours.push_back(Background());
        }
        return colours;
    }

    SmartComponent box{"Box"};
};

TEST_F(FlasherTest, DefaultsJumpToTheFlashAndFadeBackOverTwentyTicks)
{
    auto flasher = Make("");
    flasher->Flash();
    // Without a fade-in the flash colour is there as soon as Flash returns, before any tick.
    EXPECT_EQ(Background(), kWhite);
    const std::vector<juce::Colour> colours = Ticks(*flasher);
    ASSERT_EQ(colours.size(), 20u);
    // Index 9 is tick 10 of 20, so half of the white is left.
    EXPECT_EQ(colours[9], kRest.interpolatedWith(kWhite, 0.5f));
    EXPECT_EQ(colours.back(), kRest);
}

TEST_F(FlasherTest, FadeInHoldAndFadeOutTakeTheirSteps)
{
    // At the default rate 500 takes 10 ticks and 250 takes 5, which makes 10 + 5 + 10 = 25.
    auto flasher = Make(R"(fade-in="500" hold="250" fade-out="500" flash-color="#FF0000FF")");
    flasher->Flash();
    // With a fade-in, Flash itself changes nothing visible; the first tick does.
    EXPECT_EQ(Background(), kRest);
    const std::vector<juce::Colour> colours = Ticks(*flasher);
    ASSERT_EQ(colours.size(), 25u);
    std::vector<size_t> full;
    for (size_t i = 0; i < colours.size(); ++i)
        if (colours[i] == juce::Colour(0xFF0000FFu))
            full.push_back(i + 1);
    // Up in ticks 1-10, held through ticks 11-15, down in ticks 16-25.
    EXPECT_EQ(full, (std::vector<size_t>{10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(colours.back(), kRest);
}

TEST_F(FlasherTest, YieldsToAnotherWriterAndFinishesEarly)
{
    auto flasher = Make(R"(flash-color="#80FFFFFF")");
    flasher->Flash();
    // Alpha 128 blends only about half-way.
    EXPECT_EQ(Background(), kRest.interpolatedWith(kWhite, 128.0f / 255.0f));
    flasher->timerCallback();
    const juce::Colour other(0xFF00FF00u);
    // The next tick finds a colour other than the one the flasher wrote last. It gives up the
    // flash and leaves the green instead of restoring red.
    SetBackground(other);
    flasher->timerCallback();
    EXPECT_FALSE(flasher->GetEntries().at(&box).active);
    EXPECT_EQ(Background(), other);

    SetBackground(kRest);
    flasher->Flash();
    flasher->timerCallback();
    // After one tick of twenty, FinishFlash restores the resting colour at once and ends the
    // entry.
    flasher->FinishFlash();
    EXPECT_EQ(Background(), kRest);
    EXPECT_FALSE(flasher->GetEntries().at(&box).active);
}

TEST_F(FlasherTest, StepsAndRefusedDeclarations)
{
    auto quick = Make(R"(fade-out="10")");
    // 10 is a fifth of a default tick of 50, and the count is raised to 1.
    EXPECT_EQ(quick->fadeOutSteps, 1u);
    // 500 milliseconds at 40 ticks a second are 20 steps.
    EXPECT_EQ(Make(R"(refresh-rate="40" fade-out="500")")->fadeOutSteps, 20u);

    const std::vector<std::pair<std::string, std::string>> refused{
        {R"(<smartcomponent title="Box" flash-type="text"/>)",
         "[ComponentFlasher] Attribute text for SmartComponent Box is not a color or is read only"},
        {R"(<smartcomponent title="Box" flash-type="glow"/>)",
         "[ComponentFlasher] Unknown flash-type in component-flasher F: glow"},
        {R"(<smartcomponent title="Nowhere" flash-type="bg-color"/>)", "[ComponentFlasher] Unknown component Nowhere"},
        {R"(<smartcomponent title="Box"/>)", "Attribute (flash-type) required not defined"},
    };
    for (const auto& [child, message] : refused)
        EXPECT_EQ(ErrorOf([&, child = child] { Make("", child); }).rfind(message, 0), 0u) << child;
    EXPECT_EQ(ErrorOf([&] { Make(R"(refresh-rate="0")"); }).rfind("[ComponentFlasher] refresh-rate must be above 0", 0),
              0u);
}

} // namespace
