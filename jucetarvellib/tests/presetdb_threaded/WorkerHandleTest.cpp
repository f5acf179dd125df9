#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

#include "BasicToolsTestSupport.h"
#include "rest/presetbrowser/db/PresetBrowserModel.h"
#include "rest/presetbrowser/db/PresetDatabaseFile.h"

using namespace Tarvel::JuceTarvelLib;

// A scan on a worker writes on a handle of its own, in its own transactions, while the owning
// thread reads and rolls back a transaction of its own: the worker's rows all stay.
TEST(PresetDatabaseThreads, WorkerWritesOnItsOwnHandleWhileAnotherThreadReads)
{
    TestSupport::TempFolder folder("presetdb-threads");
    PresetBrowserModel model;
    ASSERT_TRUE(model.OpenDatabase(folder.Path()));
    constexpr int Batches = 20;
    constexpr int PerBatch = 50;

    std::atomic<bool> done{false};
    std::atomic<int> committed{0};
    std::atomic<bool> ownHandle{false};
    std::thread worker([&] {
        ScopedThreadHandle handle(model.Connection());
        ownHandle = handle.IsOpen();
        for (int batch = 0; ownHandle && batch < Batches; ++batch)
        {
            ScopedTransaction transaction(model.Connection());
            if (!transaction.Begin())
                break;
            std::set<std::string> names;
            for (int i = 0; i < PerBatch; ++i)
                names.insert("Designer " + std::to_string(batch * PerBatch + i));
            model.InsertSoundDesigners(names);
            if (transaction.Commit())
                committed.fetch_add(1);
        }
        done = true;
    });

    int lastSeen = 0;
    while (!done)
    {
        {
            ScopedTransaction reading(model.Connection());
            ASSERT_TRUE(reading.Begin());
            const int seen = model.Connection().ExecuteScalar("SELECT COUNT(*) FROM Sound_Designers");
            // Whole batches only, never fewer than before.
            EXPECT_EQ(seen % PerBatch, 0);
            EXPECT_GE(seen, lastSeen);
            lastSeen = seen;
        } // rolled back
        std::this_thread::yield();
    }
    worker.join();
    EXPECT_TRUE(ownHandle.load());
    EXPECT_EQ(committed.load(), Batches);
    EXPECT_EQ(model.Connection().ExecuteScalar("SELECT COUNT(*) FROM Sound_Designers"), Batches * PerBatch);
}
