/*
 * Builds a table of part labels for six instruments once, on first use, and uses it to count the
 * parts that a list of instrument ids brings. Instruments outside the table count as one part.
 */
#include "rest/presetsave/InstrumentParts.h"

#include <set>

#include "language/description/BuilderText.h"
#include "core/presets/data/PresetParts.h"

namespace Tarvel::JuceTarvelLib
{

const MultiPartTable& GetMultiPartTable()
{
    static const MultiPartTable table = [] {
        MultiPartTable built;
        for (const uint32_t instrument : {1u, 7u, 13u, 26u, 50u, 60u})
        {
            MultiPartEntry& entry = built[static_cast<int32_t>(instrument)];
            entry.isMultiPart = true;
            const uint32_t count = GetPartCount(instrument);
            for (uint32_t part = 0; part < count; ++part)
            {
                // The multi player's parts are numbered from 1 in their labels.
                const uint32_t labelled = IsMultiPlayerFamily(instrument) ? part + 1 : part;
                // The label is the second half of the returned pair; the parameter prefix is not
                // needed here.
                entry.partNames.push_back(GetPartParameterPrefixAndLabel(labelled, instrument).second);
            }
        }
        return built;
    }();
    return table;
}

int CountPartsOfInstruments(const std::vector<std::string>& ids, const MultiPartTable& table)
{
    // With the default table, ids "7", "7" and "3" give the set {0, 3, 7}: 1 for 0, 1 for 3, plus
    // the number of labels of 7.
    std::set<int32_t> instruments{0};
    for (const std::string& id : ids)
        instruments.insert(DeclarativeUI::StandardStoi(id));
    int count = 0;
    for (const int32_t instrument : instruments)
    {
        const auto found = table.find(instrument);
        count +=
            found != table.end() && found->second.isMultiPart ? static_cast<int>(found->second.partNames.size()) : 1;
    }
    return count;
}

} // namespace Tarvel::JuceTarvelLib
