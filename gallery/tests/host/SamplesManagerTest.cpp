// The gallery's sample library and its samples manager, over files in a folder of the test's
// own: the library as libsndfile reads it back and as a second start completes it, the files
// the manager refuses (each leaving the slot and its parameter as they were), and a path a
// browser writes into a slot's parameter.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BasicToolsTestSupport.h"
#include "rest/Samples/SampleFile.h"
#include "rest/Samples/SampleIndexerResult.h"
#include "host/GeneratedSamples.h"
#include "host/InstrumentParameters.h"
#include "host/SamplesManager.h"

namespace
{

namespace fs = std::filesystem;
using namespace Tarvel::Gallery;
using namespace Tarvel::JuceTarvelLib;

// Keeps each notification as one string, "slot code path", so a test can check content, order and
// count with a single vector comparison.
struct SamplesManagerTestListener : ISamplesManager::IListener
{
    void OnSampleLoaded(uint32_t slot, uint32_t code, const std::string& path) override
    {
        heard.push_back(std::to_string(slot) + " " + std::to_string(code) + " " + path);
    }
    std::vector<std::string> heard;
};

// Declaration order matters here: manager's initializer reads folder through Root() and holds on
// to parameters, and slot looks its id up in parameters, so those two must come first. The manager
// is built before SetUp writes any sample, so it starts on an empty folder.
class SamplesManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(WriteGeneratedSamples(Root(), error)) << error;
        manager.AddListener(&listener);
    }
    void TearDown() override { manager.RemoveListener(&listener); }

    std::string Root() const { return folder.Path().string(); }
    std::string Text(int32_t id) { return parameters.ValueText(*parameters.At(id)); }

    TestSupport::TempFolder folder{"qc-gallery-samples"};
    InstrumentParameters parameters;
    // The last name matches no parameter on purpose; the manager is expected to skip it and end up
    // with two slots.
    SamplesManager manager{parameters, Root(), {"Sample 1 Path", "Sample 2 Path", "No Such Parameter"}};
    SamplesManagerTestListener listener;
    // A slot is addressed by the id of its path parameter, not by its position in the list above.
    const int32_t slot = parameters.Find("Sample 1 Path");
};

TEST_F(SamplesManagerTest, TheLibraryReadsBackAndASecondStartCompletesOnlyTheFactory)
{
    for (const GeneratedSample& sample : GeneratedSampleList())
    {
        SCOPED_TRACE(sample.path);
        SampleFile file;
        ASSERT_TRUE(file.Open(Root() + "/" + sample.path)) << SampleFile::LastErrorText();
        EXPECT_EQ(file.GetInfo().channels, sample.channels);
        EXPECT_EQ(file.GetInfo().samplerate, sample.sampleRate);
        // The cast drops any fraction of a frame; 1 second at 48000 Hz gives 48000 frames.
        EXPECT_EQ(file.GetInfo().frames, static_cast<sf_count_t>(sample.seconds * sample.sampleRate));
        // The mask keeps only the container type, so the sample encoding stored in the same field
        // does not affect the comparison.
        EXPECT_EQ(file.GetInfo().format & SF_FORMAT_TYPEMASK,
                  fs::path(sample.path).extension() == ".flac" ? SF_FORMAT_FLAC : SF_FORMAT_WAV);
    }
    // One file goes from each tree, so the second call has to treat them differently: Factory is
    // refilled, User is not.
    fs::remove(folder.Path() / "Factory/Drums/Kick.wav");
    fs::remove(folder.Path() / "User/My Samples/Sweep.wav");
    std::string error;
    ASSERT_TRUE(WriteGeneratedSamples(Root(), error)) << error;
    EXPECT_TRUE(fs::exists(folder.Path() / "Factory/Drums/Kick.wav"));
    EXPECT_FALSE(fs::exists(folder.Path() / "User/My Samples/Sweep.wav")) << "what the user removed stays removed";
    // A leftover ".part" file anywhere in the tree would mean a write was not finished or not
    // renamed.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder.Path()))
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
}

TEST_F(SamplesManagerTest, ALoadWritesTheSlotsParameterAndTellsTheListeners)
{
    EXPECT_EQ(manager.GetSampleIds().size(), 2u) << "a name the instrument lacks is no slot";
    const std::string sine = Root() + "/Factory/Tones/Sine.flac";
    EXPECT_EQ(manager.LoadSample(sine, static_cast<uint32_t>(slot), true), kSampleSuccess);
    EXPECT_EQ(Text(slot), sine);
    EXPECT_EQ(manager.GetSamplePath(static_cast<uint32_t>(slot)).ToString(), sine);
    const SamplesManager::Slot* loaded = manager.FindSlot(static_cast<uint32_t>(slot));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->sampleRate, 48000);
    EXPECT_EQ(loaded->frames, 48000);
    // Compared before the clearing load below, which also asks for notification and could add an
    // entry.
    EXPECT_EQ(listener.heard, std::vector<std::string>{std::to_string(slot) + " 0 " + sine});

    // An empty path clears the slot.
    EXPECT_EQ(manager.LoadSample("", static_cast<uint32_t>(slot), true), kSampleSuccess);
    EXPECT_EQ(Text(slot), "");
    EXPECT_EQ(manager.GetSamplePath(static_cast<uint32_t>(slot)).ToString(), "");
    // The file is good, so the refusal can only come from the id, which belongs to no slot.
    EXPECT_EQ(manager.LoadSample(sine, 9999, true), kSampleIndexerNotFound);
}

TEST_F(SamplesManagerTest, RefusedFilesLeaveTheSlotAsItWas)
{
    const std::string kick = Root() + "/Factory/Drums/Kick.wav";
    // Loaded with false so that this success stays out of listener.heard, which must still be
    // empty at the end.
    ASSERT_EQ(manager.LoadSample(kick, static_cast<uint32_t>(slot), false), kSampleSuccess);
    // Each temporary stream closes at the end of its statement, so the contents are on disk before
    // the manager looks.
    std::ofstream(folder.Path() / "notes.txt") << "not audio";
    std::ofstream(folder.Path() / "fake.wav") << "not audio either";
    // Asserted because a pipe that was never created would give the same kSampleFileMissing, and
    // its case would pass without testing a FIFO.
    ASSERT_EQ(::mkfifo((folder.Path() / "pipe.wav").c_str(), 0600), 0);
    // A directory and a FIFO count as missing, just like an absent file; a wrong extension and a
    // .wav with non-audio content are both internal errors. The last name is 304 characters,
    // beyond the 255 bytes that common Linux file systems allow.
    const struct
    {
        std::string path;
        uint32_t code;
    } cases[] = {
        {Root() + "/Factory/Drums/Missing.wav", kSampleFileMissing},
        {Root() + "/Factory/Drums", kSampleFileMissing},
        {Root() + "/pipe.wav", kSampleFileMissing}, // a FIFO would block the read
        {Root() + "/notes.txt", kSampleInternalError},
        {Root() + "/fake.wav", kSampleInternalError},
        {"/" + std::string(300, 'a') + ".wav", kSamplePathTooLong},
    };
    // The cases share one slot, so the kick must survive each refusal, both in the parameter's
    // text and in the manager's own path.
    for (const auto& [path, code] : cases)
    {
        SCOPED_TRACE(path);
        std::string detail;
        EXPECT_EQ(manager.CheckSample(path, detail), code);
        EXPECT_EQ(manager.LoadSample(path, static_cast<uint32_t>(slot), true), code);
        EXPECT_EQ(Text(slot), kick);
        EXPECT_EQ(manager.GetSamplePath(static_cast<uint32_t>(slot)).ToString(), kick);
    }
    // The refused loads passed true, yet a refusal is not announced.
    EXPECT_TRUE(listener.heard.empty());
}

TEST_F(SamplesManagerTest, APathABrowserWritesIsFollowed)
{
    // As a browser writes it: into the parameter, which tells the manager of the change.
    parameters.onChange = [this](const InstrumentParameter& parameter) { manager.ParameterChanged(parameter); };
    const std::string saw = Root() + "/Factory/Tones/Saw.wav";
    // No LoadSample here: SetData fires onChange, which calls ParameterChanged. The slot is read
    // on the next line, so all of this has to happen within the call.
    parameters.SetData(slot, saw, true);
    EXPECT_EQ(manager.GetSamplePath(static_cast<uint32_t>(slot)).ToString(), saw);
    EXPECT_EQ(manager.FindSlot(static_cast<uint32_t>(slot))->frames, 48000);
    const std::string missing = Root() + "/Factory/Tones/Gone.wav";
    parameters.SetData(slot, missing, true);
    // Unlike a refused LoadSample, a path written to the parameter is not turned away: the slot
    // takes the missing status and the listener hears of it.
    EXPECT_EQ(manager.FindSlot(static_cast<uint32_t>(slot))->status, kSampleFileMissing);
    EXPECT_EQ(listener.heard,
              (std::vector<std::string>{std::to_string(slot) + " 0 " + saw, std::to_string(slot) + " 6 " + missing}));
    // The callback uses manager, which is destroyed before parameters, so it is dropped while both
    // still exist.
    parameters.onChange = nullptr;
}

} // namespace
