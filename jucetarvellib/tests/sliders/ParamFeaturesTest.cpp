// The secondary parameter, the feedback display with its history and data blocks, and the
// modulation amount with its dead zones.
#include <gtest/gtest.h>

#include <cstring>

#include "core/binding/IParameterData.h"
#include "FeatureTestSupport.h"
#include "core/widgets/sliders/features/WithModulationDisplay.h"
#include "core/widgets/sliders/features/WithSecondaryParam.h"

namespace
{
using namespace SliderTest;

// A fake data parameter: its value is a block of bytes.
class DataController : public FakeSliderController, public IParameterData
{
public:
    // Keeps a reference to the generator's block, not a copy. A test can change the block and
    // notify again, but the generator must outlive the controller.
    DataController(FakeRegistry& r, int32_t id, IViewControlled* view, std::vector<uint8_t>& block)
        : FakeSliderController(r, id, view)
        , m_block(block)
    {
    }
    // The span points straight into the vector, so it is valid only until the block is resized or
    // reassigned.
    std::span<const uint8_t> GetData() const override { return m_block; }

private:
    std::vector<uint8_t>& m_block;
};

class DataGenerator : public IParameterControllerGenerator
{
public:
    DataGenerator(FakeRegistry& r, int32_t dataId)
        : m_registry(r)
        , m_dataId(dataId)
    {
    }
    // Only the chosen id gets a data controller; the other ids behave as ordinary fake parameters,
    // so one slider can mix both kinds.
    IParameterController* CreateParameterController(int32_t id, SmartComponent*, IViewControlled* view) override
    {
        if (id == m_dataId)
            return new DataController(m_registry, id, view, block);
        return new FakeSliderController(m_registry, id, view);
    }
    void ReleaseParameterController(IParameterController*, int32_t) override {}
    std::vector<uint8_t> block;

private:
    FakeRegistry& m_registry;
    int32_t m_dataId;
};

// Packs the floats in the machine's own byte order, as a data parameter would hold them.
std::vector<uint8_t> Floats(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes(values.size() * sizeof(float));
    std::memcpy(bytes.data(), std::data(values), bytes.size());
    return bytes;
}

class ParamFeatures : public FeatureFixture
{
protected:
    // The image is thrown away. Tests that use this look at the calls the recording view noted,
    // not at pixels.
    void Paint(juce::Component& c)
    {
        juce::Image image(juce::Image::ARGB, 20, 100, true);
        juce::Graphics g(image);
        c.paintEntireComponent(g, false);
    }
};

TEST_F(ParamFeatures, ShiftDragEditsTheSecondaryParameterWhileTheButtonIsDown)
{
    registry.At(1).value = 0.5f;
    registry.At(2).value = 0.5f;
    auto slider = Make<ISlider, WithSecondaryParam>(
        R"(<slider param="1"><multiple_params param="2" title="secondary"/></slider>)");
    const auto shift = juce::ModifierKeys(juce::ModifierKeys::shiftModifier);
    slider->mouseDown(Event(*slider, shift, {10.f, 60.f}));
    EXPECT_EQ(slider->GetDisplayedParamId(), 2);
    // The event is spelled out because a drag needs a press position that differs from the current
    // one: from y = 60 to y = 50, ten pixels up, which raises the value.
    slider->mouseDrag(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {10.f, 50.f}, shift, 0.f, 0.f,
                                       0.f, 0.f, 0.f, slider.get(), slider.get(), juce::Time(0), {10.f, 60.f},
                                       juce::Time(0), 1, false));
    EXPECT_GT(registry.At(2).value, 0.5f);
    // Exact equality on purpose: the main parameter must not be written at all during a shift
    // drag.
    EXPECT_EQ(registry.At(1).value, 0.5f);
    slider->mouseUp(Event(*slider, shift, {10.f, 50.f}));
    EXPECT_EQ(slider->GetDisplayedParamId(), 1);

    std::vector<DeclarativeUI::ParamTooltipInfo> lines;
    slider->WithSecondaryParam::FillTooltip(lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].paramId, 2);

    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments. The trailing space belongs to the message.
    EXPECT_EQ((ErrorMaking<ISlider, WithSecondaryParam>(R"(<slider param="1"/>)")),
              "(comp) WithSecondaryParam requires a multiple-param with title \"secondary\" ");
}

TEST_F(ParamFeatures, FeedbackHistoryStatistics)
{
    // Positions count back from the newest sample, which sits at 1. With three samples in a
    // history of four, the minimum at index 0 is two steps old, 1 - 2/4 = 0.5, and the maximum one
    // step old, 0.75. Without smoothing the value is the newest sample.
    const FeedbackRange r = WithFeedback::ComputeRange({0.2f, 0.8f, 0.5f}, 4, 0, false);
    EXPECT_FLOAT_EQ(r.from, 0.2f);
    EXPECT_FLOAT_EQ(r.startAlpha, 0.5f);
    EXPECT_FLOAT_EQ(r.to, 0.8f);
    EXPECT_FLOAT_EQ(r.endAlpha, 0.75f);
    EXPECT_FLOAT_EQ(r.value, 0.5f);
    // Equal maxima: the newer one's position; a smoothing window over the newest samples.
    const FeedbackRange ties = WithFeedback::ComputeRange({0.9f, 0.1f, 0.9f, 0.3f}, 4, 2, true);
    EXPECT_FLOAT_EQ(ties.endAlpha, 0.75f);
    EXPECT_FLOAT_EQ(ties.value, 1.f - 0.6f);
    EXPECT_EQ(WithFeedback::ComputeRange({}, 4, 0, false).value, 0.f);
}

TEST_F(ParamFeatures, FeedbackReadsDataBlocksInBoundsOnly)
{
    DataGenerator data(registry, 5);
    data.block = {0, 255};
    XmlFixture xml(R"(<slider param="1" feedback-data-type="byte" feedback-history-size="4">
        <multiple_params param="5" title="feedback"/></slider>)");
    // Must be set before Create, because the controllers are made while the slider loads.
    xml.context.parameterControllerGenerator = &data;
    auto slider = SliderComposer<RecordingView, TestSet<WithFeedback>, WithFeedback>::Create(*xml.node, "comp", nullptr,
                                                                                             xml.context);
    registry.Notify(5);
    // Bytes are scaled by 255. The history holds just the two samples received and is not padded
    // to its size of four.
    EXPECT_EQ(slider->mHistory, (std::vector<float>{0.f, 1.f}));

    WithFeedback& f = *slider;
    f.mDataType = FeedbackFloat;
    // The window now covers bytes 4 to 12. The five-byte block below is too short for it and
    // yields one float, with the odd byte dropped; the block of three floats fits exactly and
    // yields the last two.
    f.mDataOffset = 4;
    f.mDataSize = 8;
    // A block shorter than the window is used whole, and only its whole floats count.
    std::vector<uint8_t> shortBlock = Floats({0.25f});
    shortBlock.push_back(7);
    EXPECT_EQ(f.SamplesOf(shortBlock), (std::vector<float>{0.25f}));
    EXPECT_EQ(f.SamplesOf(Floats({0.1f, 0.2f, 0.3f})), (std::vector<float>{0.2f, 0.3f}));
    f.mDataOffset = UINT64_MAX; // offset + size wraps around
    EXPECT_EQ(f.SamplesOf(Floats({0.1f})), (std::vector<float>{0.1f}));
    EXPECT_TRUE(f.SamplesOf({}).empty());

    // An empty block while no mean exists paints nothing instead of reading a last sample.
    data.block.clear();
    f.mHistory.clear();
    // A mean of -1 marks that none has been computed.
    f.mRange.value = -1.f;
    juce::Image image(juce::Image::ARGB, 20, 100, true);
    juce::Graphics g(image);
    slider->calls.clear();
    f.Paint(g);
    EXPECT_TRUE(slider->calls.empty());
}

TEST_F(ParamFeatures, FeedbackLoadErrors)
{
    DataGenerator data(registry, 5);
    // The sizes are checked against the real block while loading, so it must have its 8 bytes
    // before Create runs.
    data.block.resize(8);
    // The second row names no data type and still gets the float rule, so float is the default. In
    // the third, 4 + 8 = 12 bytes do not fit into 8.
    const std::pair<const char*, const char*> cases[] = {
        {R"(feedback-data-type="word")", "comp: feedback-data-type unknown: word"},
        {R"(feedback-data-size="6")",
         "comp: feedback-data-size must be a multiple of 4 for float data-type. Got 6 bytes."},
        {R"(feedback-data-offset="4" feedback-data-size="8")",
         "comp: bad data size. Param has size 8, feedback-data-offset is 4, feedback-data-size is 8(total: 12)."},
    };
    for (const auto& [attributes, message] : cases)
    {
        XmlFixture xml(std::string("<slider param=\"1\" ") + attributes +
                       "><multiple_params param=\"5\" title=\"feedback\"/></slider>");
        xml.context.parameterControllerGenerator = &data;
        EXPECT_EQ(SliderErrorOf([&] {
                      SliderComposer<ISlider, TestSet<WithFeedback>, WithFeedback>::Create(*xml.node, "comp", nullptr,
                                                                                           xml.context);
                  }),
                  message);
    }
}

TEST_F(ParamFeatures, AssignedByteOutsideTheBlockMeansNotAssigned)
{
    DataGenerator data(registry, 6);
    // A non-zero byte means assigned. The index starts at 0, where the block holds 1, so the
    // feedback shows; index 1 holds 0 and hides it.
    data.block = {1, 0};
    XmlFixture xml(R"(<slider param="1" use-assign-param-as-data="true">
        <multiple_params param="5" title="feedback"/><multiple_params param="6" title="assigned"/></slider>)");
    xml.context.parameterControllerGenerator = &data;
    auto slider = SliderComposer<RecordingView, TestSet<WithFeedback>, WithFeedback>::Create(*xml.node, "comp", nullptr,
                                                                                             xml.context);
    registry.Notify(6);
    EXPECT_TRUE(slider->mFeedbackShown);
    slider->mAssignedByteIndex = 1;
    registry.Notify(6);
    EXPECT_FALSE(slider->mFeedbackShown);
    slider->mAssignedByteIndex = 2;
    // Set by hand so that the next check proves the notification cleared it. Index 2 is one past
    // the two-byte block.
    slider->mFeedbackShown = true;
    registry.Notify(6);
    EXPECT_FALSE(slider->mFeedbackShown);
}

TEST_F(ParamFeatures, ModulationAmountDeadZones)
{
    struct Case
    {
        float a, delta, g;
        float value;
        bool handled;
    };
    // The dead zone is 0.075 wide. In the first row 0.45 is still within it below the centre, so
    // the amount sticks at 0.5. In the second, 0.3 lies beyond it and gets the width back: 0.375.
    // In the fourth, a base of 0.5 plus twice the offset from the centre reaches 1 at amount 0.75,
    // which holds the 0.8 asked for.
    const Case cases[] = {
        {0.6f, -0.15f, 0.5f, 0.5f, false},   // caught by the centre
        {0.6f, -0.3f, 0.5f, 0.375f, true},   // through it: the drag restarts
        {0.5f, 0.005f, 0.5f, 0.505f, false}, // small moves from the centre
        {0.7f, 0.1f, 0.5f, 0.75f, false},    // held where the span's end meets 1
        {0.7f, 0.01f, 0.99f, 0.71f, false},  // a base at the end skips the end zones
    };
    for (const Case& c : cases)
    {
        const DragValue d = WithModulationDisplay::ComputeAmountDrag(c.a, c.delta, c.g, 0.075f);
        EXPECT_NEAR(d.value, c.value, 1e-5) << c.a << " " << c.delta;
        EXPECT_EQ(d.handled, c.handled) << c.a << " " << c.delta;
    }
}

TEST_F(ParamFeatures, ActiveModulationDrawsTheAmountAndRoutesDrags)
{
    registry.At(1).value = 0.5f;
    registry.At(7).value = 0.5f;
    auto slider = Make<RecordingView, WithModulationDisplay>(
        R"(<slider param="1" mod-reverse="true"><multiple_params param="7" title="mod-amount"/></slider>)");
    int fired = -1;
    slider->mHasModulation.connect([&](int v) { fired = v; });
    slider->SetModulationActive(true);
    // Amount 0.5 is the neutral centre, so even active modulation reports 0 until the amount moves
    // away from it.
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(slider->mViewPaintMode, 2);
    Paint(*slider);
    EXPECT_TRUE(slider->calls.empty()); // amount 0.5 without "show-empty-amount": nothing, not even feedback

    Set(7, 0.75f);
    EXPECT_EQ(fired, 1);
    Paint(*slider);
    ASSERT_EQ(slider->calls.size(), 1u);
    // The span starts at the value 0.5. Its length is 2 x 0.75 - 1 = 0.5, turned negative by
    // mod-reverse.
    EXPECT_EQ(slider->calls[0], "span 0.5 -0.5 FFE88723");

    // The id is both input and output: a plain drag is redirected to the amount parameter, while
    // shift leaves it on the main one. It is reset before the second call because the first
    // changed it.
    int32_t id = 1;
    slider->WithModulationDisplay::HandleMouseEvent(ISlider::Drag, Event(*slider), id);
    EXPECT_EQ(id, 7);
    id = 1;
    slider->WithModulationDisplay::HandleMouseEvent(
        ISlider::Drag, Event(*slider, juce::ModifierKeys(juce::ModifierKeys::shiftModifier)), id);
    EXPECT_EQ(id, 1);
    EXPECT_FLOAT_EQ(slider->WithModulationDisplay::GetSensitivity(Event(*slider), 7), -0.0026666666f);

    EXPECT_EQ((ErrorMaking<ISlider, WithModulationDisplay>(R"(<slider param="1"/>)")),
              "(comp) : WithModulationDisplay requires a multiple-param with title \"mod-amount\" ");
}

TEST_F(ParamFeatures, ColourSlotsKeepTheColourOnBadText)
{
    registry.At(1).value = 0.5f;
    auto slider = Make<RecordingView, WithModulationDisplay>(
        R"(<slider param="1"><multiple_params param="7" title="mod-amount"/></slider>)");
    const juce::Colour before = slider->mFeedbackColour;
    // The text comes from outside the slider at run time, so a bad colour is ignored instead of
    // raising an error as loading does.
    EXPECT_NO_THROW(CallSlot<void(const std::string&)>(*slider, "SetFeedbackColor", std::string("not a colour")));
    EXPECT_EQ(slider->mFeedbackColour, before);
    CallSlot<void(const std::string&)>(*slider, "SetModColor", std::string("0xFF00FF00"));
    EXPECT_EQ(slider->mModColour, juce::Colour(0xFF00FF00u));
}

} // namespace
