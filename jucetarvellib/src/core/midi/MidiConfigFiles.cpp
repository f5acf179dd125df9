// The MIDI configuration files: reading and writing "midiconfig" elements, and the manager's
// load, save, export and import operations.

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>

#include <juce_events/juce_events.h>

#include "CException.h"
#include "CLog.h"
#include "XmlTools.h"
#include "core/midi/MidiConfigManager.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Turns XML into MidiAssignmentConfig objects and back, and moves them between disk and the
// manager's two lists, the normal and the fallback configurations. On the way in, each assignment
// goes through ReadAssignment, which checks it, and StoreAssignment, which puts it in the CC, RPN
// or NRPN table; the loader then files the finished configurations according to its fallback and
// merge flags. On the way out, WriteMidiConfigElement builds the elements and WriteConfigFile
// wraps document creation, writing and error reporting. The load and save paths share the current
// configuration, the default key and the remembered controller rows, so the order of loads
// matters: factory before user.
constexpr const char* kMidiConfigFilesCategory = "midi";

// Located messages: file name, line, function, then the text.
#define QC_MIDI_LOG(level, streamExpr)                                                                                 \
    TLOG(kMidiConfigFilesCategory, (level),                                                                            \
         TARVEL_SOURCE_FILE_NAME << ":" << __LINE__ << " [" << __func__ << "] " << streamExpr)

const rapidxml::xml_attribute<>* Attr(const rapidxml::xml_node<>* node, const char* name)
{
    return node->first_attribute(name);
}

// The attribute must not be null, so callers test it first. The length comes from value_size
// because rapidxml can leave values without a terminating zero, depending on its parse flags.
std::string Text(const rapidxml::xml_attribute<>* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

// The leading decimal integer (optional sign), 0 without digits; saturated to 64 bits.
int64_t ReadInteger(const rapidxml::xml_attribute<>* attribute)
{
    const std::string text = Text(attribute);
    return std::strtoll(text.c_str(), nullptr, 10);
}

// The leading decimal number, 0 without one.
double MidiConfigFilesReadDecimal(const rapidxml::xml_attribute<>* attribute)
{
    const std::string text = Text(attribute);
    return std::strtod(text.c_str(), nullptr);
}

// Answers -1, the value for no parameter, when the number does not fit 32 bits. A plain cast would
// wrap instead: 4294967297 would become 1 and bind the slot to an unrelated parameter.
int32_t ToParamId(int64_t value)
{
    return value < INT32_MIN || value > INT32_MAX ? -1 : static_cast<int32_t>(value);
}

// Throws instead of answering an empty string, so a missing attribute ends the load, while an
// attribute that is present but empty is passed on to the caller.
std::string RequiredAttribute(const rapidxml::xml_node<>* node, const char* name)
{
    const rapidxml::xml_attribute<>* attribute = Attr(node, name);
    if (attribute == nullptr)
        throw CException(std::string("Attribute (") + name + ") required not defined", TARVEL_SOURCE_FILE_NAME,
                         __LINE__);
    return Text(attribute);
}

// The position in the table is the stored mode, so "none" gives 0 and "knob" gives 4; reordering
// the names would change the meaning of files already read this way. The match is exact and
// case-sensitive, and mode is left untouched when the text is unknown.
bool ReadTakeover(const std::string& text, int32_t& mode)
{
    static const char* const names[] = {"none", "hook", "scale", "legacy_relative", "knob", "global"};
    for (int32_t i = 0; i < 6; ++i)
    {
        if (text == names[i])
        {
            mode = i;
            return true;
        }
    }
    return false;
}

// Writes six decimals with a point whatever the locale, so 0.5 becomes "0.500000". to_chars adds
// no terminating zero, hence the end taken from result.ptr. The largest float needs 39 digits, a
// point, six decimals and a sign, 47 characters, which fits the buffer.
std::string FormatFloat(float value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

// The initial values are what an absent attribute means: full range 0 to 1, no takeover, no
// parameter. Channel and cc start at -1 so that leaving them out fails the range check in
// ReadAssignment instead of landing on slot 0.
struct AssignmentRead
{
    int64_t cc = -1;
    int64_t rpn = -1;
    bool isNrpn = false;
    bool hasRpn = false;
    int32_t paramId = -1;
    bool relative = false;
    float min = 0.0f;
    float max = 1.0f;
    int64_t channel = -1;
    bool editable = false;
    bool nonExclusive = false;
    bool sendRpnByAction = false;
    int32_t takeover = 0;
    bool ignore = false;
    bool onlyIfChanged = false;
};

// Reads one "assignment"; false (after its message) when it must be skipped.
bool ReadAssignment(const rapidxml::xml_node<>* node, const ParamNameResolver& resolver, AssignmentRead& out)
{
    // The attributes are gathered first and judged afterwards, since the conflict checks need
    // several of them at once. When the answer is false, out may already be partly filled and must
    // be thrown away.
    const auto* controller = Attr(node, "controller");
    const auto* rpn = Attr(node, "rpn");
    const auto* nrpn = Attr(node, "nrpn");
    const auto* paramName = Attr(node, "param");
    const auto* paramId = Attr(node, "paramid");
    if (controller != nullptr)
        out.cc = ReadInteger(controller);
    // When both attributes are present nrpn wins and rpn is ignored. hasRpn records that either
    // was given, even if its number turns out to be invalid.
    if (nrpn != nullptr)
    {
        out.rpn = ReadInteger(nrpn);
        out.isNrpn = true;
        out.hasRpn = true;
    }
    else if (rpn != nullptr)
    {
        out.rpn = ReadInteger(rpn);
        out.hasRpn = true;
    }
    if (paramId != nullptr)
        out.paramId = ToParamId(ReadInteger(paramId));
    if (const auto* a = Attr(node, "isrelative"))
        out.relative = ReadInteger(a) == 1;
    // The lower end is held at or above 0 and the upper end at or below 1: min="-0.2" reads as 0
    // and max="1.5" as 1.
    if (const auto* a = Attr(node, "min"))
        out.min = static_cast<float>(std::max(MidiConfigFilesReadDecimal(a), 0.0));
    if (const auto* a = Attr(node, "max"))
        out.max = static_cast<float>(std::min(MidiConfigFilesReadDecimal(a), 1.0));
    if (const auto* a = Attr(node, "channel"))
        out.channel = ReadInteger(a);
    if (const auto* a = Attr(node, "editable"))
        out.editable = ReadInteger(a) != 0;
    if (const auto* a = Attr(node, "non-exclusive-param-assignment"))
        out.nonExclusive = ReadInteger(a) != 0;
    if (const auto* a = Attr(node, "sendrpnbyaction"))
        out.sendRpnByAction = ReadInteger(a) != 0;
    if (const auto* a = Attr(node, "ignore"))
        out.ignore = ReadInteger(a) == 1;
    if (const auto* a = Attr(node, "onlyifchanged"))
        out.onlyIfChanged = GetBoolAttribute(Text(a), "assignment", "onlyifchanged");
    const auto* takeover = Attr(node, "takeover");

    if (paramName != nullptr && paramId != nullptr)
    {
        QC_MIDI_LOG(CLog::Error, " Can't have both 'param' and 'paramid' attributes.");
        return false;
    }
    // An empty resolver means the caller has no way to turn names into ids, and calling an empty
    // std::function would throw. Such an assignment is skipped while the rest of the file still
    // loads.
    if (paramName != nullptr && !resolver)
    {
        QC_MIDI_LOG(CLog::Error, "Can't use a param name in that context. Please use paramid instead.");
        return false;
    }
    if (paramName != nullptr)
    {
        out.paramId = resolver(Text(paramName));
        // Only a name that cannot be resolved is refused here. An explicit paramid of -1 passes,
        // which lets the fallback files keep editable slots that have no parameter yet.
        if (out.paramId == -1)
        {
            QC_MIDI_LOG(CLog::Error, "Can't load param name " << Text(paramName));
            return false;
        }
    }
    if (takeover != nullptr && !ReadTakeover(Text(takeover), out.takeover))
    {
        QC_MIDI_LOG(CLog::Error, " Unknown takeover mode : " << Text(takeover));
        return false;
    }
    // One assignment describes one slot, and the code below picks a single number from either cc
    // or rpn, so both together would be ambiguous.
    if (controller != nullptr && out.hasRpn)
    {
        QC_MIDI_LOG(CLog::Error, " Error : We cannot have CC and RPN/NRPN assigned to the same param");
        return false;
    }
    // Slots outside the tables would share keys with other channels' slots.
    const int64_t number = out.hasRpn ? out.rpn : out.cc;
    // RPN and NRPN numbers are 14-bit, so 16383 is the last one, while a CC number must lie inside
    // its channel's block. The check runs on the 64-bit values, before StoreAssignment narrows
    // them to unsigned 32 bits, so a negative or huge number cannot turn into a valid slot.
    const int64_t limit = out.hasRpn ? 16383 : MidiAssignmentConfig::kNbControllersPerChannel - 1;
    if (out.channel < 0 || out.channel >= MidiAssignmentConfig::kNbChannels || number < 0 || number > limit)
    {
        QC_MIDI_LOG(CLog::Error, " Error : assignment out of range ("
                                     << (out.hasRpn ? (out.isNrpn ? "NRPN " : "RPN ") : "CC ") << number << ", channel "
                                     << out.channel << "), skipped");
        return false;
    }
    return true;
}

// Expects a read that ReadAssignment accepted, because the casts below rely on its range check.
// RPN and NRPN entries return early; the relative, takeover, ignore and onlyIfChanged settings are
// passed on for CCs only.
void StoreAssignment(MidiAssignmentConfig& config, const AssignmentRead& read)
{
    const auto channel = static_cast<uint32_t>(read.channel);
    if (read.hasRpn)
    {
        const auto number = static_cast<uint32_t>(read.rpn);
        config.AssignRPN(number, channel, read.paramId, read.sendRpnByAction, read.isNrpn);
        config.SetRPNMinMax(number, channel, read.min, read.max, read.isNrpn);
        config.SetRPNEditable(number, channel, read.editable, read.isNrpn);
        config.SetRPNNonExclusive(number, channel, read.nonExclusive, read.isNrpn);
        return;
    }
    const auto number = static_cast<uint32_t>(read.cc);
    // The messages here are warnings about reserved numbers and do not stop anything: CC 0, CC 32
    // and CCs from 120 up are still assigned below.
    if (number == 0 || number == 32)
        QC_MIDI_LOG(CLog::Error, " Error : CC " << number
                                                << " is used internally for playlist/song selection. Please use "
                                                   "another CC");
    else if (number >= 120)
        QC_MIDI_LOG(CLog::Error,
                    " Error : CC >= 120 are used internally for VST3 Program Changes. Please use another CC.");
    config.AssignCC(number, channel, read.paramId, read.ignore, read.onlyIfChanged);
    config.SetCCMinMax(number, channel, read.min, read.max);
    if (read.relative)
        config.SetCCRelative(number, channel, true);
    config.SetCCTakeover(number, channel, read.takeover);
    config.SetCCEditable(number, channel, read.editable);
    config.SetCCNonExclusive(number, channel, read.nonExclusive);
}

// The root node of a configuration file, or null (logged) when it cannot be read.
rapidxml::xml_node<>* OpenConfigFile(const std::string& path, rapidxml::xml_document<>& document, std::string& text)
{
    // The document and the text belong to the caller and must outlive the returned node, because
    // rapidxml nodes live in the document's pool and point into the parsed text. A thrown
    // CException and a null root end the same way, in one logged message and a null answer.
    rapidxml::xml_node<>* root = nullptr;
    try
    {
        root = GetRootNode(path, document, text);
    }
    catch (const CException&)
    {
        root = nullptr;
    }
    if (root == nullptr)
        QC_MIDI_LOG(CLog::Error, " Error on opening XML file : filename_plug_prefmidi = " << path);
    return root;
}

} // namespace

// Appends to configs without clearing it, which lets the loader gather a file and its includes in
// one list. A null node adds nothing, so a failed include can be passed straight in. Elements
// without a name are passed over, as the name is part of the key they are stored under.
void GetMidiConfigsFromXmlDocument(std::vector<MidiAssignmentConfig>& configs, const rapidxml::xml_node<>* node,
                                   const ParamNameResolver& resolver)
{
    if (node == nullptr)
        return;
    for (const auto* element = node->first_node("midiconfig"); element != nullptr;
         element = element->next_sibling("midiconfig"))
    {
        const auto* name = Attr(element, "name");
        if (name == nullptr)
            continue;
        // The reference stays valid for the rest of the pass because nothing else is appended to
        // the vector until the next element.
        MidiAssignmentConfig& config = configs.emplace_back();
        config.SetName(Text(name));
        config.SetFactory(Attr(element, "factory") != nullptr && ReadInteger(Attr(element, "factory")) > 0);
        config.SetReadOnly(Attr(element, "readonly") != nullptr && ReadInteger(Attr(element, "readonly")) > 0);
        // A first pass counts the assignments so that the tables can be sized before filling.
        // Counting comes before checking, so skipped assignments are included; the numbers are
        // only used for reserving.
        size_t counts[3] = {0, 0, 0};
        for (const auto* a = element->first_node("assignment"); a != nullptr; a = a->next_sibling("assignment"))
            ++counts[Attr(a, "controller") != nullptr ? 0 : (Attr(a, "rpn") != nullptr ? 1 : 2)];
        config.Reserve(counts[0], counts[1], counts[2]);
        for (const auto* a = element->first_node("assignment"); a != nullptr; a = a->next_sibling("assignment"))
        {
            // A fresh object for each assignment matters: absent attributes leave their fields
            // alone, so a reused one would carry the range or flags of the previous assignment
            // over.
            AssignmentRead read;
            if (ReadAssignment(a, resolver, read))
                StoreAssignment(config, read);
        }
    }
}

// Chooses its entries by mode. Normally a CC is written when it has a parameter; in fallback mode
// it is written when it is editable, even with paramId -1, so that the open slots survive a save
// and reload.
void WriteMidiConfigElement(rapidxml::xml_document<>& document, rapidxml::xml_node<>* parent,
                            const MidiAssignmentConfig& config, bool fallbackMode)
{
    rapidxml::xml_node<>* element = CreateXmlNode(document, "midiconfig", parent);
    AppendAttribute(document, element, "name", config.GetName());
    AppendAttribute(document, element, "factory", config.IsFactory() ? "1" : "0");
    // Values equal to the reader's defaults are left out, so a full-range entry carries neither
    // min nor max. In fallback mode editable is always "1" because the callers have already
    // skipped entries that are not editable.
    auto writeRange = [&](rapidxml::xml_node<>* node, float min, float max, int64_t channel) {
        if (min != 0.0f)
            AppendAttribute(document, node, "min", FormatFloat(min));
        if (max != 1.0f)
            AppendAttribute(document, node, "max", FormatFloat(max));
        AppendAttribute(document, node, "channel", std::to_string(channel));
        if (fallbackMode)
            AppendAttribute(document, node, "editable", "1");
    };
    const MidiAssignmentConfig::CCTable& cc = config.GetCCTable();
    // Slots are looked up by channel and then by number instead of walking the table, so the order
    // in the file does not depend on how the table orders its keys. An empty table ends the loop
    // at once and saves the lookups.
    for (int32_t channel = 0; channel < MidiAssignmentConfig::kNbChannels && !cc.empty(); ++channel)
    {
        for (int32_t number = 0; number < MidiAssignmentConfig::kNbControllersPerChannel; ++number)
        {
            auto it = cc.find(MidiAssignmentConfig::CCKey(number, channel));
            if (it == cc.end())
                continue;
            const CCAssignment& entry = it->second;
            if (fallbackMode ? entry.editable == 0 : entry.paramId == -1)
                continue;
            rapidxml::xml_node<>* node = CreateXmlNode(document, "assignment", element);
            AppendAttribute(document, node, "controller", std::to_string(number));
            AppendAttribute(document, node, "paramid", std::to_string(entry.paramId));
            if (entry.relative == 1)
                AppendAttribute(document, node, "isrelative", "1");
            // The table holds the range in steps of 1/127, the file in fractions: a min of 64 is
            // written as 0.503937. A max of 127 comes out as exactly 1 in float arithmetic and is
            // therefore omitted by writeRange.
            writeRange(node, static_cast<float>(entry.min) * (1.0f / 127.0f),
                       static_cast<float>(entry.max) * (1.0f / 127.0f), channel);
        }
    }
    if (!fallbackMode)
        return;
    for (const bool nrpn : {true, false})
    {
        for (const auto& [key, entry] : config.GetRPNTable(nrpn))
        {
            if (entry.editable == 0)
                continue;
            // Undoes the packing of the key, which is channel times kRpnPerChannel plus number:
            // the quotient is the channel and what is left over is the number. The tables for RPN
            // and NRPN use the same scheme, so one loop serves both.
            const int64_t channel = key / MidiAssignmentConfig::kRpnPerChannel;
            const int64_t number = key - channel * MidiAssignmentConfig::kRpnPerChannel;
            rapidxml::xml_node<>* node = CreateXmlNode(document, "assignment", element);
            AppendAttribute(document, node, nrpn ? "nrpn" : "rpn", std::to_string(number));
            AppendAttribute(document, node, "paramid", std::to_string(entry.paramId));
            writeRange(node, static_cast<float>(entry.min) * (1.0f / 16383.0f),
                       static_cast<float>(entry.max) * (1.0f / 16383.0f), channel);
        }
    }
}

// An installed m_writer replaces the disk access completely, folder creation included. On failure
// the reason is left in m_lastWriteError, which is cleared at the start so that an older failure
// is not reported again.
bool MidiConfigManager::WriteDocument(const std::string& path, const rapidxml::xml_document<>* document)
{
    m_lastWriteError.clear();
    if (m_writer)
    {
        if (m_writer(path, document))
            return true;
        m_lastWriteError = "the file " + path + " could not be written";
        return false;
    }
    // A failure to create the folder does not stop the attempt to save. It is remembered, though,
    // and preferred in the message below, since it explains the failed write better than the
    // save's own reason.
    std::error_code error;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, error);
    std::string reason;
    if (SaveXmlFile(path, document, &reason))
        return true;
    m_lastWriteError = "Could not write " + path + ": " + (error ? error.message() : reason);
    return false;
}

// The caller supplies only the content through fill, which runs before anything is written, so an
// exception while building the document leaves the file untouched. Standard exceptions from fill
// or the write become a logged message and false.
bool MidiConfigManager::WriteConfigFile(
    const std::string& path, const std::function<void(rapidxml::xml_document<>&, rapidxml::xml_node<>*)>& fill)
{
    try
    {
        rapidxml::xml_document<> document;
        rapidxml::xml_node<>* root = CreateXmlDocument(&document);
        if (root == nullptr)
        {
            QC_MIDI_LOG(CLog::Error, " Error on opening XML document.");
            return false;
        }
        fill(document, root);
        if (!WriteDocument(path, &document))
        {
            QC_MIDI_LOG(CLog::Error, " Failed to save midi config pref on file " << path << ": " << m_lastWriteError);
            return false;
        }
        return true;
    }
    catch (const std::exception& exception)
    {
        const std::string what = exception.what();
        TLOG("description", CLog::Error,
             "[XML] Error on write midi config file " << path << (what.empty() ? "" : " : ") << what);
        m_lastWriteError = "Could not write " + path + (what.empty() ? "" : ": ") + what;
        return false;
    }
}

// Writes a whole list, replacing what the file held. Pending edits are put into the list here only
// for the fallback configurations; the normal list is written as it stands, so edits must have
// been stored beforehand, as SaveMidiConfigOnFile does.
bool MidiConfigManager::SaveMIDIConfigs(const std::string& path, bool fallback)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (fallback)
        StoreCurrentMidiConfigIfModified(true);
    return WriteConfigFile(path, [&](rapidxml::xml_document<>& document, rapidxml::xml_node<>* root) {
        AppendAttribute(document, root, "version", "2");
        if (!fallback)
        {
            rapidxml::xml_node<>* defaults = CreateXmlNode(document, "defaultmidiconfig", root);
            AppendAttribute(document, defaults, "deprecated", "1");
            AppendAttribute(document, defaults, "name", m_defaultConfig.name);
            AppendAttribute(document, defaults, "factory", m_defaultConfig.factory ? "1" : "0");
            // The row index ties m_remembered to ControllerModels(), so both must keep the same
            // order. The file stores the model name, not the index, and rows without a remembered
            // configuration are left out.
            for (size_t row = 0; row < m_remembered.size(); ++row)
            {
                if (m_remembered[row].empty())
                    continue;
                rapidxml::xml_node<>* remembered = CreateXmlNode(document, "defaultconfigcontrollers", root);
                AppendAttribute(document, remembered, "midicontrollername", ControllerModels()[row]);
                AppendAttribute(document, remembered, "config", m_remembered[row]);
            }
        }
        const ConfigList configs = fallback ? m_fallbackConfigs : m_configs;
        // Factory configurations stay out of the user file. In the fallback list they are written
        // too, because loading marks each fallback configuration as factory and the test would
        // otherwise drop them.
        for (const MidiAssignmentConfig& config : configs)
            if (fallback || !config.IsFactory())
                WriteMidiConfigElement(document, root, config, fallback);
    });
}

bool MidiConfigManager::SaveAllMIDIConfigs()
{
    // Both results are taken before they are combined, so a failed user save does not keep the
    // controller file from being written.
    const bool user = SaveMIDIConfigs(GetUserConfigPath(), false);
    const bool controllers = SaveMIDIConfigs(GetFallbackConfigPath(), true);
    return user && controllers;
}

bool MidiConfigManager::SaveMidiConfigOnDefaultFile(MidiAssignmentConfig& config, bool factory)
{
    return SaveMidiConfigOnFile(config, factory ? GetFactoryConfigPath() : GetUserConfigPath(), factory);
}

bool MidiConfigManager::SaveMidiConfigOnFile(MidiAssignmentConfig& config, const std::string& path, bool fallback)
{
    // The file is loaded first because the save below rewrites it from the list: configurations
    // found only in the file would otherwise be lost. A user load can also change the current
    // configuration, which is why the name is selected again after storing.
    LoadMIDIConfigs(path, config.IsFactory());
    const MidiConfigKey key{config.GetName(), config.IsFactory()};
    // Asked after the load and before the store, so it also notices a configuration that came from
    // the file. This is what the method answers; a failed write does not show in the result but in
    // the modified flags.
    const bool existed = HasMidiConfig(key);
    StoreMidiConfig(key, config, fallback);
    SetCurrentMidiConfigName(key);
    StoreCurrentMidiConfigIfModified(false);
    if (!SaveMIDIConfigs(path, false))
    {
        // The edits did not reach the disk: a later save must still write them.
        m_current.SetModified(true);
        config.SetModified(true);
    }
    return existed;
}

// Files the configurations according to two flags. Neither set is a factory load, merge alone a
// user load, fallback alone stores whole controller configurations, and both together only update
// the editable assignments of the existing ones.
bool MidiConfigManager::LoadConfigsFromFile(const std::string& path, bool fallback, const ParamNameResolver& resolver,
                                            bool merge)
{
    rapidxml::xml_document<> document;
    std::string text;
    rapidxml::xml_node<>* root = OpenConfigFile(path, document, text);
    if (root == nullptr)
        return false;
    const bool factoryLoad = !fallback && !merge;
    const bool userLoad = merge && !fallback;
    ConfigList read;
    GetMidiConfigsFromXmlDocument(read, root, resolver);
    const std::string folder = std::filesystem::path(path).parent_path().string();
    for (const auto* include = root->first_node("include"); include != nullptr;
         include = include->next_sibling("include"))
    {
        const std::string fileName = RequiredAttribute(include, "controllers");
        // Only a file beside the including one: a path could reach any file of the system.
        if (fileName.empty() || fileName == "." || fileName == ".." ||
            fileName.find_first_of("/\\") != std::string::npos)
        {
            QC_MIDI_LOG(CLog::Error, " Error : include ignored, not a plain file name : " << fileName);
            continue;
        }
        rapidxml::xml_document<> included;
        std::string includedText;
        rapidxml::xml_node<>* includedRoot = nullptr;
        try
        {
            includedRoot = GetRootNode(folder + "/" + fileName, included, includedText);
        }
        catch (const CException&)
        {
            includedRoot = nullptr;
        }
        // The included configurations follow the file's own in the list, so they are also stored
        // after them. An include that could not be opened has a null root and adds nothing,
        // without failing the load.
        GetMidiConfigsFromXmlDocument(read, includedRoot, resolver);
    }
    for (MidiAssignmentConfig& config : read)
    {
        if (factoryLoad)
        {
            // A factory load marks its configurations itself, whatever the file's factory
            // attribute says, and takes "Default" as "Generic" before comparing with the known
            // families. A name outside Families() ends the load with false; configurations handled
            // earlier in the loop stay stored.
            config.SetFactory(true);
            if (config.GetName() == "Default")
                config.SetName("Generic");
            bool known = false;
            for (const char* family : Families())
                known = known || config.GetName() == family;
            if (!known)
            {
                TLOG(kMidiConfigFilesCategory, CLog::Error,
                     "The factory midi config " << config.GetName()
                                                << " is not recognized as one of the expected layout");
                return false;
            }
        }
        else if (fallback)
            config.SetFactory(true);
        // The key is built only now, after the renaming and the factory flag above, so that it
        // agrees with the configuration it is stored with.
        const MidiConfigKey key{config.GetName(), config.IsFactory()};
        // "Empty" is the name of the read-only factory configuration made below, so a user
        // configuration of that name is not taken over.
        if (userLoad && config.GetName() == "Empty")
            continue;
        if (fallback && merge)
            UpdateEditableAssignments(key, config, true);
        else
            StoreMidiConfig(key, config, fallback);
    }
    // Guarantees that an empty configuration exists after a factory load, even when the file has
    // none. One that is already there is kept.
    if (factoryLoad && !HasMidiConfig({"Empty", true}))
    {
        MidiAssignmentConfig empty;
        empty.SetName("Empty");
        empty.SetFactory(true);
        empty.SetReadOnly(true);
        StoreMidiConfig({"Empty", true}, empty, false);
    }
    if (fallback && merge)
    {
        // Selects the same name again because the list entries have just changed. The early return
        // keeps the defaults and remembered rows of a merged file from replacing those in use.
        SetCurrentFallbackMidiConfigName(m_currentFallbackName);
        return true;
    }
    if (const auto* defaults = root->first_node("defaultmidiconfig"))
    {
        const auto* nameAttribute = Attr(defaults, "name");
        const std::string name = nameAttribute != nullptr ? Text(nameAttribute) : std::string();
        // Only a user file sets the default configuration and makes it current. A fallback file
        // selects its own current name, and a factory file's entry is ignored.
        if (userLoad)
        {
            const auto* factory = Attr(defaults, "factory");
            m_defaultConfig = {MidiAssignmentConfig::CutName(name),
                               factory != nullptr && GetBoolAttribute(Text(factory), "defaultmidiconfig", "factory")};
            SetCurrentMidiConfigName(m_defaultConfig);
        }
        else if (fallback)
            SetCurrentFallbackMidiConfigName(name);
    }
    for (const auto* remembered = root->first_node("defaultconfigcontrollers"); remembered != nullptr;
         remembered = remembered->next_sibling("defaultconfigcontrollers"))
    {
        const int32_t row = GetMidiControllerIndex(RequiredAttribute(remembered, "midicontrollername"));
        m_remembered[static_cast<size_t>(row)] = MidiAssignmentConfig::CutName(RequiredAttribute(remembered, "config"));
    }
    return true;
}

// Stops standard exceptions of the load, so a broken file gives a logged message and false.
// Nothing is rolled back: configurations stored before the exception remain in the list.
bool MidiConfigManager::LoadMIDIConfigs(const std::string& path, bool fallback, const ParamNameResolver& resolver,
                                        bool merge)
{
    JUCE_ASSERT_MESSAGE_THREAD
    try
    {
        return LoadConfigsFromFile(path, fallback, resolver, merge);
    }
    catch (const std::exception& exception)
    {
        const std::string what = exception.what();
        TLOG("description", CLog::Error,
             "[XML] Error on parse midi config file " << path << (what.empty() ? "" : " : ") << what);
        return false;
    }
}

bool MidiConfigManager::LoadMIDIConfigs(const std::string& path, bool factory)
{
    // The factory flag is turned into merge: true gives a factory load, false a user load. The
    // empty resolver means that assignments naming their parameter through "param" are skipped;
    // these files must use paramid.
    const bool loaded = LoadMIDIConfigs(path, false, ParamNameResolver(), !factory);
    if (!loaded && factory)
        TLOG(kMidiConfigFilesCategory, CLog::Error, "Failed to load factory MIDI Config on file " << path);
    return loaded;
}

// The one loading path here that passes a resolver on, so controller files may name their
// parameters instead of giving ids.
bool MidiConfigManager::LoadFallbackMIDIConfigs(const std::string& path, const ParamNameResolver& resolver, bool merge)
{
    const bool loaded = LoadMIDIConfigs(path, true, resolver, merge);
    if (!loaded)
        TLOG(kMidiConfigFilesCategory, CLog::Error, "Failed to load controller MIDI Config on file " << path);
    return loaded;
}

// A file that does not exist counts as success, since a first start has no user file. The factory
// file comes first because the user file may name a factory configuration as the default to
// select.
bool MidiConfigManager::LoadAllMIDIConfigs(bool withFactory)
{
    std::error_code error;
    bool factoryOk = true;
    const std::string factoryPath = GetFactoryConfigPath();
    if (withFactory && std::filesystem::exists(factoryPath, error))
        factoryOk = LoadMIDIConfigs(factoryPath, true);
    bool userOk = true;
    const std::string userPath = GetUserConfigPath();
    if (!userPath.empty() && std::filesystem::exists(userPath, error))
        userOk = LoadMIDIConfigs(userPath, false);
    return factoryOk && userOk;
}

bool MidiConfigManager::ExportCurrentMIDIConfigOnFile(const std::string& path, const std::string& name)
{
    return WriteConfigFile(path, [&](rapidxml::xml_document<>& document, rapidxml::xml_node<>* root) {
        // Works on a copy of the current configuration, so unsaved edits are exported while the
        // live name and factory flag stay as they are. With the flag cleared, the file reads back
        // as a user configuration.
        MidiAssignmentConfig copy = m_current;
        copy.SetName(name);
        copy.SetFactory(false);
        WriteMidiConfigElement(document, root, copy, false);
    });
}

// Adds the configurations to the list in memory without selecting or saving them. outName receives
// the name when one was read, is emptied when there were several, and keeps its old content when
// the file held none, which still counts as success.
bool MidiConfigManager::ImportMIDIConfigFromFile(const std::string& path, std::string& outName)
{
    rapidxml::xml_document<> document;
    std::string text;
    rapidxml::xml_node<>* root = OpenConfigFile(path, document, text);
    if (root == nullptr)
        return false;
    ConfigList read;
    try
    {
        GetMidiConfigsFromXmlDocument(read, root, ParamNameResolver());
    }
    catch (const std::exception& exception)
    {
        const std::string what = exception.what();
        TLOG("description", CLog::Error,
             "[XML] Error on parse midi config file " << path << (what.empty() ? "" : " : ") << what);
        return false;
    }
    for (MidiAssignmentConfig& config : read)
    {
        const bool factoryRead = config.IsFactory();
        std::string name = config.GetName();
        // A taken name gets "_1" added until it is free, so a second "Live" becomes "Live_1" and a
        // third "Live_1_1". Existing configurations are thus not overwritten by an import.
        while (HasMidiConfig({name, factoryRead}) && name.size() < 100)
            name = MidiAssignmentConfig::CutName(name + "_1");
        config.SetName(name);
        config.SetFactory(false);
        StoreMidiConfigInList({name, factoryRead}, config, m_configs);
        outName = name;
    }
    if (read.size() > 1)
        outName.clear();
    return true;
}

// Uses the normal form of the element, which carries the assigned CCs and not the fallback
// entries. The answer is an empty string when no document can be created.
std::string MidiConfigManager::GetCurrentMidiConfigAsXml()
{
    rapidxml::xml_document<> document;
    rapidxml::xml_node<>* root = CreateXmlDocument(&document);
    if (root == nullptr)
        return {};
    WriteMidiConfigElement(document, root, m_current, false);
    std::ostringstream stream;
    PrintXmlToStream(stream, &document);
    return stream.str();
}

namespace
{

// Equal sizes are checked first, so looking up the listed keys in the other table is enough: if
// each one is found, the second table has no room for an extra key.
bool SameCCTables(const MidiAssignmentConfig& listed, const MidiAssignmentConfig& read)
{
    if (listed.GetCCTable().size() != read.GetCCTable().size())
        return false;
    for (const auto& [key, entry] : listed.GetCCTable())
    {
        auto other = read.GetCCTable().find(key);
        if (other == read.GetCCTable().end())
            return false;
        const CCAssignment& o = other->second;
        if (entry.paramId != o.paramId || entry.relative != o.relative || entry.min != o.min || entry.max != o.max ||
            entry.takeover != o.takeover || entry.ignore != o.ignore || entry.editable != o.editable ||
            entry.nonExclusive != o.nonExclusive)
            return false;
    }
    return true;
}

} // namespace

// Uses the first configuration of the text and ignores the others. Each failure returns before
// anything is changed, so the current configuration survives unreadable text and listeners are not
// called.
bool MidiConfigManager::SetCurrentMidiConfigFromXml(const std::string& text)
{
    std::unique_ptr<ParsedXmlDocument> parsed;
    try
    {
        parsed = ParseXmlString(std::string(text), false);
    }
    catch (const CException&)
    {
        return false;
    }
    const rapidxml::xml_node<>* root = parsed != nullptr ? parsed->GetDocument().first_node("rootnode") : nullptr;
    if (root == nullptr)
        return false;
    ConfigList read;
    GetMidiConfigsFromXmlDocument(read, root, ParamNameResolver());
    if (read.empty())
        return false;
    MidiAssignmentConfig& first = read.front();
    bool found = false;
    for (const MidiAssignmentConfig& listed : m_configs)
    {
        // Name and factory flag alone are not enough for a match. If the listed configuration has
        // been edited since the text was made, selecting it would give different bindings from
        // those in the text.
        if (listed.GetName() == first.GetName() && listed.IsFactory() == first.IsFactory() &&
            SameCCTables(listed, first))
        {
            found = true;
            break;
        }
    }
    if (found)
        SetCurrentMidiConfigName({first.GetName(), first.IsFactory()});
    else
    {
        // Without a match the bindings become the current configuration directly, and the list is
        // left alone. Marking it as a modified user configuration shows that these bindings are
        // not stored yet.
        m_current = first;
        m_currentName = first.GetName();
        m_current.SetFactory(false);
        m_current.SetModified(true);
    }
    NotifyMidiConfigChanged();
    return true;
}

} // namespace Tarvel::JuceTarvelLib

#undef QC_MIDI_LOG
