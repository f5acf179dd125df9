// The three discrete converters built from descriptions: value tables, the parameter binding,
// the constant and the declaration errors.
#include "BehaviourFixture.h"

#include "core/actions/converters/DiscreteConstantConverter.h"
#include "core/actions/converters/DiscreteParamConverter.h"
#include "core/actions/converters/DiscreteSignalConverter.h"

namespace
{

using namespace BehaviourTest;

// Two recording components that the converters send to. TakeCalls returns their slot calls in
// order as text such as A.Int(10), so a test can check both the target and the value.
const std::string kRecs = R"(<rec title="A" x="0" y="0" w="10" h="10"/><rec title="B" x="0" y="0" w="10" h="10"/>)";

class DiscreteConvertersTest : public BehaviourFixture
{
protected:
    DiscreteSignalConverter& Converter(const std::string& name)
    {
        auto* converter = Action<DiscreteSignalConverter>(name);
        EXPECT_NE(converter, nullptr) << name;
        return *converter;
    }
    // Convert is reached by slot name and signature, not as a C++ method, so this also requires
    // the converter to offer a slot of that name taking one int.
    void Convert(const std::string& name, int index) { Call<void(int)>(Converter(name), "Convert", index); }
};

TEST_F(DiscreteConvertersTest, ChildrenTablesConvertIndexesToTypedValues)
{
    ASSERT_TRUE(Build(kRecs, R"(
        <discrete_signal_converter title="I" type="int" signal="FireInt" src="B" dest="A" slot="Int">
            <child int="10"/><child ignore="1"/><note/><child int="10*3"/></discrete_signal_converter>
        <discrete_signal_converter title="C" type="color" dest="B" slot="String"><child color="red"/>
        </discrete_signal_converter>
        <discrete_signal_converter title="P" type="int_int_int" dest="B" slot="IntIntInt">
            <child int1="1" int2="2" int3="3"/></discrete_signal_converter>
        <discrete_signal_converter title="D" type="double_double" dest="B" slot="DoubleDouble">
            <child double1="0.5" double2="1.5"/></discrete_signal_converter>)"));
    // Index 0 sends 10 and index 2 sends 30. Index 1 is the ignored entry, and 3 and -1 lie
    // outside the table, so these three send nothing.
    for (int index : {0, 1, 2, 3, -1})
        Convert("I", index);
    // ConvertVoid takes no index and sends the whole table in order, leaving out the ignored
    // entry: 10, then 30.
    Call<void()>(Converter("I"), "ConvertVoid");
    // This enters through the connection declared by signal and src: B emits 2, and the converter
    // answers with the value at index 2, which is 30.
    Rec("B")->fireInt(2);
    Convert("C", 0);
    Convert("P", 0);
    Convert("D", 0);
    // The first two calls come from the index loop, the next two from ConvertVoid and the fifth
    // from the signal of B. The colour reaches the String slot as alpha, red, green and blue in
    // hexadecimal, so red is FFFF0000.
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{"A.Int(10)", "A.Int(30)", "A.Int(10)", "A.Int(30)", "A.Int(30)",
                                        "B.String(FFFF0000)", "B.IntIntInt(1,2,3)", "B.DoubleDouble(0.5,1.5)"}));
}

TEST_F(DiscreteConvertersTest, DisablingAndChangingChildren)
{
    ASSERT_TRUE(Build(kRecs, R"(
        <discrete_signal_converter title="E" type="string" dest="A" slot="String"/>
        <discrete_signal_converter title="S" type="string" dest="B" slot="String">
            <child string="a"/><child string="c"/><child string="d"/></discrete_signal_converter>)"));
    // Without children the index itself is sent, also while disabled.
    Call<void(int)>(Converter("E"), "SetDisabled", 1);
    Convert("E", 7);
    // Disabling S suppresses Convert(0), so the value a is not sent at all. It is replaced by b
    // before ConvertVoid runs, which is why a is absent from the expected calls.
    DiscreteSignalConverter& s = Converter("S");
    Call<void(int)>(s, "SetDisabled", 1);
    Convert("S", 0);
    Call<void(int)>(s, "SetDisabled", 0);
    Call<void(const std::string&, int)>(s, "ChangeChildValue", std::string("b"), 0);
    // Index 5 is past the three children: the change has no effect and the table does not grow, so
    // z does not appear below.
    Call<void(const std::string&, int)>(s, "ChangeChildValue", std::string("z"), 5);
    Call<void()>(s, "ConvertVoid");
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"A.String(7)", "B.String(b)", "B.String(c)", "B.String(d)"}));

    // Asking for another type's signal makes it, but only the converter's own type is sent.
    SignalSlotEntry entry;
    EXPECT_TRUE(s.GetSignal("IntChanged", entry));
    EXPECT_TRUE(SignalConnector(&s, Rec("A")).ConnectSignalToSlot("IntChanged", "Int"));
    Convert("S", 1);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"B.String(c)"});
}

TEST_F(DiscreteConvertersTest, ParamConverterFollowsAndSetsItsParameter)
{
    // With four items the index is the value times three, rounded: 0.5 gives 1.5 and so index 2,
    // the first value Q sends. N is bound to the same parameter but stays silent during the build
    // because of signal_on_param_changed.
    registry.At(5).items = {"w", "x", "y", "z"};
    registry.At(5).value = 0.5f;
    ASSERT_TRUE(Build(kRecs, R"(
        <discrete_param_converter title="Q" type="int" param="5" dest="A" slot="Int"/>
        <discrete_param_converter title="N" type="string" param="5" dest="B" slot="String"
            signal_on_param_changed="0"/>)"));
    // The current value is sent when the interface is complete.
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"A.Int(2)"});
    auto& q = *Action<DiscreteParamConverter>("Q");
    // Q declares no children, so its table is made from the parameter's four items, and an int
    // entry holds its own index.
    ASSERT_EQ(q.GetChildren().size(), 4u);
    EXPECT_EQ(q.GetChildren()[3].int1, 3);

    // Writes made during the build are dropped here, so the list checked below holds only those of
    // the three slot calls.
    registry.TakeWrites();
    // An index is written as index / (items - 1): 3 becomes 3/3 = 1, and 1 becomes 1/3, printed as
    // the float 0.333333343. Index 4 does not exist and writes nothing. Each of the two writes
    // also returns to Q as a parameter change, which makes it send 3 and then 1.
    Call<void(int)>(q, "SetParamValue", 3);
    Call<void()>(q, "SetParamValue_1");
    Call<void(int)>(q, "SetParamValue", 4);
    EXPECT_EQ(registry.TakeWrites(), (std::vector<std::string>{"5=1!", "5=0.333333343!"}));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"A.Int(3)", "A.Int(1)"}));

    // The quiet one sends its value names only when asked.
    auto& n = *Action<DiscreteParamConverter>("N");
    // The parameter still holds 1/3 from the calls on Q, which is index 1, so the string sent is
    // the second item name, x.
    Call<void()>(n, "ConvertAndSignalParam");
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"B.String(x)"});
}

TEST_F(DiscreteConvertersTest, ConstantConverterSendsItsIndexWhenConnected)
{
    // The constant may equal the number of children. K picks index 1 and sends b as soon as it is
    // connected. L has constant 3 with entries 0 to 2, which is accepted but selects no entry, so
    // it sends nothing.
    ASSERT_TRUE(Build(kRecs, R"(
        <discrete_constant_converter title="K" type="string" constant="1" dest="A" slot="String">
            <child string="a"/><child string="b"/><child string="c"/></discrete_constant_converter>
        <discrete_constant_converter title="L" type="string" constant="3" dest="A" slot="String">
            <child string="a"/><child string="b"/><child string="c"/></discrete_constant_converter>)"));
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"A.String(b)"});
}

TEST_F(DiscreteConvertersTest, DeclarationErrors)
{
    registry.At(5).items = {"w", "x", "y", "z"};
    // Parameter 6 is registered without items: it exists but is not discrete, which the param
    // converter must refuse.
    registry.At(6);
    // Three children serve two limits below: a constant of 4 is over the maximum of 3, and a param
    // converter on the four items of parameter 5 has one child too few.
    const std::string three = R"(<child string="a"/><child string="b"/><child string="c"/>)";
    // Each pair holds the actions to build and the exact error text. The int case uses 2147483648,
    // one more than the largest 32-bit int, and the string_int case gives the string but not the
    // int, since a combined type requires every part.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"(<discrete_signal_converter title="X"/>)", "Attribute (type) required not defined"},
        {R"(<discrete_signal_converter title="X" type="float"/>)",
         "[discrete_<signal/param>_converter] Unknown type float"},
        {R"(<discrete_signal_converter title="X" type="int"><child ignore="true" int="2"/></discrete_signal_converter>)",
         "[discrete_<signal/param>_converter] ignored child can't have a value."},
        {R"(<discrete_signal_converter title="X" type="string_int"><child string="a"/></discrete_signal_converter>)",
         "Attribute (int) required not defined"},
        {R"(<discrete_signal_converter title="X" type="int"><child int="2147483648"/></discrete_signal_converter>)",
         ": attribute int too big: 2147483648 (max 2147483647)"},
        {R"(<discrete_constant_converter title="X" type="string" constant="4">)" + three +
             "</discrete_constant_converter>",
         ": attribute constant too big: 4 (max 3)"},
        {R"(<discrete_constant_converter title="X" type="string" constant="-1">)" + three +
             "</discrete_constant_converter>",
         "X: attribute constant must be positive."},
        {R"(<discrete_param_converter title="X" type="int" param="6"/>)",
         "IViewControlled - The parameter P6(attached to None) should be discrete but isn't, maybe you forgot to "
         "assign an item list for this parameter."},
        {R"(<discrete_param_converter title="X" type="string" param="5">)" + three + "</discrete_param_converter>",
         "IViewControlled - The parameter P5(attached to None) have 4 discrete values but this not match to the "
         "component nb values (3)"},
        {R"(<discrete_signal_converter title="X" type="int" signal="Nothing" src="A"/>)",
         "this signal is not registered: Nothing"},
    };
    for (const auto& [actions, error] : cases)
    {
        EXPECT_EQ(BuildError(kRecs, actions), error) << actions;
        // An action whose declaration fails must not stay findable in the builder.
        EXPECT_EQ(builder->FindAction("X"), nullptr) << actions;
    }
}

} // namespace
