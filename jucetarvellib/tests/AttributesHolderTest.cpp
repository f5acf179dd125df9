// Attribute tables: inheritance of entries, prefixed member tables, constants, and copying
// attribute values between objects of one class or of two classes.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/graphics/AttributesHolder.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;

// A small holder whose setters count their calls, so that a copy shows what it wrote.
class Knob : public AttributesHolder
{
public:
    // The table is built on the first call and shared by all objects of the class. Its entries
    // therefore hold member functions, and the object is supplied when a value is read or written.
    const AttributeTable& GetAttributeDescriptors() const override
    {
        static const AttributeTable table = [] {
            AttributeTable t("knob");
            t.AddAccessors<Knob>("size", 0.0f, &Knob::GetSize, &Knob::SetSize);
            t.AddAccessors<Knob>("steps", 0, &Knob::GetSteps, &Knob::SetSteps);
            t.AddAccessors<Knob>("color", juce::Colour(0x00FFFFFFu), &Knob::GetColour, &Knob::SetColour);
            t.AddAccessors<Knob>("name", std::string(), &Knob::GetName, &Knob::SetName);
            // Changes the entry added just above, so it has to come after that AddAccessors call.
            t.descriptors["name"].flags = AttributeFlagNotCopied;
            t.AddConstant("kind", AttributeValue(std::string("rotary")));
            return t;
        }();
        return table;
    }

    float GetSize() const { return size; }
    // The comma operator stores the value and counts the call in one statement. Assigning the
    // public field directly bypasses the count, which the tests use to prepare objects.
    void SetSize(float value) { size = value, ++writes; }
    int32_t GetSteps() const { return steps; }
    void SetSteps(int32_t value) { steps = value, ++writes; }
    juce::Colour GetColour() const { return colour; }
    void SetColour(juce::Colour value) { colour = value, ++writes; }
    std::string GetName() const { return name; }
    void SetName(const std::string& value) { name = value, ++writes; }

    float size = 0.0f;
    int32_t steps = 0;
    juce::Colour colour;
    std::string name;
    // Counts setter calls, so a redundant write of an equal value shows up even though the field
    // looks the same.
    int writes = 0;
};

// Another class: "size" with the same type, "steps" with another type, its own "color" slot
// reached through a prefixed member table.
class Panel : public AttributesHolder
{
public:
    const AttributeTable& GetAttributeDescriptors() const override
    {
        // The inner table comes in as a parameter because the lambda captures nothing. It is taken
        // from the first Panel that asks, which is enough since a Knob returns the same static
        // table for every object.
        static const AttributeTable table = [](const AttributeTable& innerTable) {
            AttributeTable t("panel");
            t.AddAccessors<Panel>("size", 0.0f, &Panel::GetSize, &Panel::SetSize);
            t.AddAccessors<Panel>("steps", false, &Panel::GetSteps, &Panel::SetSteps);
            // Maps the outer object to the member that owns the entries. The cast is valid only
            // when the holder really is a Panel.
            t.AddPrefixed(
                "inner-", [](AttributesHolder& h) -> AttributesHolder& { return static_cast<Panel&>(h).inner; },
                innerTable);
            return t;
        }(inner.GetAttributeDescriptors());
        return table;
    }

    float GetSize() const { return size; }
    void SetSize(float value) { size = value; }
    bool GetSteps() const { return steps; }
    void SetSteps(bool value) { steps = value; }

    float size = 0.0f;
    bool steps = true;
    Knob inner;
};

// A derived table keeps the base entries and replaces the one it redefines.
class BigKnob : public Knob
{
public:
    const AttributeTable& GetAttributeDescriptors() const override
    {
        static const AttributeTable table = [](const AttributeTable& base) {
            // Starts from a copy of the base entries under a new type name, so the base table
            // stays unchanged.
            AttributeTable t(base, "bigknob");
            // Takes the place of the accessor entry of the same name. Knob::SetSteps is then no
            // longer reachable through this table, though it can still be called directly.
            t.AddConstant("steps", AttributeValue(int64_t{128}));
            return t;
        }(Knob::GetAttributeDescriptors());
        return table;
    }
};

TEST(AttributesHolderTest, CopyBetweenObjectsOfOneClassWritesOnlyWhatDiffers)
{
    Knob source, target;
    // Fields are set directly to keep the write counts at zero until the copy.
    source.size = 2.5f;
    // Equal to the target's initial value on purpose, so that a copy without comparison would
    // raise the count to 3.
    source.steps = 0;
    source.colour = juce::Colour(0xFF102030u);
    source.name = "source";
    target.name = "target";

    target.CopyAttributesFrom(source);

    EXPECT_FLOAT_EQ(target.size, 2.5f);
    EXPECT_EQ(target.colour, juce::Colour(0xFF102030u));
    EXPECT_EQ(target.name, "target") << "NotCopied entries keep their value";
    EXPECT_EQ(target.writes, 2) << "equal steps and the constant are not written";
    EXPECT_EQ(target.GetAttributeValue("kind").ToStringChecked(), "rotary");
}

TEST(AttributesHolderTest, CopyFromAnotherClassTakesSharedNamesOfEqualType)
{
    Panel source;
    source.size = 7.0f;
    source.steps = true;
    Knob target;
    // Chosen to differ from both 0 and 1, so a bool wrongly converted and copied into it would be
    // noticed.
    target.steps = 3;

    target.CopyAttributesFrom(source);

    EXPECT_FLOAT_EQ(target.size, 7.0f);
    EXPECT_EQ(target.steps, 3) << "bool in one table, int in the other";
    // Only size qualifies: Panel offers the colour as "inner-color", which is a different name
    // from "color".
    EXPECT_EQ(target.writes, 1);
}

TEST(AttributesHolderTest, PrefixedEntriesReachTheMember)
{
    Panel panel;
    const AttributeTable& table = panel.GetAttributeDescriptors();
    // The prefix changes only the name; the type and flags of the member's entry are carried over.
    EXPECT_EQ(GetAttributeDescriptorByName(table, "inner-color").type, AttributeType::Colour);
    EXPECT_EQ(GetAttributeDescriptorByName(table, "inner-name").flags, AttributeFlagNotCopied);

    panel.SetAttributeValue("inner-steps", AttributeValue(int64_t{12}));
    panel.SetAttributeValue("inner-color", AttributeValue(juce::Colour(0xFF00FF00u)));
    EXPECT_EQ(panel.inner.steps, 12);
    EXPECT_EQ(panel.GetAttributeValue("inner-color").ToColourChecked(), juce::Colour(0xFF00FF00u));
    // Text is not parsed into an int, and the conversion throws before the setter runs, so the
    // earlier 12 must survive.
    EXPECT_THROW(panel.SetAttributeValue("inner-steps", AttributeValue(std::string("12"))), std::invalid_argument);
    EXPECT_EQ(panel.inner.steps, 12);
}

TEST(AttributesHolderTest, DerivedTablesAndConstants)
{
    BigKnob knob;
    const AttributeTable& table = knob.GetAttributeDescriptors();
    EXPECT_EQ(table.typeName, "bigknob");
    // The five are size, steps, color, name and kind; a duplicate of steps would make six.
    EXPECT_EQ(table.descriptors.size(), 5u) << "every base entry, one replaced";
    const AttributeDescriptor& steps = GetAttributeDescriptorByName(table, "steps");
    EXPECT_EQ(steps.flags, AttributeFlagReadOnly | AttributeFlagNotCopied);
    EXPECT_EQ(steps.type, AttributeType::Int);

    // Calls the setter directly on a read-only entry: it must be callable and do nothing. The
    // constant stays 128 and the zero count shows that the base setter was not reached.
    steps.setter(knob, AttributeValue(int64_t{5}));
    EXPECT_EQ(knob.GetAttributeValue("steps").ToIntChecked(), 128);
    EXPECT_EQ(knob.writes, 0);

    // A try block rather than EXPECT_THROW, because the message is checked as well as the class.
    try
    {
        knob.GetAttributeValue("nope");
        FAIL() << "no error";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "attribute nope not found.");
    }
}

} // namespace
