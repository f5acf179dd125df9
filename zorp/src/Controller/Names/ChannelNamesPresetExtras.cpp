/*
 * Turns a unit's stored names into the text that a whole-unit preset carries beside its values,
 * and back again. Saving and loading each build a short-lived ChannelNames for the serial, so the
 * state lives in the store on disk and not in this object. The check compares models only and
 * changes nothing. Every result is a text: an empty one means no side file when saving, and no
 * objection when checking or loading.
 */
#include "Controller/Names/ChannelNamesPresetExtras.h"

#include "Controller/Names/ChannelNames.h"

#include <nlohmann/json.hpp>

namespace Tarvel::Baltaro
{

ChannelNamesPresetExtras::ChannelNamesPresetExtras(ModelOf modelOf, Loaded loaded)
    : m_modelOf(std::move(modelOf))
    , m_loaded(std::move(loaded))
{
}

std::string ChannelNamesPresetExtras::SaveUnitPresetExtras(const std::string& serial)
{
    const std::string model = m_modelOf ? m_modelOf(serial) : std::string();
    if (ChannelsOfModel(model).empty())
        return {};
    ChannelNames names(model, serial);
    // The result needs no look: after a missing or set-aside file nothing is renamed or hidden,
    // and the unit gives no side file.
    names.Load();
    bool own = !names.Hidden().empty();
    for (const ChannelInfo& channel : names.Channels())
        own = own || names.IsRenamed(channel.id);
    return own ? names.ToJson() : std::string();
}

std::string ChannelNamesPresetExtras::CheckUnitPresetExtras(const std::string& serial, const std::string& text)
{
    const std::string model = m_modelOf ? m_modelOf(serial) : std::string();
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (model.empty() || !document.is_object())
        return {}; // not understood: the load says so after the values
    const auto given = document.find("model");
    if (given == document.end() || !given->is_string())
        return {};
    const std::string other = given->get<std::string>();
    if (other == model)
        return {};
    return "its names file is for a " + other + ", not this " + model;
}

std::string ChannelNamesPresetExtras::LoadUnitPresetExtras(const std::string& serial, const std::string& text)
{
    const std::string model = m_modelOf ? m_modelOf(serial) : std::string();
    ChannelNames names(model, serial);
    if (ChannelsOfModel(model).empty() || !names.FromJson(text))
        return "is not understood";
    // The file was read and understood: a names store that cannot be written (a full disk, a
    // read-only folder) is the cause, not the file.
    std::string error;
    if (!names.Save(ChannelNames::FilePath(serial), &error))
        return "was understood, but the unit's names could not be saved: " + error;
    // Told only after the save succeeded, so a listener that reads the store again finds the new
    // names there.
    if (m_loaded)
        m_loaded(serial);
    return std::string();
}

} // namespace Tarvel::Baltaro
