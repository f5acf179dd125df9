// The partial selector and the velocity roll built from their tags over their parameters.
#include "BuilderTestSupport.h"

#include "rest/widgets/bars/StepEditors.h"

namespace
{

using namespace BuilderTestSupport;

TEST_F(BuilderTest, StepEditorTags)
{
    using namespace Tarvel::JuceTarvelLib;
    // The normalized value agrees with the index: item 2 of eight lies at 2 / (8 - 1).
    builder->parameters[1] = FakeParameter{"Partial", {"1", "2", "3", "4", "5", "6", "7", "8"}, 2, 2.0f / 7.0f};
    // Steps 2 to 5 get 0.25, 0.5, 0.75 and 1.0, and have no items because they are continuous.
    for (int id = 2; id <= 5; ++id)
        builder->parameters[id] =
            FakeParameter{"Step " + std::to_string(id), {}, 0, 0.25f * static_cast<float>(id - 1)};
    // The two selectors share parameter 1 and differ in nb-partials: the second leaves it out to
    // show the default.
    ASSERT_TRUE(Build(R"(<rootnode><components x="0" y="0" w="400" h="200">
        <partialselector title="partials" param="1" nb-partials="8" x="0" y="0" w="160" h="20"/>
        <velocityroll title="roll" x="0" y="40" w="200" h="100">
            <multiple_params param="2"/><multiple_params param="3"/><multiple_params param="4"/>
            <multiple_params param="5"/>
        </velocityroll>
        <partialselector title="default" param="1" x="200" y="0" w="160" h="20"/>
    </components></rootnode>)"));

    auto* partials = dynamic_cast<PartialSelector*>(builder->FindComponent("partials"));
    ASSERT_NE(partials, nullptr);
    EXPECT_EQ(partials->GetPartialCount(), 8);
    // The selection counts from zero and equals the parameter's current index, so 2 stands for the
    // item labelled "3".
    EXPECT_EQ(partials->GetSelected(), 2);
    // Cells of 20 pixels: their edges, and nothing outside the row.
    for (const auto& [x, cell] : {std::pair{0.0f, 0}, {19.9f, 0}, {20.0f, 1}, {159.0f, 7}, {160.0f, -1}, {-1.0f, -1}})
        EXPECT_EQ(partials->CellAt({x, 10.0f}), cell) << x;
    auto* defaulted = dynamic_cast<PartialSelector*>(builder->FindComponent("default"));
    ASSERT_NE(defaulted, nullptr);
    // The default is a fixed 16. It is not taken from the parameter, which has eight items.
    EXPECT_EQ(defaulted->GetPartialCount(), 16);

    // Four stems of 50 pixels; the value of a height, top 1, bottom 0, clamped.
    auto* roll = dynamic_cast<VelocityRollWithFloatParams*>(builder->FindComponent("roll"));
    ASSERT_NE(roll, nullptr);
    // A position outside the roll goes to the nearest step: 500 gives the last, 3, and -9 the
    // first, 0. The partial selector differs here, returning -1 outside its row.
    for (const auto& [x, step] :
         {std::pair{0.0f, 0u}, {49.0f, 0u}, {50.0f, 1u}, {199.0f, 3u}, {500.0f, 3u}, {-9.0f, 0u}})
        EXPECT_EQ(roll->StepAt(x), step) << x;
    // The value is 1 - y / 100 for this height, so 25 gives 0.75. Positions above or below the
    // roll, such as -5 and 150, stop at 1 and 0.
    for (const auto& [y, value] :
         {std::pair{0.0f, 1.0f}, {25.0f, 0.75f}, {100.0f, 0.0f}, {150.0f, 0.0f}, {-5.0f, 1.0f}})
        EXPECT_FLOAT_EQ(roll->ValueAt(y), value) << y;
}

} // namespace
