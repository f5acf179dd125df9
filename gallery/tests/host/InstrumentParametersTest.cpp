// The instrument's parameters as the views reach them through their controllers: a write that
// does not notify comes back to the parameter's other views (not to the writer) from the message
// loop, and a bit set keeps its whole number within its bits.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

#include <juce_events/juce_events.h>

#include "core/binding/IViewControlled.h"
#include "host/InstrumentParameterController.h"
#include "host/InstrumentParameters.h"

namespace
{

using namespace Tarvel::Gallery;

// Runs the message loop until the condition holds (false after 20 s).
bool InstrumentParametersTestUntil(const std::function<bool()>& condition)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition() && std::chrono::steady_clock::now() < limit)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    return condition();
}

struct InstrumentParametersTestView : Tarvel::JuceTarvelLib::DeclarativeUI::IViewControlled
{
    InstrumentParametersTestView()
        : IViewControlled(nullptr, std::vector<int32_t>{}, nullptr)
    {
    }
    void UpdateViewFromModel(int32_t id) override { told.push_back(id); }
    std::vector<int32_t> told;
};

TEST(InstrumentParametersTest, WritesReachTheOtherViewsWithOrWithoutNotification)
{
    InstrumentParameters parameters;
    const int32_t id = parameters.Find("Macro 1");
    ASSERT_GE(id, 0);
    InstrumentParametersTestView writer, other;
    InstrumentParameterController writing(parameters, id, &writer, nullptr);
    InstrumentParameterController watching(parameters, id, &other, nullptr);

    // Without notification the writer has drawn its own change; the other view is told.
    writing.SetNormalizedValue(0.25f, false);
    EXPECT_FLOAT_EQ(parameters.At(id)->normalized, 0.25f);
    EXPECT_TRUE(other.told.empty()) << "told from the message loop";
    ASSERT_TRUE(InstrumentParametersTestUntil([&] { return !other.told.empty(); }));
    EXPECT_TRUE(writer.told.empty());
    EXPECT_EQ(other.told, std::vector<int32_t>{id});
    // With it, both are, once each.
    writing.SetNormalizedValue(0.5f, true);
    EXPECT_EQ(writer.told, std::vector<int32_t>{id});
    EXPECT_EQ(other.told, (std::vector<int32_t>{id, id}));

    // A block written without notification reaches the other view of the block as well.
    const int32_t block = parameters.Find("LFO Shape Data");
    ASSERT_GE(block, 0);
    InstrumentParametersTestView editor, view;
    InstrumentParameterController editing(parameters, block, &editor, nullptr);
    InstrumentParameterController showing(parameters, block, &view, nullptr);
    editing.SetValueText(std::string(1024, '\x01'), false);
    ASSERT_TRUE(InstrumentParametersTestUntil([&] { return !view.told.empty(); }));
    EXPECT_TRUE(editor.told.empty());
    EXPECT_EQ(view.told, std::vector<int32_t>{block});
}

TEST(InstrumentParametersTest, BitSetKeepsItsWholeNumber)
{
    InstrumentParameters parameters;
    const int32_t row = parameters.Find("Pattern Row 1");
    ASSERT_GE(row, 0);
    const struct
    {
        float written;
        const char* shown;
    } cases[] = {{5.0f, "5"}, {255.0f, "255"}, {300.0f, "255"}, {-2.0f, "0"}, {6.4f, "6"}};
    for (const auto& [written, shown] : cases)
    {
        parameters.Set(row, written, false);
        EXPECT_EQ(parameters.ValueText(*parameters.At(row)), shown) << written;
    }
}

} // namespace
