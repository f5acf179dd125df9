#pragma once

// Shared by the state controller's unit tests, its tests against the simulated driver and its
// benchmark: a host that records what a controller reports, a log capture and the registry
// of a model's parameter map.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CLog.h"
#include "Controller/ParameterSet.h"
#include "Controller/State/IStateControllerHost.h"

namespace StateTest
{

using Tarvel::Baltaro::IStateControllerHost;
using Tarvel::Baltaro::ParameterSet;
using Tarvel::Baltaro::USBParameter;

struct Report
{
    uint32_t id = 0;
    float value = 0.f;
    std::string text;
    bool fromDevice = false;
    std::thread::id thread = std::this_thread::get_id(); // the reporting thread
};

// Records the reports; does not touch the registry (a real host changes it on the message
// thread). It is the state controller's reports too, in the parameter routing's place. Any
// thread may call it.
class RecordingHost : public IStateControllerHost, public Tarvel::Baltaro::IUnitReports
{
public:
    Tarvel::Baltaro::IUnitReports& UnitReports() override { return *this; }
    void UpdateParamFromDevice(uint32_t id, float value, const std::string& text, bool fromDevice) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_recording)
                m_reports.push_back(Report{id, value, text, fromDevice});
            ++m_total;
        }
        m_changed.notify_all();
    }
    void SetParamAndSend(uint32_t id, float value, bool, bool fromDevice) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sent.push_back(Report{id, value, std::string(), fromDevice});
    }
    void SendParamToDevice(uint32_t, float, const std::string&, bool) override {}
    void UpdateClockSourceItems(USBParameter&, const std::vector<std::string>&) override {}
    void SetClockSourceItems(USBParameter&, const std::vector<std::string>& names) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_clockItems.push_back(names);
    }
    // Texts set on the message thread are recorded as reports with the text.
    void SetParamTextInGuiThread(uint32_t id, const std::string& text) override
    {
        UpdateParamFromDevice(id, 0.f, text, true);
    }
    void SetParamTextInGuiThreadAndWait(uint32_t id, const std::string& text) override
    {
        UpdateParamFromDevice(id, 0.f, text, true);
    }
    void SetParamValueInGuiThreadAndWait(uint32_t id, float value, const std::string& text) override
    {
        UpdateParamFromDevice(id, value, text, true);
    }
    // Every clock list set as given, oldest first.
    std::vector<std::vector<std::string>> ClockItems() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_clockItems;
    }
    void OnDeviceConnectionChanged(const Tarvel::USB::UniqueDeviceIdentifier&, bool) override {}
    void ReadFirmwareVersion(bool) override {}
    // No message thread here: the closures run at once, one at a time, as they would there.
    void CallInGuiThread(std::function<void()> fn) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_guiThread);
        fn();
    }
    bool AreStateUpdatesSuspended() const override { return suspended.load(); }
    std::shared_ptr<Tarvel::BaltaroLib::BTDevice> GetCurrentDevice() const override { return nullptr; }
    Tarvel::USB::UniqueDeviceIdentifier GetCurrentDeviceIdentifier() const override { return {}; }
    Tarvel::Baltaro::IDeviceStateController* GetCurrentStateController() const override { return nullptr; }

    std::vector<Report> Reports() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reports;
    }
    std::vector<Report> Sent() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sent;
    }
    std::vector<Report> ReportsOf(uint32_t id) const
    {
        std::vector<Report> out;
        for (const Report& report : Reports())
        {
            if (report.id == id)
                out.push_back(report);
        }
        return out;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reports.clear();
        m_sent.clear();
    }
    // Counting only, for long runs.
    void SetRecording(bool on)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_recording = on;
    }
    // The application's import-in-progress flag.
    std::atomic<bool> suspended{false};

    uint64_t Total() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_total;
    }
    // Waits until a report matches; false after the time-out.
    bool WaitFor(const std::function<bool(const Report&)>& match, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout,
                                  [&] { return std::any_of(m_reports.begin(), m_reports.end(), match); });
    }

private:
    std::recursive_mutex m_guiThread;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Report> m_reports;
    std::vector<Report> m_sent;
    bool m_recording = true;
    uint64_t m_total = 0;
    std::vector<std::vector<std::string>> m_clockItems;
};

// Collects the log lines of the given categories, all levels, while alive.
class LogLines : public CLog::Output
{
public:
    explicit LogLines(std::initializer_list<const char*> categories)
        : m_categories(categories.begin(), categories.end())
    {
        CLog* log = CLog::GetInstance();
        for (const std::string& category : m_categories)
            log->SetCategoryLevel(category, CLog::Debug);
        log->SetColoursForTesting(false);
        log->SetConsoleLoggingForTesting(true);
        log->SetOutput(this);
    }
    ~LogLines() override
    {
        CLog* log = CLog::GetInstance();
        log->SetOutput(nullptr);
        log->SetConsoleLoggingForTesting(false);
        for (const std::string& category : m_categories)
            log->SetCategoryLevel(category, CLog::Warning);
    }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    void WriteLine(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(line);
    }
    // Lines that hold the text (and the category, when given).
    size_t Count(const std::string& text, const std::string& category = "") const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<size_t>(std::count_if(m_lines.begin(), m_lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos &&
                   (category.empty() || line.find("| " + category + " ") != std::string::npos);
        }));
    }

private:
    std::vector<std::string> m_categories;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

inline std::string SourceDir()
{
    const char* dir = std::getenv("QC_SOURCE_DIR");
#ifdef QC_DEFAULT_SOURCE_DIR
    if (dir == nullptr || *dir == '\0')
        dir = QC_DEFAULT_SOURCE_DIR;
#endif
    if (dir == nullptr || *dir == '\0')
        throw std::runtime_error("QC_SOURCE_DIR is not set");
    return dir;
}

// The application's base map and the model's device map ("QL1", "QL2", "QL4").
inline void LoadRegistry(ParameterSet& registry, const std::string& model)
{
    const std::string resources = SourceDir() + "/resources";
    if (!registry.LoadBaseParamFile(resources + "/param_base.xml"))
        throw std::runtime_error("cannot load the base parameter map");
    if (!registry.LoadDeviceParamFile(resources + "/devices/" + model + "/param.xml"))
        throw std::runtime_error("cannot load the parameter map of " + model);
}

// Sets a record's value in the registry the way the application does before it queues a
// write: through the record's mapping, from a scaled value.
inline void SetScaled(ParameterSet& registry, const std::string& name, float scaled)
{
    USBParameter& record = registry.GetParamByName(name);
    registry.SetParamValue(record.id, record.ToNormalized(scaled), false);
}

inline void SetNormalized(ParameterSet& registry, const std::string& name, float normalised)
{
    registry.SetParamValue(registry.GetParamByName(name).id, normalised, false);
}

} // namespace StateTest
