#pragma once

// The binding of a widget, a behaviour or an action to its parameters. For every bound
// parameter it keeps the id, the controller through which the value is read and written, and
// the parameter's MIDI-learn hook. Controllers come from a generator (the builder) and call
// UpdateViewFromModel on the view whenever their parameter changes with notification.
//
// Ids given to the getters and setters resolve through GetParameterController. -1 is the
// answer of a failed look-up and finds nothing, so that a write through it is refused (a
// CException) rather than landing on another parameter; CurrentParamId names the current (or
// first) entry. Once the view has been switched, every other id answers the current entry.
//
// Thread: message thread only. Controllers notify synchronously; a view that writes a
// parameter from its own refresh receives a nested refresh.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml.hpp>

#include "core/binding/IParameterController.h"
#include "core/binding/IParameterControllerGenerator.h"
#include "language/signals/Signals.h"
#include "core/binding/MidiAssignable.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

class SShared;
class SmartComponent;
struct ParametersAttributes;

// Transparent white: an optional colour that was not given.
inline constexpr uint32_t kTooltipColourUnset = 0x00FFFFFFu;

// One line of a parameter tooltip.
struct ParamTooltipInfo
{
    int32_t paramId = -1;
    std::string title;
    std::string text;
    uint32_t colour = kTooltipColourUnset;
    int32_t flags = 0;
    std::string valueText;
    std::string name;
};

class IViewControlled : public IRegisterSignalSlotListener
{
public:
    // One bound parameter. Deleting an entry deletes its controller.
    struct ParamEntry
    {
        ParamEntry() = default;
        ~ParamEntry() = default;
        // The controller points back at the entry's hook; a move keeps that pointer right.
        ParamEntry(ParamEntry&& other) noexcept;
        ParamEntry& operator=(ParamEntry&& other) noexcept;
        ParamEntry(const ParamEntry&) = delete;
        ParamEntry& operator=(const ParamEntry&) = delete;

        bool active = false;
        std::unique_ptr<IParameterController> controller;
        MidiAssignable assignable;
        int32_t paramId = -1;
    };

    IViewControlled(IParameterControllerGenerator* generator, const std::vector<int32_t>& paramIds,
                    SmartComponent* component);
    IViewControlled(IParameterControllerGenerator* generator, int32_t paramId, SmartComponent* component);
    virtual ~IViewControlled();
    IViewControlled(const IViewControlled&) = delete;
    IViewControlled& operator=(const IViewControlled&) = delete;

    // The signals and slots a connection may ask the bound component for (registered into the
    // view's own component; false without one).
    bool RegisterSignalImpl(SmartComponent* requester, const std::string& name) override;
    bool RegisterSlotImpl(SmartComponent* requester, const std::string& name) override;

    // The view refreshes itself from parameter id.
    virtual void UpdateViewFromModel(int32_t id) = 0;
    virtual void NotifyValuePair(float, float) {}
    virtual int32_t GetControllerTag(int32_t id);
    virtual std::string GetParamName(int32_t id);
    virtual std::string GetParamDisplayName(int32_t id);
    virtual std::string GetParamValueText(int32_t id);
    virtual const std::string& GetParamInfoText(int32_t id);
    virtual const std::vector<std::string>& GetParamValueNames(int32_t id);
    // The normalised value with six decimals.
    virtual std::string GetParamNormalizedText(int32_t id);
    virtual float GetParamDefaultValue(int32_t id);
    virtual bool IsParamDiscrete(int32_t id);
    virtual int32_t GetParamNumValues(int32_t id);
    // Of the active entries that have a controller, in entry order.
    virtual std::vector<std::string> GetParamNames();
    virtual std::vector<std::string> GetParamValueTexts();
    virtual std::vector<float> GetParamValues();
    // The tooltip name when one is set, else the parameter's display name.
    virtual std::string GetTooltipText(int32_t id);
    virtual int32_t GetTooltipParamId() { return -1; }
    virtual void AppendParameterInfo(std::vector<ParamTooltipInfo>& list);
    virtual void AppendTooltipInfo(std::vector<ParamTooltipInfo>& list);
    // Called after the id at index was replaced through the "SetParamIdForIndex" slot.
    virtual void SetParamIdForIndex(int32_t, int32_t) {}
    // The group setters write every active entry.
    virtual void SetAllParamsFromText(std::string_view text, bool notify);
    virtual void SetAllParamsValue(float value, bool notify);
    virtual void SetParamValueFromText(int32_t id, std::string_view text, bool notify);
    // Writes the text value of the main parameter (the first entry).
    void SetMainParamFromText(std::string_view text, bool notify);
    virtual void SetParamValue(int32_t id, float value, bool notify);
    // Writes exactly the parameter's text size: the text cut or padded with zero bytes.
    virtual void SetParamTextValue(int32_t id, const std::string& text, bool notify);
    // Item index to normalised value: index / (items - 1).
    virtual void SetParamValueIndex(int32_t id, int32_t index, bool notify);
    // Every entry with a controller, active or not, back to its default.
    virtual void ResetAllParams(bool notify);

    // Appends one entry per id; an id of -1 gives an empty entry.
    void Init(const std::vector<int32_t>& paramIds) { Init(paramIds.data(), paramIds.size()); }
    // Replaces all entries and switches to the entry of the previous first id (else 0).
    void SetParamIds(const std::vector<int32_t>& paramIds);
    void SetParamId(size_t index, int32_t id);
    void ReapplyParamIds();

    // Index and id look-ups; a miss logs a located error line and answers -1.
    int32_t GetParamIdFromIdx(int32_t index) const;
    int32_t GetParamIdFromIdx(size_t index) const;
    int32_t GetParamIdxFromId(int32_t id) const;

    // The id of the entry that the view shows: the current one once switched, else the first;
    // -1 without entries or when that entry is empty.
    int32_t CurrentParamId() const;
    IParameterController& GetParameterController(int32_t id);
    IParameterController& GetParameterControllerAt(size_t index);

    // Makes entry index the current and only active one.
    void SwitchParam(int32_t index);
    void SetParamActive(int32_t index, int32_t on);

    int32_t GetDiscreteValueCount(int32_t id);
    int32_t CheckDiscreteValueCount(int32_t id, int32_t expected);

    // The hook of the first entry with that id, else (-1 included) of the first entry.
    MidiAssignable& GetMidiAssignable(int32_t id);

    // Applies the node's view-level attributes: the id list (when asked), the macro parameter,
    // the tooltip name and colour.
    void InitFromXML(const rapidxml::xml_node<>& node, const std::string& componentName, SShared& context,
                     const ParametersAttributes& attributes, bool takeIdList);

    // Emission of the view's named signals by the classes that embed it; nothing happens
    // while nobody asked for the signal.
    void EmitParameterValueChanged(double value);
    void EmitParameterValueChangedWithParamId(int32_t id, float value);
    void EmitDiscreteParameterValueChanged(int32_t index);

    // Fields with plain accessors.
    const std::vector<ParamEntry>& GetEntries() const { return m_entries; }
    size_t GetParamCount() const { return m_entries.size(); }
    int32_t GetCurrentIndex() const { return m_currentIndex; }
    bool HasController() const { return m_hasController != 0; }
    // Changes whenever an entry or the current entry changes: while it stays the same, a
    // controller looked up for an id is still the one GetParameterController answers.
    uint32_t BindingGeneration() const { return m_bindingGeneration; }
    SmartComponent* GetComponent() const { return m_component; }
    IParameterControllerGenerator* GetGenerator() const { return m_generator; }
    IParameterController* GetMacroController() const { return m_macroController.get(); }
    const std::string& GetTooltipName() const { return m_tooltipName; }
    void SetTooltipName(const std::string& name) { m_tooltipName = name; }
    uint32_t GetTooltipColour() const { return m_tooltipColour; }
    void SetTooltipColour(uint32_t colour) { m_tooltipColour = colour; }
    bool IsTooltipEnabled() const { return m_tooltipEnabled != 0; }
    void SetTooltipEnabled(bool on) { m_tooltipEnabled = on ? 1 : 0; }
    bool IsTooltipPopup() const { return m_tooltipPopup != 0; }
    void SetTooltipPopup(bool on) { m_tooltipPopup = on ? 1 : 0; }
    bool IsTooltipInStatus() const { return m_tooltipInStatus != 0; }
    void SetTooltipInStatus(bool on) { m_tooltipInStatus = on ? 1 : 0; }
    // Cleared while a click-and-drag selector has handed its gesture over to another control;
    // set otherwise. Only the selector changes it.
    bool IsHandOver() const { return m_handOver; }
    void SetHandOver(bool on) { m_handOver = on; }

protected:
    // The component's name, or an empty text without component.
    std::string ComponentName() const;

private:
    friend class Tarvel::JuceTarvelLib::MidiAssignable;
    struct OwnSignals;

    void Init(const int32_t* paramIds, size_t count);
    void Attach(SmartComponent* component);
    // Made when the wiring first asks for one of the signals: most views are never asked.
    OwnSignals& SignalStore();
    void UpdateHasController();
    void BindingChanged()
    {
        m_indexDirty = true;
        ++m_bindingGeneration;
    }
    // The first entry carrying id, or null; through an index kept sorted by id.
    const ParamEntry* FindEntry(int32_t id) const;
    // Makes currentIndex follow the first active entry, once switching has started.
    void FollowFirstActive();

    std::unique_ptr<OwnSignals> m_signals;
    int32_t m_currentIndex = -1;
    std::vector<ParamEntry> m_entries;
    // Up to this many entries, a look-up reads each entry and needs no index.
    static constexpr size_t kEntriesWithoutIndex = 8;
    // (id, index of the first entry with that id), sorted by id; rebuilt after the ids changed.
    mutable std::vector<std::pair<int32_t, uint32_t>> m_index;
    // The last id the index found and its entry ({-1, 0} for none), forgotten with the index.
    mutable std::pair<int32_t, uint32_t> m_lastFound{-1, 0};
    mutable bool m_indexDirty = true;
    uint32_t m_bindingGeneration = 0;
    std::unique_ptr<IParameterController> m_macroController;
    std::string m_tooltipName;
    uint8_t m_tooltipEnabled = 1;
    uint8_t m_tooltipPopup = 0;
    uint8_t m_tooltipInStatus = 1;
    uint8_t m_hasController = 0;
    uint32_t m_tooltipColour = kTooltipColourUnset;
    bool m_handOver = true;
    IParameterControllerGenerator* m_generator;
    SmartComponent* m_component;
    // Tells whether the component still exists when the view goes.
    juce::Component::SafePointer<juce::Component> m_componentGuard;
    // Slot closures stay in the component's table; they do nothing once the view is gone.
    // Made with the first closure.
    std::shared_ptr<IViewControlled*> m_alive;
};

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
