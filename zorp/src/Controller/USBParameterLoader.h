#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include <rapidxml.hpp>

#include "Controller/USBParameter.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{
class SShared;
}

namespace Tarvel::Baltaro
{

// Records by id. A pointer to a record stays valid until that record leaves the map. The map
// carries an epoch, taken afresh (from one counter for all maps) when it is made and by every
// operation that can take records out, so that whoever keeps pointers into it (the registry's
// name index) can tell cheaply that none has left since, and that it is still the same map.
// Threads: a map is its owner's thread's (the registry's: the message thread); the epochs come
// from an atomic counter, so maps on several threads never share one.
class ParamMap : public std::map<uint32_t, USBParameter>
{
    using Base = std::map<uint32_t, USBParameter>;

public:
    using Base::Base;
    ParamMap() = default;
    ParamMap(const ParamMap& other)
        : Base(other)
    {
    }
    ParamMap(ParamMap&& other) noexcept
        : Base(std::move(other))
    {
        other.m_epoch = NewEpoch();
    }
    ParamMap& operator=(const ParamMap& other)
    {
        m_epoch = NewEpoch();
        Base::operator=(other);
        return *this;
    }
    ParamMap& operator=(ParamMap&& other) noexcept
    {
        m_epoch = NewEpoch();
        other.m_epoch = NewEpoch();
        Base::operator=(std::move(other));
        return *this;
    }
    ~ParamMap() = default;

    template <typename... Args>
    auto erase(Args&&... args)
    {
        m_epoch = NewEpoch();
        return Base::erase(std::forward<Args>(args)...);
    }
    template <typename... Args>
    auto extract(Args&&... args)
    {
        m_epoch = NewEpoch();
        return Base::extract(std::forward<Args>(args)...);
    }
    void clear() noexcept
    {
        m_epoch = NewEpoch();
        Base::clear();
    }
    void swap(ParamMap& other) noexcept
    {
        m_epoch = NewEpoch();
        other.m_epoch = NewEpoch();
        Base::swap(other);
    }
    void merge(ParamMap& source)
    {
        source.m_epoch = NewEpoch();
        Base::merge(static_cast<Base&>(source));
    }

    uint64_t Epoch() const { return m_epoch; }

private:
    static uint64_t NewEpoch();

    uint64_t m_epoch = NewEpoch();
};

using MemoryBlockMap = std::map<BlockKey, MemoryBlock>;

// Reads parameter map files ("param_base.xml", a device's "param.xml" and the files they
// include) into a parameter map, a block table and the identity texts. Keeps no state: every
// call gets its build context, targets and id counter from the caller.
//
// Faults: a node reader's logged fault drops that node; an exception (missing required
// attribute, malformed number, boolean or mapping, constant or template fault) ends the rest
// of its section ("usb" or "internal"); the file fails only when it cannot be opened or
// parsed, has no "rootnode", or names an unknown interface kind.
class ElementAttributes;

class USBParameterLoader
{
public:
    using SShared = Tarvel::JuceTarvelLib::DeclarativeUI::SShared;
    using XmlNode = rapidxml::xml_node<>;

    // Includes nest at most this deep (the top-level file counts as one).
    static constexpr size_t kMaxIncludeDepth = 16;
    // Largest value buffer a map may ask for ("bytesize", "data-size").
    static constexpr int32_t kMaxValueBytes = 1 << 20;

    // Reads one map file. A top-level load (include false) empties the map and the block
    // table first, so a failing load leaves them empty. Range members ("from_paramid")
    // spend the context's expansion budget.
    static bool LoadXML(SShared& context, const std::string& path, UsbIds& usbIds, ParamMap& params,
                        MemoryBlockMap& blocks, uint32_t& nextParamId, bool include);

    // Only the "vendor-id" and "product-id" of the file's "usb" element ("0x" hexadecimal,
    // leading "0" octal).
    static bool LoadOnlyUsbIds(const std::string& path, int32_t& vendorId, int32_t& productId);

    // The "product-id" of the "usb" element read from the file's head alone, without parsing
    // the rest: only where that element is the root's first child and nothing but the XML
    // declaration, comments and white space come before the root. Empty where the head does
    // not say it plainly (the whole file then has to be parsed to know).
    static std::optional<int32_t> HeadProductId(const std::string& path);

    // The folder a top-level map's includes may not leave: the resource folder above
    // "devices/<model>/", else the first folder of the search list that holds the map.
    static std::string IncludeBoundary(const std::string& topLevelPath, const std::vector<std::string>& searchList);

private:
    struct Targets;
    struct AddressContext
    {
        ParamAddressType type = ParamAddressType::AudioControl;
        int32_t interfaceId = -1;
        int32_t entityId = -1;
        int32_t blockId = -1;
    };

    // LoadXML with the folder every include must stay in (empty: found at the first include).
    static bool LoadXMLWithin(SShared& context, const std::string& path, UsbIds& usbIds, ParamMap& params,
                              MemoryBlockMap& blocks, uint32_t& nextParamId, bool include, std::string boundary);
    static bool ReadInterface(Targets& targets, const XmlNode& node);
    static bool ReadEntity(Targets& targets, const AddressContext& context, const XmlNode& node);
    static bool ReadParamAddress(Targets& targets, const XmlNode& node, const AddressContext& context);
    static bool ReadInternalNode(Targets& targets, const XmlNode& node);
    static bool ReadParamDefinition(Targets& targets, const ElementAttributes& attributes, const std::string& name,
                                    ParamMap::node_type& record);
    static int32_t ReadPollFrequency(const ElementAttributes& attributes, const std::string& name);
    static bool ReadEntityId(const XmlNode& node, int32_t& entityId);
    static void ReadParamData(const ElementAttributes& attributes, USBParameter& param);
    static bool InsertParam(Targets& targets, const std::string& name, ParamMap::node_type& record,
                            const ElementAttributes& attributes);
    static void AddToMemoryBlock(Targets& targets, USBParameter& param);
};

} // namespace Tarvel::Baltaro
