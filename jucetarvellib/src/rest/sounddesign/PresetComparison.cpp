// The comparison of the presets selected in the result list, written as one CSV file.
#include "rest/sounddesign/SoundDesignerModeController.h"

#include "BasicTools.h"
#include "rest/Samples/AudioSampleArchive.h"
#include "platform/AtomicFile.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "rest/presetbrowser/views/PresetBrowser.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/presets/taxonomy/InstrumentVariations.h"
#include "core/presets/taxonomy/ProductCatalogue.h"
#include "core/lists/ResultList.h"

#include <juce_events/juce_events.h>

#include <cctype>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <string_view>

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

namespace
{

using Cells = std::vector<std::optional<std::string>>;
using Key = std::pair<std::string, std::string>;

// One block of the file: per field, the cell of each preset by its position in the selection.
struct ComparisonTable
{
    std::vector<std::string> names;
    std::map<std::string, Cells> info;
    std::map<std::string, Cells> metadata;
    std::map<Key, Cells> parameters;
    std::map<Key, Cells> dataParameters;
    std::map<Key, Cells> addedParameters;
    std::map<Key, Cells> addedDataParameters;
};

constexpr size_t kPrefixLength = 7;
const char* const kPartPrefixes[] = {"", "_Slot1_", "_Slot2_"};

void SetCell(Cells& cells, size_t position, std::string text)
{
    if (cells.size() <= position)
        cells.resize(position + 1);
    cells[position] = std::move(text);
}

bool PresetComparisonStartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

bool IsMulti(const PresetDataId& id)
{
    return id.mInstrumentIdx == 60 || id.mInstrumentIdx == 1;
}

// The parameter belongs to that part of the record (0: the record's own).
bool Takes(bool multi, int part, const std::string& name)
{
    if (part == 0)
        return !multi || (!PresetComparisonStartsWith(name, kPartPrefixes[1]) &&
                          !PresetComparisonStartsWith(name, kPartPrefixes[2]));
    return multi && PresetComparisonStartsWith(name, kPartPrefixes[part]);
}

template <typename K>
void DropAgreeing(std::map<K, Cells>& entries, size_t count)
{
    for (auto entry = entries.begin(); entry != entries.end();)
    {
        const Cells& cells = entry->second;
        const bool equal =
            std::all_of(cells.begin(), cells.end(), [&cells](const auto& cell) { return cell == cells.front(); });
        const bool drop = cells.empty() || (equal && (!cells.front().has_value() || cells.size() == count));
        entry = drop ? entries.erase(entry) : std::next(entry);
    }
}

void SetApart(std::map<Key, Cells>& from, std::map<Key, Cells>& to, size_t names)
{
    for (auto entry = from.begin(); entry != from.end();)
    {
        const Cells& cells = entry->second;
        const bool partial = cells.size() < names || std::any_of(cells.begin(), cells.end(),
                                                                 [](const auto& cell) { return !cell.has_value(); });
        if (!partial)
        {
            ++entry;
            continue;
        }
        to.emplace(entry->first, entry->second); // an entry already there stays
        entry = from.erase(entry);
    }
}

// Cells are appended where they go: the file is about 300,000 cells for 100 presets of 3,000
// parameters, and a temporary string per cell and per character was most of its writing.
void AppendQuoted(std::string& out, std::string_view cell)
{
    out += '"';
    for (size_t start = 0;;)
    {
        const size_t quote = cell.find('"', start);
        if (quote == std::string_view::npos)
        {
            out.append(cell.substr(start));
            break;
        }
        out.append(cell.substr(start, quote + 1 - start)).append(1, '"');
        start = quote + 1;
    }
    out += '"';
}

void AppendCells(std::string& out, const Cells& cells)
{
    for (size_t i = 0; i < cells.size(); ++i)
    {
        if (i != 0)
            out += ',';
        if (cells[i])
            AppendQuoted(out, *cells[i]);
    }
}

std::string PresetComparisonJoinNames(const std::vector<std::string>& names)
{
    std::string line;
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (i != 0)
            line += ',';
        AppendQuoted(line, names[i]);
    }
    return line;
}

void WriteTable(std::string& out, const ComparisonTable& table, const std::string& title, bool pairMode)
{
    out += title + "," + PresetComparisonJoinNames(table.names) + "\n";
    const auto section = [&out](const std::string& heading, const auto& entries) {
        out += "\n" + heading + "\n";
        for (const auto& [key, cells] : entries)
        {
            if constexpr (std::is_same_v<std::decay_t<decltype(key)>, Key>)
                out += key.first;
            else
                out += key;
            out += ',';
            AppendCells(out, cells);
            out += '\n';
        }
    };
    section("Info", table.info);
    section("Metadata", table.metadata);
    section(pairMode ? "Modified Parameters" : "Parameters", table.parameters);
    if (pairMode)
        section("Added Parameters", table.addedParameters);
    section(pairMode ? "Modified Data Parameters" : "Data Parameters", table.dataParameters);
    if (pairMode)
        section("Added Data Parameters", table.addedDataParameters);
}

} // namespace

std::string SoundDesignerModeController::QuoteCsvCell(const std::optional<std::string>& cell)
{
    if (!cell)
        return {};
    std::string quoted;
    AppendQuoted(quoted, *cell);
    return quoted;
}

std::string SoundDesignerModeController::FormatDataParameterValue(const std::string& name, const std::string& bytes)
{
    if (PresetComparisonStartsWith(name, "__Mapped") || PresetComparisonStartsWith(name, "__HW_Mapped") ||
        (PresetComparisonStartsWith(name, "Macro") && name.find("Mapped") != std::string::npos))
    {
        // Missing bytes of a short value read as 0.
        uint32_t raw = 0;
        for (size_t i = 0; i < 4 && i < bytes.size(); ++i)
            raw |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
        if (raw == 0xffffffffu)
            return "None";
        const std::string target =
            presetManager != nullptr ? presetManager->GetMappedTargetName(static_cast<int32_t>(raw)) : std::string();
        return target.empty() ? std::to_string(raw) : target;
    }
    if (name.find("SampleObject") != std::string::npos)
        // A value that is no sample reference is shown as the bytes it holds.
        if (const std::optional<AudioSample> sample = DecodeAudioSample(bytes))
        {
            const std::string path = sample->Path();
            if (path.empty())
                return "AudioSample()";
            return "AudioSample(\"" + path + "\", " + std::to_string(sample->first) + ", " +
                   std::to_string(sample->second) + ")";
        }
    const bool binary = std::any_of(bytes.begin(), bytes.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte != 0 && (byte > 127 || (!std::isprint(byte) && !std::isspace(byte)));
    });
    if (binary)
    {
        static const char* const digits = "0123456789abcdef";
        std::string text = "(hexdump) ";
        for (const char c : bytes)
        {
            const auto byte = static_cast<unsigned char>(c);
            text += digits[byte >> 4];
            text += digits[byte & 0xf];
        }
        return text;
    }
    std::string text;
    bool zeros = false;
    for (const char c : bytes)
    {
        if (c == '\0')
        {
            zeros = true;
            continue;
        }
        if (zeros && !text.empty())
            text += ' ';
        zeros = false;
        text += c;
    }
    return text;
}

namespace
{

// The identity (a record's own or one of its parts') as column position of the table.
void AddIdentity(SoundDesignerModeController& sounddesign, IPresetManager& manager, ComparisonTable& table,
                 const PresetDataId& id, const PresetData& record, size_t position, int part)
{
    table.names.push_back(id.mName);
    const auto info = [&table, position](const char* title, std::string text) {
        SetCell(table.info[title], position, std::move(text));
    };
    info("Bank", id.mPackName);
    info("Instrument", PresetTaxonomy::GetInstrumentDisplayName(id.mInstrumentIdx));
    info("Version", id.mInstrumentVersion);
    std::string variation;
    const auto& variations = PresetTaxonomy::InstrumentVariations();
    if (const auto found = variations.find(0); found != variations.end() && id.mVariationIdx >= 0 &&
                                               static_cast<size_t>(id.mVariationIdx) < found->second.values.size())
        variation = found->second.values[static_cast<size_t>(id.mVariationIdx)];
    info("Variation", variation);
    info("Sound Designer", id.mSoundDesigner);
    info("Factory", id.mIsFactory ? "Yes" : "No");
    info("Favorite", id.mIsFavorite ? "Yes" : "No");
    info("Mode", id.mMode != 0 ? "Multi" : "Single");
    info("Comment", id.mComment);
    info("Timestamp", std::to_string(static_cast<uint64_t>(id.mSaveTime)));
    std::string products;
    for (size_t i = 0; i < id.mProductIds.size(); ++i)
        products += (i == 0 ? "" : ", ") + std::to_string(static_cast<int32_t>(id.mProductIds[i]));
    info("Store Product Id", products);

    for (const auto& [key, value] : id.mMetadata)
    {
        if (key != "Characteristics")
        {
            SetCell(table.metadata[key], position, value);
            continue;
        }
        size_t start = 0;
        while (start < value.size())
        {
            size_t end = value.find(';', start);
            if (end == std::string::npos)
                end = value.size();
            const std::string group = value.substr(start, end - start);
            if (!group.empty())
            {
                const size_t comma = group.find(',');
                if (comma == std::string::npos)
                    SetCell(table.metadata[group], position, std::string());
                else
                    SetCell(table.metadata[group.substr(0, comma)], position, group.substr(comma + 1));
            }
            start = end + 1;
        }
    }

    const bool multi = IsMulti(record.mId);
    const VersionTriple version = ParseVersion(id.mInstrumentVersion);
    for (const auto& [name, value] : record.mParameters)
    {
        if (!Takes(multi, part, name))
            continue;
        const std::string shown = part == 0 ? name : name.substr(kPrefixLength);
        auto [label, text] = manager.DescribeParameter(id.mInstrumentIdx, shown, value, version);
        SetCell(table.parameters[{label, shown}], position, text);
    }
    for (const auto& [name, bytes] : record.mStringParameters)
    {
        if (!Takes(multi, part, name))
            continue;
        const std::string shown = part == 0 ? name : name.substr(kPrefixLength);
        const std::string label = manager.DescribeDataParameter(id.mInstrumentIdx, shown);
        SetCell(table.dataParameters[{label, name}], position, sounddesign.FormatDataParameterValue(shown, bytes));
    }
}

} // namespace

void SoundDesignerModeController::DiffPresetsToCsv(const std::string& path, bool diffOnly)
{
    SetStatus(3, "Exporting to CSV...");
    PresetBrowserController& controller = GetBrowserController();
    std::vector<std::string> paths;
    {
        // The message thread changes the selection: it is read under its lock.
        const juce::MessageManagerLock lock(juce::Thread::getCurrentThread());
        if (!lock.lockWasGained())
            return;
        ResultList* list = controller.browserView != nullptr ? controller.browserView->GetResultList() : nullptr;
        if (list == nullptr)
        {
            SetStatus(0, "Unable to get presets from the result list selection");
            return;
        }
        const std::vector<PresetResultRecord>& records = controller.Model().Records();
        for (const int row : list->GetSelection())
            if (row >= 0 && static_cast<size_t>(row) < records.size())
                paths.push_back(records[static_cast<size_t>(row)].filePath);
    }
    if (diffOnly && paths.size() < 2)
    {
        SetStatus(0, "Need to select at least 2 presets in the result list.");
        return;
    }
    if (paths.empty())
    {
        SetStatus(0, "Need to select at least 1 preset in the result list.");
        return;
    }
    ComparisonTable tables[3]; // the multi, part 1, part 2
    std::vector<std::string> names;
    std::vector<std::string> unreadable;
    bool someMulti = false;
    for (size_t position = 0; position < paths.size(); ++position)
    {
        PresetData record;
        bool read = false;
        try
        {
            read = PresetData::ReadPresetFile(std::filesystem::u8path(paths[position]), record, 2);
        }
        catch (const std::exception&)
        {
            read = false;
        }
        if (!read)
        {
            unreadable.push_back(std::filesystem::u8path(paths[position]).filename().string());
            continue;
        }
        names.push_back(record.mId.mName);
        if (!IsMulti(record.mId))
        {
            AddIdentity(*this, *presetManager, tables[1], record.mId, record, position, 0);
            continue;
        }
        for (const PresetDataId& part : record.mChildren)
            if (part.mInstrumentIdx != 0)
                (void)presetManager->PrepareInstrument(part.mInstrumentIdx);
        AddIdentity(*this, *presetManager, tables[0], record.mId, record, position, 0);
        for (int part = 1; part <= 2; ++part)
            if (record.mChildren.size() >= static_cast<size_t>(part) &&
                record.mChildren[static_cast<size_t>(part - 1)].mInstrumentIdx != 0)
                AddIdentity(*this, *presetManager, tables[part], record.mChildren[static_cast<size_t>(part - 1)],
                            record, position, part);
        someMulti = true;
    }
    if (!unreadable.empty())
    {
        std::string list;
        for (size_t i = 0; i < unreadable.size(); ++i)
            list += (i == 0 ? "" : ", ") + unreadable[i];
        SetStatus(0, "Failed to read " + list);
        return;
    }
    const size_t count = paths.size();
    const bool pairMode = diffOnly && count == 2;
    if (diffOnly)
        for (int t = someMulti ? 0 : 1; t <= (someMulti ? 2 : 1); ++t)
        {
            ComparisonTable& table = tables[t];
            DropAgreeing(table.info, count);
            DropAgreeing(table.metadata, count);
            DropAgreeing(table.parameters, count);
            DropAgreeing(table.dataParameters, count);
            if (pairMode)
            {
                SetApart(table.parameters, table.addedParameters, table.names.size());
                SetApart(table.dataParameters, table.addedDataParameters, table.names.size());
            }
        }
    std::string out;
    if (someMulti)
    {
        out += "Preset," + PresetComparisonJoinNames(names) + "\n\n----------------\n";
        WriteTable(out, tables[0], "Sorvanel Preset", pairMode);
        const char* titles[] = {"", "Part 1 Preset", "Part 2 Preset"};
        for (int part = 1; part <= 2; ++part)
        {
            const std::vector<std::string>& partNames = tables[part].names;
            if (std::none_of(partNames.begin(), partNames.end(), [](const std::string& n) { return !n.empty(); }))
                continue;
            out += "\n----------------\n";
            WriteTable(out, tables[part], titles[part], pairMode);
        }
    }
    else
        WriteTable(out, tables[1], "Preset", pairMode);
    if (!Platform::WriteFileAtomically(path, out))
    {
        SetStatus(0, "Error when trying to open file");
        return;
    }
    SetStatus(1, "Export done");
}

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
