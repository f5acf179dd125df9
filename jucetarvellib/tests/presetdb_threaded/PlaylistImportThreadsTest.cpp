// A playlist import's task scans and writes the database on its own handle while the message
// thread, which keeps dispatching during the import, reads the preset rows.
#include <gtest/gtest.h>

#include "../support/MessagePump.h"
#include "../support/TestBrowserController.h"
#include "BasicToolsTestSupport.h"
#include "Resources.h"
#include "ZipFile.h"
#include "presetbrowser/playlists/PlaylistController.h"
#include "presets/data/PresetData.h"
#include "presets/taxonomy/ProductCatalogue.h"

#include <juce_events/juce_events.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <fstream>
#include <sstream>

using namespace Tarvel::JuceTarvelLib;
namespace fs = std::filesystem;

TEST(PlaylistImportThreads, TheMessageThreadQueriesWhileTheTaskWrites)
{
    TestSupport::TempFolder folder("playlist-import-threads");
    const std::string previous = Tarvel::Resources::GetInstance()->GetResourcesFolder();
    const fs::path presets = folder.Path() / "resources" / "preset";
    fs::create_directories(presets);
    Tarvel::Resources::GetInstance()->SetResourcesFolder((folder.Path() / "resources").string() + "/");

    TestSupport::TestBrowserController browser;
    ASSERT_TRUE(browser.Model().OpenDatabase(presets));
    const std::string instrument = PresetTaxonomy::GetInstrumentName(3, true);

    constexpr int Copies = 30;
    nlohmann::json song = {{"idx", 0}, {"name", "Intro"}, {"presets", nlohmann::json::array()}};
    Tarvel::zip::ZipFile zip;
    const auto add = [&zip](const std::string& name, const std::string& content) {
        std::istringstream in(content);
        ASSERT_TRUE(zip.AddFile(name, in));
    };
    for (int i = 0; i < Copies; ++i)
    {
        PresetData preset;
        preset.mId = PresetDataId("Live", "Pad " + std::to_string(i), "Pads", "Ann");
        preset.mId.mInstrumentIdx = 3;
        const fs::path scratch = folder.Path() / "scratch";
        ASSERT_TRUE(PresetData::WritePresetFile(scratch, preset));
        std::ifstream in(scratch, std::ios::binary);
        const std::string uuid = "u" + std::to_string(i);
        add("Live/Intro/" + uuid + "/Pad " + std::to_string(i),
            std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        song["presets"].push_back(
            {{"idx", i},
             {"name", "Pad " + std::to_string(i)},
             {"uuid", uuid},
             {"path", "/" + instrument + "/Playlists/Live/Intro/" + uuid + "/Pad " + std::to_string(i)}});
    }
    add("Live/Live.json",
        nlohmann::json{{"idx", 0}, {"instrument", instrument}, {"name", "Live"}, {"version", 2}, {"songs", {song}}}
            .dump());
    const std::string archive = (folder.Path() / "Live.qlplaylist").string();
    ASSERT_TRUE(zip.WriteToFile(archive));

    PlaylistController controller;
    controller.browserController = &browser;
    controller.model = &browser.Model();
    controller.instrumentFolder = instrument;
    controller.instrumentKey = "3";

    std::atomic<int> reads{0};
    std::function<void()> query = [&] {
        const int rows = browser.Model().Connection().ExecuteScalar("SELECT COUNT(*) FROM Preset_Id");
        EXPECT_TRUE(rows >= 0 && rows <= Copies) << rows;
        if (reads.fetch_add(1) < 2000)
            juce::MessageManager::callAsync(query);
    };
    juce::MessageManager::callAsync(query);
    EXPECT_TRUE(controller.Import(archive));
    EXPECT_GT(reads.load(), 0) << "the message loop ran during the import";
    EXPECT_EQ(browser.Model().Connection().ExecuteScalar("SELECT COUNT(*) FROM Preset_Id"), Copies);
    reads = 100000; // stops the chain
    TestSupport::PumpMessagesFor(std::chrono::milliseconds(50));
    Tarvel::Resources::GetInstance()->SetResourcesFolder(previous);
}
