// A preset with 5,000 parameters written and read through the preset archive's stream
// functions, against the serialization library's own text archives of the same data (the
// peer whose tokens the archive keeps). Goal: within 1.5 times the peer. Also the peak heap of
// one write and one read of each, and the process's peak memory.

#include "RatioReporter.h"

#include "core/presets/data/PresetArchive.h"

#include <benchmark/benchmark.h>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <vector>

// Live and peak heap bytes of the process, for the peak of one operation.
namespace
{
// Constant initialised, so the counters already work for allocations made by static constructors
// before main. gLive is the sum of the blocks now held; gPeak is its highest value since PeakKiB
// last set it.
std::atomic<size_t> gLive{0};
std::atomic<size_t> gPeak{0};

// Counts the usable size of a block, not the size asked for: Release gets only the pointer and
// must subtract exactly what was added here.
void* Allocate(size_t size)
{
    // malloc(0) may return null, which would be mistaken for a lack of memory, while operator new
    // must return a real pointer even for size 0.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    // fetch_add returns the value before the addition, so the block is added once more: 1,000
    // bytes live and a block of 24 give 1,024.
    const size_t live = gLive.fetch_add(malloc_usable_size(block)) + malloc_usable_size(block);
    size_t peak = gPeak.load();
    // A failed exchange reloads peak with the current value. The loop therefore ends when this
    // total is stored or another thread has stored one at least as high, and the peak is never
    // lowered.
    while (live > peak && !gPeak.compare_exchange_weak(peak, live))
    {
    }
    return block;
}

void Release(void* block)
{
    // Deleting a null pointer is allowed and changes no counter.
    if (block == nullptr)
        return;
    // The size has to be read before free, after which the block may not be touched.
    gLive.fetch_sub(malloc_usable_size(block));
    std::free(block);
}
} // namespace

// These definitions replace the global operators for the whole program, so the containers, the
// streams and the serialization library are all counted. Direct calls of malloc are not. The plain
// and array forms share one pair of functions, which keeps each new matched with its delete.
void* operator new(size_t size)
{
    return Allocate(size);
}
void* operator new[](size_t size)
{
    return Allocate(size);
}
void operator delete(void* block) noexcept
{
    Release(block);
}
void operator delete[](void* block) noexcept
{
    Release(block);
}
// The size passed by the compiler is the one requested, not the usable one that was counted, so it
// is ignored.
void operator delete(void* block, size_t) noexcept
{
    Release(block);
}
void operator delete[](void* block, size_t) noexcept
{
    Release(block);
}

namespace
{

using namespace Tarvel::JuceTarvelLib;

constexpr int kParameters = 5000;

PresetData& Preset()
{
    // Built on the first call and shared by both sides. It is not const because OursWrite needs a
    // mutable reference.
    static PresetData preset = [] {
        PresetData made;
        made.mId = PresetDataId("Bench Pack", "Five Thousand", "Keys", "Bench Designer");
        made.mId.mInstrumentIdx = 22;
        made.mId.mInstrumentVersion = "3.1.2";
        made.mId.mComment = "A preset with many parameters, as the largest instruments save them.";
        made.mId.mSubtype = "Piano";
        made.mId.mCharacteristics["Mood"] = {"Dark", "Warm"};
        // The running index makes each key unique, while the slot repeats after 40: i = 1234 gives
        // "Modulations_Slot34_Param 1234" with the value 237 / 997. The values stay from 0 up to
        // but not including 1.
        for (int i = 0; i < kParameters; ++i)
            made.mParameters["Modulations_Slot" + std::to_string(i % 40) + "_Param " + std::to_string(i)] =
                static_cast<float>(i % 997) / 997.0f;
        for (int i = 0; i < 50; ++i)
            made.mStringParameters["Highlight_" + std::to_string(i)] = "Parameter name " + std::to_string(i);
        // Once, so that every measured write finds the metadata map as it leaves it.
        WritePresetArchive(made);
        return made;
    }();
    return preset;
}

// The same data in the shape the peer archives: identity fields, children, the two maps.
struct PeerId
{
    // Peer() fills this struct by position, so the order of the fields is part of the contract.
    // Swapping two strings would still compile and put the texts in the wrong fields.
    std::string name, pack, designer, legacyType, comment, version, artist, subtype, type;
    std::vector<std::string> tags;
    int32_t instrument = 0, variation = -1, mode = 0;
    bool factory = false, favourite = false;
    uint64_t saveTime = 0;
    std::map<std::string, std::string> metadata;

    // One function serves both directions: & writes to an output archive and reads from an input
    // archive. The order of the names is the order in the text, and it need not follow the
    // declarations above.
    template <class Archive>
    void serialize(Archive& archive, unsigned)
    {
        archive& name& pack& instrument& designer& legacyType& tags& factory& favourite& comment& saveTime& version&
            variation& mode& metadata& artist& subtype& type;
    }
};

struct PeerPreset
{
    PeerId id;
    std::vector<PeerId> children;
    std::vector<std::vector<PeerId>> childrenOfParts;
    std::map<std::string, float> parameters;
    std::map<std::string, std::string> texts;

    // Calls PeerId::serialize for the id and for each child. Peer() leaves both child lists empty,
    // so they add next to nothing to the text.
    template <class Archive>
    void serialize(Archive& archive, unsigned)
    {
        archive& id& children& childrenOfParts& parameters& texts;
    }
};

const PeerPreset& Peer()
{
    static const PeerPreset peer = [] {
        // Preset() has already written its data once, so the metadata copied below is in the state
        // that the measured writes see.
        const PresetData& preset = Preset();
        PeerPreset made;
        const PresetDataId& id = preset.mId;
        // Positional initialisation in the order of PeerId's fields. The braces forbid narrowing,
        // which is why the instrument index and the save time are cast.
        made.id = {id.mName,
                   id.mPackName,
                   id.mSoundDesigner,
                   id.mLegacyType,
                   id.mComment,
                   id.mInstrumentVersion,
                   id.mArtist,
                   id.mSubtype,
                   id.mType,
                   id.mLegacyTags,
                   static_cast<int32_t>(id.mInstrumentIdx),
                   id.mVariationIdx,
                   id.mMode,
                   id.mIsFactory,
                   id.mIsFavorite,
                   static_cast<uint64_t>(id.mSaveTime),
                   id.mMetadata};
        made.parameters = preset.mParameters;
        made.texts = preset.mStringParameters;
        return made;
    }();
    return peer;
}

std::string OursText()
{
    std::ostringstream out;
    WritePresetToStream(out, Preset());
    return out.str();
}

std::string PeerText()
{
    std::ostringstream out;
    {
        // The inner scope destroys the archive before str() is called, because its destructor
        // still writes the end of the output to the stream.
        boost::archive::text_oarchive archive(out);
        archive << Peer();
    }
    return out.str();
}

void OursWrite(benchmark::State& state)
{
    // Fetched before the loop, so building the 5,000 parameters is not timed.
    PresetData& preset = Preset();
    for (auto _ : state)
    {
        std::ostringstream out;
        WritePresetToStream(out, preset);
        // Using the stream's position keeps the write from being optimised away without paying for
        // the copy that str() would make.
        benchmark::DoNotOptimize(out.tellp());
    }
}

void PeerWrite(benchmark::State& state)
{
    const PeerPreset& peer = Peer();
    for (auto _ : state)
    {
        std::ostringstream out;
        {
            boost::archive::text_oarchive archive(out);
            archive << peer;
        }
        benchmark::DoNotOptimize(out.tellp());
    }
}

void OursRead(benchmark::State& state)
{
    // The text is made once, outside the timing. Copying it into the stream is timed in each
    // iteration, here and in PeerRead alike.
    const std::string text = OursText();
    for (auto _ : state)
    {
        std::istringstream in(text);
        // A new object for each iteration, so the read starts from empty maps. Freeing them at the
        // end of the iteration is part of the time on both sides.
        PresetData preset;
        ReadPresetFromStream(preset, in);
        benchmark::DoNotOptimize(preset.mParameters.size());
    }
}

void PeerRead(benchmark::State& state)
{
    const std::string text = PeerText();
    for (auto _ : state)
    {
        std::istringstream in(text);
        PeerPreset peer;
        {
            // The constructor already reads and checks the archive's header, so it belongs to the
            // measured work.
            boost::archive::text_iarchive archive(in);
            archive >> peer;
        }
        benchmark::DoNotOptimize(peer.parameters.size());
    }
}

// The heap an operation needs beyond what was live before it.
double PeakKiB(const std::function<void()>& operation)
{
    const size_t before = gLive.load();
    // Starting the peak at the present level means the difference below cannot be negative. With
    // 10 MiB live before and a highest level of 12 MiB the result is 2,048 KiB, even if the
    // operation frees everything again. Allocations of other threads would be counted too.
    gPeak.store(before);
    operation();
    return static_cast<double>(gPeak.load() - before) / 1024.0;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("ours/write_5000", OursWrite)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("peer/write_5000", PeerWrite)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ours/read_5000", OursRead)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("peer/read_5000", PeerRead)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Besides giving the sizes, these calls make sure that Preset() and Peer() exist even when a
    // filter skipped the benchmarks. Otherwise their construction would be counted in the heap
    // peaks below.
    const std::string ours = OursText();
    const std::string peer = PeerText();
    std::printf("archive text: ours %zu bytes, peer %zu bytes\n", ours.size(), peer.size());
    // Ratio < 1: faster than the peer (goal: within 1.5).
    const auto write = reporter.Ratio("ours/write_5000", "peer/write_5000");
    const auto read = reporter.Ratio("ours/read_5000", "peer/read_5000");
    if (write)
        std::printf("ratio write ours / boost text_oarchive: %6.2f\n", *write);
    if (read)
        std::printf("ratio read ours / boost text_iarchive: %6.2f\n", *read);
    // All four times are needed for the combined ratio, and at() throws for a missing name, so
    // each is checked first.
    const auto& times = reporter.times;
    if (times.count("ours/write_5000") && times.count("ours/read_5000") && times.count("peer/write_5000") &&
        times.count("peer/read_5000"))
        std::printf("ratio write+read ours / boost: %6.2f\n",
                    (times.at("ours/write_5000") + times.at("ours/read_5000")) /
                        (times.at("peer/write_5000") + times.at("peer/read_5000")));

    // The order in which the arguments are evaluated is not fixed, which does no harm here: each
    // PeakKiB call takes its own starting level.
    std::printf("peak heap of one write: ours %.1f KiB, boost %.1f KiB\n", PeakKiB([] { OursText(); }),
                PeakKiB([] { PeerText(); }));
    std::printf("peak heap of one read: ours %.1f KiB, boost %.1f KiB\n", PeakKiB([&] {
                    // The stream's copy of the text counts towards the peak, as it does for the
                    // peer.
                    std::istringstream in(ours);
                    PresetData preset;
                    ReadPresetFromStream(preset, in);
                }),
                PeakKiB([&] {
                    std::istringstream in(peer);
                    PeerPreset read;
                    boost::archive::text_iarchive archive(in);
                    archive >> read;
                }));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in KiB. It is the highest value of the whole run, so it covers both
    // sides and cannot be split between them.
    std::printf("peak memory of the process: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
