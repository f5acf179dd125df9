#pragma once

// Stand-in parameters for the widget editor, which shows a description without an instrument
// behind it: a process-wide table of parameter descriptors by id. An id without an entry reads
// the default descriptor and ignores changes; nothing in the programs adds entries, so in
// practice every widget shows the default.
//
// Thread: creation is thread-safe; everything else belongs to the message thread.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CSingleton.h"
#include "math/mapping/PotardMappingHolder.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class IViewControlled;
}

struct BasicParameterDescriptor
{
    bool ownsData = false;
    int32_t id = -1;
    std::string name;
    std::string displayName;
    bool discrete = false;
    bool resetable = true;
    float defaultNormalizedValue = 0.5f;
    float normalizedValue = 0.5f;
    std::string unit;
    std::vector<std::string> valueNames;
    MappingTools::PotardMappingHolder mapping;
    std::string description = "Hello world !";
    std::set<DeclarativeUI::IViewControlled*> listeners;
    std::unique_ptr<uint8_t[]> data;
    uint32_t dataSize = 0;
    int32_t secondaryId = -1;

    // The data block as text; empty without one.
    std::string DataText() const;
    // Replaces the data block: a copy of the bytes, zeros without bytes, none for size 0.
    void StoreData(const uint8_t* bytes, uint32_t size);
};

class BasicParametersDescriptors : public CSingleton<BasicParametersDescriptors>
{
public:
    // The entry of that id; null when there is none.
    BasicParameterDescriptor* Find(uint32_t id);
    // The entry of that id, or the default descriptor.
    const BasicParameterDescriptor& Get(uint32_t id);
    // Sets an entry's value; with notify each listener is told, in set order.
    void SetValue(uint32_t id, float value, bool notify);
    // Tells the entry's listeners that it changed.
    void Notify(uint32_t id);
    std::vector<uint32_t> GetParameterIds() const;
    void AddListener(uint32_t id, DeclarativeUI::IViewControlled* view);
    void RemoveListener(uint32_t id, DeclarativeUI::IViewControlled* view);

    std::map<uint32_t, BasicParameterDescriptor> descriptors;
    BasicParameterDescriptor defaultDescriptor;
};

} // namespace Tarvel::JuceTarvelLib
