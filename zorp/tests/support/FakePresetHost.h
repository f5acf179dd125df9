// A controller stand-in for the preset file manager: a real message thread that owns the
// registry, the device writes it would queue, and a record of any registry access made from
// another thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Controller/ParameterSet.h"
#include "Controller/Presets/IPresetFileHost.h"

namespace PresetTest
{

using namespace Tarvel::Baltaro;

struct Sent
{
    uint32_t id;
    float value;
    std::string text;
};

class FakePresetHost : public IPresetFileHost
{
public:
    // m_thread is declared last in the class, so the mutex, the queue and m_stop exist before Loop
    // starts to use them.
    FakePresetHost()
        : m_thread([this] { Loop(); })
    {
    }
    // Loop leaves only once the queue is empty, so jobs already queued still run before the join
    // returns. The lock is given up first, because Loop needs it to wake.
    ~FakePresetHost() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    // An access from the wrong thread is counted and still answered, so a test learns of it from
    // offThreadAccesses afterwards.
    ParameterSet& GetParameters() override
    {
        CheckThread();
        return registry;
    }

    void UpdateParamFromDevice(uint32_t id, float value, const std::string& text, bool fromDevice) override
    {
        CheckThread();
        if (registry.GetParamById(id).value.IsNumber())
            registry.SetParamValue(id, value, true);
        else
            registry.SetParamText(id, text, true);
        // A value that came from the device is stored without being sent back to it.
        if (!fromDevice)
            SendParamToDevice(id, value, text, false);
    }

    void SendParamToDevice(uint32_t id, float value, const std::string& text, bool fromDevice) override
    {
        CheckThread();
        // Checked before anything is recorded, so a refused write leaves no entry in sent.
        if (failSends)
            throw std::runtime_error("queue refused");
        if (fromDevice)
            return;
        // The write is recorded before suspended is cleared. A marker sent with 1 clears it; one
        // sent with 0 is recorded and leaves it alone.
        sent.push_back({id, value, text});
        // What the sender thread does when the marker leaves the queue.
        if (id == ParameterSet::kImportSentinelId && value > 0.5f)
            suspended.exchange(0);
    }

    bool CallInGuiThreadAndWait(std::function<void()> fn) override
    {
        // A job that calls back in here runs fn at once; queued, it would wait for the very thread
        // it is occupying.
        if (std::this_thread::get_id() == m_thread.get_id())
        {
            fn();
            return true;
        }
        ++roundTrips;
        bool done = false;
        std::unique_lock<std::mutex> lock(m_mutex);
        // The references captured here stay valid because the caller does not return before done
        // is set, and done is written and read under m_mutex. Loop runs the job with the mutex
        // released, or the guard would lock it twice.
        m_queue.push_back([&] {
            fn();
            std::lock_guard<std::mutex> guard(m_mutex);
            done = true;
            m_wake.notify_all();
        });
        // Loop and the callers wait on the same condition variable, so waking just one could wake
        // the wrong one.
        m_wake.notify_all();
        m_wake.wait(lock, [&] { return done; });
        return true;
    }

    void EndImport() override { suspended.exchange(0); }

    // Runs fn as the message thread would (for RunJob and for reading the registry).
    void OnMessageThread(const std::function<void()>& fn) { CallInGuiThreadAndWait(fn); }

    // Registry records; the registry counts as loaded.
    void AddNumber(uint32_t id, const std::string& name, float value, uint32_t flags = ParamFlags::Exportable)
    {
        USBParameter& param = Add(id, name, flags);
        param.value.SetNumber(value);
    }
    void AddText(uint32_t id, const std::string& name, const std::string& text, uint32_t flags = ParamFlags::Exportable)
    {
        USBParameter& param = Add(id, name, flags);
        param.value.SetBytes(nullptr, 32);
        param.value.SetData(text.data(), Tarvel::ParamValue::Bytes, text.size());
    }
    // The base parameters a preset job uses.
    void AddBaseParams()
    {
        AddNumber(2, "BASE_Show_Loading_Screen", 0, 0);
        AddText(3, "BASE_ErrorPopupMessage", "", 0);
        // Has to follow AddText, which sets 32 bytes; the message gets 1024.
        registry.baseParams[3].value.SetBytes(nullptr, 1024);
        AddNumber(4, "BASE_ShowErrorPopup", 0, 0);
        AddNumber(5, "BASE_ImportingPreset", 0, 0);
        AddNumber(99, "BASE_ImportFromFileSentinel", 0, 0);
    }

    // Reads on the message thread, so calling it from a test thread raises roundTrips by one, as
    // do Text and Sends.
    float Number(uint32_t id)
    {
        float out = 0;
        OnMessageThread([&] { out = registry.GetParamById(id).value.GetNumber(); });
        return out;
    }
    std::string Text(uint32_t id)
    {
        std::string out;
        OnMessageThread([&] { out = registry.GetParamById(id).value.GetText(); });
        return out;
    }
    std::vector<Sent> Sends()
    {
        std::vector<Sent> out;
        OnMessageThread([&] { out = sent; });
        return out;
    }

    ParameterSet registry;
    std::vector<Sent> sent;
    std::atomic<uint8_t> suspended{0};
    std::atomic<int> offThreadAccesses{0};
    std::atomic<bool> failSends{false};
    // Calls that had to wait for the message thread.
    std::atomic<int> roundTrips{0};

private:
    // These writes go around CheckThread and the queue, so records belong in the registry before
    // other threads start jobs on it. A repeated id fills the same record again.
    USBParameter& Add(uint32_t id, const std::string& name, uint32_t flags)
    {
        registry.loaded = true;
        USBParameter& param = (id < ParameterSet::kFirstDeviceId ? registry.baseParams : registry.deviceParams)[id];
        param.id = id;
        param.name = name;
        param.flags = flags;
        param.internal = true;
        return param;
    }

    void CheckThread()
    {
        if (std::this_thread::get_id() != m_thread.get_id())
            ++offThreadAccesses;
    }

    void Loop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (true)
        {
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            // Woken with nothing queued means m_stop is set.
            if (m_queue.empty())
                return;
            std::function<void()> next = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            next();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace PresetTest
