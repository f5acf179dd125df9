// The application device manager over a scripted device manager: start-up, the facade per
// product id, what its listeners hear and when, and its collections under threads.
#include "BTManagerTestSupport.h"
#include "ManagerTestSupport.h"

#include "BaltaroLib/BT2Device.h"
#include "BaltaroLib/BT4Device.h"
#include "BaltaroLib/BTManager.h"
#include "BaltaroLib/BTSSDevice.h"
#include "BaltaroLib/BTX8Device.h"
#include "BaltaroLib/BTXRDevice.h"
#include "BaltaroLib/QL1Device.h"
#include "BaltaroLib/QL2Device.h"
#include "BaltaroLib/QL4Device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace Tarvel::BaltaroLib;
using namespace std::chrono_literals;
using btmtest::MakeId;
using btmtest::TestableManager;
using Tarvel::USB::UniqueDeviceIdentifier;

namespace
{

// kQl4 units are ready from the start. A kRack unit starts not ready and waits for the kCompanion
// unit with the same serial, which gets no facade itself.
constexpr uint16_t kQl4 = 0xAF70;
constexpr uint16_t kRack = 0xAF20;
constexpr uint16_t kCompanion = 0xAF21;
const std::set<uint16_t> kAllProducts = {0xAF02, 0xAF04, 0xAF0E, 0xAF20, 0xAF21, 0xAF70, 0xAF72,
                                         0xAF80, 0xAF82, 0xAF90, 0xAF92, 0xAFE0, 0xAFE1};

// Records each call, with what the manager showed from inside it: whether the unit was in
// the plugged set and in the device list (with a facade).
class Recorder : public BTManager::Listener
{
public:
    // The identifier is held by value, so a record stays valid after the unit has left the
    // manager's collections.
    struct Call
    {
        UniqueDeviceIdentifier device;
        bool plugged;
        bool inPluggedSet;
        bool inDeviceList;
        std::thread::id thread;
    };

    explicit Recorder(BTManager* manager = nullptr)
        : m_manager(manager)
    {
    }

    void OnDeviceConnectionChanged(const UniqueDeviceIdentifier& device, bool plugged) override
    {
        // Both flags start false and stay so when the recorder was built without a manager.
        Call call{device, plugged, false, false, std::this_thread::get_id()};
        if (m_manager != nullptr)
        {
            for (const auto& id : m_manager->GetPluggedDevices())
                call.inPluggedSet = call.inPluggedSet || id.uid == device.uid;
            // Being listed is not enough here: a companion's entry has no facade and must not
            // count.
            for (const auto& entry : m_manager->GetDeviceList())
                call.inDeviceList = call.inDeviceList || (entry.identifier.IsSameDevice(device) && entry.device);
        }
        // Taken after the manager has been read. Holding it across those calls would tie the
        // recorder's lock to the manager's locks and invite a deadlock with a test thread calling
        // Calls().
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
    }

    // Returns a copy, so a test can walk the calls while other threads still add to them.
    std::vector<Call> Calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    size_t Count() const { return Calls().size(); }

private:
    BTManager* m_manager;
    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
};

// Texts of the calls, "<serial> +" or "<serial> -", in order.
std::vector<std::string> Texts(const std::vector<Recorder::Call>& calls)
{
    std::vector<std::string> texts;
    for (const auto& call : calls)
        texts.push_back(call.device.serial + (call.plugged ? " +" : " -"));
    return texts;
}

} // namespace

TEST(BTManagerInit, AsksForTheDriverManagerAndTakesTheUnitsPresent)
{
    TestableManager manager;
    manager.fake->Add(MakeId(kQl4, "QL4A"));
    manager.fake->Add(MakeId(kRack, "RACK1"));
    manager.fake->Add(MakeId(kCompanion, "RACK1"));
    Recorder early;
    manager.Init({kQl4, 0xAF0E, kCompanion, kRack}, L"");
    // Registered after Init, so the zero count at the end shows that the units present at start-up
    // are not announced late either, the rack unit included.
    manager.AddListener(&early);

    EXPECT_EQ(manager.kind, 3);
    EXPECT_EQ(manager.classId, "{BBEA25D9-7416-45E4-9479-D58D928BAC51}");
    ASSERT_EQ(manager.products.size(), 4u);
    // The ids come out in ascending order whatever order Init was given, and each carries a kind:
    // 5 for the rack and QL4 ids, 0 for the other two.
    const std::pair<uint16_t, int32_t> expected[] = {{0xAF0E, 0}, {kRack, 5}, {kCompanion, 0}, {kQl4, 5}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(manager.products[i].pid, expected[i].first);
        EXPECT_EQ(manager.products[i].kind, expected[i].second);
        EXPECT_TRUE(manager.products[i].name.empty());
    }

    // The companion is neither recorded nor given a facade; nobody is told.
    const auto list = manager.GetDeviceList();
    // Three units were present and two are listed. The rack unit comes first although the QL4 was
    // added before it.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].identifier.pid, kRack);
    EXPECT_NE(std::dynamic_pointer_cast<BTSSDevice>(list[0].device), nullptr);
    EXPECT_EQ(list[1].identifier.pid, kQl4);
    EXPECT_EQ(manager.GetPluggedDevices().size(), 2u);
    EXPECT_EQ(manager.GetDeviceManager(), manager.fake);

    TestableManager named;
    named.Init({kQl4}, L"{2C7F7E4A-9B1D-4F6E-8A3C-5D2B1E0F9A77}");
    // A class id passed to Init reaches the driver manager unchanged, in place of the one seen
    // above.
    EXPECT_EQ(named.classId, "{2C7F7E4A-9B1D-4F6E-8A3C-5D2B1E0F9A77}");
    EXPECT_EQ(early.Count(), 0u);
}

TEST(BTManagerInit, DriverThatCannotBeLoaded)
{
    ManagerLogCapture log({"usb"});
    TestableManager manager;
    manager.failure = "no driver here";
    try
    {
        manager.Init({kQl4}, L"");
        // FAIL records the failure and returns from the test; it throws nothing, so the handler
        // below sees just what Init threw.
        FAIL() << "no exception";
    }
    catch (const DriverNotFoundException& error)
    {
        EXPECT_STREQ(error.what(), "Driver not found on the system: no driver here");
    }
    EXPECT_EQ(log.Count("Cannot load Thesycon Audio driver"), 1u);
    // A failed Init leaves no half-built device manager behind, and the manager can still be asked
    // and destroyed.
    EXPECT_EQ(manager.GetDeviceManager(), nullptr);
}

TEST(BTManagerCreate, OneFacadePerProductId)
{
    TestableManager manager;
    manager.Init(kAllProducts, L"");
    struct Case
    {
        uint16_t pid;
        // A plain function pointer is enough because the lambdas below capture nothing.
        // dynamic_cast also accepts derived classes, so a row proves "is a", not the exact type.
        bool (*is)(BTDevice*);
    };
    // The companion id is absent because it yields no facade; it is checked after the loop.
    // Several ids share a class, such as 0xAF70 and 0xAF72. The rack row also requires that the
    // new facade is not ready yet.
    const Case cases[] = {
        {0xAF02, [](BTDevice* d) { return dynamic_cast<BT2Device*>(d) != nullptr; }},
        {0xAF04, [](BTDevice* d) { return dynamic_cast<BT4Device*>(d) != nullptr; }},
        {0xAF0E, [](BTDevice* d) { return dynamic_cast<BTXRDevice*>(d) != nullptr; }},
        {0xAF20, [](BTDevice* d) { return dynamic_cast<BTSSDevice*>(d) != nullptr && !d->IsReady(); }},
        {0xAF70, [](BTDevice* d) { return dynamic_cast<QL4Device*>(d) != nullptr; }},
        {0xAF72, [](BTDevice* d) { return dynamic_cast<QL4Device*>(d) != nullptr; }},
        {0xAF80, [](BTDevice* d) { return dynamic_cast<QL1Device*>(d) != nullptr; }},
        {0xAF82, [](BTDevice* d) { return dynamic_cast<QL1Device*>(d) != nullptr; }},
        {0xAF90, [](BTDevice* d) { return dynamic_cast<QL2Device*>(d) != nullptr; }},
        {0xAF92, [](BTDevice* d) { return dynamic_cast<QL2Device*>(d) != nullptr; }},
        {0xAFE0, [](BTDevice* d) { return dynamic_cast<BTX8Device*>(d) != nullptr; }},
        {0xAFE1, [](BTDevice* d) { return dynamic_cast<BTX8Device*>(d) != nullptr; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pid);
        // The serial uses the decimal id, so 0xAF02 becomes "UNIT44802" and no two rows share a
        // unit.
        const auto id = MakeId(c.pid, "UNIT" + std::to_string(c.pid));
        // The unit must be known to the device manager first, since the facade is built over the
        // interface found there. The returned pointer is compared with the one the facade uses.
        const auto audio = manager.fake->Add(id);
        const auto device = manager.CreateDevice(id);
        ASSERT_NE(device, nullptr);
        EXPECT_TRUE(c.is(device.get()));
        // Built over the unit's own interface.
        EXPECT_TRUE(device->CallInterface([&](const BTDevice::InterfacePtr& used) { return used == audio; }));
    }

    ManagerLogCapture log({"usb"});
    // A companion is an expected case: null and a log line. An unknown product id is an error and
    // throws.
    EXPECT_EQ(manager.CreateDevice(MakeId(kCompanion, "RACK1")), nullptr);
    EXPECT_EQ(log.Count("BT Peltavox Communication interface detected."), 1u);
    try
    {
        manager.CreateDevice(MakeId(0x1234, "ODD"));
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "Trying to construct a device which is not supported");
    }
    // The log prints the id in decimal: 0x1234 is 4660.
    EXPECT_EQ(log.Count("Could not use device with PID 4660"), 1u);
}

// Plug and unplug reach every listener in order, on the notifying thread; from inside the
// call a listener sees the unit in the collections on arrival, and on removal no longer in
// the plugged set but still in the device list.
TEST(BTManagerListeners, PlugAndUnplugInOrderWithTheCollectionsReadableInside)
{
    TestableManager manager;
    manager.Init({kQl4}, L"");
    Recorder first(&manager);
    Recorder second(&manager);
    manager.AddListener(&first);
    manager.AddListener(&second);

    const auto a = MakeId(kQl4, "QL4A");
    const auto b = MakeId(kQl4, "QL4B");
    // All four notices come from one worker thread, whose id is returned for comparison. Waiting
    // on get() means that every call has been recorded before the checks start.
    const std::thread::id notifier = std::async(std::launch::async, [&] {
                                         manager.fake->Plug(a);
                                         manager.fake->Plug(b);
                                         manager.fake->Unplug(a);
                                         // A removal is passed on even for a unit that was never
                                         // plugged in, so a listener must cope with an unknown
                                         // identifier.
                                         manager.fake->Unplug(MakeId(kQl4, "NEVERSEEN"));
                                         return std::this_thread::get_id();
                                     }).get();

    const std::vector<std::string> order = {"QL4A +", "QL4B +", "QL4A -", "NEVERSEEN -"};
    EXPECT_EQ(Texts(first.Calls()), order);
    EXPECT_EQ(Texts(second.Calls()), order);
    const auto calls = first.Calls();
    ASSERT_EQ(calls.size(), 4u);
    for (const auto& call : calls)
        EXPECT_EQ(call.thread, notifier);
    EXPECT_TRUE(calls[0].inPluggedSet && calls[0].inDeviceList);
    // Call 2 is "QL4A -". The facade stays listed until the listeners have been told, so they can
    // still look it up; the list checked below no longer has it.
    EXPECT_FALSE(calls[2].inPluggedSet);
    EXPECT_TRUE(calls[2].inDeviceList);

    const auto list = manager.GetDeviceList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].identifier.serial, "QL4B");
    EXPECT_EQ(manager.GetPluggedDevices().size(), 1u);
}

TEST(BTManagerListeners, RemovedListenerHearsNothingMore)
{
    TestableManager manager;
    manager.Init({kQl4}, L"");
    Recorder kept;
    Recorder removed;
    // The listener to be removed is registered first, so its removal must leave the one behind it
    // working.
    manager.AddListener(&removed);
    manager.AddListener(&kept);
    manager.fake->Plug(MakeId(kQl4, "QL4A"));
    manager.RemoveListener(&removed);
    manager.fake->Unplug(MakeId(kQl4, "QL4A"));
    EXPECT_EQ(Texts(removed.Calls()), (std::vector<std::string>{"QL4A +"}));
    EXPECT_EQ(Texts(kept.Calls()), (std::vector<std::string>{"QL4A +", "QL4A -"}));
}

// A listener removed while another thread is inside its call may be destroyed once
// RemoveListener returns: the call has ended by then.
TEST(BTManagerListeners, RemovalWaitsForACallInProgress)
{
    TestableManager manager;
    manager.Init({kQl4}, L"");

    class Blocking : public BTManager::Listener
    {
    public:
        // One-shot: a second notice would make set_value throw, so this listener can take a single
        // plug.
        std::promise<void> entered;
        std::shared_future<void> release;
        std::atomic<bool> inside{false};
        void OnDeviceConnectionChanged(const UniqueDeviceIdentifier&, bool) override
        {
            inside = true;
            entered.set_value();
            release.wait();
            inside = false;
        }
    };
    std::promise<void> go;
    auto listener = std::make_unique<Blocking>();
    // Set before the listener is registered, because the callback waits on it as soon as a unit
    // arrives.
    listener->release = go.get_future().share();
    auto entered = listener->entered.get_future();
    manager.AddListener(listener.get());

    auto plugging = std::async(std::launch::async, [&] { manager.fake->Plug(MakeId(kQl4, "QL4A")); });
    // From here on the plugging thread is known to be inside the callback; without this wait the
    // removal could win the race and prove nothing.
    entered.wait();
    auto removing = std::async(std::launch::async, [&] { manager.RemoveListener(listener.get()); });
    // The timeout is the expected result: RemoveListener is still blocked while the callback runs.
    EXPECT_EQ(removing.wait_for(150ms), std::future_status::timeout);
    go.set_value();
    // Order matters: once the removal has returned the callback must be over, and the listener is
    // destroyed before the plugging thread is joined. If the manager touched the listener again
    // after RemoveListener, it would touch freed memory.
    removing.get();
    EXPECT_FALSE(listener->inside.load());
    listener.reset();
    plugging.get();
}

// A rack model is told only once its companion is found, on the search thread; one
// unplugged meanwhile is not told at all.
TEST(BTManagerRack, AnnouncedOnceItsCompanionIsFound)
{
    TestableManager manager;
    manager.Init({kRack, kCompanion}, L"");
    Recorder recorder(&manager);
    manager.AddListener(&recorder);

    const auto rack = MakeId(kRack, "RACK1");
    manager.fake->Plug(rack);
    // The rack unit is listed at once; only the announcement is held back until the companion
    // turns up.
    ASSERT_EQ(manager.GetDeviceList().size(), 1u);
    // Gives the search thread time to announce too early, if it were going to.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(recorder.Count(), 0u);

    manager.fake->Plug(MakeId(kCompanion, "RACK1"));
    // The announcement comes from the search thread at a time of its own, so the test polls for
    // it.
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count() == 1; }));
    const auto calls = recorder.Calls();
    EXPECT_EQ(Texts(calls), (std::vector<std::string>{"RACK1 +"}));
    EXPECT_EQ(calls[0].device.pid, kRack);
    EXPECT_NE(calls[0].thread, std::this_thread::get_id());
    EXPECT_TRUE(calls[0].inPluggedSet && calls[0].inDeviceList);
    // The companion got an entry without facade.
    const auto list = manager.GetDeviceList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].identifier.pid, kCompanion);
    // A companion plugged in later gets a list entry with a null facade, so code walking the list
    // has to check the pointer. One present at Init gets no entry at all.
    EXPECT_EQ(list[1].device, nullptr);

    const auto lonely = MakeId(kRack, "RACK2");
    manager.fake->Plug(lonely);
    manager.fake->Unplug(lonely);
    // RACK2 has no companion, so its arrival is not told, but its removal is. A listener can
    // therefore hear "-" without an earlier "+".
    EXPECT_EQ(Texts(recorder.Calls()), (std::vector<std::string>{"RACK1 +", "RACK2 -"}));
}

// A unit going while its arrival is being told on the search thread: the removal is told
// after that call, the device outlives the listener's hold on it, then goes.
TEST(BTManagerRack, UnplugDuringTheAnnouncementOnTheSearchThread)
{
    TestableManager manager;
    manager.Init({kRack, kCompanion}, L"");

    class Holding : public BTManager::Listener
    {
    public:
        explicit Holding(BTManager& manager)
            : m_manager(manager)
        {
        }
        std::promise<void> entered;
        std::shared_future<void> release;
        std::weak_ptr<BTDevice> seen;
        std::vector<std::string> order;
        std::mutex mutex;
        void OnDeviceConnectionChanged(const UniqueDeviceIdentifier& device, bool plugged) override
        {
            if (!plugged)
            {
                // Returns before the promise is touched: setting it a second time would throw.
                std::lock_guard<std::mutex> lock(mutex);
                order.push_back("-");
                return;
            }
            // A strong reference for the length of the callback, standing for a listener that
            // works with the device while it is being unplugged.
            std::shared_ptr<BTDevice> held;
            for (const auto& entry : m_manager.GetDeviceList())
            {
                if (entry.identifier.IsSameDevice(device))
                    held = entry.device;
            }
            // Written before the promise is set. The test thread reads it after waiting on that
            // promise, which orders the two accesses without a lock.
            seen = held;
            entered.set_value();
            release.wait();
            std::lock_guard<std::mutex> lock(mutex);
            // Checked after the release, when the unplug is already waiting: "+ ready" shows that
            // the device was still there and had been marked ready before it was announced.
            order.push_back(held && held->IsReady() ? "+ ready" : "+");
        }

    private:
        BTManager& m_manager;
    };
    Holding listener(manager);
    std::promise<void> go;
    listener.release = go.get_future().share();
    auto entered = listener.entered.get_future();
    manager.AddListener(&listener);

    const auto rack = MakeId(kRack, "RACK1");
    manager.fake->Plug(rack);
    manager.fake->Add(MakeId(kCompanion, "RACK1")); // found by the search, not announced
    ASSERT_EQ(entered.wait_for(5s), std::future_status::ready);

    auto unplugging = std::async(std::launch::async, [&] { manager.fake->Unplug(rack); });
    // Unplug has to wait for the announcement to end. Otherwise the listener could hear "-" before
    // its "+" was finished.
    EXPECT_EQ(unplugging.wait_for(150ms), std::future_status::timeout);
    EXPECT_FALSE(listener.seen.expired());
    go.set_value();
    unplugging.get();
    // The callback's reference ended with the call and the manager dropped its own during the
    // unplug, so nothing keeps the facade alive now.
    EXPECT_TRUE(listener.seen.expired());
    std::lock_guard<std::mutex> lock(listener.mutex);
    EXPECT_EQ(listener.order, (std::vector<std::string>{"+ ready", "-"}));
}

// Plugs and unplugs on one thread, rack models announced on their search threads, readers
// on another: every unit's news arrive in order and the collections end consistent.
TEST(BTManagerThreads, NoticesAnnouncementsAndReadersTogether)
{
    auto manager = std::make_unique<TestableManager>();
    manager->Init({kQl4, kRack, kCompanion}, L"");
    Recorder recorder(manager.get());
    manager->AddListener(&recorder);
    // The companions are present from the start, so each rack unit can be announced as soon as its
    // search runs.
    for (int i = 0; i < 4; ++i)
        manager->fake->Add(MakeId(kCompanion, "RACK" + std::to_string(i)));

    std::atomic<bool> done{false};
    // Reads the collections without checking them: their content changes all the time, and the
    // point is that reading stays possible while units come and go.
    std::thread reader([&] {
        while (!done)
        {
            for (const auto& entry : manager->GetDeviceList())
            {
                if (entry.device)
                    entry.device->IsReady();
            }
            manager->GetPluggedDevices();
        }
    });
    for (int round = 0; round < 40; ++round)
    {
        // Serials repeat, so units return under the same identity: three QL4 units and four rack
        // units. RACK0 and RACK2 fall in the even rounds.
        const auto ql4 = MakeId(kQl4, "QL4" + std::to_string(round % 3));
        const auto rack = MakeId(kRack, "RACK" + std::to_string(round % 4));
        manager->fake->Plug(ql4);
        manager->fake->Plug(rack);
        // Even rounds leave the search threads time to announce; odd rounds unplug at once, often
        // before the announcement. Both orders are thus covered.
        if (round % 2 == 0)
            std::this_thread::sleep_for(2ms);
        manager->fake->Unplug(ql4);
        manager->fake->Unplug(rack);
    }
    done = true;
    reader.join();

    // Each round unplugs what it plugged, so a leftover entry would mean that a late announcement
    // had put a unit back.
    EXPECT_TRUE(manager->GetDeviceList().empty());
    EXPECT_TRUE(manager->GetPluggedDevices().empty());
    // Per unit: never told twice in a row that it is here, and told last that it is gone.
    std::map<std::string, std::vector<bool>> perUnit;
    for (const auto& call : recorder.Calls())
        perUnit[call.device.serial].push_back(call.plugged);
    for (const auto& [serial, news] : perUnit)
    {
        SCOPED_TRACE(serial);
        ASSERT_FALSE(news.empty());
        EXPECT_FALSE(news.back());
        // Two arrivals in a row are refused, two removals are not: a rack unit that goes before
        // its announcement is told only as "-", so its news may read "-", "-".
        for (size_t i = 1; i < news.size(); ++i)
            EXPECT_FALSE(news[i] && news[i - 1]) << i;
    }
    // Done by hand because the recorder was declared later and would be destroyed first. The
    // manager has to go while its listener still exists.
    manager.reset(); // with search threads possibly still running
}

// Rack models that holders keep, listed or already unplugged, stop searching through the
// device manager before it goes with the application's manager.
TEST(BTManagerRack, HeldRackModelsStopSearchingWhenTheManagerGoes)
{
    auto manager = std::make_unique<TestableManager>();
    manager->Init({kRack, kCompanion}, L"");
    const auto listed = MakeId(kRack, "RACK1");
    const auto unplugged = MakeId(kRack, "RACK2");
    // No companion is ever added, so both rack units keep searching until something stops them.
    manager->fake->Plug(listed);
    manager->fake->Plug(unplugged);
    std::vector<std::shared_ptr<BTDevice>> held;
    // These copies keep both facades alive beyond their list entries and beyond the manager
    // itself.
    for (const auto& entry : manager->GetDeviceList())
        held.push_back(entry.device);
    // RACK2 leaves the list here but is still held, so the manager must be able to reach facades
    // it no longer lists.
    manager->fake->Unplug(unplugged);
    ASSERT_EQ(held.size(), 2u);
    for (const auto& device : held)
        EXPECT_FALSE(std::dynamic_pointer_cast<BTSSDevice>(device)->IsSearchStopped());

    // The search goes through the device manager, which is destroyed with this manager. A facade
    // still searching after that would use a dead object, so both searches must have stopped by
    // the time reset() returns.
    manager.reset();
    for (const auto& device : held)
        EXPECT_TRUE(std::dynamic_pointer_cast<BTSSDevice>(device)->IsSearchStopped());
}
