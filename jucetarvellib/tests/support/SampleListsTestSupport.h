// The five sample lists built from one description into zoomable views beside the shared
// message popup, over a temporary sample root, with owners that record their calls.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BuilderTestSupport.h"
#include "rest/SampleBrowser/NewSampleBankList.h"
#include "rest/SampleBrowser/NewSampleList.h"
#include "rest/SampleBrowser/SampleBankList.h"
#include "rest/SampleBrowser/SampleFolderExplorer.h"
#include "rest/SampleBrowser/SampleList.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/windows/MessagePopup.h"

namespace SampleListsTestSupport
{

using namespace BuilderTestSupport;
namespace fs = std::filesystem;

// All four owner interfaces end in one object, so calls from different lists land in a single
// vector in the order they arrived. A test can then compare whole sequences of strings, not one
// list at a time.
struct RecordingOwner : SampleBankList::Owner, SampleList::Owner, NewSampleBankList::Owner, NewSampleList::Owner
{
    void OnBankChosen(const std::string& name, bool isFactory) override
    {
        calls.push_back("bank " + name + (isFactory ? " factory" : " user"));
    }
    void OnRemoveBank(const std::string& name) override { calls.push_back("remove bank " + name); }
    void OnRightKey() override { calls.push_back("right"); }
    void OnLeftKey() override { calls.push_back("left"); }
    // Only the file name goes into the record, so expected texts do not depend on where the
    // temporary root lies: a path ending in "Kicks/a.wav" with isDefaultItem set gives "sample
    // a.wav default".
    void OnSampleChosen(const std::string& name, bool isDefaultItem) override
    {
        calls.push_back("sample " + fs::path(name).filename().string() + (isDefaultItem ? " default" : ""));
    }
    // The depth suffix tells this overload from the two-argument one: "a.wav" at depth 2 is
    // recorded as "sample a.wav @2", and as "sample a.wav default @2" for the default item.
    void OnSampleChosen(const std::string& name, bool isDefaultItem, int64_t depth) override
    {
        calls.push_back("sample " + fs::path(name).filename().string() + (isDefaultItem ? " default" : "") + " @" +
                        std::to_string(depth));
    }
    void OnCueSampleChosen(const std::string& name, int64_t depth) override
    {
        calls.push_back("cue " + fs::path(name).filename().string() + " @" + std::to_string(depth));
    }
    void OnRemoveSample(const std::string& name) override
    {
        calls.push_back("remove sample " + fs::path(name).filename().string());
    }
    void OnSampleConfirmed(const std::string& name) override
    {
        calls.push_back("confirm " + fs::path(name).filename().string());
    }
    // Swapping with an empty vector hands over the record and clears it in one step, so the next
    // Take holds only the calls made since this one.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }
    std::vector<std::string> calls;
};

// The parent folders come first because an ofstream does not create them. The temporary stream
// closes at the end of its statement, so the file is complete on return. Its content is the single
// letter x, not audio, and an existing file is overwritten.
inline void Touch(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

// The shown texts of the rows, in order.
template <class List>
std::vector<std::string> Shown(const List& list)
{
    std::vector<std::string> texts;
    for (const auto* item : list.GetItems())
        texts.push_back(item->GetText());
    return texts;
}

// The list pointers stay null until BuildLists has run, so a test calls it before touching any of
// them.
class SampleListsTest : public BuilderTest
{
protected:
    // Builds the five lists; attributes are added to each list's element by tag.
    void BuildLists(const std::string& bankAttributes = {}, const std::string& sampleAttributes = {},
                    const std::string& newBankAttributes = {}, const std::string& newSampleAttributes = {},
                    const std::string& explorerAttributes = {})
    {
        // The view's title is "Z " plus the name, while attached_comp holds the bare name, which
        // is also the title of the list inside. Looking up "Banks" therefore asks for the list and
        // not for the view around it.
        const auto zoom = [](const std::string& name, int x, int w, const std::string& element) {
            return R"(<zoomablecomponent x=")" + std::to_string(x) + R"(" y="0" w=")" + std::to_string(w) +
                   R"(" h="300" title="Z )" + name + R"(" attached_comp=")" + name + R"(">)" + element +
                   "</zoomablecomponent>";
        };
        // The attributes are pasted unchanged before the closing "/>", so they must be well-formed
        // XML attributes. The list sits at 0,0 because the horizontal offset is already on the
        // view around it.
        const auto list = [](const std::string& tag, const std::string& name, int w, const std::string& attributes) {
            return "<" + tag + R"( x="0" y="0" w=")" + std::to_string(w) + R"(" h="300" title=")" + name + "\" " +
                   attributes + "/>";
        };
        std::string text = R"(<ui><components x="0" y="0" w="1600" h="600">)";
        // Each x is the sum of the widths before it: 0, 200, 500, 800 and 1100, ending at 1400
        // inside the 1600 wide parent. Widening one list means moving those after it.
        text += zoom("Banks", 0, 200, list("samplebanklist", "Banks", 200, bankAttributes));
        text += zoom("Samples", 200, 300, list("samplelist", "Samples", 300, sampleAttributes));
        text += zoom("NewBanks", 500, 300, list("newsamplebanklist", "NewBanks", 300, newBankAttributes));
        text += zoom("NewSamples", 800, 300, list("newsamplelist", "NewSamples", 300, newSampleAttributes));
        text += zoom("Explorer", 1100, 300, list("samplefolderexplorer", "Explorer", 300, explorerAttributes));
        text += R"(<message-popup x="300" y="200" w="400" h="200" title="MessagePopup" hide="1">)";
        text += R"(<button x="0" y="0" w="400" h="30" title="MessagePopup Title"/>
                   <component x="20" y="40" w="360" h="60" title="MessagePopup Message"/>)";
        // The x positions come out as 20, 140 and 260, so the last button ends at 360 within the
        // popup's 400.
        for (int i = 1; i <= 3; ++i)
            text += R"(<button x=")" + std::to_string(20 + 120 * (i - 1)) +
                    R"(" y="150" w="100" h="30" title="MessagePopup Buttons )" + std::to_string(i) + R"("/>)";
        text += "</message-popup></components></ui>";
        // A failed ASSERT leaves only this helper, not the test that called it. A test that goes
        // on after a failed first build would find the pointers null.
        ASSERT_TRUE(Build(text));
        // The casts give null both for a missing component and for one of another type; the ASSERT
        // after them catches either case.
        banks = dynamic_cast<SampleBankList*>(builder->FindComponent("Banks"));
        samples = dynamic_cast<SampleList*>(builder->FindComponent("Samples"));
        newBanks = dynamic_cast<NewSampleBankList*>(builder->FindComponent("NewBanks"));
        newSamples = dynamic_cast<NewSampleList*>(builder->FindComponent("NewSamples"));
        explorer = dynamic_cast<SampleFolderExplorer*>(builder->FindComponent("Explorer"));
        popup = dynamic_cast<MessagePopup*>(builder->FindComponent("MessagePopup"));
        ASSERT_TRUE(banks && samples && newBanks && newSamples && explorer && popup);
        // The recorder is attached only after the build, so calls holds what the lists report from
        // here on.
        banks->owner = &owner;
        samples->owner = &owner;
        newBanks->owner = &owner;
        newSamples->owner = &owner;
        explorer->owner = &owner;
    }

    std::string Root() const { return sampleRoot.Path().string(); }

    TestSupport::TempFolder sampleRoot{"qc-samples"};
    RecordingOwner owner;
    SampleBankList* banks = nullptr;
    SampleList* samples = nullptr;
    NewSampleBankList* newBanks = nullptr;
    NewSampleList* newSamples = nullptr;
    SampleFolderExplorer* explorer = nullptr;
    MessagePopup* popup = nullptr;
};

} // namespace SampleListsTestSupport
