// The routing screens' header cells: their outline, the parameter text they show, and the
// editing text box a click inside the outline pops up at the click point.
#include <gtest/gtest.h>

#include "ViewFixture.h"
#include "core/graphics/gl/OpenGLRenderContext.h"
#include "gui/routing/MatrixHeaderTextBox.h"
#include "gui/view/BaltaroUIBuilder.h"

namespace
{

using namespace ViewTest;
using Tarvel::Baltaro::MatrixHeaderTextBox;

// Right triangle whose slanted edge runs from (100, 0) to (0, 20), so a point is inside while
// x/100 + y/20 stays below 1. The click at (10.6, 4.4) gives 0.33 and lies inside; the one at (90,
// 18) gives 1.8 and lies outside, though within the 100 x 20 bounds.
constexpr const char* kTriangle = R"(<point x="0" y="0"/><point x="100" y="0"/><point x="0" y="20"/>)";

class HeaderTextBox : public ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        ASSERT_TRUE(BuildBase());
        id = AddParam({"Route Name", {"Mic", "Line", "Synth"}}).id;
    }

    // Gives null both when the device fails to build and when "Head" is not found as a header box,
    // so callers must check the result before using it.
    MatrixHeaderTextBox* Build(const std::string& attributes, const std::string& points = kTriangle)
    {
        if (!BuildDevice(R"(<smartcomponent title="Holder" x="150" y="10" w="300" h="100">
            <matrixheadertextbox title="Head" x="50" y="0" w="100" h="20" param="Route Name" data-type="dec"
              editable="1" )" +
                         attributes + ">" + points + "</matrixheadertextbox></smartcomponent>"))
            return nullptr;
        return dynamic_cast<MatrixHeaderTextBox*>(view->GetDeviceBuilder()->FindComponent("Head"));
    }

    static juce::MouseEvent Click(MatrixHeaderTextBox& header, juce::Point<float> at)
    {
        // The same point serves as current and mouse-down position, with one click and no drag, so
        // the event reads as a press and release without movement.
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.f, 0.f, 0.f, 0.f, 0.f,
                                &header, &header, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1,
                                false);
    }

    uint32_t id = 0;
};

TEST_F(HeaderTextBox, OutlinePointCounts)
{
    // An outline counts as closed unless the attribute says otherwise: two points fail here and
    // pass below once closed-shape is 0.
    EXPECT_EQ(Build("", R"(<point x="0" y="0"/><point x="100" y="20"/>)"), nullptr) << "closed with 2 points";
    EXPECT_NE(Build(R"(closed-shape="0")", R"(<point x="0" y="0"/><point x="100" y="20"/>)"), nullptr);
}

TEST_F(HeaderTextBox, ShowsTheParametersValueName)
{
    MatrixHeaderTextBox* header = Build("");
    ASSERT_NE(header, nullptr);
    // Of the three choices, 0.5 selects the middle one.
    Registry().deviceParams[id].value.SetNumber(0.5f);
    header->UpdateViewFromModel(static_cast<int32_t>(id));
    EXPECT_EQ(header->GetText(), "Line");
}

TEST_F(HeaderTextBox, AClickInsideTheOutlineOpensTheBoxThereUntilTheEditEnds)
{
    MatrixHeaderTextBox* header =
        Build(R"(textbox-x="0" textbox-y="0" textbox-w="80" textbox-h="15" textbox-text-fontsize="12")");
    ASSERT_NE(header, nullptr);
    header->setSize(100, 20);
    header->UpdateChildrenLayout();
    EXPECT_EQ(header->GetUnscaledTextBoxBounds(), juce::Rectangle<int>(0, 0, 80, 15));
    auto& box = header->GetTextBox();

    // Inside the bounding rectangle, outside the triangle.
    header->onSmartComponentClicked(header, Click(*header, {90.f, 18.f}));
    EXPECT_FALSE(box.isVisible());

    // The fractions show that the click is rounded, not truncated: 10.6 becomes 11 and 4.4 becomes
    // 4.
    header->onSmartComponentClicked(header, Click(*header, {10.6f, 4.4f}));
    ASSERT_TRUE(box.isVisible());
    ASSERT_NE(box.getParentComponent(), nullptr);
    // The box is not placed in the header's own coordinates, so the click is converted to those of
    // the box's parent before comparing.
    const juce::Point<int> expected = box.getParentComponent()->getLocalPoint(header, juce::Point<int>(11, 4));
    EXPECT_EQ(box.getPosition(), expected);
    EXPECT_EQ(box.getWidth(), 80);
    EXPECT_EQ(box.getHeight(), 15);

    header->onSmartComponentTextEditEnded(&box, false);
    EXPECT_FALSE(box.isVisible());
    // Ending the edit hides the box and drops its child record, yet it keeps its JUCE parent,
    // which is how the root is reached here.
    auto* root = dynamic_cast<Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent*>(box.getParentComponent());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetChildRecord(&box), nullptr) << "no longer a smart child of the root";
}

TEST_F(HeaderTextBox, AtScaleOneAndAHalfTheBoxGrowsWithItsFont)
{
    MatrixHeaderTextBox* header =
        Build(R"(textbox-x="0" textbox-y="0" textbox-w="80" textbox-h="15" textbox-text-fontsize="12")");
    ASSERT_NE(header, nullptr);
    auto* context = header->GetRenderContext();
    ASSERT_NE(context, nullptr);
    // Read before the scale changes, so that the later comparison starts from the unscaled height.
    const float base = header->GetBaseFontHeight();
    ASSERT_GT(base, 0.f);
    // Put back at the end of the test. The checks after this point are EXPECTs, so a failing one
    // does not skip the restore.
    const float before = context->renderScale;
    context->renderScale = 1.5f;
    header->setSize(100, 20);
    header->UpdateChildrenLayout();
    header->onSmartComponentClicked(header, Click(*header, {5.f, 5.f}));
    auto& box = header->GetTextBox();
    EXPECT_EQ(box.getWidth(), 120);
    // 15 x 1.5 is 22.5, which ends as 22 whole pixels, while the font height keeps its fraction.
    EXPECT_EQ(box.getHeight(), 22);
    EXPECT_FLOAT_EQ(box.GetTextDrawable().GetBaseFont().getHeight(), 1.5f * base);
    header->onSmartComponentTextEditEnded(&box, true);
    context->renderScale = before;
}

} // namespace
