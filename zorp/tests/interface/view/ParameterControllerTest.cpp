// The console's parameter controller: value texts by names, mappings and level ranges, the
// number formats it shares with the framework's widgets, and its writes.
#include <gtest/gtest.h>

#include <string>

#include "core/binding/IViewControlled.h"
#include "ViewTestSupport.h"
#include "gui/parameters/USBParameterController.h"
#include "math/mapping/ValueFormatting.h"

namespace
{

using namespace ViewTest;
using Tarvel::Baltaro::FormatMappedValue;
using Tarvel::Baltaro::USBParameterController;
using Tarvel::JuceTarvelLib::DeclarativeUI::IViewControlled;

// A bound view that counts its refreshes.
class CountingView : public IViewControlled
{
public:
    CountingView(Tarvel::JuceTarvelLib::DeclarativeUI::IParameterControllerGenerator* generator, int32_t id)
        : IViewControlled(generator, id, nullptr)
    {
    }
    // Counts calls whichever parameter id is passed, so tests that watch two records tell them
    // apart by which one they notify.
    void UpdateViewFromModel(int32_t) override { ++updates; }
    int updates = 0;
};

// Makes our controllers for a view over the controller's routing, as the builder does.
class Generator : public Tarvel::JuceTarvelLib::DeclarativeUI::IParameterControllerGenerator
{
public:
    explicit Generator(Tarvel::Baltaro::IParameterRouting& r)
        : routing(r)
    {
    }
    Tarvel::JuceTarvelLib::IParameterController*
    CreateParameterController(int32_t id, Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent*,
                              IViewControlled* view) override
    {
        return new USBParameterController(static_cast<uint32_t>(id), &routing, view);
    }
    void ReleaseParameterController(Tarvel::JuceTarvelLib::IParameterController*, int32_t) override {}
    Tarvel::Baltaro::IParameterRouting& routing;
};

// Gives the tests a one-call way from a parameter description and a value to the text shown for
// it.
class ParameterController : public ControllerFixture
{
protected:
    // Without a listener the controller has no view to fall back on, which is why a name outside
    // the known levels comes out as an empty text in the table below.
    std::string TextOf(const ParamSpec& spec, float value, IViewControlled* listener = nullptr)
    {
        USBParameter& param = AddParam(spec);
        param.value.SetNumber(value);
        // Bound by the id of the record just added, not by its name, so the table can use the same
        // name in several cases.
        USBParameterController c(param.id, &controller->Routing(), listener);
        std::string text;
        c.GetValueText(text);
        return text;
    }
};

TEST_F(ParameterController, ValueTextsByNamesMappingsAndLevels)
{
    const std::vector<std::string> three{"Low", "Mid", "High"};
    // The Choice cases fit three equal parts: 0.33 * 3 = 0.99 is still entry 0, 0.999 * 3 = 2.997
    // is entry 2, and 1.0 or -3.0 is held to the last or first entry. The volumes run linearly
    // from -64 to 12 dB, so 0.5 gives -64 + 38 = -26. 0.000411 gives about -63.96876, just under
    // the limit of -63.96875, while 0.0005 gives -63.962 and is printed, rounded to -64.0.
    const struct
    {
        ParamSpec spec;
        float value;
        const char* text;
    } cases[] = {
        {{"Choice", three}, 0.33f, "Low"},
        {{"Choice", three}, 0.999f, "High"},
        {{"Choice", three}, 1.0f, "High"},
        {{"Choice", three}, -3.0f, "Low"},
        {{"In 3 Volume"}, 0.0f, "-inf"},
        {{"In 3 Volume"}, 0.5f, "-26.0 dB"},
        {{"In 3 Volume"}, 1.0f, "12.0 dB"},
        // At and below -16376/256 dB (the floor of -64..12) the level is not shown.
        {{"In 12 Volume"}, 0.000411f, "-inf"},
        {{"In 12 Volume"}, 0.0005f, "-64.0 dB"},
        {{"Phono/Line PREGAIN1"}, 0.0f, "0.0 dB"},
        {{"Master LEVEL A"}, 0.0f, "-inf"},
        {{"Master LEVEL A"}, 1.0f, "0.0 dB"},
        {{"Talkback Gain"}, 0.5f, "-32.0 dB"},
        // A mapping range other than 0..1 prints the mapped value; the level names do not count.
        {{"In 3 Volume", {}, 0.f, 100.f}, 0.25f, "25.0"},
        // Names are compared exactly.
        {{"in 3 volume"}, 0.5f, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextOf(c.spec, c.value), c.text) << c.spec.name << " at " << c.value;
}

TEST_F(ParameterController, OtherNamesShowTheViewsValueAndUnit)
{
    Generator generator(controller->Routing());
    // The empty unit pins that the space after the number stays: the text is then "0.250000 " with
    // nothing behind it.
    for (const char* unit : {"ms", ""})
    {
        USBParameter& param = AddParam({"Delay", {}, 0.f, 1.f, unit});
        param.value.SetNumber(0.25f);
        // The view lives for one pass, so each unit is read through a view bound to its own
        // record.
        CountingView view(&generator, static_cast<int32_t>(param.id));
        std::string text;
        view.GetParameterController(view.CurrentParamId()).GetValueText(text);
        EXPECT_EQ(text, std::string("0.250000 ") + unit);
    }
}

// With -1 the number of decimals follows the size of the value: three below 1, two below 10, one
// for 12.34 and none for 250.6. 0.0004 is the exception, shown with two. The last case pins that a
// negative value rounding to zero loses its minus sign.
TEST(ValueTexts, NumberGoldensAndFineDigits)
{
    using Tarvel::MappingTools::FormatValueText;
    EXPECT_EQ(FormatValueText(0.0004, -1), "0.00");
    EXPECT_EQ(FormatValueText(0.5, -1), "0.500");
    EXPECT_EQ(FormatValueText(5.25, -1), "5.25");
    EXPECT_EQ(FormatValueText(12.34, -1), "12.3");
    EXPECT_EQ(FormatValueText(250.6, -1), "251");
    EXPECT_EQ(FormatValueText(-0.00001, 2), "0.00");

    Tarvel::MappingTools::PotardMappingHolder holder;
    holder.precision = 1;
    holder.precisionFinetune = 3;
    // Mode 0 prints the display precision and mode 1 the fine one. Mode 2 picks by value: 1.5 is
    // complete with one decimal and stays short, while 1.25 would lose a digit and gets all three.
    const struct
    {
        float value;
        int mode;
        const char* text;
    } cases[] = {
        {1.5f, 2, "1.5"}, {1.25f, 2, "1.250"}, {2.0f, 2, "2.0"},
        {1.5f, 0, "1.5"}, {1.5f, 1, "1.500"},  {-0.5f, 2, "-0.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatMappedValue(holder, c.value, c.mode), c.text) << c.value << " mode " << c.mode;
    // Fine precision not above the display precision: the display precision.
    holder.precisionFinetune = 1;
    // 1.25 is exact in binary, so this is a true tie, and the case pins that it rounds up to 1.3
    // and not to the even digit, 1.2.
    EXPECT_EQ(FormatMappedValue(holder, 1.25f, 2), "1.3");
}

TEST_F(ParameterController, WritesReachTheRegistryThenTheRouting)
{
    Generator generator(controller->Routing());
    USBParameter& level = AddParam({"Level"});
    USBParameter& name = AddParam({"Name"});
    const std::string stored = "abc";
    // Set straight on the record, so this first text adds nothing to the sent list counted below.
    name.value.SetBytes(stored.data(), stored.size());
    CountingView view(&generator, static_cast<int32_t>(level.id));
    CountingView nameView(&generator, static_cast<int32_t>(name.id));

    view.GetParameterController(view.CurrentParamId()).SetNormalizedValue(0.75f, true);
    EXPECT_FLOAT_EQ(level.value.GetNumber(), 0.75f);
    EXPECT_EQ(view.updates, 1);
    // The flag decides only whether views are told. The write without it still reaches the
    // routing, hence two sent entries but one update.
    view.GetParameterController(view.CurrentParamId()).SetNormalizedValue(0.5f, false);
    EXPECT_EQ(view.updates, 1);
    ASSERT_EQ(controller->sent.size(), 2u);
    EXPECT_EQ(controller->sent[1].id, level.id);
    EXPECT_FLOAT_EQ(controller->sent[1].value, 0.5f);

    // The stored text again: nobody is told, the routing still runs.
    auto& text = nameView.GetParameterController(nameView.CurrentParamId());
    text.SetValueText("abc", true);
    EXPECT_EQ(nameView.updates, 0);
    ASSERT_EQ(controller->sent.size(), 3u);
    EXPECT_EQ(controller->sent[2].text, "abc");
    text.SetValueText("xyz", true);
    EXPECT_EQ(nameView.updates, 1);
    EXPECT_EQ(text.GetTextValue(), "xyz");
    EXPECT_TRUE(text.IsTextValue());
}

// A controller the builder binds to another record keeps what its view asked: its level, and
// its pause (a paused view is told of no record's changes).
TEST_F(ParameterController, ABoundAgainControllerKeepsItsLevelAndItsPause)
{
    Generator generator(controller->Routing());
    USBParameter& first = AddParam({"First"});
    USBParameter& second = AddParam({"Second"});
    // The value 0.9 is the same float as the level set below, so the second case shows that the
    // level itself is included.
    const struct
    {
        const char* what;
        bool paused;
        float value;
        int updates;
    } cases[] = {
        {"below the level", false, 0.5f, 0},
        {"at the level", false, 0.9f, 1},
        {"paused, at the level", true, 0.9f, 0},
    };
    for (const auto& c : cases)
    {
        // A fresh view for each case starts its count at 0 and carries over no level, pause or
        // binding from the case before.
        CountingView view(&generator, static_cast<int32_t>(first.id));
        auto* own = dynamic_cast<USBParameterController*>(&view.GetParameterController(view.CurrentParamId()));
        ASSERT_NE(own, nullptr);
        own->SetNotifyingAtOrAbove(0.9f);
        if (c.paused)
            own->SetNotifying(false);
        // Binding comes after the level and the pause are set, since the test is whether both
        // survive it.
        own->BindToRecord(static_cast<int32_t>(second.id));
        // 1.0 lies above the level, so in the unpaused cases a count of 0 can only mean that the
        // view has left the first record.
        first.value.SetNumber(1.0f);
        first.NotifyViews();
        EXPECT_EQ(view.updates, 0) << c.what << ": the old record still tells the view";
        second.value.SetNumber(c.value);
        second.NotifyViews();
        EXPECT_EQ(view.updates, c.updates) << c.what;
    }
}

TEST_F(ParameterController, UnknownIdsFailReadsButNeverTheBinding)
{
    USBParameter& known = AddParam({"Known"});
    {
        // Constructed outside the throwing checks: binding to an unknown id has to succeed, and
        // only the reads below fail.
        USBParameterController missing(known.id + 50, &controller->Routing(), nullptr);
        EXPECT_THROW(missing.GetNormalizedValue(), std::out_of_range);
        std::string text;
        EXPECT_THROW(missing.GetValueText(text), std::out_of_range);
    }
    // A view bound to an unknown id is neither attached nor detached with an error escaping.
    Generator generator(controller->Routing());
    // The inner braces end the view's life inside the macro, so its destructor is covered as well
    // as its constructor.
    EXPECT_NO_THROW({ CountingView view(&generator, static_cast<int32_t>(known.id + 50)); });
}

} // namespace
