// Loading and saving a user MIDI configuration file of 2080 assignments (every CC slot of
// every channel), against the floor of reading, parsing, printing and writing the same bytes
// with rapidxml alone.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "JuceBenchMain.h"
#include "XmlTools.h"
#include "core/midi/BasicMidiAssignmentManager.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;

// Owns the folder both benchmarks work in. Its constructor has the manager write the source file,
// so the manager and rapidxml read the same bytes.
struct Files
{
    Files()
    {
        // The process id keeps two runs at the same time out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("bench-midi-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        source = (folder / "plugin.prefmidi.xml").string();
        target = (folder / "saved.prefmidi.xml").string();
        BasicMidiAssignmentManager manager;
        MidiAssignmentConfig config;
        config.SetName("Full");
        int32_t paramId = 0;
        for (uint32_t channel = 0; channel < 16; ++channel)
        {
            for (uint32_t controller = 0; controller < 130; ++controller)
            {
                // Gives each slot its own parameter, 0 to 2079 (16 channels of 130 controllers):
                // controller 0 of channel 1 gets 130.
                config.AssignCC(controller, channel, paramId++, false, false);
                config.SetCCMinMax(controller, channel, 0.25f, 0.75f);
            }
        }
        manager.StoreMidiConfig({"Full", false}, config, false);
        manager.SaveMIDIConfigs(source, false);
    }
    ~Files()
    {
        // The overload with an error code reports a failed removal without throwing, and an
        // exception leaving a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
    std::string source;
    std::string target;
};

// Made on first use, once JUCE's message thread is up (the manager belongs to it).
Files& TheFiles()
{
    static Files files;
    return files;
}

void LoadAndSave(benchmark::State& state)
{
    BasicMidiAssignmentManager manager;
    for (auto _ : state)
    {
        manager.LoadMIDIConfigs(TheFiles().source, false);
        // Saves to a second file, so the source stays as it was for the next pass.
        manager.SaveMIDIConfigs(TheFiles().target, false);
    }
    // Checked after the loop, outside the timing: a load that dropped assignments must not pass
    // for a fast one.
    if (manager.GetMidiConfig({"Full", false}).GetCCTable().size() != 2080)
        state.SkipWithError("the file did not load whole");
}

void ParseAndPrint(benchmark::State& state)
{
    for (auto _ : state)
    {
        rapidxml::xml_document<> document;
        // rapidxml's nodes point into the text they were parsed from, so the text has to live
        // until the document is saved.
        std::string text;
        LoadXmlFile(TheFiles().source, document, text);
        SaveXmlFile(TheFiles().target, &document);
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("midi/load_save_2080", LoadAndSave)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("floor/rapidxml_parse_print_2080", ParseAndPrint)->Unit(benchmark::kMicrosecond);
    return JuceBenchMain::Run(argc, argv, "midi/load_save_2080", "floor/rapidxml_parse_print_2080",
                              "MIDI file load+save / rapidxml parse+print", 3.0);
}
