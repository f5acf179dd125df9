#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <tsl/robin_map.h>

#include "Controller/USBParameter.h"
#include "Controller/USBParameterLoader.h"

namespace Tarvel::Baltaro
{

// The registry of every parameter the application controller knows: the application's own
// (ids below 100, from "param_base.xml") and those of the opened device (ids 100 and above,
// from the device's "param.xml"). Widgets bind to records by id and are notified when a value
// changes. Holds no lock: it is changed on the message thread, and a device map is reloaded
// under the controller's parameter-queue lock.
//
// Look-ups by id and by name throw std::out_of_range; look-ups by address log a warning and
// return defaultParam. Names and addresses are searched in ascending id order, so the lowest
// id wins among records that share them. Names are found through an index that the loads
// rebuild; whoever fills or renames records through the public maps calls RebuildNameIndex
// (a record the index does not know, or no longer matches, is still found by a scan).
class ParameterSet
{
public:
    static constexpr uint32_t kFirstDeviceId = 100;
    static constexpr uint32_t kImportSentinelId = 99;

    USBParameter& GetParamById(uint32_t id);
    const USBParameter& GetParamById(uint32_t id) const;
    // As GetParamById, but defaultParam when the map the id belongs to is empty.
    USBParameter& GetParamByIdOrDefault(uint32_t id);
    // Names beginning "BASE_" are searched among the base parameters only, others among the
    // device parameters only.
    USBParameter& GetParamByName(const std::string& name);
    const USBParameter& GetParamByName(const std::string& name) const;
    USBParameter& FindParamByName(const std::string& name) { return GetParamByName(name); }

    USBParameter& GetAudioControlParam(int32_t interfaceId, int32_t entityId, uint16_t controlSelector,
                                       int32_t channel);
    USBParameter& GetClockParam();
    USBParameter& GetSampleRateParam(int32_t interfaceId, int32_t entityId);
    USBParameter& GetAsioParam(int32_t interfaceId, int32_t entityId);

    // Replaces the sample-rate record of that interface and entity (every field).
    void SetSampleRateParam(int32_t interfaceId, int32_t entityId, const USBParameter& param);
    // Items of the sample-rate record of that interface and entity, its other fields and its
    // views kept; false when there is none.
    bool SetSampleRateItems(int32_t interfaceId, int32_t entityId, const std::vector<std::string>& items);
    // Items of the first clock record of that interface and entity; false when none.
    bool SetClockItemList(int32_t interfaceId, int32_t entityId, const std::vector<std::string>& items);
    // Items of the buffer-size record (ASIO, interface 6, entity 0); false when none.
    bool SetBufferSizeList(const std::vector<std::string>& items);

    // Both do nothing until the base map is loaded. The value is stored even when unchanged;
    // a text equal to the stored bytes changes nothing and notifies nobody.
    void SetParamValue(uint32_t id, float value, bool notify);
    void SetParamText(uint32_t id, const std::string& text, bool notify);

    // While one lives, the values set are what the unit reported, not changes of the user:
    // views take them without acting on other parameters (a group, the strips under Alt).
    class DeviceReport
    {
    public:
        explicit DeviceReport(ParameterSet& registry)
            : m_registry(registry)
        {
            ++m_registry.deviceReports;
        }
        ~DeviceReport() { --m_registry.deviceReports; }
        DeviceReport(const DeviceReport&) = delete;
        DeviceReport& operator=(const DeviceReport&) = delete;

    private:
        ParameterSet& m_registry;
    };
    // Whether the change being notified is a value the unit reported.
    bool IsDeviceReport() const { return deviceReports > 0; }

    // The views a record's changes are told to: each bound widget's observer (its parameter
    // controller). An unknown id is logged. A view attached with a level hears only of the
    // values at or above it; attached again, it takes the new level.
    void AttachView(uint32_t id, IParameterObserver* observer, float atOrAbove = ViewSet::kEveryChange);
    void DetachView(uint32_t id, IParameterObserver* observer);

    // Reads the application's map into baseParams (ids from 0); loaded becomes the result.
    bool LoadBaseParamFile(const std::string& path);
    // Remembers the path and reads a device map into deviceParams and memoryBlocks (ids from
    // 100), replacing the previous device's records, views included.
    bool LoadDeviceParamFile(const std::string& path);
    // The name of the folder that holds the last device map loaded.
    std::string GetDeviceFolderName() const;
    // Indexes the names of both maps again (the lowest id of each name).
    void RebuildNameIndex();

    ParamMap baseParams;
    ParamMap deviceParams;
    MemoryBlockMap memoryBlocks;
    UsbIds usbIds;
    std::string deviceParamFile;
    bool loaded = false;
    int deviceReports = 0; // live DeviceReport scopes (message thread)
    USBParameter defaultParam;

private:
    // Where a name's record was when the index was built. The pointer is used only while the
    // map's epoch is the one the index was built with (no record has left it since); after
    // that the id is looked up instead.
    struct IndexedRecord
    {
        uint32_t id = 0;
        const USBParameter* record = nullptr;
    };
    // Open addressing with the hash kept beside each name: a look-up compares names only
    // where the hashes agree, and touches no node of its own.
    using NameIndex = tsl::robin_map<std::string, IndexedRecord, std::hash<std::string>, std::equal_to<std::string>,
                                     std::allocator<std::pair<std::string, IndexedRecord>>, true>;

    ParamMap& MapOf(uint32_t id) { return id < kFirstDeviceId ? baseParams : deviceParams; }
    const ParamMap& MapOf(uint32_t id) const { return id < kFirstDeviceId ? baseParams : deviceParams; }
    template <typename Match>
    USBParameter* FindDevice(Match match);

    // Read-only between rebuilds, so look-ups from several threads never race on it.
    NameIndex baseNames;
    NameIndex deviceNames;
    uint64_t baseNamesEpoch = 0;
    uint64_t deviceNamesEpoch = 0;
};

} // namespace Tarvel::Baltaro
