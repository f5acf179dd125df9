// The widget editor's stand-in parameters and preset manager: answers of the default
// descriptor, writes ignored for ids without an entry, an entry's value, names and data moving
// through its controller and into and out of presets, the versions, and the notifications.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/binding/IViewControlled.h"
#include "core/midi/BasicMidiAssignmentManager.h"
#include "rest/presets/basic/BasicParameterController.h"
#include "rest/presets/basic/BasicParametersDescriptors.h"
#include "rest/presets/basic/BasicPresetManager.h"
#include "rest/presets/basic/BasicPresetParamWrapper.h"
#include "core/presets/data/PresetData.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;

// A view that records its notifications and gives a value text of its own.
class View : public DeclarativeUI::IViewControlled
{
public:
    View()
        : IViewControlled(nullptr, std::vector<int32_t>{}, nullptr)
    {
    }
    // Keeps the id itself, so a test can check both that a notification came and which parameter
    // it named.
    void UpdateViewFromModel(int32_t id) override { updates.push_back(id); }
    std::string GetParamValueText(int32_t) override { return text; }
    std::vector<int32_t> updates;
    std::string text = "7.5";
};

class BasicModel : public ::testing::Test
{
protected:
    // The table is one shared instance for the whole process. An entry left behind would reach the
    // next test, where checks such as the one for an empty descriptor table would then depend on
    // the test order.
    void TearDown() override { Table().descriptors.clear(); }
    static BasicParametersDescriptors& Table() { return *BasicParametersDescriptors::GetInstance(); }
};

TEST_F(BasicModel, AnIdWithoutEntryAnswersTheDefaultAndIgnoresWrites)
{
    View view;
    BasicParameterController controller(42, &view);
    // The view listens although 42 has no entry, so the empty list of updates further down means
    // that the write was dropped, not that nobody was listening.
    Table().AddListener(42, &view);
    EXPECT_FLOAT_EQ(controller.GetNormalizedValue(), 0.5f);
    EXPECT_FLOAT_EQ(controller.GetDefaultNormalizedValue(), 0.5f);
    EXPECT_TRUE(controller.IsResettable());
    EXPECT_FALSE(controller.IsDiscrete());
    EXPECT_EQ(controller.GetNumValues(), 0);
    EXPECT_EQ(controller.GetValueIndex(), 0);
    EXPECT_EQ(controller.GetDescription(), "Hello world !");
    EXPECT_TRUE(controller.GetParameterName().empty() && controller.GetDisplayName().empty());
    EXPECT_TRUE(controller.GetUnit().empty() && controller.GetAuxText().empty());
    EXPECT_FALSE(controller.HasName());
    EXPECT_FALSE(controller.HasValueData());
    EXPECT_EQ(controller.GetValueData(), std::make_pair(static_cast<const uint8_t*>(nullptr), uint32_t{0}));
    EXPECT_EQ(controller.GetSecondaryId(), -1);
    EXPECT_FLOAT_EQ(controller.GetValue(), 0.5f);

    // Both writes ask for a notification and still give none. They must not create an entry
    // either, which the empty id list checks.
    controller.SetNormalizedValue(0.9f, true);
    controller.SetValueText("abc", true);
    EXPECT_FLOAT_EQ(controller.GetNormalizedValue(), 0.5f);
    EXPECT_FALSE(controller.HasValueData());
    EXPECT_TRUE(view.updates.empty());
    EXPECT_TRUE(Table().GetParameterIds().empty());

    // Without value names the text is the view's, without a view it is empty.
    std::string text;
    controller.GetValueText(text);
    EXPECT_EQ(text, "7.5");
    BasicParameterController lonely(42, nullptr);
    lonely.GetValueText(text);
    EXPECT_EQ(text, "");
}

TEST_F(BasicModel, AnEntryServesItsValuesAndNotifiesItsListeners)
{
    // Indexing creates the entry. The key 7 is the parameter's id for controllers and listeners,
    // while the field id is separate data, so the notification below carries 7 and not 3.
    BasicParameterDescriptor& d = Table().descriptors[7];
    d.id = 3;
    d.name = "Cutoff";
    d.displayName = "Filter Cutoff";
    d.unit = "Hz";
    d.discrete = true;
    d.valueNames = {"Low", "Mid", "High"};
    View view;
    BasicParameterController controller(7, &view);
    Table().AddListener(7, &view);

    // With three names the index is the whole part of value times count: 0.7 * 3 = 2.1 gives 2,
    // whereas rounding 0.7 * 2 = 1.4 would give 1. The false stores the value without telling the
    // listeners.
    controller.SetNormalizedValue(0.7f, false);
    EXPECT_TRUE(view.updates.empty());
    EXPECT_EQ(controller.GetValueIndex(), 2);
    EXPECT_FLOAT_EQ(controller.GetValue(), 2.0f);
    std::string text;
    controller.GetValueText(text);
    EXPECT_EQ(text, "High Hz");
    // 1.0 * 3 = 3 would lie one past the last name, so the index has to be limited to 2.
    controller.SetNormalizedValue(1.0f, true);
    EXPECT_EQ(controller.GetValueIndex(), 2) << "limited to the last name";
    EXPECT_EQ(view.updates, std::vector<int32_t>{7});

    // A null pointer with a size is accepted and gives a block of that many zero bytes.
    controller.SetValueData(nullptr, 4, true);
    EXPECT_TRUE(controller.HasValueData());
    EXPECT_EQ(controller.GetValueDataText(), std::string(4, '\0'));
    controller.SetValueText("xyz", false);
    EXPECT_EQ(controller.GetTextValue(), "xyz");
    controller.SetValueData(nullptr, 0, false);
    EXPECT_TRUE(controller.HasValueData()) << "owns an empty block";
    EXPECT_EQ(controller.GetValueData().second, 0u);
    // Two writes asked for a notification, the value 1.0 and the four zero bytes. The silent text
    // and the silent empty block added none.
    EXPECT_EQ(view.updates.size(), 2u);

    // A view whose value text asks this controller back gets an empty text, not a loop.
    d.valueNames.clear();
    // The inner call on the same controller returns an empty text, so the view answers "[]" and
    // the outer call appends the unit to it.
    class Echo : public View
    {
    public:
        std::string GetParamValueText(int32_t) override
        {
            std::string inner;
            controller->GetValueText(inner);
            return "[" + inner + "]";
        }
        BasicParameterController* controller = nullptr;
    } echo;
    // View and controller need each other: the controller takes the view on construction, so the
    // view's pointer can only be set afterwards, before the first text is asked for.
    BasicParameterController echoing(7, &echo);
    echo.controller = &echoing;
    echoing.GetValueText(text);
    EXPECT_EQ(text, "[] Hz");
}

TEST_F(BasicModel, WrapperMovesValuesThroughPresets)
{
    BasicPresetManager& manager = *BasicPresetManager::GetInstance();
    EXPECT_FALSE(manager.IsSoundDesignMode());
    auto* wrapper = dynamic_cast<BasicPresetParamWrapper*>(manager.GetPresetParamWrapper());
    ASSERT_NE(wrapper, nullptr);

    // No entry: 0.5 under an empty name; loading changes nothing.
    PresetData preset;
    wrapper->CaptureParameter(preset, 99, 0);
    EXPECT_EQ(preset.mParameters, (std::map<std::string, float>{{"", 0.5f}}));
    // The captured 0.5 is changed first, so that a load which wrongly created an entry would not
    // go unnoticed as a default value.
    preset.mParameters[""] = 0.1f;
    wrapper->ApplyParameter(preset, 99, 0);
    EXPECT_TRUE(Table().descriptors.empty());

    Table().descriptors[2].name = "Level";
    Table().descriptors[2].displayName = "Output Level";
    Table().descriptors[2].id = 11;
    Table().descriptors[5].name = "Curve";
    // The ids are the table's keys in ascending order. The id field set to 11 above does not
    // appear here but comes back as the parameter's part.
    EXPECT_EQ(wrapper->GetParameterIds(0, 0), (std::vector<uint32_t>{2, 5}));
    EXPECT_EQ(wrapper->GetParameterPresetName(2), "Level");
    EXPECT_EQ(wrapper->GetParameterLabel(2), "Output Level");
    EXPECT_EQ(wrapper->GetParameterPart(2), 11u);

    PresetData in;
    in.mParameters["Level"] = 0.25f;
    in.mStringParameters["Curve"] = "pts";
    // "Curve" is given both as a text and as a number. Only the text may be applied, so the number
    // stays at its default of 0.5.
    in.mParameters["Curve"] = 0.75f;
    wrapper->ApplyParameter(in, 2, 0);
    wrapper->ApplyParameter(in, 5, 0);
    EXPECT_FLOAT_EQ(Table().descriptors[2].normalizedValue, 0.25f);
    EXPECT_EQ(Table().descriptors[5].DataText(), "pts") << "the text value wins";
    EXPECT_FLOAT_EQ(Table().descriptors[5].normalizedValue, 0.5f);

    PresetData out;
    // Capturing writes each parameter to one map only: entry 5 holds data and goes to the texts,
    // entry 2 has none and goes to the numbers.
    wrapper->CaptureParameter(out, 2, 0);
    wrapper->CaptureParameter(out, 5, 0);
    EXPECT_EQ(out.mParameters, (std::map<std::string, float>{{"Level", 0.25f}}));
    EXPECT_EQ(out.mStringParameters, (std::map<std::string, std::string>{{"Curve", "pts"}}));

    // Instruments 4 and 0 have no version and answer an empty text.
    for (const auto& [instrument, version] :
         std::vector<std::pair<uint32_t, std::string>>{{3, "2.2"}, {6, "3.3"}, {60, "1.1.1.1"}, {4, ""}, {0, ""}})
        EXPECT_EQ(wrapper->GetInstrumentVersion(instrument), version) << instrument;
    EXPECT_EQ(BasicMidiAssignmentManager::GetInstance()->GetParameterName(5), "");
}

} // namespace
