// The level marker built from descriptions: where it sits for a level, what it writes for a
// value the level table does not hold, how a drag snaps, and the peak colour of its reference
// text.
#include <gtest/gtest.h>

#include <map>

#include "ViewFixture.h"
#include "gui/view/BaltaroUIBuilder.h"
#include "gui/widgets/ParameterPositioningComponent.h"

namespace
{

using namespace ViewTest;
using Tarvel::JuceTarvelLib::ParameterPositioningComponent;

// Both colours repeat text from the descriptions: kPeak is the peak-color given in the peak test,
// kText the text-color of the label that Build adds. Change each pair together.
constexpr uint32_t kPeak = 0xFFFF0000u;
constexpr uint32_t kText = 0xFFFFFFFFu;

class LevelMarker : public ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        ASSERT_TRUE(BuildBase());
        // Ref Step is the one parameter with named values. It has three, so a description that
        // lists its positions must list three as well.
        for (const ParamSpec& spec :
             {ParamSpec{"Ref Level"}, ParamSpec{"Meter L"}, ParamSpec{"Ref Step", {"a", "b", "c"}}})
            ids[spec.name] = AddParam(spec).id;
    }

    // In a 300 high area, 10 high, start padding 10 and offset 4: tops run over 280 pixels
    // from 14.
    ParameterPositioningComponent* Build(const std::string& attributes, const std::string& children = {})
    {
        // A description the builder refuses gives null. The last test relies on this, and the
        // others assert on the pointer before they use it.
        if (!BuildDevice(R"(<smartcomponent title="Area" x="0" y="0" w="40" h="300">
            <parameter-positioning-component title="Marker" x="0" y="0" w="40" h="10" start-padding="10"
              component-position-offset="4" )" +
                         attributes + ">" + children +
                         R"(<label title="Ref" x="0" y="0" w="40" h="10" text="-6" text-color="#FFFFFFFF"/>
            </parameter-positioning-component></smartcomponent>)"))
            return nullptr;
        return dynamic_cast<ParameterPositioningComponent*>(view->GetDeviceBuilder()->FindComponent("Marker"));
    }

    // Writes the value straight into the registry and then calls the marker's update by hand, so
    // its effect can be checked on the next line without running a message loop. The name must
    // have been registered in SetUp, since ids.at throws for an unknown one.
    void Set(ParameterPositioningComponent& marker, const std::string& name, float value)
    {
        USBParameter& param = Registry().deviceParams[ids.at(name)];
        param.value.SetNumber(value);
        marker.UpdateViewFromModel(static_cast<int32_t>(param.id));
    }

    std::map<std::string, uint32_t> ids;
};

// A level the table does not hold is rewritten as -6 dB, and that value reaches the device.
TEST_F(LevelMarker, AValueOutsideTheTableIsWrittenAsMinusSixDb)
{
    ParameterPositioningComponent* marker = Build(R"(param="Ref Level" continuous="1")");
    ASSERT_NE(marker, nullptr);
    ASSERT_FLOAT_EQ(marker->GetRenderScale(), 1.0f);
    // Drops what building the view may have sent, so the last entry can only come from the Set
    // that follows.
    controller->sent.clear();
    Set(*marker, "Ref Level", 0.5f);
    ASSERT_FALSE(controller->sent.empty());
    EXPECT_EQ(controller->sent.back().id, ids.at("Ref Level"));
    EXPECT_FLOAT_EQ(controller->sent.back().value, ParameterPositioningComponent::kMinus6DbPosition);
    EXPECT_EQ(marker->currentLevel, -6);
    EXPECT_EQ(marker->getY(), 14 + 46) << "280 x 0.165375";

    // This value is in the table, so it is kept. 280 x 0.830769 is 232.6 and the expected offset
    // is 232: the pixel position is cut, not rounded.
    Set(*marker, "Ref Level", 0.830769002f);
    EXPECT_EQ(marker->currentLevel, -36);
    EXPECT_EQ(marker->getY(), 14 + 232);
}

TEST_F(LevelMarker, BottomToTopAndDiscretePositions)
{
    ParameterPositioningComponent* rising = Build(R"(param="Ref Level" continuous="1" bottom-to-top="1")");
    ASSERT_NE(rising, nullptr);
    // Position 0 is the top of the range in the normal direction, as the first drag case shows.
    // With bottom-to-top it must land at the far end, 14 + 280.
    Set(*rising, "Ref Level", 0.0f);
    EXPECT_EQ(rising->getY(), 14 + 280);
}

TEST_F(LevelMarker, DiscreteParameterPlacedThroughItsPositions)
{
    ParameterPositioningComponent* marker =
        Build(R"(param="Ref Step" mapping-min="-60" mapping-max="0" discrete-parameter-values="-6,-12,-18")");
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(marker->discrete);
    // Three values put index 1 at 1 / (3 - 1) = 0.5. Its entry, -12, is then placed between
    // mapping-min and mapping-max: (-12 + 60) / 60 = 0.8, and 280 x 0.8 = 224.
    Set(*marker, "Ref Step", 0.5f); // index 1: -12 dB, 0.8 of the linear range
    EXPECT_EQ(marker->currentLevel, -12);
    EXPECT_EQ(marker->getY(), 14 + 224);
}

TEST_F(LevelMarker, ADragSnapsToTheNearestLevel)
{
    ParameterPositioningComponent* marker = Build(R"(param="Ref Level" continuous="1" draggable="1")");
    ASSERT_NE(marker, nullptr);
    // Each y is a top edge, turned into a position by (y - 14) / 280 and then matched to the
    // nearest table entry. For 14 + 154 that is 0.55, just past 0.5442, the midpoint between -18
    // dB (0.4769) and -24 dB (0.6115). Tops outside the range end on the first or last entry, and
    // the last one is 0.99615401, not 1.
    const struct
    {
        int y;
        float position;
    } cases[] = {
        {14, 0.0f},               // the top: 0 dB
        {14 + 154, 0.611537993f}, // 0.55 lies nearer -24 dB than -18 dB
        {14 + 133, 0.476922989f}, // 0.475: -18 dB
        {1000, 0.99615401f},      // below the area: the last level
        {-50, 0.0f},              // above it: the first
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(marker->SnappedPositionForTop(c.y), c.position) << c.y;
}

TEST_F(LevelMarker, AWatchedLevelAtTheMarkLightsTheTextUntilCleared)
{
    // The marker's own parameter sets the mark, while the multiple_params child names the level it
    // watches. Both go through the same Set helper.
    ParameterPositioningComponent* marker = Build(R"(param="Ref Level" continuous="1" peak-color="#FFFF0000"
        disabled-peak-color="#FF808080")",
                                                  R"(<multiple_params title="left" param="Meter L"/>)");
    ASSERT_NE(marker, nullptr);
    Set(*marker, "Ref Level", ParameterPositioningComponent::kMinus6DbPosition);
    ASSERT_NE(marker->referenceChild, nullptr);
    // Reads the colour afresh at each call, so one lambda serves every step below.
    const auto colour = [&] { return marker->referenceChild->GetTextDrawable().GetColour().getARGB(); };
    EXPECT_EQ(colour(), kText);

    Set(*marker, "Meter L", 0.4f); // -8 dB: below the mark
    EXPECT_EQ(colour(), kText);
    Set(*marker, "Meter L", 0.6f); // -4.4 dB
    EXPECT_EQ(colour(), kPeak);
    Set(*marker, "Meter L", 0.1f);
    EXPECT_EQ(colour(), kPeak) << "held until cleared";
    // A hand-made single click without a drag, passed straight to the handler. It clears the held
    // peak while Meter L is still at 0.1, below the mark, so nothing lights the text again.
    marker->onSmartComponentClicked(marker, juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {},
                                                             0.f, 0.f, 0.f, 0.f, 0.f, marker, marker, juce::Time(), {},
                                                             juce::Time(), 1, false));
    EXPECT_EQ(colour(), kText);

    Tarvel::JuceTarvelLib::DeclarativeUI::SignalSlotEntry slot;
    ASSERT_TRUE(marker->GetSlot("PeakDetectionEnabled", slot));
    // The slot is stored in a boost::any, so the cast must name exactly std::function<void(int)>;
    // any other signature throws.
    boost::any_cast<std::function<void(int)>>(slot.value)(0);
    // With detection off, a level over the mark still changes the text, but to
    // disabled-peak-color.
    Set(*marker, "Meter L", 1.0f);
    EXPECT_EQ(colour(), 0xFF808080u);
    boost::any_cast<std::function<void(int)>>(slot.value)(1);
    EXPECT_EQ(colour(), kText) << "the slot clears the peak";
}

TEST_F(LevelMarker, BadDescriptionsLeaveTheBuilder)
{
    // The order matters: the loop below expects the first four to fail, and the last is checked on
    // its own as one that builds. Put a new failing case before the last one and adjust both
    // indices.
    const char* cases[] = {
        R"(param="Ref Step")",                                         // no positions
        R"(param="Ref Step" discrete-parameter-values="-6, -12,-18")", // a blank
        R"(param="Ref Step" discrete-parameter-values="-6,x,-18")",
        R"(param="Ref Step" discrete-parameter-values="-6,-12")",  // 3 values, 2 positions
        R"(param="Ref Level" continuous="1" mapping-type="Nope")", // not read when continuous
    };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(Build(cases[i]), nullptr) << cases[i];
    EXPECT_NE(Build(cases[4]), nullptr);
}

} // namespace
