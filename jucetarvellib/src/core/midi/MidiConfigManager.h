#pragma once

// The store of MIDI configurations: the main list (factory and user configurations) with its
// current configuration, the list of controller layouts with its current fallback
// configuration, the remembered configuration per controller model, and the files they are
// loaded from and saved to. Listeners hear of every change.
//
// Thread: message thread only; the manager has no lock of its own.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/midi/MidiAssignmentConfig.h"

namespace rapidxml
{
template <class Ch>
class xml_node;
template <class Ch>
class xml_document;
} // namespace rapidxml

namespace Tarvel::JuceTarvelLib
{

struct MidiConfigKey
{
    std::string name;
    bool factory = false;
};

// Parameter name to id (-1: no such parameter); no load of this program passes one.
using ParamNameResolver = std::function<int32_t(const std::string&)>;

// Appends one configuration per "midiconfig" child of node. Bad assignments are logged and
// skipped; a bad bool attribute or a missing required one throws CException.
void GetMidiConfigsFromXmlDocument(std::vector<MidiAssignmentConfig>& configs, const rapidxml::xml_node<char>* node,
                                   const ParamNameResolver& resolver);
// Appends one "midiconfig" element; fallback mode writes only the editable entries.
void WriteMidiConfigElement(rapidxml::xml_document<char>& document, rapidxml::xml_node<char>* parent,
                            const MidiAssignmentConfig& config, bool fallbackMode);

class MidiConfigManager
{
public:
    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void OnMidiConfigChanged() = 0;
        virtual void OnMidiLearnParamSelected(int32_t paramId, bool fallback) = 0;
        virtual void OnMidiAssignmentChanged(int32_t paramId, int32_t controller, int32_t channel, float min, float max,
                                             bool fallback) = 0;
        virtual void OnMidiRangeChanged(int32_t controller, int32_t channel, float min, float max, bool fallback) = 0;
        virtual void OnMidiRelativeChanged(int32_t controller, bool fallback) = 0;
        virtual void OnMidiReserved() = 0;
        virtual void OnFallbackMidiConfigChanged() = 0;
    };

    using ConfigList = std::vector<MidiAssignmentConfig>;
    using SlotPair = std::pair<int32_t, int32_t>; // controller, channel
    // Writes a document to a path; replaceable so that a failing disk can be simulated.
    using XmlFileWriter = std::function<bool(const std::string&, const rapidxml::xml_document<char>*)>;

    static constexpr int32_t kNbControllerModels = 16;
    static constexpr int32_t kNbFamilies = 3;

    MidiConfigManager();
    virtual ~MidiConfigManager() = default;
    MidiConfigManager(const MidiConfigManager&) = delete;
    MidiConfigManager& operator=(const MidiConfigManager&) = delete;

    virtual void DeleteMidiConfig(const MidiConfigKey& key);
    virtual void StoreMidiConfigInList(const MidiConfigKey& key, MidiAssignmentConfig& config, ConfigList& list);
    virtual void StoreMidiConfig(const MidiConfigKey& key, MidiAssignmentConfig& config, bool fallback);
    virtual void UpdateEditableAssignmentsInList(const MidiConfigKey& key, MidiAssignmentConfig& config,
                                                 ConfigList& list);
    virtual void UpdateEditableAssignments(const MidiConfigKey& key, MidiAssignmentConfig& config, bool fallback);
    virtual bool HasMidiConfigInList(const MidiConfigKey& key, const ConfigList& list) const;
    virtual bool HasMidiConfig(const MidiConfigKey& key) const;
    virtual const MidiAssignmentConfig& GetMidiConfigInList(const MidiConfigKey& key, const ConfigList& list) const;
    virtual const MidiAssignmentConfig& GetMidiConfig(const MidiConfigKey& key) const;
    virtual std::vector<std::string> GetMidiConfigNames(bool factory) const;
    virtual int32_t GetMidiConfigCount() const;
    virtual MidiAssignmentConfig& GetCurrentMidiConfig(bool fallback);
    virtual const std::string& GetCurrentMidiConfigName() const;
    virtual void SetCurrentMidiConfigName(const MidiConfigKey& key);
    virtual bool SaveMIDIConfigs(const std::string& path, bool fallback);
    virtual bool SaveAllMIDIConfigs();
    virtual bool SaveMidiConfigOnDefaultFile(MidiAssignmentConfig& config, bool factory);
    virtual bool SaveMidiConfigOnFile(MidiAssignmentConfig& config, const std::string& path, bool fallback);
    virtual bool LoadAllMIDIConfigs(bool withFactory);
    virtual bool LoadMIDIConfigs(const std::string& path, bool fallback, const ParamNameResolver& resolver, bool merge);
    virtual bool LoadMIDIConfigs(const std::string& path, bool factory);
    virtual std::string GetCurrentMidiConfigAsXml();
    virtual bool SetCurrentMidiConfigFromXml(const std::string& text);
    virtual bool ExportCurrentMIDIConfigOnFile(const std::string& path, const std::string& name);
    virtual bool ImportMIDIConfigFromFile(const std::string& path, std::string& outName);
    virtual void SetCurrentFallbackMidiConfigName(const std::string& name);
    virtual std::string GetCurrentFallbackMidiConfigName() const;
    virtual bool LoadFallbackMIDIConfigs(const std::string& path, const ParamNameResolver& resolver, bool merge);
    virtual bool HasFallbackMidiConfig(const std::string& name) const;
    virtual void SetMIDICCRelative(bool relative, int32_t controller, int32_t channel, bool fallback);
    virtual void SetMIDICCRange(float min, float max, int32_t controller, int32_t channel, bool fallback);
    virtual bool SetMIDICCEditable(bool editable, int32_t controller, int32_t channel, bool fallback);
    virtual void SetMIDIRPNEditable(bool editable, int32_t number, int32_t channel, bool nrpn, bool fallback);
    virtual void SetMIDICCNonExclusive(bool on, int32_t controller, int32_t channel, bool fallback);
    virtual void SetMIDIRPNNonExclusive(bool on, int32_t number, int32_t channel, bool nrpn, bool fallback);
    virtual bool SetMIDICCAssigned(int32_t paramId, int32_t controller, int32_t channel, bool fallback);
    virtual void NotifyMidiConfigChanged();
    virtual void NotifyMidiAssignmentChanged(int32_t paramId, int32_t controller, int32_t channel, float min, float max,
                                             bool fallback);
    virtual int32_t FindMidiConfigIndex(const MidiConfigKey& key, const ConfigList& list) const;

    void MarkCurrentMidiConfigModified(bool fallback);
    void StoreCurrentMidiConfigIfModified(bool fallback);
    void SelectMidiConfigForController(const std::string& controllerName);
    MidiAssignmentInfo GetMidiAssignmentInfo(int32_t controller, int32_t channel, bool useFallback) const;
    std::vector<SlotPair> GetCCAssignmentsOfParam(int32_t paramId, bool fallback, bool nonExclusiveOnly) const;
    int32_t GetMidiControllerIndex(const std::string& controllerName) const;
    int32_t GetMidiControllerFamily(const std::string& controllerName) const;
    void ClearAssignment(int32_t controller, int32_t channel);

    static std::string GetFactoryConfigPath();
    static std::string GetUserConfigPath();
    static std::string GetFallbackConfigPath();
    // The product settings: controller models (rows 0..2 generic layouts) and families.
    static const std::array<const char*, kNbControllerModels>& ControllerModels();
    static const std::array<const char*, kNbFamilies>& Families();

    void AddListener(IListener* listener);
    void RemoveListener(IListener* listener);

    const ConfigList& GetMidiConfigs() const { return m_configs; }
    const ConfigList& GetFallbackConfigs() const { return m_fallbackConfigs; }
    const std::string& GetRememberedConfig(int32_t row) const { return m_remembered.at(static_cast<size_t>(row)); }
    // The configuration remembered for a controller model (empty: its factory default).
    void SetRememberedConfig(int32_t row, const std::string& name)
    {
        m_remembered.at(static_cast<size_t>(row)) = MidiAssignmentConfig::CutName(name);
    }
    const MidiConfigKey& GetDefaultConfig() const { return m_defaultConfig; }
    void SetXmlFileWriter(XmlFileWriter writer) { m_writer = std::move(writer); }
    // Why the last failed write of a configuration file failed (the file and the cause).
    const std::string& LastWriteError() const { return m_lastWriteError; }

private:
    struct SlotState
    {
        float first = -1.0f;
        float second = -1.0f;
        int32_t value = 0;
    };
    using SlotStates = std::array<SlotState, MidiAssignmentConfig::kNbAssignableControllers>;

    void ResetSlotStates();
    ConfigList& List(bool fallback) { return fallback ? m_fallbackConfigs : m_configs; }
    bool WriteDocument(const std::string& path, const rapidxml::xml_document<char>* document);
    // Makes a configuration document, lets fill add to its root and writes it; logs failures.
    bool WriteConfigFile(const std::string& path,
                         const std::function<void(rapidxml::xml_document<char>&, rapidxml::xml_node<char>*)>& fill);
    bool LoadConfigsFromFile(const std::string& path, bool fallback, const ParamNameResolver& resolver, bool merge);

    MidiAssignmentConfig m_empty;
    std::string m_currentName;
    ConfigList m_configs;
    MidiAssignmentConfig m_current;
    MidiAssignmentConfig m_currentFallback;
    std::string m_currentFallbackName;
    ConfigList m_fallbackConfigs;
    bool m_currentFirst = false;
    std::array<std::string, kNbControllerModels> m_remembered;
    MidiConfigKey m_defaultConfig;
    std::string m_lastWriteError;
    int32_t m_defaultTakeover = 0;
    SlotStates m_slotStates1;
    SlotStates m_slotStates2;
    std::vector<IListener*> m_listeners;
    XmlFileWriter m_writer;
};

} // namespace Tarvel::JuceTarvelLib
