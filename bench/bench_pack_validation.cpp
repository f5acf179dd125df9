// The sound-design controller's pack validation over 1,000 presets of one bank (spell check
// off), against a bare loop that reads the same preset files. The spell checker's time per
// word is measured apart, over the comments' words. Prints the ratio and the peak memory.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "JuceBenchMain.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "core/presets/manager/IPresetManager.h"
#include "rest/sounddesign/SoundDesignerModeController.h"
#include "rest/sounddesign/SpellChecker.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::SoundDesignManager;

// The benchmark names and the printed ratio line spell out 1000 by hand, so a change here has to
// be carried into main as well.
constexpr int PresetCount = 1000;

// The override ignores its second argument and always returns the built path, so the path the
// fixture writes to is the one this controller gives for the same preset id.
class Controller : public PresetBrowserController
{
public:
    std::string GetPresetFilePath(const PresetDataId& preset, bool) override { return BuildPresetFilePath(preset); }
};

class Manager : public IPresetManager
{
public:
    bool IsSoundDesignMode() const override { return true; }
};

// Builds the bank once: a folder, a database and one file per preset. The destructor body runs
// before the members are destroyed, so the folder is removed while the manager still exists.
struct Fixture
{
    Fixture()
    {
        // The process id keeps two runs on one machine out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("bench-packvalidation-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        auto owned = std::make_unique<Controller>();
        // Taken before the pointer is moved away. The rest of the constructor works through this
        // reference, so it relies on the manager keeping the controller alive.
        Controller& controller = *owned;
        controller.presetsFolder = folder / "Presets";
        manager.SetPresetBrowserController(std::move(owned));
        PresetBrowserModel& model = controller.Model();
        model.OpenDatabase(folder);
        model.InsertInstruments({5});
        model.primarySortKey = 1;
        DatabaseConnection& connection = model.Connection();
        // These four rows all get key 1, which the preset rows below use as literals. Their names
        // must equal the strings put into each preset's id, or file and database would disagree.
        connection.Execute("INSERT INTO Packs (key_id, name, factory) VALUES (1, 'Bench Pack', 1)");
        connection.Execute("INSERT INTO Types_V2 (key_id, name) VALUES (1, 'Keys')");
        connection.Execute("INSERT INTO Subtypes_V2 (key_id, name, type_key) VALUES (1, 'Electric Piano', 1)");
        connection.Execute("INSERT INTO Sound_Designers (key_id, name) VALUES (1, 'Ann')");
        // One transaction spans all the preset rows, so they are committed together and not one at
        // a time.
        ScopedTransaction transaction(connection);
        transaction.Begin();
        for (int i = 0; i < PresetCount; ++i)
        {
            PresetData preset;
            PresetDataId& id = preset.mId;
            id.mName = "Preset " + std::to_string(i);
            id.mPackName = "Bench Pack";
            id.mInstrumentIdx = 5;
            id.mIsFactory = true;
            id.mSoundDesigner = "Ann";
            id.mType = "Keys";
            id.mSubtype = "Electric Piano";
            id.mComment = "A warm electric piano with a slow tremolo for quiet songs.";
            // Gives each file a body of 200 values from 0 to 0.995, so that reading one is more
            // than opening it.
            for (int p = 0; p < 200; ++p)
                preset.mParameters["Parameter " + std::to_string(p)] = static_cast<float>(p) / 200.0f;
            // One path serves the file, the database row and the list, so ReadLoop reads the same
            // files that the rows point to.
            const std::string path = controller.GetPresetFilePath(id, true);
            PresetData::WritePresetFile(std::filesystem::u8path(path), preset);
            paths.push_back(path);
            // Only the name and path vary. The 5 is the instrument inserted above and also each
            // id's mInstrumentIdx; the 1s are the type, subtype, designer and pack keys.
            connection.Execute("INSERT INTO Preset_Id (name, type_v2, subtype_v2, instrument_key, sound_designer, "
                               "pack, file_path, time_last_save, mode) VALUES (?, 1, 1, 5, 1, 1, ?, '0', 0)",
                               {id.mName, path});
        }
        transaction.Commit();
    }
    ~Fixture() { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    Manager manager;
    std::vector<std::string> paths;
};

Fixture& Data()
{
    // Built at the first call, shared by the benchmarks, and removed at normal program exit.
    static Fixture fixture;
    return fixture;
}

void ValidatePack(benchmark::State& state)
{
    // The same number as the instrument of every preset in the fixture.
    const int filter = 5;
    // Calling Data() here, ahead of the loop, keeps the building of the bank out of the validation
    // time.
    SoundDesignerModeController controller(&Data().manager, filter);
    controller.spellChecker.reset();
    controller.LoadPack("Bench Pack");
    for (auto _ : state)
        controller.ValidatePack();
    state.counters["findings"] = static_cast<double>(controller.errorReport.entries.size());
}

void ReadLoop(benchmark::State& state)
{
    for (auto _ : state)
        for (const std::string& path : Data().paths)
        {
            // A new object for each file, so no parameters carry over from the preset read before.
            PresetData preset;
            benchmark::DoNotOptimize(PresetData::ReadPresetFile(std::filesystem::u8path(path), preset, 2));
        }
}

void SpellWords(benchmark::State& state)
{
    const auto checker = SpellChecker::Open("/usr/share/hunspell/en_US.aff", "/usr/share/hunspell/en_US.dic", {});
    if (checker == nullptr)
    {
        state.SkipWithError("no en_US dictionary");
        return;
    }
    std::vector<std::string> words;
    // Fifteen words, the last two misspelt, so both accepted and rejected words are timed. Main
    // divides by this count, so the two must change together.
    std::istringstream text("A warm electric piano with a slow tremolo for quiet songs and a mispeled wordd");
    for (std::string word; text >> word;)
        words.push_back(word);
    for (auto _ : state)
        for (const std::string& word : words)
            benchmark::DoNotOptimize(checker->spell(word));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * words.size()));
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("sounddesign/validate_pack_1000", ValidatePack)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("floor/read_presets_1000", ReadLoop)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("sounddesign/hunspell_words", SpellWords)->Unit(benchmark::kMicrosecond);
    return JuceBenchMain::RunWith(argc, argv, [](const RatioReporter& reporter) {
        if (const auto ratio = reporter.Ratio("sounddesign/validate_pack_1000", "floor/read_presets_1000"))
            std::printf("ratio ValidatePack / ReadPresetFile loop, 1000 presets: %.2f (goal: at most 2.0)\n", *ratio);
        // One iteration checks all 15 words, so a time of 30 prints as 2.00 per word.
        if (const auto found = reporter.times.find("sounddesign/hunspell_words"); found != reporter.times.end())
            std::printf("hunspell: %.2f us per word\n", found->second / 15.0);
        PrintPeakMemory();
    });
}
