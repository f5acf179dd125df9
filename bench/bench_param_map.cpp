// Reading a generated map of 5 000 parameters spread over a main file and eight included
// files, against reading and parsing the same files with rapidxml alone (the floor: what
// any reader of these bytes pays). Then a name look-up in a registry of 5 000 device records
// (through its name index, which gives the lowest id of a name), against a hash-map look-up of
// the same name.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <unistd.h>
#include <vector>

#include "Controller/ParameterSet.h"
#include "Controller/USBParameterLoader.h"
#include "language/description/SShared.h"
#include "XmlTools.h"

#include "RatioReporter.h"

namespace
{

using namespace Tarvel::Baltaro;

constexpr int kIncludes = 8;
constexpr int kPerInclude = 500;
// Must stay a multiple of 100, because the items are written in whole blocks of 100: 1000 gives 10
// blocks. A remainder would not be written, and LoadMap's count check would then fail.
constexpr int kMemoryItems = 1000;
// 1000 + 8 * 500 = 5000. LoadMap checks against this total and both file benchmarks divide by it;
// the benchmark names state it as plain text.
constexpr int kParameters = kMemoryItems + kIncludes * kPerInclude;

// Writes the map to a temporary folder and owns that folder until destruction. The list of files
// holds the parts first and the main file last; the loader is given only the main file, while the
// rapidxml floor goes through the whole list.
class MapFiles
{
public:
    MapFiles()
    {
        const char* base = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. The six X's must end the name, since mkdtemp replaces
        // them in place; that is also why it gets the string's writable buffer.
        std::string folder = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/bench_param_map_XXXXXX";
        // Without a folder there is nothing to measure, so the program stops here.
        if (mkdtemp(folder.data()) == nullptr)
            std::abort();
        m_folder = folder;

        std::string main = R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode><usb vendor-id="0x1D5A" product-id="0xAF70" sku="BENCH"><interface interface-id="0" type="audio-control">
)";
        for (int block = 0; block < kMemoryItems / 100; ++block)
        {
            main += "<memory-block block-id=\"" + std::to_string(block) + "\" entity-id=\"1\">\n";
            for (int i = 0; i < 100; ++i)
                main += "<param name=\"Block" + std::to_string(block) + "_Item" + std::to_string(i) +
                        "\" item-size=\"16\" poll-frequency=\"fast\" paramid=\"next\"/>\n";
            main += "</memory-block>\n";
        }
        main += "</interface></usb>\n<internal>\n";
        for (int f = 0; f < kIncludes; ++f)
        {
            const std::string name = "part" + std::to_string(f) + ".xml";
            // The include is named with a backslash, but the file is written under parts/ with a
            // slash. The load is whole only if the loader accepts this separator.
            main += "<xmlfile_parameters title=\"part\" filename=\"parts\\" + name + "\"/>\n";
            // Named item lists belong to the file that uses them.
            std::string part =
                "<rootnode><item_list name=\"OnOff\"><item text=\"Off\"/><item text=\"On\"/></item_list><internal>\n";
            for (int i = 0; i < kPerInclude; ++i)
            {
                // File and item number together keep names unique across the parts: item 7 of part
                // 3 is 3_7.
                const std::string id = std::to_string(f) + "_" + std::to_string(i);
                // Goes through four kinds of parameter in turn, 125 of each in a part of 500. Item
                // 6 gives 6 % 4 = 2, a Pan; item 7 gives 3, a Choice.
                switch (i % 4)
                {
                case 0:
                    part += "<param name=\"Level_" + id +
                            "\" valtype=\"level\" unit=\"dB\" mapping-min=\"-60\" mapping-max=\"6\" "
                            "defaultvalmapped=\"0\" savedinpreset=\"1\" paramid=\"next\"/>\n";
                    break;
                case 1:
                    // Refers by name to the list at the top of the same part, whereas the Choice
                    // parameters carry their items themselves. Both ways of giving items are thus
                    // in the load.
                    part += "<param name=\"Switch_" + id +
                            "\" valtype=\"bitfield\" paramid=\"next\"><item_list "
                            "name=\"OnOff\"/></param>\n";
                    break;
                case 2:
                    part +=
                        "<param name=\"Pan_" + id + "\" valtype=\"value\" defaultvalnorm=\"0.5\" paramid=\"next\"/>\n";
                    break;
                default:
                    part += "<param name=\"Choice_" + id +
                            "\" valtype=\"enum\" paramid=\"next\"><item text=\"A\"/>"
                            "<item text=\"B\"/><item text=\"C\"/></param>\n";
                    break;
                }
            }
            part += "</internal></rootnode>\n";
            Write("parts/" + name, part);
        }
        main += "</internal></rootnode>\n";
        // Written after the loop, since each part adds its include line to this text.
        m_main = Write("param.xml", main);
    }
    ~MapFiles()
    {
        std::error_code error;
        // The overload with an error code reports a failed removal without throwing, which a
        // destructor must not do; the result is ignored.
        std::filesystem::remove_all(m_folder, error);
    }

    const std::string& Main() const { return m_main; }
    const std::vector<std::string>& All() const { return m_files; }

private:
    std::string Write(const std::string& relative, const std::string& content)
    {
        const std::string path = m_folder + "/" + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path is handed out. Binary mode keeps the bytes as they were built.
        std::ofstream(path, std::ios::binary) << content;
        m_files.push_back(path);
        return path;
    }

    std::string m_folder;
    std::string m_main;
    std::vector<std::string> m_files;
};

const MapFiles& Files()
{
    // The files are written at the first call and then shared, so both file benchmarks see the
    // same bytes.
    static const MapFiles files;
    return files;
}

void SetPerParameter(benchmark::State& state)
{
    // The flags multiply the count by the iterations, divide by the time and invert the result,
    // which gives seconds per parameter. A pass of 10 ms shows as 0.010 / 5000 = 2 microseconds.
    state.counters["per_parameter"] = benchmark::Counter(
        static_cast<double>(kParameters), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void LoadMap(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Everything the load fills is made anew in each pass, so the count below starts from
        // nothing. Creating and destroying these containers is part of the measured time.
        Tarvel::JuceTarvelLib::DeclarativeUI::SShared context;
        UsbIds ids;
        ParamMap params;
        MemoryBlockMap blocks;
        uint32_t next = 100;
        // A load that returned true but lost one part would hold 4500 parameters; the count keeps
        // such a short load from passing as a fast one.
        if (!USBParameterLoader::LoadXML(context, Files().Main(), ids, params, blocks, next, false) ||
            params.size() != static_cast<size_t>(kParameters))
            state.SkipWithError("the map did not load whole");
        benchmark::DoNotOptimize(params);
    }
    SetPerParameter(state);
}

void ParseOnly(benchmark::State& state)
{
    for (auto _ : state)
    {
        size_t nodes = 0;
        for (const std::string& path : Files().All())
        {
            // Parsing with flags 0 writes terminators into the text, and the nodes point into it.
            // So the file is read again in each pass, and the text is declared before the document
            // in order to outlive it.
            std::string text = ReadFileToString(path);
            rapidxml::xml_document<> document;
            document.parse<0>(text.data());
            // Uses the result of each parse; it reaches 9 when the eight parts and the main file
            // all have a root.
            nodes += document.first_node() != nullptr ? 1 : 0;
        }
        benchmark::DoNotOptimize(nodes);
    }
    SetPerParameter(state);
}

// A registry of 5 000 device records named like a device map's.
ParameterSet& Registry()
{
    static ParameterSet registry = [] {
        ParameterSet set;
        // Ten channels to a mixer: i = 4999 becomes id 5099, "Mixer 499 Channel 9 Level". No two
        // records share a name.
        for (uint32_t i = 0; i < 5000; ++i)
        {
            USBParameter param;
            param.id = 100 + i;
            param.name = "Mixer " + std::to_string(i / 10) + " Channel " + std::to_string(i % 10) + " Level";
            set.deviceParams.emplace(param.id, param);
        }
        // The records went straight into the map, so the name index has to be built after the last
        // of them for GetParamByName to find them.
        set.RebuildNameIndex();
        return set;
    }();
    return registry;
}

// The names of records 4999 and 2500, which must match the pattern in Registry() letter for
// letter.
const std::string kLastName = "Mixer 499 Channel 9 Level";
const std::string kMiddleName = "Mixer 250 Channel 0 Level";

void LookUpByName(benchmark::State& state, const std::string& name)
{
    // Fetched before the loop, so that filling the registry is not timed.
    ParameterSet& registry = Registry();
    for (auto _ : state)
        benchmark::DoNotOptimize(registry.GetParamByName(name).id);
}

void LookUpInHashMap(benchmark::State& state, const std::string& name)
{
    // Filled outside the timed loop, so only the look-up counts. The name must be one of the
    // registry's, because the result of find is dereferenced without a check.
    std::unordered_map<std::string, uint32_t> index;
    for (const auto& [id, param] : Registry().deviceParams)
        index.emplace(param.name, id);
    for (auto _ : state)
        benchmark::DoNotOptimize(index.find(name)->second);
}

void PrintRatio(const RatioReporter& reporter, const std::string& ours, const std::string& floor, const char* what)
{
    // Prints no line when the reporter has no ratio for the pair.
    if (const auto ratio = reporter.Ratio(ours, floor))
        std::printf("ratio %s: %6.2f\n", what, *ratio);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("param_map/load_5000_with_includes", LoadMap)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("rapidxml/read_and_parse_same_files", ParseOnly)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("registry/name_lookup_last_of_5000", LookUpByName, kLastName);
    benchmark::RegisterBenchmark("registry/name_lookup_middle_of_5000", LookUpByName, kMiddleName);
    benchmark::RegisterBenchmark("hash_map/name_lookup", LookUpInHashMap, kLastName);

    // Initialize takes the library's own flags out of the arguments, so it comes before the run.
    // The ratios follow the run because they need the times the reporter has gathered.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Ratio > 1: ours takes longer than the floor.
    PrintRatio(reporter, "param_map/load_5000_with_includes", "rapidxml/read_and_parse_same_files",
               "map load / rapidxml read+parse of the same bytes");
    PrintRatio(reporter, "registry/name_lookup_last_of_5000", "hash_map/name_lookup",
               "registry name look-up (last of 5000) / hash-map look-up");
    // Set against the same floor as the last name: a hash-map look-up does not depend on where a
    // record stands in the registry.
    PrintRatio(reporter, "registry/name_lookup_middle_of_5000", "hash_map/name_lookup",
               "registry name look-up (middle of 5000) / hash-map look-up");
    return 0;
}
