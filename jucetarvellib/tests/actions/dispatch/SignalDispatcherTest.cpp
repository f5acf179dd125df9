// The signal dispatcher built from descriptions: its modes, its sending and its errors.
#include "BehaviourFixture.h"

#include "core/actions/dispatch/SignalDispatcher.h"

namespace
{

using namespace BehaviourTest;

// Three recording components are enough to tell a target reached by index from one reached because
// all of them are.
const std::string kSignalDispatcherRecs =
    R"(<rec title="A" x="0" y="0" w="10" h="10"/><rec title="B" x="0" y="0" w="10" h="10"/>
                             <rec title="C" x="0" y="0" w="10" h="10"/>)";

class SignalDispatcherTest : public BehaviourFixture
{
protected:
    // This overload hides the fixture's Build, so tests that need the general form call it with
    // the class name. The description must declare a dispatcher titled D, which is the one
    // returned.
    SignalDispatcher& Build(const std::string& dispatcher)
    {
        EXPECT_TRUE(BehaviourFixture::Build(kSignalDispatcherRecs, dispatcher));
        auto* d = Action<SignalDispatcher>("D");
        EXPECT_NE(d, nullptr);
        return *d;
    }
};

TEST_F(SignalDispatcherTest, AdapterArgumentsShapeTheInputAndLeaveTheMode)
{
    // The arguments after the slot name shape what the signal passes on: $1 is the emitted int and
    // 2 is a constant used as the target index. The 7 from A therefore goes only to the third
    // target, C. The raw string uses the x delimiter because the attribute ends in a parenthesis
    // and a quote.
    SignalDispatcher& d = Build(R"x(<signal_dispatcher title="D" slot_transfered="TransfertIntToChildren($1, 2)"
        signal="FireInt" src="A"><target title="A" slot="Int"/><target title="B" slot="Int"/>
        <target title="C" slot="Int"/></signal_dispatcher>)x");
    // The mode is the bare slot name, without the argument list.
    EXPECT_EQ(d.GetMode(), "TransfertIntToChildren");
    Rec("A")->fireInt(7);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"C.Int(7)"});

    // A closing parenthesis with no opening one is not taken as an argument list. It stays part of
    // the name, which then matches no mode.
    EXPECT_EQ(
        BuildError(kSignalDispatcherRecs, R"x(<signal_dispatcher title="D" slot_transfered="TransfertIntToChildren)">
        <target title="A" slot="Int"/></signal_dispatcher>)x"),
        "The SignalDispatcher D cannot handle slot TransfertIntToChildren)");
}

TEST_F(SignalDispatcherTest, TransfertReachesTheIndexedTargetAndCountsEmptyOnes)
{
    ErrorLog log;
    // The empty target keeps its place in the numbering: index 0 is A, 1 is empty and 2 is B.
    // Index 1 sends nothing and logs nothing, while 3 is beyond the list and logs an error.
    SignalDispatcher& d = Build(R"(<signal_dispatcher title="D" slot_transfered="TransfertVoidToChildren">
        <target title="A" slot="Void"/><target/><target title="B" slot="Void"/></signal_dispatcher>)");
    for (int index : {0, 1, 2, 3})
        Call<void(int)>(d, "TransfertVoidToChildren", index);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"A.Void()", "B.Void()"}));
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"gui/error: The SignalDispatcher D doesnt have children index 3"});

    // The private signals are numbered over the targets that are not empty.
    EXPECT_TRUE(SignalConnector(&d, Rec("A")).IsConnected("__1", "Void"));
    // B has target index 2 but also signal number 2, because signals count from 1 and pass over
    // the empty target. The two numberings must not be mixed up.
    EXPECT_TRUE(SignalConnector(&d, Rec("B")).IsConnected("__2", "Void"));
    ASSERT_EQ(d.GetTargets().size(), 3u);
    // The empty target stays in the list with a null component, so code that walks the targets has
    // to check for it.
    EXPECT_EQ(d.GetTargets()[1].target, nullptr);
}

TEST_F(SignalDispatcherTest, GeneratedAddIdxSlotsSendTheirIndex)
{
    // The count is an expression, so 2*3 gives six slots with the suffixes 0 to 5. Each slot adds
    // its own suffix as the last argument: Void_AddIdx_4 sends 4, and String_AddIdx_1 turns x into
    // x and 1.
    SignalDispatcher& d = Build(R"(<signal_dispatcher title="D" slot_transfered="Void_AddIdx" nb-generated-slots="2*3">
        <target title="A" slot="Int"/></signal_dispatcher>
        <signal_dispatcher title="S" slot_transfered="String_AddIdx" nb-generated-slots="2">
        <target title="B" slot="StringInt"/></signal_dispatcher>
        <signal_dispatcher title="E" slot_transfered="Double_AddIdx" nb-generated-slots="1"/>
        <signal_dispatcher title="N" slot_transfered="Double_AddIdx" nb-generated-slots="-2"/>)");
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(d.HasSlot("Void_AddIdx_" + std::to_string(i))) << i;
    EXPECT_FALSE(d.HasSlot("Void_AddIdx_6"));
    Call<void()>(d, "Void_AddIdx_4");
    Call<void(const std::string&)>(*Action<SignalDispatcher>("S"), "String_AddIdx_1", std::string("x"));
    // Without a target a generated slot sends nowhere; a negative count generates none.
    Call<void(double)>(*Action<SignalDispatcher>("E"), "Double_AddIdx_0", 1.5);
    EXPECT_FALSE(Action<SignalDispatcher>("N")->HasSlot("Double_AddIdx_0"));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"A.Int(4)", "B.StringInt(x,1)"}));
}

// The same four steps run on three dispatchers with two inputs each. They differ only in when a
// result is sent and in what is sent.
TEST_F(SignalDispatcherTest, AndSignalsOnChangesUnlessAlwaysEvaluating)
{
    struct Step
    {
        const char* slot;
        int value;
    };
    // The results are 0, 1, 1, 1. After And_0 the second input is still 0. Any value other than 0
    // counts as true, so 7 and 3 are the same input, and AndNot_0 stores the opposite of 0, which
    // leaves input 0 true.
    const std::vector<Step> steps{{"And_0", 1}, {"And_1", 7}, {"And_1", 3}, {"AndNot_0", 0}};
    SignalDispatcher& d = Build(R"(<signal_dispatcher title="D" slot_transfered="And" nb-generated-slots="2">
        <target title="A" slot="Int"/><target title="B" slot="Int"/></signal_dispatcher>
        <signal_dispatcher title="E" slot_transfered="And" nb-generated-slots="2" always-evaluate-and-signal="1">
        <target title="C" slot="Int"/></signal_dispatcher>
        <signal_dispatcher title="V" slot_transfered="AndVoid" nb-generated-slots="2">
        <target title="C" slot="Void"/></signal_dispatcher>)");
    for (const Step& step : steps)
        Call<void(int)>(d, step.slot, step.value);
    // The first evaluation is sent even though it is 0. After that only the change to 1 is sent,
    // and each sending reaches every target before the next one.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"A.Int(0)", "B.Int(0)", "A.Int(1)", "B.Int(1)"}));

    for (const Step& step : steps)
        Call<void(int)>(*Action<SignalDispatcher>("E"), step.slot, step.value);
    // With always-evaluate-and-signal each step sends its result, changed or not, so the four
    // steps give four calls.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"C.Int(0)", "C.Int(1)", "C.Int(1)", "C.Int(1)"}));

    // AndVoid: only the sent evaluations whose result is 1 reach the targets.
    SignalDispatcher& v = *Action<SignalDispatcher>("V");
    for (const Step& step : steps)
        Call<void(int)>(v, step.slot, step.value);
    // Setting input 0 to 0 changes the result to 0, which gives the target no call. Setting it
    // back to 1 changes it again and causes the second call; the first came from the second step
    // above.
    Call<void(int)>(v, "And_0", 0);
    Call<void(int)>(v, "And_0", 1);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"C.Void()", "C.Void()"}));
}

TEST_F(SignalDispatcherTest, OrAndDropModes)
{
    // Or needs one true input. Unlike most modes, DropStringInt accepts an arguments attribute;
    // its slot takes a string and an int and passes neither on.
    Build(R"(<signal_dispatcher title="D" slot_transfered="Or" nb-generated-slots="2">
        <target title="A" slot="Int"/></signal_dispatcher>
        <signal_dispatcher title="P" slot_transfered="DropStringInt" arguments="x">
        <target title="B" slot="Void"/></signal_dispatcher>)");
    SignalDispatcher& d = *Action<SignalDispatcher>("D");
    Call<void(int)>(d, "Or_1", 1);
    Call<void(int)>(d, "OrNot_0", 0);
    // Input 0 became true through OrNot_0 with 0, so clearing input 1 leaves the result at 1. Only
    // the first of the three calls changes it, hence the single A.Int(1).
    Call<void(int)>(d, "Or_1", 0);
    Call<void(const std::string&, int)>(*Action<SignalDispatcher>("P"), "DropStringInt", std::string("a"), 3);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"A.Int(1)", "B.Void()"}));
}

TEST_F(SignalDispatcherTest, ReindexMapsIndexesThroughTheTable)
{
    ErrorLog log;
    // The position in the arguments list is the incoming index and the entry is what is sent
    // instead. In 3,_,7 index 0 gives 3, index 2 gives 7, and the underscore drops index 1 without
    // an error.
    SignalDispatcher& d = Build(R"(<signal_dispatcher title="D" slot_transfered="ReindexVoid" arguments="3,_,7">
        <target title="A" slot="Int"/></signal_dispatcher>
        <signal_dispatcher title="F" slot_transfered="ReindexInt1" arguments="5">
        <target title="B" slot="IntInt"/></signal_dispatcher>
        <signal_dispatcher title="N" slot_transfered="ReindexInt2" arguments="4"/>)");
    for (int index : {0, 1, 2, 3, -1})
        Call<void(int)>(d, "ReindexVoid", index);
    // ReindexInt1 maps its first int and passes the second through, so 0 and 9 become 5 and 9.
    // ReindexInt2 takes the index from its second int, which is why the error for N names 0 and
    // not 9.
    Call<void(int, int)>(*Action<SignalDispatcher>("F"), "ReindexInt1", 0, 9);
    Call<void(int, int)>(*Action<SignalDispatcher>("F"), "ReindexInt1", 1, 9);
    Call<void(int, int)>(*Action<SignalDispatcher>("N"), "ReindexInt2", 9, 0);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"A.Int(3)", "A.Int(7)", "B.IntInt(5,9)"}));
    // The index is reported as an unsigned 64-bit number, so -1 appears as 18446744073709551615.
    // One range check therefore covers negative and too large indexes.
    EXPECT_EQ(log.Errors(),
              (std::vector<std::string>{
                  "gui/error: Index 3 out of range for SignalDispatcher D in Reindex mode.",
                  "gui/error: Index 18446744073709551615 out of range for SignalDispatcher D in Reindex mode.",
                  "gui/error: Index 1 out of range for SignalDispatcher F in Reindex_IdxFirst mode.",
                  "gui/error: Index 0 out of range for SignalDispatcher N in Reindex mode.",
              }));
}

TEST_F(SignalDispatcherTest, DisabledDispatcherStoresAndReemitSendsTheLastValue)
{
    SignalDispatcher& d = Build(R"(<signal_dispatcher title="D" slot_transfered="SignalAllInt">
        <target title="A" slot="Int"/><target title="B" slot="Int"/></signal_dispatcher>)");
    // Nothing has been sent yet, so Reemit has no value to repeat. The empty list two lines
    // further down covers this call as well as the disabled one.
    Call<void()>(d, "Reemit");
    Call<void(int)>(d, "Enable", 0);
    Call<void(int)>(d, "SignalAllInt", 5);
    EXPECT_TRUE(TakeCalls().empty());
    // The 5 received while disabled was kept. After enabling, it reaches each target once.
    Call<void(int)>(d, "Enable", 1);
    Call<void()>(d, "Reemit");
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"A.Int(5)", "B.Int(5)"}));
}

TEST_F(SignalDispatcherTest, CodeBuildsAnInternalDispatcher)
{
    // The description has no actions and is built only for its components, which must exist before
    // the dispatcher can point to them.
    ASSERT_TRUE(BehaviourFixture::Build(kSignalDispatcherRecs, ""));
    // The dispatcher is a local object and not known to the builder. It is destroyed at the end of
    // the test, before the fixture's components.
    SignalDispatcher d("inner", "SignalAllString", 0, {});
    d.GetTargets().emplace_back(Rec("C"), "C", "String");
    // A target's slot text may carry arguments too: $1 is the string sent and 4 is a constant, so
    // A receives both while C gets the string alone.
    d.GetTargets().emplace_back(Rec("A"), "A", "StringInt($1, 4)");
    // The targets are filled in first, so that the slots are generated and connected with both of
    // them in place.
    d.GenerateSlots();
    Call<void(const std::string&)>(d, "SignalAllString", std::string("hi"));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"C.String(hi)", "A.StringInt(hi,4)"}));
}

TEST_F(SignalDispatcherTest, DeclarationErrors)
{
    // Wraps attributes and children in a dispatcher titled D, so each case shows only what is
    // wrong with it. Left out, the children are empty.
    const auto d = [](const std::string& attributes, const std::string& children = {}) {
        return "<signal_dispatcher title=\"D\" " + attributes + ">" + children + "</signal_dispatcher>";
    };
    // A valid target, used where the error has to come from the attributes and not from the
    // children.
    const std::string a = R"(<target title="A" slot="Int"/>)";
    // The mouse dispatcher M is declared first so that the title is found and the failure is about
    // its lack of slots. The arguments list is split at the commas without trimming, so the entry
    // after 3 is a space and 7 and is refused. A minus sign is refused as well, so an entry is
    // either digits or an underscore.
    const std::vector<std::pair<std::string, std::string>> cases{
        {d(R"(slot_transfered="SignalAllInt")", "<aim/>"), "[SIGNAL DISPATCHER] Unknown node aim"},
        {d(R"(slot_transfered="SignalAllInt")", R"(<target slot="Int"/>)"),
         "SignalDispatcher : a child with no title can't have any attributes"},
        {d(R"(slot_transfered="SignalAllInt")", R"(<target title="Z" slot="Int"/>)"),
         "The SignalDispatcher target component \"Z\" has not been found."},
        {R"(<mouse_dispatcher title="M" mask-name="A"/>)" +
             d(R"(slot_transfered="SignalAllVoid")", R"(<target title="M" slot="Void"/>)"),
         "The SignalDispatcher target component \"M\" has no slots."},
        {d(R"(slot_transfered="SignalAllInt")", R"(<target title="A"/>)"), "Attribute (slot) required not defined"},
        {d(""), "Attribute (slot_transfered) required not defined"},
        {d(R"(slot_transfered="SignalAllInt" arguments="1")", a),
         "SignalDispatcher D: \"arguments\" are useless for slot SignalAllInt"},
        {d(R"(slot_transfered="Void_AddIdx")", a + a),
         "The SignalDispatcher D cannot have more than one child for slot Void_AddIdx"},
        {d(R"(slot_transfered="DropInt")"), "The SignalDispatcher D must have exactly one child for slot DropInt"},
        {d(R"(slot_transfered="Or" nb-generated-slots="1")"),
         "The SignalDispatcher D must have at least one child for slot Or"},
        {d(R"(slot_transfered="And")", a), "SignalDispatcher D: slot And requires a 'nb-generated-slots' attribute"},
        {d(R"(slot_transfered="DropString" nb-generated-slots="1")", R"(<target title="A" slot="Void"/>)"),
         "SignalDispatcher D: slot DropString doesn't use 'nb-generated-slots' attribute."},
        {d(R"(slot_transfered="ReindexVoid")", a),
         "SignalDispatcher D: must have an \"arguments\" attribute for slot ReindexVoid"},
        {d(R"(slot_transfered="ReindexVoid" arguments="3, 7")", a),
         "SignalDispatcher D: bad argument \" 7\"  for ReindexVoid. Expected integer or \"_\"."},
        {d(R"(slot_transfered="ReindexVoid" arguments="-1")", a),
         "SignalDispatcher D: bad argument \"-1\"  for ReindexVoid. Expected integer or \"_\"."},
        {d(R"(slot_transfered="Shout")"), "The SignalDispatcher D cannot handle slot Shout"},
        {d(R"(slot_transfered="SignalAllInt")", R"(<target title="A" slot="Nope"/>)"),
         "SignalDispatcher D: failed to connect to children slots."},
    };
    for (const auto& [actions, error] : cases)
    {
        ErrorLog log;
        EXPECT_EQ(BuildError(kSignalDispatcherRecs, actions), error) << actions;
        // No half-built dispatcher may remain under the title after an error.
        EXPECT_EQ(builder->FindAction("D"), nullptr) << actions;
    }
    // The thrown error only says that connecting failed. The log must name the mode, the slot and
    // the component, so the last case is built again here to read it.
    ErrorLog log;
    BuildError(kSignalDispatcherRecs, d(R"(slot_transfered="SignalAllInt")", R"(<target title="A" slot="Nope"/>)"));
    const std::vector<std::string> errors = log.Errors();
    // The exact line only has to be among the errors, so further messages from the failed
    // connection are allowed.
    EXPECT_NE(std::find(errors.begin(), errors.end(),
                        "gui/error: SignalDispatcher D: Can't connect SignalAllInt to slot Nope of component A"),
              errors.end());
}

} // namespace
