/*
 * Finds parameter records by id, name or device address, and passes value changes on to the views
 * attached to them. An id below 100 or a "BASE_" name leads to the base map, other ids and names
 * to the device map, and addresses are searched in the device map alone. Both loads end by
 * rebuilding the name index, which a name look-up trusts only after checking the map's epoch and
 * the record's present name. Setting values by id has no effect until the base map is loaded, so
 * that load has to come first.
 */
#include "Controller/ParameterSet.h"

#include <stdexcept>

#include "CLog.h"
#include "language/description/SShared.h"
#include "Controller/MessageThreadCheck.h"

namespace Tarvel::Baltaro
{

namespace
{

constexpr const char* kParameterSetCategory = "parameters";
constexpr std::string_view kBasePrefix = "BASE_";

std::out_of_range NoSuchId(uint32_t id)
{
    return std::out_of_range("no parameter with id " + std::to_string(id));
}

} // namespace

// Returns the first match in the map's ascending id order, or null. The pointer leads into the map
// itself, so writing through it changes the registered record.
template <typename Match>
USBParameter* ParameterSet::FindDevice(Match match)
{
    for (auto& [id, param] : deviceParams)
    {
        if (match(param))
            return &param;
    }
    return nullptr;
}

USBParameter& ParameterSet::GetParamById(uint32_t id)
{
    ParamMap& params = MapOf(id);
    const auto found = params.find(id);
    if (found == params.end())
        throw NoSuchId(id);
    return found->second;
}

const USBParameter& ParameterSet::GetParamById(uint32_t id) const
{
    const ParamMap& params = MapOf(id);
    const auto found = params.find(id);
    if (found == params.end())
        throw NoSuchId(id);
    return found->second;
}

// Only an empty map gives the default: id 120 before any device map is loaded returns
// defaultParam, but once device records exist an unknown id throws as in GetParamById.
USBParameter& ParameterSet::GetParamByIdOrDefault(uint32_t id)
{
    if (MapOf(id).empty())
        return defaultParam;
    return GetParamById(id);
}

USBParameter& ParameterSet::GetParamByName(const std::string& name)
{
    // Casting const away is allowed because this object is not const here and the record found
    // belongs to one of its own maps.
    return const_cast<USBParameter&>(static_cast<const ParameterSet&>(*this).GetParamByName(name));
}

const USBParameter& ParameterSet::GetParamByName(const std::string& name) const
{
    const bool base = name.starts_with(kBasePrefix);
    const ParamMap& params = base ? baseParams : deviceParams;
    const NameIndex& names = base ? baseNames : deviceNames;
    if (const auto indexed = names.find(name); indexed != names.end())
    {
        const IndexedRecord& entry = indexed->second;
        // An equal epoch means no record has left the map since the index was built, so the stored
        // pointer is still good. Otherwise the pointer may dangle and must not be touched; the id
        // is looked up afresh.
        if (params.Epoch() == (base ? baseNamesEpoch : deviceNamesEpoch))
        {
            // A record can be renamed through the public maps without a change of epoch, so the
            // name is compared before the indexed record is returned. On a mismatch the scan below
            // decides.
            if (entry.record->name == name)
                return *entry.record;
        }
        else if (const auto record = params.find(entry.id); record != params.end() && record->second.name == name)
        {
            return record->second;
        }
    }
    // Not indexed, or changed since: the scan gives the answer.
    for (const auto& [id, param] : params)
    {
        if (param.name == name)
            return param;
    }
    throw std::out_of_range("no parameter with name " + name);
}

// All four parts of the address must agree. A miss returns the shared defaultParam, so a caller
// that writes to the result must first compare its address with defaultParam, as
// SetSampleRateParam does.
USBParameter& ParameterSet::GetAudioControlParam(int32_t interfaceId, int32_t entityId, uint16_t controlSelector,
                                                 int32_t channel)
{
    USBParameter* found = FindDevice([&](const USBParameter& p) {
        return p.address.interfaceId == interfaceId && p.address.entityId == entityId &&
               p.address.controlSelector == controlSelector && p.address.channel == channel;
    });
    if (found != nullptr)
        return *found;
    TLOG(kParameterSetCategory, CLog::Warning,
         "Audio control parameter not found (interface:" << interfaceId << ", unit:" << entityId << ", control:"
                                                         << controlSelector << ", channel: " << channel << ")");
    return defaultParam;
}

// Takes the clock record with the lowest id, whatever its interface and entity; SetClockItemList
// is the one that matches those too.
USBParameter& ParameterSet::GetClockParam()
{
    USBParameter* found = FindDevice([](const USBParameter& p) { return p.address.type == ParamAddressType::Clock; });
    if (found != nullptr)
        return *found;
    TLOG(kParameterSetCategory, CLog::Warning, "Clock parameter not found.");
    return defaultParam;
}

USBParameter& ParameterSet::GetSampleRateParam(int32_t interfaceId, int32_t entityId)
{
    USBParameter* found = FindDevice([&](const USBParameter& p) {
        return p.address.type == ParamAddressType::SampleRate && p.address.interfaceId == interfaceId &&
               p.address.entityId == entityId;
    });
    if (found != nullptr)
        return *found;
    TLOG(kParameterSetCategory, CLog::Warning,
         "Sample rate parameter not found (interface:" << interfaceId << ", unit:" << entityId << ")");
    return defaultParam;
}

USBParameter& ParameterSet::GetAsioParam(int32_t interfaceId, int32_t entityId)
{
    USBParameter* found = FindDevice([&](const USBParameter& p) {
        return p.address.type == ParamAddressType::Asio && p.address.interfaceId == interfaceId &&
               p.address.entityId == entityId;
    });
    if (found != nullptr)
        return *found;
    TLOG(kParameterSetCategory, CLog::Warning,
         "ASIO parameter not found (interface:" << interfaceId << ", unit:" << entityId << ")");
    return defaultParam;
}

void ParameterSet::SetSampleRateParam(int32_t interfaceId, int32_t entityId, const USBParameter& param)
{
    QC_ASSERT_MESSAGE_THREAD();
    USBParameter& target = GetSampleRateParam(interfaceId, entityId);
    // The address tells a miss from a hit. Without this test the assignment below would overwrite
    // the default record that every failed address look-up returns.
    if (&target == &defaultParam)
        return;
    // Compared before the assignment, which replaces the old name. The index is keyed by name, so
    // it is rebuilt only when the name really changes.
    const bool renamed = target.name != param.name;
    target = param;
    if (renamed)
        RebuildNameIndex();
}

bool ParameterSet::SetSampleRateItems(int32_t interfaceId, int32_t entityId, const std::vector<std::string>& items)
{
    QC_ASSERT_MESSAGE_THREAD();
    USBParameter& target = GetSampleRateParam(interfaceId, entityId);
    if (&target == &defaultParam)
        return false;
    target.items = items;
    return true;
}

bool ParameterSet::SetClockItemList(int32_t interfaceId, int32_t entityId, const std::vector<std::string>& items)
{
    QC_ASSERT_MESSAGE_THREAD();
    // Searched directly, so a missing clock record is reported by the return value alone, without
    // a warning in the log.
    USBParameter* found = FindDevice([&](const USBParameter& p) {
        return p.address.type == ParamAddressType::Clock && p.address.interfaceId == interfaceId &&
               p.address.entityId == entityId;
    });
    if (found == nullptr)
        return false;
    found->items = items;
    return true;
}

bool ParameterSet::SetBufferSizeList(const std::vector<std::string>& items)
{
    QC_ASSERT_MESSAGE_THREAD();
    USBParameter* found = FindDevice([](const USBParameter& p) {
        return p.address.type == ParamAddressType::Asio && p.address.interfaceId == 6 && p.address.entityId == 0;
    });
    if (found == nullptr)
        return false;
    found->items = items;
    return true;
}

void ParameterSet::SetParamValue(uint32_t id, float value, bool notify)
{
    QC_ASSERT_MESSAGE_THREAD();
    // The flag tells of the base map, yet it holds back device ids as well.
    if (!loaded)
        return;
    try
    {
        // An unknown id throws here, before anything is stored or told, and ends as a log line
        // instead of reaching the caller.
        USBParameter& param = GetParamById(id);
        param.value.SetNumber(value);
        if (notify)
            param.NotifyViews();
    }
    catch (const std::out_of_range& e)
    {
        TLOG(kParameterSetCategory, CLog::Error, "SetParamValue failed: " << e.what());
    }
}

void ParameterSet::SetParamText(uint32_t id, const std::string& text, bool notify)
{
    QC_ASSERT_MESSAGE_THREAD();
    if (!loaded)
        return;
    try
    {
        USBParameter& param = GetParamById(id);
        // The comparison covers the full stored length: "ab" in an 8-byte value does not count as
        // equal, so it is stored and told again, while a text of exactly 8 equal bytes returns
        // here.
        if (param.value.HoldsBytes(text))
            return;
        param.value.SetData(text.data(), param.value.GetKind(), text.size());
        if (notify)
            param.NotifyViews();
    }
    catch (const std::out_of_range& e)
    {
        TLOG(kParameterSetCategory, CLog::Error, "SetParamValue failed: " << e.what());
    }
}

void ParameterSet::AttachView(uint32_t id, IParameterObserver* observer, float atOrAbove)
{
    QC_ASSERT_MESSAGE_THREAD();
    try
    {
        // The view is kept as a bare pointer in the record, so an observer has to be detached
        // before it is destroyed.
        GetParamById(id).views.insert(observer, atOrAbove);
    }
    catch (const std::out_of_range& e)
    {
        TLOG(kParameterSetCategory, CLog::Error, "AttachView failed: " << e.what());
    }
}

void ParameterSet::DetachView(uint32_t id, IParameterObserver* observer)
{
    QC_ASSERT_MESSAGE_THREAD();
    try
    {
        GetParamById(id).views.erase(observer);
    }
    catch (const std::out_of_range& e)
    {
        TLOG(kParameterSetCategory, CLog::Error, "DetachView failed: " << e.what());
    }
}

bool ParameterSet::LoadBaseParamFile(const std::string& path)
{
    QC_ASSERT_MESSAGE_THREAD();
    // Cleared first, so the setters stay inactive until the new map has been read successfully.
    loaded = false;
    JuceTarvelLib::DeclarativeUI::SShared context;
    // The memory blocks of the base map are dropped on return; the member memoryBlocks is filled
    // by the device map only.
    MemoryBlockMap blocks;
    uint32_t nextId = 0;
    loaded = USBParameterLoader::LoadXML(context, path, usbIds, baseParams, blocks, nextId, false);
    RebuildNameIndex();
    return loaded;
}

bool ParameterSet::LoadDeviceParamFile(const std::string& path)
{
    QC_ASSERT_MESSAGE_THREAD();
    // Stored before the read, so GetDeviceFolderName follows the last path tried, even when
    // reading it fails.
    deviceParamFile = path;
    JuceTarvelLib::DeclarativeUI::SShared context;
    uint32_t nextId = kFirstDeviceId;
    const bool read = USBParameterLoader::LoadXML(context, path, usbIds, deviceParams, memoryBlocks, nextId, false);
    // Done whatever the result, because the index holds pointers into the map that the loader was
    // given to fill.
    RebuildNameIndex();
    return read;
}

void ParameterSet::RebuildNameIndex()
{
    const auto build = [](const ParamMap& params, NameIndex& names, uint64_t& epoch) {
        names.clear();
        names.reserve(params.size());
        // emplace leaves an existing entry alone: if ids 104 and 110 share a name, 104 stays
        // indexed, the same record that the scan in GetParamByName would reach first.
        for (const auto& [id, param] : params)
            names.emplace(param.name, IndexedRecord{id, &param}); // ascending ids: the first of a name stays
        epoch = params.Epoch();
    };
    build(baseParams, baseNames, baseNamesEpoch);
    build(deviceParams, deviceNames, deviceNamesEpoch);
}

// Cuts the file name off, then keeps what follows the last remaining separator:
// "maps/QL4/param.xml" becomes "maps/QL4" and then "QL4". Both slash kinds count. "QL4/param.xml"
// also gives "QL4", and a bare "param.xml", or no path yet, gives an empty name.
std::string ParameterSet::GetDeviceFolderName() const
{
    std::string folder = deviceParamFile;
    const size_t separator = folder.find_last_of("/\\");
    folder = separator == std::string::npos ? std::string() : folder.substr(0, separator);
    const size_t parent = folder.find_last_of("/\\");
    return parent == std::string::npos ? folder : folder.substr(parent + 1);
}

} // namespace Tarvel::Baltaro
