// The playlist view's rebuild of an open playlist of 50 songs of 20 presets (1,050 rows: the
// rows it had refilled with the items, restyled and laid out) against 1,050 juce::TextButtons
// made and laid out in a plain component. Goal: within 2x of the plain buttons and under 100 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "JuceBenchMain.h"
#include "rest/presetbrowser/playlists/PlaylistComponent.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;

constexpr int Songs = 50;
constexpr int PresetsPerSong = 20;
// Each song takes one row for itself and one for each preset: 50 * (20 + 1) = 1,050. The benchmark
// names in main repeat that number as text.
constexpr int Rows = Songs * (PresetsPerSong + 1);
constexpr int RowHeight = 30;

class BenchPlaylists : public IPlaylistController
{
public:
    // Fills the inherited state directly: songs holds the tree, items the same data flattened into
    // rows. With 20 presets per song, items[0] is the first song, items[1] to items[20] are its
    // presets and items[21] is the second song.
    BenchPlaylists()
    {
        currentPlaylist = "Bench";
        for (int s = 0; s < Songs; ++s)
        {
            PlaylistSongInfo song;
            song.key = s;
            song.name = "Song " + std::to_string(s + 1);
            for (int p = 0; p < PresetsPerSong; ++p)
            {
                PlaylistPresetEntry entry;
                entry.idx = p;
                entry.name = "Preset " + std::to_string(p + 1);
                entry.caption = "Bank";
                // Names repeat from song to song, so the uuid joins both indexes: song 3, preset
                // 4, counted from 0, gives "3-4".
                entry.uuid = std::to_string(s) + "-" + std::to_string(p);
                song.presets.push_back(entry);
            }
            songs.push_back(song);
            // Comes after the preset loop, so the song copied into the row already holds its 20
            // entries.
            items.push_back({true, song, {}});
            for (const PlaylistPresetEntry& entry : song.presets)
                items.push_back({false, song, entry});
        }
    }
};

struct Fixture
{
    Fixture()
    {
        view = std::make_unique<PlaylistComponent>("Bench View", &playlists);
        view->itemHeight = RowHeight;
        view->setSize(400, 100);
        // Answers false whatever the real mouse is doing, so a button held during the run has no
        // influence.
        view->mouseButtonDown = [] { return false; };
        peer.setSize(400, 100);
    }
    // Declared before the view, which keeps a pointer to it: members are destroyed in reverse
    // order, so the view goes first.
    BenchPlaylists playlists;
    std::unique_ptr<PlaylistComponent> view;
    juce::Component peer;
    std::vector<std::unique_ptr<juce::TextButton>> buttons;
};

Fixture& Data()
{
    // The first caller builds the components, so no call may come before JUCE is running. The
    // benchmarks and the closing callback below are the only callers.
    static Fixture fixture;
    return fixture;
}

void Rebuild(benchmark::State& state)
{
    // One view serves all iterations, so from the second on a rebuild finds the rows of the one
    // before.
    Fixture& data = Data();
    for (auto _ : state)
        data.view->Rebuild();
    state.counters["rows"] = static_cast<double>(data.view->items.size());
}

void PlainButtons(benchmark::State& state)
{
    Fixture& data = Data();
    for (auto _ : state)
    {
        // Detaching the buttons in one go spares each destructor the search for itself in the
        // parent's child list.
        data.peer.removeAllChildren();
        data.buttons.clear();
        data.buttons.reserve(Rows);
        int y = 0;
        for (int i = 0; i < Rows; ++i)
        {
            auto button = std::make_unique<juce::TextButton>("Row " + juce::String(i));
            button->setClickingTogglesState(true);
            data.peer.addAndMakeVisible(*button);
            button->setBounds(0, y, data.peer.getWidth(), RowHeight);
            y += RowHeight;
            data.buttons.push_back(std::move(button));
        }
        // The height is set once, after the last button: 1,050 * 30 = 31,500 pixels. The width
        // stays at 400, so the next iteration lays out the same way.
        data.peer.setSize(data.peer.getWidth(), y);
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("playlist/rebuild_1050_rows", Rebuild)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("peer/juce_text_buttons_1050", PlainButtons)->Unit(benchmark::kMillisecond);
    return JuceBenchMain::RunWith(argc, argv, [](const RatioReporter& reporter) {
        if (const auto ratio = reporter.Ratio("playlist/rebuild_1050_rows", "peer/juce_text_buttons_1050"))
            std::printf("ratio PlaylistComponent::Rebuild / juce::TextButton rows: %.2f (goal: at most 2)\n", *ratio);
        // Looked up with find, as a benchmark left out by a command line filter has no time to
        // print.
        const auto rebuild = reporter.times.find("playlist/rebuild_1050_rows");
        if (rebuild != reporter.times.end())
            std::printf("rebuild of %d rows: %.1f ms (goal: under 100 ms)\n", Rows, rebuild->second);
        // The fixture is a static that lives until after main returns, so its view and buttons are
        // released by hand here.
        Data().view.reset(); // JUCE is still up
        Data().peer.removeAllChildren();
        Data().buttons.clear();
    });
}
