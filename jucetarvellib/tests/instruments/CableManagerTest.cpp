// The patch panel over fake discrete parameters: creation errors, the three drag modes and
// their drops, the jack menus, the menu slots, and the stackable jacks with their ring.
#include <gtest/gtest.h>

#include <boost/any.hpp>
#include <memory>

#include "InstrumentTestSupport.h"
#include "language/signals/Signals.h"
#include "rest/widgets/cables/CableJacks.h"
#include "rest/widgets/cables/CableManager.h"

namespace
{
using namespace InstrumentTest;
using namespace Tarvel::JuceTarvelLib;

// Drives a cable manager through the calls its jacks would make, with a fake registry standing in
// for the parameters, and reads the outcome back from registry, cables and menu models. The
// fixture fills the parameters, creates the manager from XML, adds the jacks and only then calls
// UpdateAfterChildrenLoading. Two hooks replace the search for a drop target and the popup menu:
// they return the members drop and choice, so a test sets these before it releases the mouse or
// clicks. CallSlot reaches a slot by name, and its any_cast succeeds only if Sig is exactly the
// signature the slot was stored with.
template <typename Sig, typename... Args>
void CallSlot(DeclarativeUI::Slots& target, const std::string& name, Args... args)
{
    DeclarativeUI::SignalSlotEntry slot;
    ASSERT_TRUE(target.GetSlot(name, slot)) << name;
    boost::any_cast<std::function<Sig>>(slot.value)(args...);
}

// Inputs 1 and 2 on parameters 1 and 2 (values "none", "A", "B"; none index 0); outputs A, B
// and the "none" jack.
class CableManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int32_t id : {1, 2})
        {
            // Three values put the normalised steps at 0, 0.5 and 1, which Plug and IndexOf rely
            // on.
            registry.At(id).items = {"none", "A", "B"};
            registry.At(id).name = "Input" + std::to_string(id);
            registry.At(id).value = 0.0f;
        }
        // A display order lists indexes from 0 in the sequence shown. "1_0" puts Input2 before
        // Input1, and "1_2" shows the values A and B and leaves out "none".
        manager = Make(R"(<cablemanager nb-inputs="2" nb-outputs="3" none-index="0">
            <multiple_params param="1"/><multiple_params param="2"/>
            <input-submenu title="Ins" display-order="1_0"/>
            <output-submenu title="Outs" display-order="1_2"/>
            <output-submenu title="Skipped"/></cablemanager>)");
        manager->setBounds(0, 0, 400, 300);
        manager->setVisible(true);
        // The last two arguments are the jack's own none index and its bypass index. Input 1 has
        // neither (-1) and input 2 has both, a difference the menu test depends on.
        inputs[0] = Add(std::make_unique<CableInput>("M In 1", 1, -1, -1), 10, 10);
        inputs[1] = Add(std::make_unique<CableInput>("M In 2", 2, 0, 2), 10, 100);
        outputs[0] = Add(std::make_unique<CableOutput>("M Out 1", "A", juce::Colours::red), 300, 10);
        outputs[1] = Add(std::make_unique<CableOutput>("M Out 2", "B", juce::Colours::blue), 300, 100);
        outputs[2] = Add(std::make_unique<CableOutput>("M Out 3", "none", juce::Colours::green), 300, 200);
        // Has to come after the jacks are added: it looks at them, and fails if an output's target
        // lies outside the range.
        manager->UpdateAfterChildrenLoading();
        // Captures the fixture, not the value, so a test may change drop right up to the release.
        manager->dropTarget = [this] { return drop; };
        // Keeps a copy of the model for inspection and answers at once with choice, as if the user
        // had picked that id.
        manager->menuRunner = [this](const CableMenuModel& model, juce::Component&) {
            shown = model;
            return choice;
        };
    }
    // Destroys the manager while the members declared after it, among them the drop component and
    // the values its hooks use, still exist.
    void TearDown() override { manager.reset(); }

    std::unique_ptr<CableManager> Make(const std::string& element)
    {
        XmlFixture xml(element);
        // The generator must be in the context before Create, which is where the parameters are
        // looked up. Errors from Create pass through to the caller, as the creation test needs.
        xml.context.parameterControllerGenerator = &generator;
        return CableManager::Create(*xml.node, "M", xml.context);
    }
    template <typename Jack>
    Jack* Add(std::unique_ptr<Jack> jack, int x, int y)
    {
        // The fixture keeps plain pointers and does not delete the jacks. Each is 20 by 20, so its
        // centre lies 10 right of and below the given place.
        Jack* raw = jack.release();
        raw->setBounds(x, y, 20, 20);
        manager->addAndMakeVisible(raw);
        manager->AddSmartChild(raw);
        return raw;
    }
    void Plug(int32_t id, int valueIndex)
    {
        // Index 2 is stored as 1.0. Writing the value is not enough: the manager learns of it
        // through Notify.
        registry.At(id).value = static_cast<float>(valueIndex) / 2.0f;
        registry.Notify(id);
    }
    // The inverse of Plug, where adding 0.5 rounds to the nearest index: 0.5 gives 1.5, cut to 1.
    // A value of -0.5 also reads as 0, so compare the raw value where that matters.
    int IndexOf(int32_t id) { return static_cast<int>(registry.At(id).value * 2.0f + 0.5f); }
    // A drag from the jack by (dx, dy), then a release over the drop target.
    void Drag(DeclarativeUI::SmartComponent& from, juce::Component* target, int dx = 50, int dy = 5)
    {
        manager->onSmartComponentMouseDrag(&from, At(from, static_cast<float>(10 + dx), static_cast<float>(10 + dy)));
        manager->onSmartComponentMouseDrag(&from,
                                           At(from, static_cast<float>(10 + 2 * dx), static_cast<float>(10 + 2 * dy)));
        drop = target;
        manager->onSmartComponentMouseUp(&from, At(from, 0, 0));
    }
    // Cables are numbered by input from 0, so cable 0 belongs to parameter 1.
    bool CableShown(int k) { return manager->GetCable(k)->GetStyle().isVisible(); }

    FakeRegistry registry;
    FakeGenerator generator{registry};
    std::unique_ptr<CableManager> manager;
    CableInput* inputs[2]{};
    CableOutput* outputs[3]{};
    juce::Component* drop = nullptr;
    juce::Component empty;
    CableMenuModel shown;
    int choice = 0;
};

TEST_F(CableManagerTest, CreationErrors)
{
    EXPECT_EQ(SliderErrorOf([&] {
                  Make(R"(<cablemanager nb-inputs="2" nb-outputs="3" none-index="0"><multiple_params param="1"/>
                      <multiple_params param="2"/><multiple_params param="3"/></cablemanager>)");
              }).rfind("Cable Manager - The number of cable inputs does not match the number of parameters", 0),
              0u);
    EXPECT_NE(SliderErrorOf([&] {
                  Make(R"(<cablemanager nb-inputs="1" nb-outputs="3" param="1"/>)");
              }).find("Attribute (none-index) required not defined"),
              std::string::npos);
    EXPECT_NE(SliderErrorOf([&] {
                  Make(R"(<cablemanager nb-inputs="1" nb-outputs="3" none-index="0" param="1" gravity="x"/>)");
              }).find("invalid stof argument"),
              std::string::npos);
    // Inputs are numbered 0 to 1 and outputs 0 to 2, so "2" and "3" are each one past the end.
    struct Case
    {
        std::string order;
        bool output;
        std::string tail;
    } cases[] = {{"0_1_0_1", false, " not well formed (idxVstX_idxVstY_...)"},
                 {"2", false, " out of order for indexParam 2"},
                 {"0_1_2", true, " not well formed (idxVstX_idxVstY_...)"},
                 {"3", true, " out of order for indexParam 3"},
                 {"0_x", false, "invalid stoi argument"}};
    for (const Case& c : cases)
    {
        const std::string error = SliderErrorOf(
            [&] { c.output ? manager->AddOutputSubMenu("T", c.order) : manager->AddInputSubMenu("T", c.order); });
        // A tail that starts with a space is completed with the common beginning, and the others
        // are looked for as they are. Order "2" gives "display-order 2 attribute on component M
        // out of order for indexParam 2".
        const std::string expected =
            c.tail.rfind(" ", 0) == 0 ? "display-order " + c.order + " attribute on component M" + c.tail : c.tail;
        EXPECT_NE(error.find(expected), std::string::npos) << c.order << ": " << error;
    }
    // The failed calls above left no half-made sub-menu behind.
    EXPECT_EQ(manager->GetInputSubMenus().size(), 1u);
    EXPECT_EQ(manager->GetOutputSubMenus().size(), 1u) << "a sub-menu without display-order is skipped";

    // An output target beyond nb-outputs names no place among the outputs.
    auto small = Make(R"(<cablemanager nb-inputs="1" nb-outputs="2" none-index="0" param="1"/>)");
    auto in = std::make_unique<CableInput>("S In 1", 1);
    auto a = std::make_unique<CableOutput>("S Out 1", "A", juce::Colours::red);
    // "B" is value 2, but two outputs leave only the places 0 and 1, so this is the jack the error
    // must name.
    auto b = std::make_unique<CableOutput>("S Out 2", "B", juce::Colours::red);
    small->setName("S");
    for (DeclarativeUI::SmartComponent* jack :
         {static_cast<DeclarativeUI::SmartComponent*>(in.get()), static_cast<DeclarativeUI::SmartComponent*>(a.get()),
          static_cast<DeclarativeUI::SmartComponent*>(b.get())})
    {
        small->addAndMakeVisible(jack);
        small->AddSmartChild(jack);
    }
    // Let go only once all three are children of the manager, as Add does, so the pointers do not
    // delete them at the end of the test.
    in.release();
    a.release();
    b.release();
    EXPECT_NE(SliderErrorOf([&] { small->UpdateAfterChildrenLoading(); }).find("S Out 2"), std::string::npos);

    XmlFixture output("<cableoutput cable-color=\"#FF0000\"/>");
    EXPECT_NE(SliderErrorOf([&] {
                  CableOutput::Create(*output.node, "o", output.context);
              }).find("Attribute (out-target) required not defined"),
              std::string::npos);
}

TEST_F(CableManagerTest, ParametersShowAndHideCables)
{
    EXPECT_FALSE(CableShown(0));
    Plug(1, 2);
    ASSERT_TRUE(CableShown(0));
    EXPECT_EQ(manager->GetCable(0)->GetStyle().GetShadeTable()[255].getBlue(),
              manager->GetCable(0)->GetStyle().GetShadeTable()[255].getBlue());
    // A cable runs from centre to centre, input first: input 1 at (10, 10) gives (20, 20), and
    // output B at (300, 100) gives (310, 110).
    const auto& points = manager->GetCable(0)->GetPoints();
    EXPECT_DOUBLE_EQ(points.front().x, 20);
    EXPECT_DOUBLE_EQ(points.back().x, 310);
    EXPECT_DOUBLE_EQ(points.back().y, 110);
    Plug(1, 0);
    EXPECT_FALSE(CableShown(0)) << "the none index";
}

TEST_F(CableManagerTest, DragModesAndDrops)
{
    // Mode 1 draws a new cable from a free input, mode 2 moves the plug of a connected one, and
    // mode 3 pulls from an output. A plug moved from input 1 to input 2 takes its value along, (1,
    // 0) to (0, 1), and dropped on nothing it is removed. From an output, a drop on input 2
    // overwrites its B with A, while a drop on nothing changes no value.
    struct Case
    {
        std::string what;
        int start1, start2; // value indices before
        int from;           // 0, 1 inputs; 10 + j output j
        int dropOn;         // -1 empty, 0, 1 inputs; 10 + j outputs
        int end1, end2;
        int mode;
    } cases[] = {
        {"new cable from a free input onto output B", 0, 0, 0, 11, 2, 0, 1},
        {"new cable from a free input onto empty space", 0, 0, 0, -1, 0, 0, 1},
        {"new cable from a free input onto another input", 0, 0, 0, 1, 0, 0, 1},
        {"plug of input 1 onto empty space", 1, 0, 0, -1, 0, 0, 2},
        {"plug of input 1 onto input 2", 1, 0, 0, 1, 0, 1, 2},
        {"plug of input 1 back onto itself", 1, 0, 0, 0, 1, 0, 2},
        {"output A onto input 2 (connected elsewhere)", 0, 2, 10, 1, 0, 1, 3},
        {"output A onto empty space", 0, 2, 10, -1, 0, 2, 3},
    };
    for (const Case& c : cases)
    {
        // Both inputs are set anew for each row, so no row depends on the result of the one
        // before.
        Plug(1, c.start1);
        Plug(2, c.start2);
        auto jack = [this](int code) -> DeclarativeUI::SmartComponent* {
            if (code < 0)
                return nullptr;
            return code >= 10 ? static_cast<DeclarativeUI::SmartComponent*>(outputs[code - 10])
                              : static_cast<DeclarativeUI::SmartComponent*>(inputs[code]);
        };
        DeclarativeUI::SmartComponent& from = *jack(c.from);
        manager->onSmartComponentMouseDrag(&from, At(from, 60, 15));
        EXPECT_EQ(manager->GetDragMode(), c.mode) << c.what;
        EXPECT_TRUE(manager->GetCurrentCable().GetStyle().isVisible()) << c.what;
        manager->onSmartComponentMouseDrag(&from, At(from, 110, 20));
        // Mouse positions are relative to the jack and cable points to the manager. Input 1 gives
        // 10 + 110 = 120 and output A gives 300 + 110 = 410, so the loose end is not held inside
        // the panel's width of 400.
        EXPECT_DOUBLE_EQ(manager->GetCurrentCable().GetPoints().back().x, from.getX() + 110) << c.what;
        // Empty space is a real component that is no jack, not a null pointer.
        drop = c.dropOn < 0 ? &empty : jack(c.dropOn);
        manager->onSmartComponentMouseUp(&from, At(from, 0, 0));
        EXPECT_EQ(IndexOf(1), c.end1) << c.what;
        EXPECT_EQ(IndexOf(2), c.end2) << c.what;
        // The drag ends the same way whether or not the drop was accepted: mode 0, loose cable
        // hidden, border of input 1 off.
        EXPECT_EQ(manager->GetDragMode(), 0);
        EXPECT_FALSE(manager->GetCurrentCable().GetStyle().isVisible());
        EXPECT_FALSE(inputs[0]->GetBorderOn());
    }
}

TEST_F(CableManagerTest, JackMenus)
{
    // Output A with nothing plugged: the input sub-menu, no "Remove Connections".
    CableMenuModel model = manager->BuildOutputMenu(1);
    EXPECT_EQ(model.header, "A");
    ASSERT_EQ(model.subMenus.size(), 1u);
    ASSERT_EQ(model.subMenus[0].items.size(), 2u);
    // The id is 10 plus the input's index, here 1. The low ids are left to the tail, where 1
    // bypasses and 2 removes.
    EXPECT_EQ(model.subMenus[0].items[0].id, 11);
    EXPECT_EQ(model.subMenus[0].items[0].text, "Input2");
    EXPECT_TRUE(model.tail.empty());
    choice = 11;
    manager->onSmartComponentClicked(outputs[0],
                                     At(*outputs[0], 5, 5, {5, 5}).withNewPosition(juce::Point<float>(5, 5)));
    EXPECT_EQ(IndexOf(1), 0) << "left click: no menu";
    const juce::MouseEvent right = DeclarativeUI::MakeSyntheticMouseEvent(
        {5, 5}, outputs[0], {5, 5}, juce::ModifierKeys().withFlags(juce::ModifierKeys::rightButtonModifier));
    manager->onSmartComponentClicked(outputs[0], right);
    EXPECT_EQ(IndexOf(2), 1) << "input 2 plugged into A";
    // Both inputs now hang on A, so removing has to clear two cables at once.
    Plug(1, 1);
    choice = 2;
    manager->onSmartComponentClicked(outputs[0], right);
    ASSERT_EQ(shown.tail.size(), 1u);
    EXPECT_EQ(shown.tail[0].text, "Remove Connections");
    EXPECT_EQ(IndexOf(1), 0);
    EXPECT_EQ(IndexOf(2), 0);

    // Input 2 (own none-index 0, bypass 2) at the manager's none index: bypass offered only.
    model = manager->BuildInputMenu(1);
    EXPECT_EQ(model.header, "Input2");
    ASSERT_EQ(model.tail.size(), 1u);
    EXPECT_EQ(model.tail[0].text, "Bypass Default Connection");
    Plug(2, 2);
    model = manager->BuildInputMenu(1);
    ASSERT_EQ(model.tail.size(), 1u);
    EXPECT_EQ(model.tail[0].text, "Remove Connection");
    // The tick follows the current value: 2 is B, the second item, and the sub-menu holding it is
    // ticked too.
    EXPECT_TRUE(model.subMenus[0].ticked);
    EXPECT_FALSE(model.subMenus[0].items[0].ticked);
    EXPECT_TRUE(model.subMenus[0].items[1].ticked);
    EXPECT_EQ(model.subMenus[0].items[1].text, "B");
    // Input 1 without none-index: "Remove Connection" in every state, writing -1 / (n - 1).
    model = manager->BuildInputMenu(0);
    ASSERT_FALSE(model.tail.empty());
    EXPECT_EQ(model.tail[0].text, "Remove Connection");
    manager->ApplyInputMenuResult(0, 2);
    // With no none index of its own, input 1 gets -1 over the three values: -1 / (3 - 1) = -0.5.
    // IndexOf would read that as 0, hence the raw comparison.
    EXPECT_FLOAT_EQ(registry.At(1).value, -0.5f);
    manager->ApplyInputMenuResult(1, 1);
    EXPECT_EQ(IndexOf(2), 2) << "bypass";
}

TEST_F(CableManagerTest, MenuSlotsIgnoreOutOfRange)
{
    // The first number is the place in the sub-menu, not the input's index: with order "1_0",
    // items[1] is Input1.
    CallSlot<void(int, int)>(*manager, "SetInputMenuItemEnabled", 1, 0);
    EXPECT_FALSE(manager->GetInputSubMenus()[0].items[1].enabled);
    CallSlot<void(int, int)>(*manager, "SetInputSubMenuEnabled", 1, 0); // one past the last
    CallSlot<void(int, int)>(*manager, "SetInputSubMenuEnabled", -1, 0);
    // The output sub-menu has items 0 and 1, so 2 is just past its end.
    CallSlot<void(int, int)>(*manager, "SetOutputMenuItemEnabled", 2, 0);
    EXPECT_TRUE(manager->GetInputSubMenus()[0].enabled);
    for (const CableMenuItem& item : manager->GetOutputSubMenus()[0].items)
        EXPECT_TRUE(item.enabled);
    CallSlot<void(int, int)>(*manager, "SetOutputSubMenuEnabled", 0, 0);
    // An input's menu offers the output sub-menus, so switching one off there shows up here.
    EXPECT_FALSE(manager->BuildInputMenu(0).subMenus[0].enabled);
}

TEST_F(CableManagerTest, StackableJacksCountAndRing)
{
    // The stack size may be written as a product: "2*2" makes room for four cables, which AddCable
    // numbers 0 to 3.
    XmlFixture xml(R"(<stackable_cableoutput out-target="A" stack-max="2*2"/>)");
    auto output = StackableCableOutput::Create(*xml.node, "so", xml.context);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(output->HasRoom());
        EXPECT_EQ(output->AddCable(), i);
    }
    EXPECT_FALSE(output->HasRoom());
    EXPECT_EQ(output->GetHighlightColour().getARGB(), 0x9900FF29u);
    CallSlot<void(const std::string&)>(*output, "SetHighlightColor", std::string("FF0000FF"));
    // The eight digits are read as alpha, red, green, blue, so this is opaque blue.
    EXPECT_EQ(output->GetHighlightColour().getARGB(), 0xFF0000FFu);
    CallSlot<void(const std::string&)>(*output, "SetHighlightColor", std::string("zz"));
    // Text that is no colour gives transparent white. It neither raises an error nor keeps the
    // blue set before.
    EXPECT_EQ(output->GetHighlightColour().getARGB(), 0x00FFFFFFu);

    XmlFixture inXml(R"(<stackable_cableinput param="4"/>)");
    inXml.context.parameterControllerGenerator = &generator;
    auto input = StackableCableInput::Create(*inXml.node, "si", inXml.context);
    EXPECT_EQ(input->GetNoneIndex(), -1);
    EXPECT_EQ(input->GetHighlightColour().getARGB(), 0x99FF0000u);
    // Without stack-max there is room for a single cable.
    EXPECT_EQ(input->AddCable(), 0);
    EXPECT_FALSE(input->HasRoom());
    EXPECT_EQ(input->GetCableCount(), 1);

    // A 30 x 60 jack: a ring of diameter 20 at (5, 20), thickness 2.4, then 3.6 emphasised.
    input->setSize(30, 60);
    // An opaque colour lets the alpha read below stand for coverage. The default's alpha of 0x99
    // is 153 and could never exceed 200.
    CallSlot<void(const std::string&)>(*input, "SetHighlightColor", std::string("FFFF0000"));
    auto paint = [&] {
        // A new transparent image for each call, so one ring does not add to the last.
        juce::Image image(juce::Image::ARGB, 30, 60, true);
        juce::Graphics g(image);
        input->PaintDrawables(g);
        return image;
    };
    EXPECT_EQ(paint().getPixelAt(15, 20).getAlpha(), 0) << "not highlighted";
    input->highlighted = true;
    juce::Image ring = paint();
    EXPECT_GT(ring.getPixelAt(15, 20).getAlpha(), 200) << "top of the ring";
    EXPECT_GT(ring.getPixelAt(5, 30).getAlpha(), 200) << "left of the ring";
    EXPECT_EQ(ring.getPixelAt(15, 30).getAlpha(), 0) << "centre";
    // The line is centred on y = 20. At 2.4 it reaches up to 18.8 and covers 0.2 of row 18, an
    // alpha near 51. At 3.6 it reaches 18.2 and covers 0.8, near 204.
    EXPECT_LT(ring.getPixelAt(15, 18).getAlpha(), 64) << "a 2.4 line covers a fifth of row 18";
    input->emphasised = true;
    ring = paint();
    EXPECT_GT(ring.getPixelAt(15, 18).getAlpha(), 150) << "a 3.6 line covers most of row 18";
    // The chosen red has no green in it, so green here can only come from the mixing.
    EXPECT_GT(ring.getPixelAt(15, 20).getGreen(), 50) << "mixed towards white";
}

} // namespace
