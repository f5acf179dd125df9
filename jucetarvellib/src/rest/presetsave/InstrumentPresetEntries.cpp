/*
 * Keeps lists of preset entries keyed by instrument and passes one entry's preset on to its
 * namesakes under other instruments. Entries are matched by name, so the first of several equal
 * names is the one removed.
 */
#include "rest/presetsave/InstrumentPresetEntries.h"

#include <algorithm>

namespace Tarvel::JuceTarvelLib
{

InstrumentPresetEntries::Entry InstrumentPresetEntries::AddEntry(int32_t instrument, const std::string& path)
{
    Entry entry;
    entry.path = path;
    entry.instrument = instrument;
    m_entries[instrument].push_back(entry);
    return entry;
}

bool InstrumentPresetEntries::RemoveEntry(const Entry& entry)
{
    const auto list = m_entries.find(entry.instrument);
    if (list == m_entries.end())
        return false;
    std::vector<Entry>& entries = list->second;
    const auto found =
        std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == entry.name; });
    if (found != entries.end())
        entries.erase(found);
    // Once the list is dropped, a further removal for this instrument returns false; a name
    // missing from a remaining list still returns true.
    if (entries.empty())
        m_entries.erase(list);
    return true;
}

void InstrumentPresetEntries::PropagateEntry(const Entry& entry)
{
    // The entry may be one of the list's own: keep what is handed on before it goes.
    const Entry source = entry;
    RemoveEntry(source);
    for (auto& [instrument, entries] : m_entries)
    {
        if (instrument == source.instrument)
            continue;
        for (Entry& e : entries)
            if (e.name == source.name)
            {
                e.preset = source.preset;
                e.label = source.label;
                // The match used the old name, so a later propagation under that name misses this
                // entry unless label and name are equal.
                e.name = source.label;
            }
    }
}

} // namespace Tarvel::JuceTarvelLib
