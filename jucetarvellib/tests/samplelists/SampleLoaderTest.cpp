// The sample loader built from its tag over a fake samples manager: the length checks and
// their popup texts, loads and their signals, the short-name parameter, the manager's
// notifications and the clearing of a slot whose sample or folder goes.
#include <gtest/gtest.h>

#include "SamplesTestSupport.h"
#include "rest/Samples/SampleLoader.h"
#include "rest/Samples/SndFileLibrary.h"
#include "core/widgets/windows/MessagePopup.h"

namespace
{

using namespace SamplesTestSupport;

// Records the loader's name signals.
class NameRecorder : public DeclarativeUI::Slots
{
public:
    // Each slot captures this, so the recorder has to stay where it is for as long as the loader
    // may send; as a member of the fixture it does.
    NameRecorder()
    {
        RegisterSlot<void(const std::string&)>("Name", [this](const std::string& v) { names.push_back(v); });
        RegisterSlot<void(const std::string&)>("Stem", [this](const std::string& v) { stems.push_back(v); });
        RegisterSlot<void()>("Loaded", [this] { ++loaded; });
    }
    std::vector<std::string> names;
    std::vector<std::string> stems;
    int loaded = 0;
};

class SampleLoaderTest : public SamplesTest
{
protected:
    // Builds a loader for slot 5 whose short name goes to parameter 6, with extra attributes put
    // into its tag. The assertions leave only this helper when they fail, not the test that called
    // it.
    void BuildLoader(const std::string& attributes = {})
    {
        // The text starts as eight x characters, so any write of a short name, even an empty one,
        // can be told from no write.
        Param(6, std::string(8, 'x'), 8);
        ASSERT_TRUE(BuildWith(R"(<sampleloader x="0" y="0" w="40" h="20" title="Loader" param="5" )" + attributes +
                              R"(><multiple_params param="6" title="sample-short-name"/></sampleloader>)"));
        loader = Find<SampleLoader>("Loader");
        popup = Find<MessagePopup>("MessagePopup");
        ASSERT_TRUE(loader != nullptr && popup != nullptr);
        // Connected after the build, so signals sent while the loader is created are not recorded.
        // The connections stay when this local connector goes.
        DeclarativeUI::SignalConnector connect(loader, &recorder);
        ASSERT_TRUE(connect.ConnectSignalToSlot("SampleNameLoaded", "Name"));
        ASSERT_TRUE(connect.ConnectSignalToSlot("SampleNameLoadedNoExt", "Stem"));
        ASSERT_TRUE(connect.ConnectSignalToSlot("SampleLoaded", "Loaded"));
    }
    // At 48000 Hz one millisecond is 48 frames, which is how the frame counts in the tests turn
    // into durations.
    std::string Wav(const std::string& name, int frames)
    {
        const fs::path path = sampleRoot.Path() / "in" / name;
        WriteWav(path, frames, 48000.0);
        return path.string();
    }
    std::string PopupMessage() const { return popup->message->GetText(); }

    SampleLoader* loader = nullptr;
    MessagePopup* popup = nullptr;
    NameRecorder recorder;
};

TEST_F(SampleLoaderTest, ExactLimitsLoadAndOneMillisecondOutsideShowsWhy)
{
    BuildLoader(R"(min-duration="500" max-duration="2000")");
    struct Case
    {
        int frames;
        bool loads;
        std::string message;
    };
    // The duration is cut to whole milliseconds before it is compared, and a value equal to a
    // limit passes. 23952 / 48 = 499 is below 500, 96048 / 48 = 2001 is above 2000, and 96047
    // still counts as 2000. The messages give the limits in seconds and end in a space.
    const std::vector<Case> cases{
        {24000, true, ""}, // 500 ms
        {96000, true, ""}, // 2000 ms
        {96047, true, ""}, // 2000.98 ms: whole milliseconds count
        {23952, false, "Sample is shorter than 0.5 seconds "},
        {96048, false, "Sample is longer than 2 seconds "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.frames);
        manager.loads.clear();
        // A failed case leaves the popup showing, so it is hidden again before the next one;
        // otherwise a load that succeeds after a failure would seem to have opened it.
        popup->setVisible(false);
        const std::string path = Wav("f" + std::to_string(c.frames) + ".wav", c.frames);
        EXPECT_EQ(loader->LoadSampleChecked(path), c.loads);
        EXPECT_EQ(manager.loads.size(), c.loads ? 1u : 0u);
        EXPECT_EQ(popup->isVisible(), !c.loads);
        if (!c.loads)
        {
            EXPECT_EQ(popup->title->GetText(), "Error");
            EXPECT_EQ(PopupMessage(), c.message);
        }
    }
    // Nothing to read: the open failure with libsndfile's reason.
    EXPECT_FALSE(loader->LoadSampleChecked(Wav("empty.wav", 0)));
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix.
    EXPECT_EQ(PopupMessage().rfind("An error happened while opening the sample. ", 0), 0u) << PopupMessage();
    EXPECT_FALSE(loader->LoadSampleChecked((sampleRoot.Path() / "none.wav").string()));
    // The reason that follows the prefix comes from outside the loader, so only its presence is
    // checked and not its wording.
    EXPECT_GT(PopupMessage().size(), std::string("An error happened while opening the sample. ").size());
}

TEST_F(SampleLoaderTest, WithoutThePopupAFailedCheckIsSilent)
{
    // A maximum of 0 is a real limit and not a way to switch the check off: 48 frames are 1 ms and
    // too long, 47 frames count as 0 ms and load.
    BuildLoader(R"(show-message-popup="false" max-duration="0")");
    // The popup exists in the tree, as BuildLoader has found it, but with the attribute off the
    // loader holds no pointer to it.
    EXPECT_EQ(loader->GetMessagePopup(), nullptr);
    EXPECT_FALSE(loader->LoadSampleChecked(Wav("a.wav", 48)));
    EXPECT_TRUE(loader->LoadSampleChecked(Wav("b.wav", 47))); // under one millisecond
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(SampleLoaderTest, AMissingLibraryShowsTheOpenFailureWithItsError)
{
    BuildLoader();
    SndFileLibrary::SetLibraryPathForTesting("/nonexistent/libsndfile-2.so");
    EXPECT_FALSE(loader->LoadSampleChecked((sampleRoot.Path() / "a.wav").string()));
    // The path is set on the class and not on this loader, so it is put back at once to keep it
    // from reaching later tests.
    SndFileLibrary::SetLibraryPathForTesting({});
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(PopupMessage().rfind("An error happened while opening the sample. ERROR : unable to load libsndfile", 0),
              0u)
        << PopupMessage();
    EXPECT_TRUE(manager.loads.empty());
}

TEST_F(SampleLoaderTest, LoadsSendTheNamesAndFillTheShortName)
{
    BuildLoader();
    const std::string path = Wav("Kick Deep.wav", 10);
    // LoadSample goes straight to the manager without the duration check that LoadSampleChecked
    // makes first.
    loader->LoadSample(path);
    EXPECT_EQ(manager.loads, std::vector<std::string>{"5:" + path});
    EXPECT_EQ(recorder.names, std::vector<std::string>{"Kick Deep.wav"});
    EXPECT_EQ(recorder.stems, std::vector<std::string>{"Kick Deep"});
    EXPECT_EQ(recorder.loaded, 1);
    EXPECT_EQ(registry.At(6).text, "Kick Dee"); // cut to the parameter's 8 bytes
    EXPECT_EQ(loader->GetLastError(), "");

    // "FileDeleted" loads the empty path: empty names, and a short name of NULs.
    DeclarativeUI::SignalSlotEntry slot;
    ASSERT_TRUE(loader->GetSlot("FileDeleted", slot));
    boost::any_cast<std::function<void()>>(slot.value)();
    EXPECT_EQ(manager.loads.back(), "5:");
    EXPECT_EQ(recorder.names.back(), "");
    EXPECT_EQ(recorder.stems.back(), "");
    // The parameter is cleared over its full 8 bytes. The expected string is built with a count,
    // since a literal would end at the first NUL.
    EXPECT_EQ(registry.At(6).text, std::string(8, '\0'));
}

TEST_F(SampleLoaderTest, ResultCodesAndTheManagersNotifications)
{
    BuildLoader();
    struct Case
    {
        uint32_t code;
        std::string error;
    };
    // Codes 0 and 9 both leave no error, so a non-zero code is not a failure by itself. The
    // failing codes come last, which leaves "Error" in place for the checks after the loop.
    for (const Case& c : std::vector<Case>{{0, ""}, {9, ""}, {6, "Error"}, {11, "Error"}})
    {
        SCOPED_TRACE(c.code);
        const std::string path = "/x/s" + std::to_string(c.code) + ".wav";
        manager.codes[path] = c.code;
        loader->LoadSample(path);
        EXPECT_EQ(loader->GetLastError(), c.error);
    }
    // Another slot's load changes nothing; the loader's own slot takes the result and the name.
    manager.codes["/x/ok.wav"] = 0;
    const std::string before = registry.At(6).text;
    // The load goes to the manager directly, for slot 7. The loader hears of it but must ignore
    // it, so the "Error" of its own last load stays.
    manager.LoadSample("/x/other.wav", 7, true);
    EXPECT_EQ(registry.At(6).text, before);
    EXPECT_EQ(loader->GetLastError(), "Error");
    manager.LoadSample("/x/ok.wav", 5, true);
    EXPECT_EQ(loader->GetLastError(), "");
    EXPECT_EQ(Text(6), "ok");
}

TEST_F(SampleLoaderTest, ClearingMatchesWholePathComponents)
{
    BuildLoader();
    struct Case
    {
        std::string current;
        std::string given;
        bool folder;
        bool clears;
    };
    // Paths are compared component by component, not as text: "/s/User/Kicks" begins the string
    // "/s/User/Kicks(1)/a.wav", yet Kicks and Kicks(1) differ. Backslashes and a trailing
    // separator make no difference. In folder mode the file name of the given path is left out, so
    // b.wav stands for its folder Kicks.
    const std::vector<Case> cases{
        {"/s/User/Kicks(1)/a.wav", "/s/User/Kicks", false, false}, // a name the import itself makes
        {"/s/User/Kicks/a.wav", "/s/User/Kicks", false, true},     // the bank of the sample
        {"/s/User/Kicks/a.wav", "/s/User/Kicks/a.wav", false, true},
        {"/s/User/Kicks/a.wav", "/s/User/Kicks/a.wav.bak", false, false},
        {"/s/User/Kicks/a.wav", "\\s\\User\\Kicks\\", false, true},
        {"/s/User/Kicks/a.wav", "/s/User/Kicks/b.wav", true, true}, // folder mode: the sample's folder
        {"/s/User/Kicks/a.wav", "/s/User/Snares/b.wav", true, false},
        {"/s/User/Kicks/a.wav", "", false, false}, // an empty path matches nothing
        {"", "/s/User/Kicks", false, true},        // an empty slot is cleared again
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.current + " / " + c.given);
        manager.paths[5] = c.current;
        manager.loads.clear();
        loader->ClearIfMatch(c.given, c.folder, 5);
        // A clearing reaches the manager as a load, so one load means cleared and none means the
        // slot was left alone.
        EXPECT_EQ(manager.loads.size(), c.clears ? 1u : 0u);
    }
}

TEST_F(SampleLoaderTest, CreationNeedsTheManagerAndTheSlotParameter)
{
    sampleBuilder->GetContext().samplesManager = nullptr;
    EXPECT_NE(BuilderTestSupport::ErrorOf([&] {
                  BuildWith(R"(<sampleloader x="0" y="0" w="40" h="20" title="L" param="5"/>)");
              }).find("[SAMPLE LOADER] Unable to find samples manager"),
              std::string::npos);
    // The manager is put back first; without it the second build could fail for the same reason as
    // the first and never get to the missing parameter.
    sampleBuilder->GetContext().samplesManager = &manager;
    EXPECT_NE(BuilderTestSupport::ErrorOf([&] {
                  BuildWith(R"(<sampleloader x="0" y="0" w="40" h="20" title="L2"/>)");
              }).find("Missing required parameter"),
              std::string::npos);
}

TEST_F(SampleLoaderTest, AMissingSampleIsReportedWhenTheInterfaceIsBuilt)
{
    // The stored path and its result code are set before the build, because the loader asks about
    // the sample already in its slot while it is being created. The test itself never calls a
    // load.
    manager.paths[5] = "/gone/a.wav";
    manager.codes["/gone/a.wav"] = 6;
    BuildLoader();
    EXPECT_EQ(loader->GetLastError(), "Error");
}

} // namespace
