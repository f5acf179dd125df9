// The dB scale beside a meter: where its labels sit for the meter's linear level, and which
// labels a short meter leaves out.
#include <gtest/gtest.h>

#include "ViewFixture.h"
#include "gui/meters/MeterScale.h"
#include "gui/view/BaltaroUIBuilder.h"

namespace
{

using namespace ViewTest;
using Tarvel::Baltaro::MeterScale;

class DeviceMeterScale : public ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        ASSERT_TRUE(BuildBase());
    }

    MeterScale* Build(int height, const std::string& attributes = {})
    {
        // A title of its own: a later build must not find an earlier one's scale.
        const std::string title = "S" + std::to_string(++builds);
        if (!BuildDevice(R"(<meterscale title=")" + title + R"(" x="0" y="0" w="26" h=")" + std::to_string(height) +
                         R"(" text-fontsize="16" )" + attributes + "/>"))
            return nullptr;
        return dynamic_cast<MeterScale*>(view->GetDeviceBuilder()->FindComponent(title));
    }

    int builds = 0;
};

TEST_F(DeviceMeterScale, LabelsSitWhereTheBarEndsAndCrowdedOnesAreLeftOut)
{
    struct Case
    {
        int height;
        std::vector<std::string> texts;
    };
    for (const Case& c : {Case{416, {"0", "-6", "-12", "-24", "-48"}}, Case{256, {"0", "-6", "-12", "-24"}},
                          Case{100, {"0", "-6", "-12", "-24"}}})
    {
        SCOPED_TRACE(c.height);
        MeterScale* scale = Build(c.height);
        ASSERT_NE(scale, nullptr);
        const std::vector<MeterScale::Label> labels = scale->GetLabels();
        std::vector<std::string> texts;
        for (const MeterScale::Label& label : labels)
            texts.push_back(label.text);
        EXPECT_EQ(texts, c.texts);
        ASSERT_GE(labels.size(), 3u);
        const float h = static_cast<float>(c.height);
        // 0 dB at the top; -6 dB (half the linear level) centred on the middle.
        EXPECT_FLOAT_EQ(labels[0].area.getY(), 0.0f);
        EXPECT_NEAR(labels[1].area.getCentreY(), h * (1.0f - 0.501187f), 0.05f);
        EXPECT_NEAR(labels[2].area.getCentreY(), h * (1.0f - 0.251189f), 0.05f);
        for (const MeterScale::Label& label : labels)
            EXPECT_LE(label.area.getBottom(), h + 0.01f);
    }
}

TEST_F(DeviceMeterScale, MarksAreRead)
{
    MeterScale* scale = Build(416, R"(marks="0, -20")");
    ASSERT_NE(scale, nullptr);
    ASSERT_EQ(scale->GetLabels().size(), 2u);
    EXPECT_EQ(scale->GetLabels()[1].text, "-20");
    EXPECT_NEAR(scale->GetLabels()[1].area.getCentreY(), 416.0f * 0.9f, 0.05f);
    for (const char* bad : {R"(marks="0,loud")", R"(marks="6")"})
    {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Build(100, bad), nullptr);
    }
}

} // namespace
