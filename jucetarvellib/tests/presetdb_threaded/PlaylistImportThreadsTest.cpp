// A playlist import's task scans and writes the database on its own handle while the message
// thread, which keeps dispatching during the import, reads the preset rows; an invalid playlist
// is reported from the task's thread; a controller that goes during an import waits for it.
#include <gtest/gtest.h>

#include "MessagePump.h"
#include "TestBrowserController.h"
#include "BasicToolsTestSupport.h"
#include "CLog.h"
#include "Resources.h"
#include "ZipFile.h"
#include "rest/presetbrowser/playlists/PlaylistController.h"
#include "core/presets/data/PresetData.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include <juce_events/juce_events.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

using namespace Tarvel::JuceTarvelLib;
namespace fs = std::filesystem;

namespace
{

// Runs playlist imports with a live message loop and checks what happens on which thread. SetUp
// points the shared resources folder at a temporary one and opens the browser's database in it.
// WriteArchive builds a playlist archive, and Configure connects a PlaylistController to the
// fixture's browser and instrument. Each test then calls Import, which returns when the import has
// ended but dispatches messages until then, so work posted beforehand runs in the middle of it.
class PlaylistImportThreads : public testing::Test
{
protected:
    void SetUp() override
    {
        // Resources is one object for the whole process, so the old folder is kept here and put
        // back in TearDown; later tests would otherwise look in a deleted folder.
        previous = Tarvel::Resources::GetInstance()->GetResourcesFolder();
        presets = folder.Path() / "resources" / "preset";
        fs::create_directories(presets);
        Tarvel::Resources::GetInstance()->SetResourcesFolder((folder.Path() / "resources").string() + "/");
        ASSERT_TRUE(browser.Model().OpenDatabase(presets));
    }
    void TearDown() override { Tarvel::Resources::GetInstance()->SetResourcesFolder(previous); }

    // An archive "Live" of that many preset copies in one song; its JSON file as given, or the
    // playlist of the copies.
    std::string WriteArchive(int copies, const std::optional<std::string>& json = std::nullopt)
    {
        nlohmann::json song = {{"idx", 0}, {"name", "Intro"}, {"presets", nlohmann::json::array()}};
        Tarvel::zip::ZipFile zip;
        const auto add = [&zip](const std::string& name, const std::string& content) {
            std::istringstream in(content);
            EXPECT_TRUE(zip.AddFile(name, in));
        };
        for (int i = 0; i < copies; ++i)
        {
            PresetData preset;
            preset.mId = PresetDataId("Live", "Pad " + std::to_string(i), "Pads", "Ann");
            preset.mId.mInstrumentIdx = 3;
            // One scratch file serves all copies. Its reader is closed at the end of each round,
            // before the next preset is written, and binary mode keeps the bytes as they are.
            const fs::path scratch = folder.Path() / "scratch";
            EXPECT_TRUE(PresetData::WritePresetFile(scratch, preset));
            std::ifstream in(scratch, std::ios::binary);
            // Each copy has a folder of its own: copy 0 is packed as Live/Intro/u0/Pad 0, and its
            // JSON path is the same below the instrument's Playlists folder. The two must agree
            // for the entry to point at its file.
            const std::string uuid = "u" + std::to_string(i);
            add("Live/Intro/" + uuid + "/Pad " + std::to_string(i),
                std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
            song["presets"].push_back(
                {{"idx", i},
                 {"name", "Pad " + std::to_string(i)},
                 {"uuid", uuid},
                 {"path", "/" + instrument + "/Playlists/Live/Intro/" + uuid + "/Pad " + std::to_string(i)}});
        }
        // Added after the loop, because the default playlist takes a copy of song, which must hold
        // all its presets by then.
        add("Live/Live.json",
            json.value_or(nlohmann::json{
                {"idx", 0}, {"instrument", instrument}, {"name", "Live"}, {"version", 2}, {"songs", {song}}}
                              .dump()));
        const std::string archive = (folder.Path() / "Live.qlplaylist").string();
        EXPECT_TRUE(zip.WriteToFile(archive));
        return archive;
    }
    void Configure(PlaylistController& controller)
    {
        // These are borrowed pointers into the fixture, which outlives the controllers that the
        // tests create.
        controller.browserController = &browser;
        controller.model = &browser.Model();
        controller.instrumentFolder = instrument;
        // Must name the same instrument as instrumentFolder and the index 3 written into the
        // presets.
        controller.instrumentKey = "3";
    }

    // Destroyed last as the first member, after the browser that has its database inside.
    TestSupport::TempFolder folder{"playlist-import-threads"};
    std::string previous;
    fs::path presets;
    TestSupport::TestBrowserController browser;
    const std::string instrument = PresetTaxonomy::GetInstrumentName(3, true);
};

// Records the thread of every log line.
class ThreadLog : public CLog::Output
{
public:
    ThreadLog()
    {
        CLog::GetInstance()->SetConsoleLoggingForTesting(true);
        CLog::GetInstance()->SetOutput(this);
    }
    ~ThreadLog() override
    {
        // The log must let go of this object before its mutex and lines are destroyed.
        CLog::GetInstance()->SetOutput(nullptr);
        CLog::GetInstance()->SetConsoleLoggingForTesting(false);
    }
    void WriteLine(const std::string& line) override
    {
        // Lines can come from the worker and from the message thread at once, so both access
        // methods take the lock. The id is that of the thread that is logging, as this runs inside
        // its call.
        const std::lock_guard<std::mutex> lock(mutex);
        lines.emplace_back(line, std::this_thread::get_id());
    }
    // Gives the thread of the first line containing the text, or nothing if there is none.
    std::optional<std::thread::id> ThreadOf(const std::string& text)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        for (const auto& [line, thread] : lines)
            if (line.find(text) != std::string::npos)
                return thread;
        return std::nullopt;
    }

private:
    std::mutex mutex;
    std::vector<std::pair<std::string, std::thread::id>> lines;
};

} // namespace

TEST_F(PlaylistImportThreads, TheMessageThreadQueriesWhileTheTaskWrites)
{
    constexpr int Copies = 30;
    const std::string archive = WriteArchive(Copies);
    PlaylistController controller;
    Configure(controller);

    std::atomic<int> reads{0};
    // The function posts itself again, so it refers to its own variable and to reads; both must
    // exist until the last posted call has run.
    std::function<void()> query = [&] {
        const int rows = browser.Model().Connection().ExecuteScalar("SELECT COUNT(*) FROM Preset_Id");
        // Any count from none to all copies is right here, as the worker may be at any point of
        // its writing.
        EXPECT_TRUE(rows >= 0 && rows <= Copies) << rows;
        // fetch_add returns the value before the addition, so calls that see 0 to 1999 post
        // another and the chain ends by itself after 2001 reads.
        if (reads.fetch_add(1) < 2000)
            juce::MessageManager::callAsync(query);
    };
    // Only queued at this point; it first runs when Import dispatches messages.
    juce::MessageManager::callAsync(query);
    EXPECT_TRUE(controller.Import(archive));
    EXPECT_GT(reads.load(), 0) << "the message loop ran during the import";
    EXPECT_EQ(browser.Model().Connection().ExecuteScalar("SELECT COUNT(*) FROM Preset_Id"), Copies);
    reads = 100000; // stops the chain
    // Lets a call that is still queued run now. It sees the large count and posts no other, so
    // none is left to touch the locals after the test.
    TestSupport::PumpMessagesFor(std::chrono::milliseconds(50));
}

TEST_F(PlaylistImportThreads, AnInvalidPlaylistIsReportedFromTheWorker)
{
    ThreadLog log;
    // Both texts are valid JSON but no playlist: the first is an array instead of an object, the
    // second has a name and no songs.
    for (const std::string json : {R"(["not", "a", "playlist"])", R"({"name":"Live"})"})
    {
        SCOPED_TRACE(json);
        PlaylistController controller;
        Configure(controller);
        EXPECT_FALSE(controller.Import(WriteArchive(1, json)));
        const std::optional<std::thread::id> thread = log.ThreadOf("[PlaylistController::Import] Invalid Json file : ");
        ASSERT_TRUE(thread.has_value());
        // This thread called Import, so a different id means that the line was written by the
        // worker.
        EXPECT_NE(*thread, std::this_thread::get_id());
    }
}

TEST_F(PlaylistImportThreads, TheControllerWaitsForItsWorker)
{
    const std::string archive = WriteArchive(60);
    // Held by pointer so that the posted call can destroy the controller while its own Import is
    // still on the stack. Import may therefore not use its members once the message loop has run
    // that call.
    auto controller = std::make_unique<PlaylistController>();
    Configure(*controller);
    // The controller goes while its import runs: it waits for the worker, and the import ends.
    juce::MessageManager::callAsync([&controller] { controller.reset(); });
    EXPECT_FALSE(controller->Import(archive));
    // Shows that the reset did run during Import, so the false result belongs to an import whose
    // controller went away.
    EXPECT_EQ(controller, nullptr);
    // Runs whatever the ended import left in the queue while the fixture still exists.
    TestSupport::PumpMessagesFor(std::chrono::milliseconds(20));
}
