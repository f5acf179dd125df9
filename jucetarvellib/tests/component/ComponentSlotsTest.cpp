// Slot names: the CamelCase conversion, which names register which slot, and the generic
// attribute slots' handling of values an attribute refuses.

#include "ComponentTestSupport.h"

#include "ImageFixtures.h"
#include "core/component/IComponentFX.h"

using namespace ComponentTest;

namespace
{
// Looks the slot up by name and calls it. Sig must match the stored function type exactly,
// including const std::string&, or the cast throws. A failed ASSERT leaves only this helper, not
// the test that called it.
template <class Sig, class... Args>
void ComponentSlotsCallSlot(SmartComponent& c, const std::string& name, Args&&... args)
{
    SignalSlotEntry entry;
    ASSERT_TRUE(c.GetSlot(name, entry)) << name;
    boost::any_cast<std::function<Sig>>(entry.value)(std::forward<Args>(args)...);
}

// Draws nothing and has empty bounds; the tests need it just to count effects and to switch one on
// and off.
class StubEffect : public IComponentFX
{
public:
    explicit StubEffect(SmartComponent& c)
        : IComponentFX(c, BehindDrawables)
    {
    }
    juce::Rectangle<int> GetEffectBounds() const override { return {}; }
    std::string GetTypeName() const override { return "stub"; }
    void Draw(juce::Graphics&) const override {}
    bool CopyToImpl(IComponentFX&) const override { return false; }
};
} // namespace

TEST(SmartComponentSlots, AttributeNameFromSlotNameHyphenatesCamelCase)
{
    // A run of capitals stays together until the capital that starts a new word: HTMLText splits
    // before the T of Text, and ABC does not split at all. A capital after a digit also starts a
    // word, so X1Y becomes x1-y.
    const std::pair<const char*, const char*> cases[] = {
        {"SetBackgroundColor", "set-background-color"},
        {"HTMLText", "html-text"},
        {"SetAlpha", "set-alpha"},
        {"BgImageHover", "bg-image-hover"},
        {"ABC", "abc"},
        {"aB", "a-b"},
        {"X1Y", "x1-y"},
        {"", ""},
    };
    for (const auto& [slot, attribute] : cases)
        EXPECT_EQ(SmartComponent::AttributeNameFromSlotName(slot), attribute) << slot;
}

TEST(SmartComponentSlots, NamesRegisterTheirSignatureOrAreRefused)
{
    SmartComponent c("knob");
    // Effect slots count from 1, so with three effects the suffixes 1 to 3 are accepted while 0
    // and 4 are refused. 01 is refused as well: the number must be written without a leading zero.
    for (int i = 0; i < 3; ++i)
        c.GetEffects().push_back(std::make_unique<StubEffect>(c));
    ComponentLog log;
    struct Case
    {
        const char* name;
        int type; // -1: refused
    };
    // Names without a slot of their own go through the attribute: SetBgImageMarginX stands for
    // bg-image-margin-x, and the attribute's type decides the signature, here a double.
    const Case cases[] = {
        {"SetText", e_void_string},
        {"SetAlpha", e_void_int},
        {"SimulateMouseClick", e_void_void},
        {"ActivateComponentFX_1", e_void_int},
        {"ActivateComponentFX_3", e_void_int},
        {"ActivateComponentFX_0", -1},
        {"ActivateComponentFX_4", -1},
        {"ActivateComponentFX_01", -1},
        {"SetAttributeInt", e_void_string_int},
        {"SetAttributeDouble", e_void_string_double},
        {"SetAttributeStr", e_void_string_string},
        {"SetAttributeColor", e_void_string_string},
        {"SetBgImageHover", e_void_string},
        {"SetFlexOrder", e_void_int},
        {"SetBgImageMarginX", e_void_double},
        {"SetDisableColor", e_void_string},
        {"SetBgImageCorners", e_void_int},
        {"Set", -1},
        {"Bogus", -1},
        {"SetNoSuchThing", -1},
    };
    for (const Case& k : cases)
    {
        SignalSlotEntry entry;
        const bool found = c.GetSlot(k.name, entry);
        EXPECT_EQ(found, k.type >= 0) << k.name;
        if (found)
        {
            EXPECT_EQ(static_cast<int>(entry.type), k.type) << k.name;
        }
    }
    // Exactly one line is expected. Set and Bogus are refused silently; only a name that turns
    // into an unknown attribute is worth a warning.
    EXPECT_EQ(log.Of("gui"), (std::vector<std::string>{"gui/warning: Slot SetNoSuchThing: attribute 'no-such-thing' "
                                                       "not found in component 'knob'"}));
}

TEST(SmartComponentSlots, EffectSlotSwitchesItsEffect)
{
    SmartComponent c("c");
    // The component takes ownership in the next line. The plain pointer is kept just to read the
    // enabled state and must not be used once the effects are cleared.
    auto* fx = new StubEffect(c);
    c.GetEffects().emplace_back(fx);
    ComponentSlotsCallSlot<void(int)>(c, "ActivateComponentFX_1", 0);
    EXPECT_FALSE(fx->IsEnabled());
    ComponentSlotsCallSlot<void(int)>(c, "ActivateComponentFX_1", 1);
    EXPECT_TRUE(fx->IsEnabled());
    c.GetEffects().clear();
    // With no effects left, a new name of this kind would be refused, but the lookup still
    // succeeds because the slot was registered by the calls above. The slot therefore has to cope
    // with an index that no longer has an effect.
    ComponentSlotsCallSlot<void(int)>(c, "ActivateComponentFX_1", 0); // the effect is gone: only repaints
}

TEST(SmartComponentSlots, RefusedAttributeValuesAreLoggedAndChangeNothing)
{
    SmartComponent c("knob");
    c.setBounds(0, 0, 40, 20);
    // Kept so that the refused call can be shown to leave the colour as it was.
    const juce::Colour disableColour = c.GetDisableColour();
    ComponentLog log;

    // Each would throw a conversion error out of the slot into JUCE's callback.
    EXPECT_NO_THROW(
        ComponentSlotsCallSlot<void(const std::string&, int)>(c, "SetAttributeInt", std::string("disable-color"), 5));
    // An integer is refused for a text attribute too; it is not turned into the string "7".
    EXPECT_NO_THROW(ComponentSlotsCallSlot<void(const std::string&, int)>(c, "SetAttributeInt", std::string("url"), 7));
    EXPECT_NO_THROW(
        ComponentSlotsCallSlot<void(const std::string&, double)>(c, "SetAttributeDouble", std::string("w"), 1e12));
    EXPECT_NO_THROW(
        ComponentSlotsCallSlot<void(const std::string&, double)>(c, "SetAttributeDouble", std::string("nope"), 1.0));
    EXPECT_EQ(c.GetDisableColour(), disableColour);
    EXPECT_EQ(c.GetURL(), "");
    EXPECT_EQ(c.getWidth(), 40);

    const std::vector<std::string> lines = log.Of("gui");
    // Stops the test before the indexed lines below if the count differs. The lines come in the
    // order of the four calls.
    ASSERT_EQ(lines.size(), 4u);
    // rfind with position 0 tests whether the line starts with the text, so the conversion error
    // that follows it is left open. The last line is compared whole because an unknown attribute
    // has no such error to report.
    EXPECT_EQ(lines[0].rfind("gui/error: Slot SetAttributeInt: attribute 'disable-color' of component knob refused "
                             "the value: ",
                             0),
              0u)
        << lines[0];
    EXPECT_EQ(lines[1].rfind("gui/error: Slot SetAttributeInt: attribute 'url'", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("gui/error: Slot SetAttributeDouble: attribute 'w'", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], "gui/error: Slot SetAttributeDouble: attribute 'nope' not found in component knob");

    ComponentSlotsCallSlot<void(const std::string&, int)>(c, "SetAttributeInt", std::string("w"), 55);
    EXPECT_EQ(c.getWidth(), 55) << "an accepted value still applies";
}

TEST(SmartComponentSlots, UnloadableImagesLeaveTheImageAttributes)
{
    GraphicsTest::ScopedResources resources("componentslots");
    GraphicsTest::WriteFile(resources.Resources() / "good.png", GraphicsTest::Png(4, 4));
    const std::string good = resources.Path("good.png");
    using TextSlot = void(const std::string&);
    SmartComponent c("c");
    // A loaded image is the starting point, so that a failed change can be told from an attribute
    // that was never set.
    ASSERT_TRUE(c.SetImageAttribute("bg-image", good, true));

    ComponentSlotsCallSlot<TextSlot>(c, "SetBackgroundImage", std::string("missing.png"));
    EXPECT_EQ(c.GetStringAttribute("bg-image"), good);
    ComponentSlotsCallSlot<TextSlot>(c, "SetBackgroundAndHoverImages", std::string("missing.png"));
    EXPECT_EQ(c.GetStringAttribute("bg-image"), good);
    EXPECT_FALSE(c.HasAttribute("bg-image-hover")) << "the hover image follows only a loaded one";
    // Here no earlier image exists, and the failed load must not leave an attribute with the
    // missing name behind.
    ComponentSlotsCallSlot<TextSlot>(c, "SetImage", std::string("missing.png"));
    EXPECT_FALSE(c.HasAttribute("image"));

    ComponentSlotsCallSlot<TextSlot>(c, "SetBackgroundAndHoverImages", std::string("good.png"));
    // The slot is given a bare file name, but the attribute holds the full path of the image found
    // in the resource folder.
    EXPECT_EQ(c.GetStringAttribute("bg-image-hover"), good);
    // An empty name removes the background image instead of counting as a failed load. The hover
    // image set by the combined slot is a separate attribute and stays.
    ComponentSlotsCallSlot<TextSlot>(c, "SetBackgroundImage", std::string());
    EXPECT_FALSE(c.HasAttribute("bg-image"));
    EXPECT_TRUE(c.HasAttribute("bg-image-hover"));
}
