// The run-time handlers of the plain knobs and the joystick: their named slots and attribute
// rows, and which of them repaint.
#include <gtest/gtest.h>

#include "KnobTestSupport.h"
#include "core/graphics/AttributeValue.h"
#include "core/widgets/knobs/Joystick.h"

namespace
{
using namespace KnobTest;
using Tarvel::JuceTarvelLib::Joystick;
using Tarvel::JuceTarvelLib::JoystickAttributes;

// Counts the repaint requests that reach a visible component.
class RepaintSpy : public juce::CachedComponentImage
{
public:
    // The counter is held by reference because JUCE owns the spy once it is installed, so the test
    // reads the count from its own variable.
    explicit RepaintSpy(int& count)
        : m_count(count)
    {
    }
    void paint(juce::Graphics&) override {}
    // The count is raised first and is then above zero, so the answer is true, which tells JUCE to
    // carry the repaint on to the parent or peer.
    bool invalidateAll() override { return ++m_count > 0; }
    bool invalidate(const juce::Rectangle<int>&) override { return ++m_count > 0; }
    void releaseResources() override {}

private:
    int& m_count;
};

template <class Sig, class... Args>
void CallSlot(SmartComponent& c, const std::string& name, Args&&... args)
{
    // The cast needs the exact signature the slot was stored with: another Sig makes
    // boost::any_cast throw, even if the arguments would convert.
    SignalSlotEntry entry;
    ASSERT_TRUE(c.GetSlot(name, entry)) << name;
    boost::any_cast<std::function<Sig>>(entry.value)(std::forward<Args>(args)...);
}

using ValueControlHandlers = KnobFixture;

TEST_F(ValueControlHandlers, JoystickRowsRepaintOnlyOnChange)
{
    JoystickAttributes a;
    a.imageCount = 25;
    Joystick pad("pad", a, &generator, {1, 2});
    pad.setBounds(0, 0, 100, 100);
    pad.setVisible(true);
    int repaints = 0;
    pad.setCachedComponentImage(new RepaintSpy(repaints));
    repaints = 0; // installing the spy repaints once
    struct Case
    {
        const char* name;
        AttributeValue value;
        int repaints;
    };
    // The rows run in order on one joystick and hold running totals, not counts per row. Starting
    // from 25 images, 25 again gives 0, 16 gives 1, switching rotate on gives 2, and switching it
    // on again stays at 2.
    const Case cases[] = {{"image-nb", AttributeValue(int32_t{25}), 0},
                          {"rotate", AttributeValue(false), 0},
                          {"image-nb", AttributeValue(int32_t{16}), 1},
                          {"rotate", AttributeValue(true), 2},
                          {"rotate", AttributeValue(true), 2}};
    for (const Case& c : cases)
    {
        pad.SetAttributeValue(c.name, c.value);
        EXPECT_EQ(repaints, c.repaints) << c.name;
    }
    EXPECT_EQ(pad.GetImageCount(), 16);
    EXPECT_TRUE(pad.GetAttributeValue("rotate").ToBoolChecked());
}

TEST_F(ValueControlHandlers, SliderSlots)
{
    auto knob = Make(R"(<knob param="1" image="knob_64.png"/>)");
    // The slot takes an int: 2 switches the style on just as 1 would, and 0 switches it off.
    CallSlot<void(int)>(*knob, "Reverse", 2);
    EXPECT_TRUE(knob->GetStyleReverse());
    CallSlot<void(int)>(*knob, "Reverse", 0);
    EXPECT_FALSE(knob->GetStyleReverse());
    CallSlot<void(int)>(*knob, "SetNbDiscretizationSteps", -7);
    EXPECT_EQ(knob->GetDiscretizationSteps(), -7) << "stored unchecked";
    // The value is read back, not written out, so the checks don't depend on how the attribute
    // spells the loaded image.
    const std::string before = knob->GetStringAttribute("image");
    CallSlot<void(const std::string&)>(*knob, "SetImage", std::string());
    CallSlot<void(const std::string&)>(*knob, "SetImage", std::string("missing_8.png"));
    EXPECT_EQ(knob->GetStringAttribute("image"), before) << "an empty or unknown name changes nothing";
    CallSlot<void(const std::string&)>(*knob, "SetImage", std::string("dial_31.png"));
    EXPECT_NE(knob->GetStringAttribute("image"), before);
}

} // namespace
