// The tutorial editor's file round trip: loading a 50-step tutorial into its steps and saving
// it back, against rapidxml parsing the same text and printing it into the file (the peer).
// Every file the programs write goes through the atomic write (flushed to disk), so the goal is
// measured against the peer writing the same way; the peer writing plainly is shown beside it.
// Goal: within 2x of the peer.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include <rapidxml.hpp>
#include <rapidxml_print.hpp>

#include "JuceBenchMain.h"
#include "XmlTools.h"
#include "platform/AtomicFile.h"
#include "rest/tutoeditor/TutoEditorController.h"

namespace
{

namespace fs = std::filesystem;
using Tarvel::JuceTarvelLib::TutoEditor::TutoEditorController;

// Fifty steps as authors write them: two or three texts, a few components, a signal and zones.
std::string FiftySteps()
{
    std::string text = "<rootnode>\n";
    for (int i = 0; i < 50; ++i)
    {
        const std::string n = std::to_string(i);
        text += "\t<screen cond=\"next\" title=\"Step " + n + "\" components=\"Knob" + n + ";Panel;Fader" + n +
                "\" listeners=\"Button" + n + "\" preset=\"\\\\Tutorials\\Intro_Step" + n + "\">\n";
        text += "\t\t<signal dest=\"Button" + n + "\" slot=\"SwitchOn\" value=\"1\"/>\n";
        text += "\t\t<body text=\"Turn the knob to hear how the filter opens. Step " + n + "\" style=\"header\"/>\n";
        text += "\t\t<body text=\"The cutoff frequency moves the edge of the filter &amp; its resonance.\" "
                "style=\"body\"/>\n";
        if (i % 3 == 0)
            text += "\t\t<body path=\"images/step" + n + ".png\" style=\"image\"/>\n";
        text += "\t\t<zone x=\"" + std::to_string(10 + i) + "\" y=\"20\" w=\"300\" h=\"40\" id=\"1\"/>\n";
        text += "\t\t<zone x=\"5\" y=\"" + std::to_string(100 + i) +
                "\" w=\"80\" h=\"60\" id=\"2\" parent=\"Panel\" "
                "offset-y=\"12\"/>\n";
        text += "\t</screen>\n";
    }
    return text + "</rootnode>\n";
}

struct Files
{
    Files()
    {
        folder = fs::temp_directory_path() / ("bench_tuto_editor_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        ours = (folder / "ours.xml").string();
        peer = (folder / "peer.xml").string();
        text = FiftySteps();
        std::ofstream(ours, std::ios::binary) << text;
        std::ofstream(peer, std::ios::binary) << text;
    }
    ~Files() { fs::remove_all(folder); }
    fs::path folder;
    std::string ours, peer, text;
};

Files& TheFiles()
{
    static Files files;
    return files;
}

void BM_TutoEditorLoadSave(benchmark::State& state)
{
    Files& files = TheFiles();
    TutoEditorController controller(nullptr, nullptr, nullptr, nullptr, false);
    for (auto _ : state)
    {
        controller.LoadTutoFromPath(files.ours);
        if (controller.steps.size() != 50 || !controller.SaveTuto())
            state.SkipWithError("round trip failed");
    }
}
BENCHMARK(BM_TutoEditorLoadSave)->Unit(benchmark::kMicrosecond);

template <bool Atomic>
void BM_RapidxmlParsePrint(benchmark::State& state)
{
    Files& files = TheFiles();
    for (auto _ : state)
    {
        std::string buffer = ReadFileToString(files.peer);
        buffer.push_back('\0');
        rapidxml::xml_document<> document;
        document.parse<0>(buffer.data());
        std::string out;
        rapidxml::print(std::back_inserter(out), document);
        if constexpr (Atomic)
            Tarvel::Platform::WriteFileAtomically(files.peer, out);
        else
            std::ofstream(files.peer, std::ios::binary | std::ios::trunc) << out;
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_RapidxmlParsePrint<true>)->Name("BM_RapidxmlParsePrintAtomic")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RapidxmlParsePrint<false>)->Name("BM_RapidxmlParsePrintPlain")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return JuceBenchMain::RunWith(argc, argv, [](const RatioReporter& reporter) {
        if (const auto ratio = reporter.Ratio("BM_TutoEditorLoadSave", "BM_RapidxmlParsePrintAtomic"))
            std::printf("ratio tutorial load and save / rapidxml parse and print: %.2f (goal: at most 2.0)\n", *ratio);
        if (const auto ratio = reporter.Ratio("BM_TutoEditorLoadSave", "BM_RapidxmlParsePrintPlain"))
            std::printf("ratio against a plain, unflushed write: %.2f (for information)\n", *ratio);
    });
}
