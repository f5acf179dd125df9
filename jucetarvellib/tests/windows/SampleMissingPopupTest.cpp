// The sample-missing popup over a fake samples manager: rows from reports, locating and
// reimporting files, the layout by the popup's width, and its creation errors.
#include <gtest/gtest.h>

#include <cerrno>

#include "BuilderTestSupport.h"
#include "MessagePump.h"
#include "platform/AtomicFile.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/textbox/TextBox.h"
#include "core/widgets/windows/SampleMissingPopup.h"

namespace
{

using namespace BuilderTestSupport;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, which then fails the comparison instead of throwing.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Stands in for the sample store: it sends no reports itself, the tests call OnSampleLoaded in its
// place. The ids 1, 2 and 3 decide which rows belong to it.
class FakeSamplesManager : public ISamplesManager
{
public:
    uint32_t CheckSample(const std::string&, std::string&) override { return 0; }
    uint32_t LoadSample(const std::string&, uint32_t, bool) override { return 0; }
    std::string GetSampleRootFolder() const override { return {}; }
    SamplePathText GetSamplePath(uint32_t) const override { return {}; }
    std::vector<uint32_t> GetSampleIds() const override { return {1, 2, 3}; }
    // The chooser pattern "*.wav;*.aif" is made from this list.
    std::vector<std::string> GetAcceptedExtensions(uint32_t) const override { return {".wav", ".aif"}; }
    // Records "id path" in call order and answers with relinkStatus. With 0 the popup drops the
    // row; with 3, as in a report of a missing sample, the row stays.
    uint32_t RelinkSample(const std::string& path, uint32_t id, bool) override
    {
        relinks.push_back(std::to_string(id) + " " + path);
        return relinkStatus;
    }

    std::vector<std::string> relinks;
    uint32_t relinkStatus = 0;
};

class SampleMissingPopupTest : public BuilderTest
{
protected:
    // A popup of width width with a top part of topHeight and a bottom part of bottomHeight.
    SampleMissingPopup* BuildPopup(const std::string& attributes = "", int width = 400, int topHeight = 40,
                                   int bottomHeight = 40)
    {
        // The root gets the same size as the components area, width + 200 by 1200, so that
        // positions in the markup can be compared with pixels.
        root.setSize(width + 200, 1200);
        const std::string w = std::to_string(width);
        const bool built =
            Build(R"(<ui><components x="0" y="0" w=")" + std::to_string(width + 200) +
                  R"(" h="1200"><sample-missing-popup x="0" y="0" w=")" + w + R"(" h=")" +
                  std::to_string(topHeight + bottomHeight) + R"(" title="SampleMissingPopup" hide="1" )" + attributes +
                  R"(><component x="0" y="0" w=")" + w + R"(" h=")" + std::to_string(topHeight) +
                  R"(" title="SampleMissingPopup Top"/>
                <component x="0" y=")" +
                  std::to_string(topHeight) + R"(" w=")" + w + R"(" h=")" + std::to_string(bottomHeight) +
                  R"(" title="SampleMissingPopup Bottom"/>
                <button x="10" y=")" +
                  std::to_string(topHeight + 5) +
                  R"(" w="60" h="20" title="SampleMissingPopup Ok Button"/>
                </sample-missing-popup></components></ui>)");
        EXPECT_TRUE(built);
        auto* popup = dynamic_cast<SampleMissingPopup*>(builder->FindComponent("SampleMissingPopup"));
        if (popup != nullptr)
        {
            // The manager is connected after the build, with nullptr for the previous one. The
            // chooser is replaced too, so no dialog opens: each question is noted in asked and
            // answered with chosen, where an empty optional means cancelled.
            popup->SamplesManagerReplaced(nullptr, &manager);
            popup->SetFileChooser([this](const std::string& title, const std::string& start,
                                         const std::string& pattern) -> std::optional<std::string> {
                asked.push_back(title + " | " + start + " | " + pattern);
                return chosen;
            });
        }
        return popup;
    }

    // Clicks the row's button and waits for the posted locate to ask for a file.
    bool LocateFromRow(SampleMissingPopup& popup, size_t row)
    {
        // The count is taken before the click, so that earlier questions do not end the wait. The
        // click only posts the work, hence the pumping; false means that no question came within
        // ten seconds.
        const size_t before = asked.size();
        Click(*popup.GetRows().at(row).button);
        return TestSupport::PumpMessagesUntil([&] { return asked.size() > before; }, std::chrono::seconds(10));
    }

    FakeSamplesManager manager;
    std::vector<std::string> asked;
    std::optional<std::string> chosen;
};

TEST_F(SampleMissingPopupTest, ReportsMakeRowsAndOneLocateRelinksEveryRowOfThePath)
{
    SampleMissingPopup* popup = BuildPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(manager.listeners.count(popup));

    // An available sample without a row changes nothing.
    popup->OnSampleLoaded(1, 7, "C:\\Samples\\kick.wav");
    EXPECT_TRUE(popup->GetRows().empty());
    EXPECT_FALSE(popup->isVisible());

    // Reports are matched by id: the second one for id 1 replaces the path of its row, so four
    // reports leave three rows.
    popup->OnSampleLoaded(1, 3, "C:\\Samples\\old.wav");
    EXPECT_TRUE(popup->isVisible());
    popup->OnSampleLoaded(1, 3, "C:\\Samples\\kick.wav");
    popup->OnSampleLoaded(2, 3, "C:\\Samples\\kick.wav");
    popup->OnSampleLoaded(3, 3, "C:\\Samples\\snare.wav");
    ASSERT_EQ(popup->GetRows().size(), 3u);
    EXPECT_EQ(popup->GetRows()[0].textBox->GetText(), "C:\\Samples\\kick.wav");
    EXPECT_EQ(popup->GetRows()[0].button->GetText(), "Locate");

    chosen = "/found/kick.wav";
    // Row 1 is id 2, but id 1 misses the same path, so a single question relinks both, in row
    // order, and only snare.wav remains.
    ASSERT_TRUE(LocateFromRow(*popup, 1));
    EXPECT_EQ(asked.back(), "Locate Sample kick.wav | C:/Samples/kick.wav | *.wav;*.aif");
    EXPECT_EQ(manager.relinks, (std::vector<std::string>{"1 /found/kick.wav", "2 /found/kick.wav"}));
    ASSERT_EQ(popup->GetRows().size(), 1u);
    EXPECT_EQ(popup->GetRows()[0].id, 3u);
    EXPECT_TRUE(popup->isVisible());

    // A cancelled chooser relinks nothing; a file still missing keeps its row.
    chosen.reset();
    ASSERT_TRUE(LocateFromRow(*popup, 0));
    // Set before the click, because the answer is read during the locate. The cancelled try adds
    // no relink, so this one is the third.
    manager.relinkStatus = 3;
    chosen = "/elsewhere/snare.wav";
    ASSERT_TRUE(LocateFromRow(*popup, 0));
    EXPECT_EQ(manager.relinks.size(), 3u);
    ASSERT_EQ(popup->GetRows().size(), 1u);
    // The row takes over the path just tried, and a later locate starts from there.
    EXPECT_EQ(popup->GetRows()[0].path, "/elsewhere/snare.wav");

    // The last available sample closes the popup; the Ok button closes it at any time.
    popup->OnSampleLoaded(3, 9, "");
    EXPECT_FALSE(popup->isVisible());
    popup->OnSampleLoaded(2, 3, "/x.wav");
    Click(*popup->GetOkButton());
    EXPECT_FALSE(popup->isVisible());
    // Ok hides the popup without forgetting what is missing, so the row for id 2 is still there.
    EXPECT_EQ(popup->GetRows().size(), 1u);

    // An id no manager knows is located by nobody; a deleted manager takes its rows along.
    popup->OnSampleLoaded(42, 3, "/y.wav");
    const size_t asks = asked.size();
    // Called directly instead of through a row's button. The manager lists just 1, 2 and 3, so
    // nobody can relink 42 and no file is asked for.
    popup->Locate(42, "/y.wav");
    EXPECT_EQ(asked.size(), asks);
    // Removes the row of id 2, which this manager lists, and leaves 42, which it does not.
    popup->SamplesManagerDeleted(&manager);
    ASSERT_EQ(popup->GetRows().size(), 1u);
    EXPECT_EQ(popup->GetRows()[0].id, 42u);
}

TEST_F(SampleMissingPopupTest, RowsAreLaidOutByThePopupWidth)
{
    SampleMissingPopup* popup = BuildPopup("", 2400, 240, 120);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->getWidth(), 2400);
    popup->OnSampleLoaded(1, 3, "/a.wav");
    popup->OnSampleLoaded(2, 3, "/b.wav");
    // At this width a row is 100 high: two rows between a top of 240 and a bottom of 120 give 560,
    // and the bottom part starts at 240 + 200 = 440.
    EXPECT_EQ(popup->getHeight(), 2 * 100 + 240 + 120);
    EXPECT_EQ(popup->GetBottom()->getBounds(), juce::Rectangle<int>(0, 440, 2400, 120));
    const auto& row = popup->GetRows()[1];
    EXPECT_EQ(row.textBox->getBounds(), juce::Rectangle<int>(70, 240 + 100 + 10, 1920, 80));
    // The text box takes 80 percent of the width, 1920 of 2400, after a margin of 70. The button
    // starts at 70 + 1920 + 70 = 2060 and gets 2400 - 70 - 2060 = 270.
    EXPECT_EQ(row.button->getBounds(), juce::Rectangle<int>(70 + 1920 + 70, 350, 2400 - 70 - 2060, 80));
    // Dropping the first row moves the second up by 100, from y = 350 to 250. The reference row is
    // not used from here on, as a removal may invalidate it.
    popup->OnSampleLoaded(1, 0, "");
    EXPECT_EQ(popup->getHeight(), 100 + 240 + 120);
    EXPECT_EQ(popup->GetRows()[0].textBox->getY(), 250);
}

TEST_F(SampleMissingPopupTest, ReimportCopiesBesideTheMissingPathAndAFailedCopyKeepsTheOldFile)
{
    SampleMissingPopup* popup = BuildPopup(R"(copy-no-relocate="1")");
    ASSERT_NE(popup, nullptr);
    const std::string base = folder.Path().string();
    const std::string chosenFile = Write("picked/kick.wav", "new sound");
    const std::string target = base + "/Samples/kick.wav";
    // Written on the other system: read with "/".
    const std::string missing = base + "\\Samples\\kick.wav";

    popup->OnSampleLoaded(1, 3, missing);
    EXPECT_EQ(popup->GetRows()[0].button->GetText(), "Reimport");
    chosen = chosenFile;
    // The status keeps the row in place after each try, so the same row can serve the whole test.
    manager.relinkStatus = 3;
    ASSERT_TRUE(LocateFromRow(*popup, 0));
    // The sample is relinked to the copy at the missing path and not to the file that was picked.
    EXPECT_EQ(manager.relinks.back(), "1 " + target);
    EXPECT_EQ(ReadFile(target), "new sound");

    // The copy fails once the old target exists: it stays, and the chosen file is used.
    Write("Samples/kick.wav", "old sound");
    // The fault stays on until it is cleared, so it is cleared before the assertion: a failing
    // ASSERT_TRUE leaves the test at once and would carry the fault into later tests.
    Tarvel::Platform::SetAtomicWriteFaultForTesting(ENOSPC);
    const bool located = LocateFromRow(*popup, 0);
    Tarvel::Platform::SetAtomicWriteFaultForTesting(0);
    ASSERT_TRUE(located);
    EXPECT_EQ(manager.relinks.back(), "1 " + chosenFile);
    // Had the target been emptied or removed before the copy was complete, the old sound would be
    // lost here.
    EXPECT_EQ(ReadFile(target), "old sound");

    // The row now names the chosen file: choosing it again uses it as it is, and so is a
    // chooser answer that is no file.
    ASSERT_EQ(popup->GetRows()[0].path, chosenFile);
    // Source and target are now the same file, so there is nothing to copy.
    ASSERT_TRUE(LocateFromRow(*popup, 0));
    EXPECT_EQ(manager.relinks.back(), "1 " + chosenFile);
    chosen = base + "/elsewhere/none.wav";
    ASSERT_TRUE(LocateFromRow(*popup, 0));
    EXPECT_EQ(manager.relinks.back(), "1 " + base + "/elsewhere/none.wav");
    // A copy would have gone beside the row's current path, in "picked"; nothing may appear there
    // for a source that does not exist.
    EXPECT_FALSE(std::filesystem::exists(base + "/picked/none.wav"));
}

TEST_F(SampleMissingPopupTest, CreationErrors)
{
    const std::string parts = R"(<component x="0" y="0" w="400" h="40" title="SampleMissingPopup Top"/>
        <component x="0" y="40" w="400" h="40" title="SampleMissingPopup Bottom"/>
        <button x="0" y="40" w="40" h="20" title="SampleMissingPopup Ok Button"/>)";
    // Wraps the attributes and children in one popup element, so that each case differs from a
    // valid description in one respect.
    const auto popup = [](const std::string& attributes, const std::string& children) {
        return R"(<sample-missing-popup x="0" y="0" w="400" h="80" )" + attributes + ">" + children +
               "</sample-missing-popup>";
    };
    // The third case cuts the parts before "<button", which keeps Top and Bottom and loses just
    // the Ok button. The last one sets the font and one of its sizes, which makes the button size
    // required as well.
    const struct
    {
        std::string element;
        std::string error;
    } cases[] = {
        {popup(R"(title="Samples")", parts), "sample-missing-popup must have title=\"SampleMissingPopup\"."},
        {popup(R"(title="SampleMissingPopup")",
               R"(<component x="0" y="0" w="400" h="40" title="SampleMissingPopup Top"/>)"),
         "Missing mandatory Top and/or Bottom part in SampleMissingPopup"},
        {popup(R"(title="SampleMissingPopup")", parts.substr(0, parts.find("<button"))),
         "Missing mandatory Ok Button in SampleMissingPopup"},
        {popup(R"(title="SampleMissingPopup" sample-font="Arial" sample-textbox-fontsize="12")", parts),
         "SampleMissingPopup: Attribute (sample-button-fontsize) required not defined"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ElementError(c.element), c.error) << c.element;
}

} // namespace
