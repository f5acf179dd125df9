#pragma once

// Shared by the BT2 controller's unit tests, its tests on the virtual BT2 and its benchmark:
// state records built field by field, and the reports of a recording host by name.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Controller/ParameterSet.h"
#include "Controller/State/Bt2StateRecord.h"
#include "StateTestSupport.h"

namespace Bt2Test
{

using Tarvel::Baltaro::BT2::StateRecord;

struct FieldValue
{
    int code;
    int index; // -1 for a field that does not repeat
    int64_t value;
};

// Writes a field of the record, little-endian, at the index for repeated fields.
inline void SetField(StateRecord& record, const FieldValue& field)
{
    const Tarvel::Baltaro::BT2::FieldLayout layout = Tarvel::Baltaro::BT2::GetBt2FieldLayout(field.code);
    size_t offset = layout.offset;
    if (layout.count > 1)
        offset += static_cast<size_t>(field.index) * layout.stride;
    for (size_t b = 0; b < layout.size; ++b)
        record[offset + b] = static_cast<uint8_t>(static_cast<uint64_t>(field.value) >> (8 * b));
}

inline StateRecord Record(std::initializer_list<FieldValue> fields)
{
    StateRecord record{};
    for (const FieldValue& field : fields)
        SetField(record, field);
    return record;
}

inline std::vector<uint8_t> Bytes(const StateRecord& record)
{
    return std::vector<uint8_t>(record.begin(), record.end());
}

using Named = std::vector<std::pair<std::string, float>>;

// The reports as (name, value), in order.
inline Named NamedReports(const Tarvel::Baltaro::ParameterSet& registry, const std::vector<StateTest::Report>& reports)
{
    Named out;
    for (const StateTest::Report& report : reports)
        out.emplace_back(registry.GetParamById(report.id).name, report.value);
    return out;
}

// The values reported for one name, in order.
inline std::vector<float> ValuesOf(const Tarvel::Baltaro::ParameterSet& registry,
                                   const std::vector<StateTest::Report>& reports, const std::string& name)
{
    std::vector<float> out;
    for (const auto& [reported, value] : NamedReports(registry, reports))
    {
        if (reported == name)
            out.push_back(value);
    }
    return out;
}

} // namespace Bt2Test
