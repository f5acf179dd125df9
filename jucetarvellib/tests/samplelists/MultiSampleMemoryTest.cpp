// The multi-sample memory built from its shared-component node over data parameters and WAV
// files written by the test: slot titles, loads and notifications, the length limit, and the
// files it refuses.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "SamplesTestSupport.h"
#include "rest/builder/RestFamilies.h"
#include "rest/sampleviews/MultiSampleMemory.h"
#include "core/widgets/windows/MessagePopup.h"

namespace
{

using namespace SamplesTestSupport;

// Builds a multi-sample memory from markup, changes its path parameters with SetText and checks
// the slots' samples next to the notifications a listener recorded. Slots count from 0 while the
// parameters here count from 1, so SetText(2, ...) changes slot 1. BuildMemory creates the
// parameters before the UI that refers to them, and BuildTwoSlots then attaches the fixture's
// listener to all slots. The memory belongs to the builder's UI, so replacing or resetting the
// builder ends it, and the listeners must cope with that.
class RecordingListener : public MultiSampleMemory::Listener
{
public:
    void SampleSlotChanged(size_t slot) override { changes.push_back(slot); }
    void MemoryDeleted() override { ++deleted; }
    std::vector<size_t> changes;
    int deleted = 0;
};

class MultiSampleMemoryTest : public SamplesTest
{
protected:
    // The memory's parameters as "multiple_params" children; parameter 1 holds firstPath.
    MultiSampleMemory* BuildMemory(const std::string& params, const std::string& attributes = {},
                                   const std::string& firstPath = {})
    {
        // All three parameters exist whatever the markup declares, so a test picks its slots
        // through the multiple_params elements alone.
        for (int32_t id : {1, 2, 3})
            Param(id, id == 1 ? firstPath : std::string());
        const std::string text = R"(<ui><sharedcomponents><multi_sample_memory title="Mem" memory-index="4" )" +
                                 attributes + ">" + params + R"(</multi_sample_memory></sharedcomponents>
            <components x="0" y="0" w="800" h="600">)" +
                                 MessagePopupElement() + "</components></ui>";
        // EXPECT is used because the fatal ASSERT macros need a function returning void. After a
        // failed build the caller may get a null pointer.
        EXPECT_TRUE(sampleBuilder->BuildUI(Write("main.xml", text)));
        MultiSampleMemory* memory = Tarvel::JuceTarvelLib::FindMultiSampleMemory(*sampleBuilder, 4);
        EXPECT_NE(memory, nullptr);
        return memory;
    }
    MultiSampleMemory* BuildTwoSlots(const std::string& attributes = {})
    {
        MultiSampleMemory* memory = BuildMemory(R"(<multiple_params param="1" title="sample-path-1"/>
                                                   <multiple_params param="2" title="sample-path-2"/>)",
                                                attributes);
        // The listener is reused when a test builds more than one memory, so its link is set again
        // for each new one.
        listener.slotIndex = -1;
        listener.memory = memory;
        memory->AddListener(&listener, MultiSampleMemory::kAllSlots);
        return memory;
    }
    std::string Wav(const std::string& name, int frames, int channels = 1)
    {
        // The rate is fixed at 48000 Hz, so 48 frames are one millisecond: 480 frames last 10 ms
        // and 480000 last 10 seconds.
        const fs::path path = sampleRoot.Path() / name;
        WriteWav(path, frames, 48000.0, channels);
        return path.string();
    }
    MessagePopup* Popup() { return Find<MessagePopup>("MessagePopup"); }

    RecordingListener listener;
};

TEST_F(MultiSampleMemoryTest, SlotsAreTheTitlesInAscendingOrder)
{
    // Ids and titles pair up by position. sample-path-1 belongs to id 1 and sample-path-2 to id 3,
    // and the title between them is passed over.
    EXPECT_EQ(MultiSampleMemory::CollectSamplePathParams({1, 2, 3}, {"sample-path-1", "other", "sample-path-2"}),
              (std::vector<int32_t>{1, 3}));
    // The titles are matched in one pass with a rising number. Id 1 carries sample-path-2 while 1
    // is still wanted, so it is skipped; id 2 then matches sample-path-1, and no later title is
    // left for 2.
    EXPECT_EQ(MultiSampleMemory::CollectSamplePathParams({1, 2}, {"sample-path-2", "sample-path-1"}),
              (std::vector<int32_t>{2}));
    EXPECT_NE(BuilderTestSupport::ErrorOf([&] { BuildMemory(R"(<multiple_params param="1" title="other"/>)"); })
                  .find("MultiSampleMemory : multi_sample_memory must declare at least one sample with a "
                        "multiple_params titled sample-path-N."),
              std::string::npos);
}

TEST_F(MultiSampleMemoryTest, EmptyPathsNotifyOnceAndPathsAreReadEachTime)
{
    MultiSampleMemory* memory = BuildTwoSlots();
    const std::string a = Wav("a.wav", 480);
    // Setting the same path again still loads and notifies, so a file rewritten under its old name
    // is picked up.
    SetText(2, a);
    SetText(2, a);
    EXPECT_EQ(listener.changes, (std::vector<size_t>{1, 1}));
    EXPECT_EQ(memory->GetSample(1)->numFrames, 480u);
    EXPECT_EQ(memory->GetSample(1)->numChannels, 1);
    // The first empty path clears the slot and adds the third notification; the second finds it
    // empty already and adds none.
    SetText(2, "");
    SetText(2, "");
    EXPECT_EQ(listener.changes, (std::vector<size_t>{1, 1, 1}));
    // An emptied slot still returns a sample object, with zero channels. A null pointer means the
    // index is out of range, as 2 is for two slots.
    EXPECT_EQ(memory->GetSample(1)->numChannels, 0);
    EXPECT_EQ(memory->GetSample(2), nullptr);
}

TEST_F(MultiSampleMemoryTest, ASlotThatHoldsASampleBeforeTheBuildIsReadAtOnce)
{
    const std::string held = Wav("held.wav", 960, 2);
    // No SetText follows the build, so the sample can come only from the value parameter 1 held
    // beforehand.
    MultiSampleMemory* memory = BuildMemory(R"(<multiple_params param="1" title="sample-path-1"/>)", {}, held);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->GetSample(0)->numFrames, 960u);
    EXPECT_EQ(memory->GetSample(0)->numChannels, 2);
}

TEST_F(MultiSampleMemoryTest, MaxDurationLimitsTheFramesKept)
{
    const std::string stereo = Wav("ten.wav", 480000, 2);
    // The limit is in milliseconds: 2000 ms at 48 frames each keeps 96000 of the 480000 frames.
    // Zero means no limit, and the whole file stays.
    for (const auto& [attribute, frames] : std::vector<std::pair<std::string, uint64_t>>{
             {R"(max-duration="2000")", 96000}, {R"(max-duration="0")", 480000}})
    {
        SCOPED_TRACE(attribute);
        // The first pass's components are deleted before the builder is replaced, and the new
        // builder's context needs the samples manager set again.
        root.DeleteAllSmartChildren();
        sampleBuilder = std::make_unique<SampleBuilder>(registry, &presets, &midi, &root);
        sampleBuilder->GetContext().samplesManager = &manager;
        MultiSampleMemory* memory = BuildTwoSlots(attribute);
        SetText(1, stereo);
        const MultiSampleMemory::SampleData* sample = memory->GetSample(0);
        EXPECT_EQ(sample->numChannels, 2);
        EXPECT_EQ(sample->numFrames, frames);
        EXPECT_EQ(sample->channels[1].size(), frames);
        // The listener leaves this memory before the next pass destroys it.
        memory->RemoveListener(&listener, MultiSampleMemory::kAllSlots);
        listener.memory = nullptr;
    }
}

TEST_F(MultiSampleMemoryTest, RefusedFilesShowWhyAndKeepTheSlot)
{
    MultiSampleMemory* memory = BuildTwoSlots();
    const std::string good = Wav("good.wav", 100);
    SetText(1, good);
    // Forgetting the notification from the good file lets the last check prove that no refusal
    // notified.
    listener.changes.clear();
    const std::string empty = Wav("empty.wav", 0);
    const std::string four = Wav("four.wav", 100, 4);
    const std::string fifo = (sampleRoot.Path() / "pipe.wav").string();
    // Opening a FIFO for reading normally blocks until something opens it for writing, and nothing
    // does here, so the memory has to refuse it before such an open.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case
    {
        std::string path;
        std::string message;
    };
    const std::string unreadable = ". The file may be missing or is not a valid audio file.";
    for (const Case& c :
         std::vector<Case>{{empty, "An error occured when trying to load the sample " + empty + unreadable},
                           {four, four + " length is less than 1ms."},
                           {fifo, "An error occured when trying to load the sample " + fifo + unreadable}})
    {
        SCOPED_TRACE(c.path);
        // Hiding the popup in every round makes its visibility proof of this case's refusal and
        // not of the one before.
        Popup()->setVisible(false);
        SetText(1, c.path); // a FIFO is refused at once rather than blocking the interface
        EXPECT_TRUE(Popup()->isVisible());
        EXPECT_EQ(Popup()->title->GetText(), "Error");
        EXPECT_EQ(Popup()->message->GetText(), c.message);
        // The 100 frames are those of good.wav: a refused path leaves the earlier sample in the
        // slot.
        EXPECT_EQ(memory->GetSample(0)->numFrames, 100u);
    }
    EXPECT_TRUE(listener.changes.empty());
}

TEST_F(MultiSampleMemoryTest, ListenersHearTheMemoryGo)
{
    MultiSampleMemory* memory = BuildTwoSlots();
    RecordingListener one;
    one.slotIndex = 0;
    one.memory = memory;
    memory->AddListener(&one, 0);
    RecordingListener none;
    memory->AddListener(&none, 5); // no such slot: not registered
    SetText(1, Wav("a.wav", 100));
    EXPECT_EQ(one.changes, std::vector<size_t>{0});
    EXPECT_TRUE(none.changes.empty());
    // Resetting the builder destroys the memory while all three listeners are still alive. The one
    // registered for a single slot hears of it once, and its memory pointer is cleared.
    sampleBuilder.reset();
    EXPECT_EQ(one.deleted, 1);
    EXPECT_EQ(listener.deleted, 2); // once per slot set it is in
    EXPECT_EQ(one.memory, nullptr);
}

} // namespace
