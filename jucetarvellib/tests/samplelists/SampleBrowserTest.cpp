// The sample browser popup built from its tag over a temporary sample root and a fake samples
// manager: the parameter layouts, what a path parameter shows, choosing, stepping, imports
// and deletions.
#include <gtest/gtest.h>

#include <fstream>

#include "MessagePump.h"
#include "rest/SampleBrowser/SampleBrowser.h"
#include "SamplesTestSupport.h"
#include "core/widgets/windows/MessagePopup.h"

namespace
{

using namespace SamplesTestSupport;

// Makes one file together with its missing parent folders. The content is a single character, not
// audio, so these tests rest on names and paths alone.
void SampleBrowserTouch(const fs::path& path)
{
    // Must come first, because an ofstream creates no folders. Folders that already exist are no
    // error, so several files can share one bank.
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

// Records the browser's text signals.
class SignalRecorder : public DeclarativeUI::Slots
{
public:
    SignalRecorder()
    {
        // The lambdas capture this recorder, so it has to stay alive as long as anything is
        // connected to its slots.
        RegisterSlot<void(const std::string&)>("Text", [this](const std::string& v) { texts.push_back(v); });
        // Folds both arguments into one string, so "Init" for slot 0 is kept as "Init@0".
        RegisterSlot<void(const std::string&, int)>(
            "TextInt", [this](const std::string& v, int i) { indexed.push_back(v + "@" + std::to_string(i)); });
        RegisterSlot<void(int)>("Int", [this](int v) { ints.push_back(v); });
    }
    std::vector<std::string> texts;
    std::vector<std::string> indexed;
    std::vector<int> ints;
};

class SampleBrowserTest : public SamplesTest
{
protected:
    void SetUp() override
    {
        SamplesTest::SetUp();
        // Two factory banks with two samples and one, and one user bank with one sample. The
        // stepping test counts on exactly these names and their order.
        for (const char* file :
             {"Factory/Kicks/k1.wav", "Factory/Kicks/k2.wav", "Factory/Snares/s1.wav", "User/My Samples/u1.wav"})
            SampleBrowserTouch(sampleRoot.Path() / file);
        // A bank without samples, made directly because SampleBrowserTouch would leave a file in
        // it. Stepping has to pass over it.
        fs::create_directories(sampleRoot.Path() / "Factory" / "Zeros");
    }

    // Wraps a list tag in the zoomable component that scrolls it. The wrapper is titled "Z" plus
    // the list's name and points to the list through attached_comp, so the two titles must stay in
    // step. Callers pass x as 0, 200 or 400, which puts the 200 wide lists side by side.
    static std::string Zoomed(const std::string& tag, const std::string& name, int x)
    {
        return R"(<zoomablecomponent x=")" + std::to_string(x) + R"(" y="0" w="200" h="300" title="Z)" + name +
               R"(" attached_comp=")" + name + R"("><)" + tag + R"( x="0" y="0" w="200" h="300" title=")" + name +
               R"("/></zoomablecomponent>)";
    }

    // params: the parameter attributes and children; extra: further attributes.
    bool BuildBrowser(const std::string& params, const std::string& extra = {}, bool userParts = true)
    {
        // params is cut at its first '>': what stands before it joins the attributes of the start
        // tag, what follows becomes child elements. So param="10"> gives one attribute and no
        // children, while a text starting with '>' gives children only. The '>' must be present,
        // even when there are no children.
        std::string text = R"(<samplebrowser title="SB" x="0" y="0" w="800" h="600" default-bank="Kicks" )"
                           R"(default-user-bank="My Samples" )" +
                           extra + " " + params.substr(0, params.find('>')) + ">";
        text += params.substr(params.find('>') + 1);
        text += Zoomed("samplebanklist", "SB_FactoryBankList", 0);
        text += Zoomed("samplelist", "SB_SampleList", 400);
        text += R"(<button x="600" y="0" w="40" h="20" title="SB_Close"/>)";
        // The user list and the two import buttons go in together, because the browser accepts all
        // three or none of them.
        if (userParts)
        {
            text += Zoomed("samplebanklist", "SB_UserBankList", 200);
            text += R"(<button x="600" y="30" w="40" h="20" title="SB_ImportFolder"/>
                       <button x="600" y="60" w="40" h="20" title="SB_ImportSample"/>)";
        }
        text += "</samplebrowser>";
        // A failed build returns before the lookups, so browser and popup then keep their former
        // values.
        if (!BuildWith(text))
            return false;
        browser = Find<SampleBrowser>("SB");
        popup = Find<MessagePopup>("MessagePopup");
        return browser != nullptr && popup != nullptr;
    }
    // One slot, path parameter 10, default sample "Init".
    void BuildSingle(const std::string& path = {}, const std::string& defaultSample = "Init")
    {
        // The parameter gets its path before the build, so the browser finds it already set when
        // it is made.
        Param(10, path);
        // ASSERT macros can only stand in a function returning void, which is why this helper is
        // void while BuildBrowser reports through a bool.
        ASSERT_TRUE(BuildBrowser(R"(param="10">)", R"(default-sample=")" + defaultSample + "\""));
        // Connected only after the build, so the recorder holds nothing from the browser's first
        // fill, only what later changes send.
        DeclarativeUI::SignalConnector connect(browser, &recorder);
        ASSERT_TRUE(connect.ConnectSignalToSlot("FileNameChanged", "Text"));
        ASSERT_TRUE(connect.ConnectSignalToSlot("FileNameChangedOnIdx", "TextInt"));
    }
    std::string P(const std::string& relative) const { return Root() + "/" + relative; }
    // Runs a slot directly by its name, without a signal. The cast needs the exact function type
    // the slot was registered with; any other type throws boost::bad_any_cast.
    void CallSlot(const std::string& name, const std::string& argument)
    {
        DeclarativeUI::SignalSlotEntry slot;
        ASSERT_TRUE(browser->GetSlot(name, slot));
        boost::any_cast<std::function<void(const std::string&)>>(slot.value)(argument);
    }
    // The same for slots without an argument, such as LoadNext and LoadPrevious.
    void CallSlot(const std::string& name)
    {
        DeclarativeUI::SignalSlotEntry slot;
        ASSERT_TRUE(browser->GetSlot(name, slot));
        boost::any_cast<std::function<void()>>(slot.value)();
    }

    // Both pointers refer to components in the built tree and are not owned here. They dangle once
    // the tree is deleted, until the next BuildBrowser sets them again.
    SampleBrowser* browser = nullptr;
    MessagePopup* popup = nullptr;
    SignalRecorder recorder;
};

TEST_F(SampleBrowserTest, ParameterLayoutsForOneTwoAndFiveIds)
{
    // One layout and what must come out of it. paths and additional are indexed by slot;
    // additional stays empty when the layout has no additional parameters.
    struct Case
    {
        std::string params;
        std::string extra;
        uint32_t slots;
        std::vector<int32_t> paths;
        std::vector<int32_t> additional;
    };
    // The ids are grouped by kind, not by slot. With five of them, 20 selects the slot, 21 and 22
    // are the paths of slots 0 and 1, and 23 and 24 their additional parameters. With two ids
    // there is no selector: 10 is the path and 11 its additional parameter.
    const std::vector<Case> cases{
        {R"(param="10">)", "", 1, {10}, {}},
        {R"(><multiple_params param="10"/><multiple_params param="11"/>)",
         R"(additional-parameters="1")",
         1,
         {10},
         {11}},
        {R"(><multiple_params param="20"/><multiple_params param="21"/><multiple_params param="22"/>)"
         R"(<multiple_params param="23"/><multiple_params param="24"/>)",
         R"(additional-parameters="true")",
         2,
         {21, 22},
         {23, 24}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.params);
        // Each case reuses the title "SB", so the former tree must go before Find can give the new
        // browser.
        root.DeleteAllSmartChildren();
        // A fresh builder over the same root; its context starts without the fake manager, which
        // is set by hand on the next line.
        sampleBuilder = std::make_unique<SampleBuilder>(registry, &presets, &midi, &root);
        sampleBuilder->GetContext().samplesManager = &manager;
        for (int32_t id : {10, 11, 21, 22, 23, 24})
            Param(id);
        // The selector is a discrete parameter: two items for two slots, and a text length of 0 so
        // that it is no data parameter.
        registry.At(20).items = {"one", "two"};
        registry.At(20).maxTextLength = 0;
        ASSERT_TRUE(BuildBrowser(c.params, R"(default-sample="Init" )" + c.extra));
        EXPECT_EQ(browser->GetSlotCount(), c.slots);
        EXPECT_EQ(browser->IsSingleSlot(), c.slots == 1);
        for (uint32_t k = 0; k < c.slots; ++k)
        {
            EXPECT_EQ(browser->PathParamId(k), c.paths[k]);
            // Without additional parameters there is no id to ask for.
            if (!c.additional.empty())
            {
                EXPECT_EQ(browser->AdditionalParamId(k), c.additional[k]);
            }
        }
    }
    // The selector must have one value per slot; a path must be a data parameter.
    registry.At(20).items = {"one", "two", "three"};
    // Three selector values stand against the two slots of the five-id layout, so the build throws
    // and ErrorOf hands back the message.
    EXPECT_EQ(
        BuilderTestSupport::ErrorOf([&] { BuildBrowser(cases[2].params, R"(default-sample="" )" + cases[2].extra); }),
        "SampleBrowser : Invalid correspondance between current slot discrete values and nb of samples.");
    // A text length of 0 makes parameter 30 something other than data, so it cannot hold a path.
    registry.At(30).maxTextLength = 0;
    EXPECT_EQ(BuilderTestSupport::ErrorOf([&] { BuildBrowser(R"(param="30">)", R"(default-sample="")"); }),
              "SampleBrowser : Sample path param must be a data.");
    manager.root.clear();
    EXPECT_EQ(BuilderTestSupport::ErrorOf([&] { BuildBrowser(R"(param="10">)", R"(default-sample="")"); }),
              "SampleBrowser : sample root folder not defined.");
    // Restored so that the next build gets past the root check and reaches the one on the user
    // parts.
    manager.root = Root();
    // The user list alone, without the import buttons.
    EXPECT_NE(
        BuilderTestSupport::ErrorOf([&] {
            // The message is made from the browser's own title, so the children expected for "SB2"
            // are SB2_UserBankList and so on. Only part of the text is compared, hence find rather
            // than equality.
            BuildWith(R"(<samplebrowser title="SB2" x="0" y="0" w="800" h="600" param="10" default-bank="K" )"
                      R"(default-sample="" default-user-bank="U">)" +
                      Zoomed("samplebanklist", "SB2_FactoryBankList", 0) +
                      Zoomed("samplebanklist", "SB2_UserBankList", 200) + Zoomed("samplelist", "SB2_SampleList", 400) +
                      R"(<button x="600" y="0" w="40" h="20" title="SB2_Close"/></samplebrowser>)");
        })
            .find("SampleBrowser : To support user sample, define all children SB2_UserBankList, SB2_ImportFolder, "
                  "SB2_ImportSample. Define none of them to support only Factory samples"),
        std::string::npos);
}

TEST_F(SampleBrowserTest, WhatAPathParameterShows)
{
    // Starts on a non-empty path so that the empty text on the next line is a real change and is
    // signalled.
    BuildSingle(P("Factory/Snares/s1.wav"));
    SetText(10, "");
    // Empty with a default sample: the default factory bank, the default sample's name.
    EXPECT_EQ(browser->GetLoadedFolder(), "Factory");
    EXPECT_EQ(browser->GetLoadedBank(), "Kicks");
    // The whole vector is compared, so a second signal for the same change would fail the test
    // too.
    EXPECT_EQ(recorder.texts, std::vector<std::string>{"Init"});
    EXPECT_EQ(recorder.indexed, std::vector<std::string>{"Init@0"});

    SetText(10, P("User/My Samples/u1.wav"));
    EXPECT_EQ(browser->GetLoadedFolder(), "User");
    EXPECT_EQ(browser->GetLoadedBank(), "My Samples");
    EXPECT_EQ(browser->GetLoadedSampleName(), "u1");
    // Showing a user sample also turns the browser over to the user list and selects the row,
    // without any call to the list itself.
    EXPECT_EQ(browser->GetCurrentBankList(), browser->GetUserBankList());
    EXPECT_EQ(browser->GetSampleList()->GetSelectedName(), "u1");

    // Outside the root: its own name, shown in the default factory bank.
    TestSupport::TempFolder outside{"qc-outside"};
    // The file is never created; the name comes from the path, with the extension dropped.
    SetText(10, (outside.Path() / "far.wav").string());
    EXPECT_EQ(browser->GetLoadedSampleName(), "far");
    EXPECT_EQ(browser->GetLoadedFolder(), "Factory");
    EXPECT_EQ(browser->GetLoadedBank(), "Kicks");
    EXPECT_EQ(recorder.texts.back(), "far");
}

TEST_F(SampleBrowserTest, AnEmptyPathWithoutDefaultSampleKeepsTheBankAndSaysEmpty)
{
    // Built without BuildSingle, since the default sample must be empty and only the text signal
    // is wanted.
    Param(10, P("Factory/Snares/s1.wav"));
    ASSERT_TRUE(BuildBrowser(R"(param="10">)", R"(default-sample="")"));
    // The connector is a temporary; the connection it makes lasts beyond it.
    DeclarativeUI::SignalConnector(browser, &recorder).ConnectSignalToSlot("FileNameChanged", "Text");
    SetText(10, "");
    // Snares comes from the former path. With a default sample the same change would have gone
    // back to the default bank, Kicks.
    EXPECT_EQ(browser->GetLoadedBank(), "Snares");
    EXPECT_EQ(recorder.texts, std::vector<std::string>{"Empty"});
}

TEST_F(SampleBrowserTest, ChoosingTakesPathsOfAtMost256Bytes)
{
    BuildSingle();
    // One slash and 255 letters make exactly 256 bytes, the longest path that is accepted.
    const std::string fits = "/" + std::string(255, 'a');
    browser->OnSampleChosen(fits, false);
    EXPECT_EQ(Text(10), fits);
    // At 257 bytes the choice is refused: the parameter keeps the former path and the popup gives
    // the reason.
    browser->OnSampleChosen(fits + "b", false);
    EXPECT_EQ(Text(10), fits);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->title->GetText(), "Loading failed");
    EXPECT_EQ(popup->message->GetText(), "Failed to load sample: Sample path is too long.");
    browser->OnSampleChosen("ignored", true); // the default item is the empty path
    EXPECT_EQ(Text(10), "");
}

TEST_F(SampleBrowserTest, NextAndPreviousWrapOverNonEmptyBanks)
{
    BuildSingle(P("Factory/Snares/s1.wav"), "");
    // Factory banks: Kicks, Snares, Zeros (empty). After the last sample of the last non-empty
    // bank: the first sample of the first bank.
    CallSlot("LoadNext");
    EXPECT_EQ(Text(10), P("Factory/Kicks/k1.wav"));
    CallSlot("LoadNext");
    EXPECT_EQ(Text(10), P("Factory/Kicks/k2.wav"));
    CallSlot("LoadNext");
    EXPECT_EQ(Text(10), P("Factory/Snares/s1.wav"));
    // Before the first sample of the first bank: the last bank, stepping back over empty ones.
    SetText(10, P("Factory/Kicks/k1.wav"));
    // From k1 the step goes back to the last bank, Zeros, finds it empty and moves on to Snares.
    CallSlot("LoadPrevious");
    EXPECT_EQ(Text(10), P("Factory/Snares/s1.wav"));
    // Entering a bank backwards lands on its last sample, so Kicks gives k2 and not k1.
    CallSlot("LoadPrevious");
    EXPECT_EQ(Text(10), P("Factory/Kicks/k2.wav"));
}

TEST_F(SampleBrowserTest, ImportsTakeFreeNames)
{
    // The loaded user sample makes My Samples the bank that AddSample copies into.
    BuildSingle(P("User/My Samples/u1.wav"));
    TestSupport::TempFolder source{"qc-import"};
    SampleBrowserTouch(source.Path() / "a.wav");
    SampleBrowserTouch(sampleRoot.Path() / "User/My Samples/a.wav");
    SampleBrowserTouch(sampleRoot.Path() / "User/My Samples/a(1).wav");
    // a.wav and a(1).wav are both taken, so the copy becomes a(2).wav, and the parameter moves to
    // that copy.
    CallSlot("AddSample", (source.Path() / "a.wav").string());
    EXPECT_TRUE(fs::exists(sampleRoot.Path() / "User/My Samples/a(2).wav"));
    EXPECT_EQ(Text(10), P("User/My Samples/a(2).wav"));

    // A folder named like an existing bank becomes Kicks(1), shown in the user list.
    fs::create_directories(sampleRoot.Path() / "User" / "Kicks");
    SampleBrowserTouch(source.Path() / "Kicks" / "k.wav");
    SampleBrowserTouch(source.Path() / "Kicks" / "notes.txt");
    CallSlot("AddFolder", (source.Path() / "Kicks").string());
    EXPECT_TRUE(fs::exists(sampleRoot.Path() / "User/Kicks(1)/k.wav"));
    // Only accepted sample files are copied from a folder; the rest stay behind.
    EXPECT_FALSE(fs::exists(sampleRoot.Path() / "User/Kicks(1)/notes.txt"));
    EXPECT_EQ(browser->GetShownBank(), "Kicks(1)");
    EXPECT_EQ(browser->GetCurrentBankList(), browser->GetUserBankList());

    // "AddSamples" selects its one sample, and neither of two.
    SampleBrowserTouch(source.Path() / "b.wav");
    SampleBrowserTouch(source.Path() / "c.wav");
    // The copy goes to Kicks(1), because the folder import has made it the shown bank.
    CallSlot("AddSamples", (source.Path() / "b.wav").string());
    EXPECT_EQ(Text(10), P("User/Kicks(1)/b.wav"));
    // Several paths come in one string, parted by semicolons. Both files are copied, but the
    // parameter stays on b.wav.
    CallSlot("AddSamples", (source.Path() / "c.wav").string() + ";" + (source.Path() / "a.wav").string());
    EXPECT_EQ(Text(10), P("User/Kicks(1)/b.wav"));
    EXPECT_TRUE(fs::exists(sampleRoot.Path() / "User/Kicks(1)/c.wav"));
    // Keeps its plain name here: a free name is sought within the receiving bank, and Kicks(1) has
    // no a.wav yet.
    EXPECT_TRUE(fs::exists(sampleRoot.Path() / "User/Kicks(1)/a.wav"));
}

TEST_F(SampleBrowserTest, SwitchingTheBankListDoesNotLoopThroughItsOwnSlot)
{
    BuildSingle();
    // Connects the browser's signal to its own slot, so a switch that signals also calls back into
    // the browser while it is still switching.
    DeclarativeUI::SignalConnector connect(browser, browser);
    ASSERT_TRUE(connect.ConnectSignalToSlot("SwitchedToFactoryBankList", "ViewFactoryBankList"));
    ASSERT_TRUE(
        DeclarativeUI::SignalConnector(browser, &recorder).ConnectSignalToSlot("SwitchedToFactoryBankList", "Int"));
    // The browser starts on the factory list, so asking for the user list (false) is a real
    // switch. The name need not be an existing bank.
    browser->SelectBankList(false, "Elsewhere");
    // One signal in all, carrying 0 for the user list; a loop through the slot would have added
    // more.
    EXPECT_EQ(recorder.ints, std::vector<int>{0});
    EXPECT_EQ(browser->GetShownBank(), "Elsewhere");
}

TEST_F(SampleBrowserTest, DeletingABankStaysInsideTheUserArea)
{
    BuildSingle(P("User/My Samples/u1.wav"));
    TestSupport::TempFolder outside{"qc-outside"};
    SampleBrowserTouch(outside.Path() / "keep.wav");
    fs::create_symlink(outside.Path(), sampleRoot.Path() / "User" / "Linked");
    browser->ShowBankList(false);
    ASSERT_EQ(browser->GetCurrentBankList(), browser->GetUserBankList());
    // Names that would lead out of the user folder or name that folder itself. Joining an absolute
    // path replaces the folder in front of it, "Kicks/../../Factory" climbs out after a harmless
    // start, and an empty name leaves the user folder as it is.
    for (const std::string& name : {outside.Path().string(), std::string("../Factory"), std::string(".."),
                                    std::string("Kicks/../../Factory"), std::string("")})
    {
        SCOPED_TRACE(name);
        browser->OnRemoveBank(name);
        EXPECT_TRUE(fs::exists(outside.Path() / "keep.wav"));
        EXPECT_TRUE(fs::exists(sampleRoot.Path() / "Factory/Kicks/k1.wav"));
    }
    // A linked bank goes as a link; what it points to stays.
    browser->OnRemoveBank("Linked");
    // symlink_status looks at the link and not at its target, so a link left dangling would still
    // count as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(sampleRoot.Path() / "User" / "Linked")));
    EXPECT_TRUE(fs::exists(outside.Path() / "keep.wav"));

    // The loaded sample's bank: the loaded bank resets, the parameter keeps its path.
    ASSERT_TRUE(DeclarativeUI::SignalConnector(browser, &recorder).ConnectSignalToSlot("RemovedFolder", "Text"));
    browser->OnRemoveBank("My Samples");
    EXPECT_FALSE(fs::exists(sampleRoot.Path() / "User" / "My Samples"));
    EXPECT_EQ(browser->GetLoadedBank(), "Kicks");
    EXPECT_EQ(Text(10), P("User/My Samples/u1.wav"));
    // The signal carries the full path of the removed folder, not just the bank's name.
    EXPECT_EQ(recorder.texts.back(), P("User/My Samples"));
    // The list is rebuilt once the deleting callback has returned.
    EXPECT_TRUE(TestSupport::WaitFor([&] {
        // The rows are fetched anew on each try, since the rebuild replaces them.
        const auto& rows = browser->GetUserBankList()->GetItems();
        return std::none_of(rows.begin(), rows.end(), [](const auto* row) { return row->GetName() == "Linked"; });
    }));
}

} // namespace
