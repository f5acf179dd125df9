#pragma once

// What a widget, a behaviour or an action reads and writes of one parameter. The application
// supplies the implementation over its parameter registry; a controller keeps its view
// registered for the parameter's change notifications for as long as it lives.
//
// Thread: message thread only, like the parameters and the views it serves.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "math/mapping/PotardMappingHolder.h"

namespace Tarvel::JuceTarvelLib
{

class MidiAssignable;

class IParameterController
{
public:
    explicit IParameterController(int32_t paramId)
        : m_paramId(paramId)
    {
    }
    // Unregisters the view from the parameter.
    virtual ~IParameterController() = default;
    IParameterController(const IParameterController&) = delete;
    IParameterController& operator=(const IParameterController&) = delete;

    virtual float GetNormalizedValue() const = 0;
    // The value of a text parameter as raw bytes (not necessarily terminated).
    virtual std::string_view GetTextValue() const = 0;
    virtual bool IsDiscrete() const = 0;
    // Number of items; 0 when the parameter has none.
    virtual int32_t GetNumValues() const = 0;
    virtual int32_t GetValueIndex() const = 0;
    virtual float GetDefaultNormalizedValue() const = 0;
    virtual int32_t GetTag() const { return -1; }
    virtual const std::string& GetParameterName() const = 0;
    virtual const std::string& GetDisplayName() const = 0;
    virtual void GetValueText(std::string& out) const = 0;
    virtual const std::string& GetInfoText() const = 0;
    virtual const std::vector<std::string>& GetValueNames() const = 0;
    // Size in bytes of a text parameter.
    virtual int32_t GetMaxTextLength() const = 0;
    // Whether the value is a byte string rather than a number.
    virtual bool IsTextValue() const { return GetMaxTextLength() > 0; }
    virtual void SelectForAssignment(bool /*unselect*/, bool /*notify*/) {}
    // With notify, every view registered for the parameter receives UpdateViewFromModel.
    virtual void SetNormalizedValue(float value, bool notify) = 0;
    virtual void SetValueText(std::string_view text, bool notify) = 0;

    // How the parameter's normalised value maps to its value; linear over 0..1 by default.
    virtual const MappingTools::PotardMappingHolder& GetMapping() const
    {
        static const MappingTools::PotardMappingHolder linear;
        return linear;
    }
    // Whether a double-click may put the parameter back to its default.
    virtual bool IsResettable() const { return true; }
    // The size in bytes of a data parameter's value; 0 for any other.
    virtual int32_t GetDataSize() const;
    // Whether a data parameter holds a file path rather than raw bytes.
    virtual bool IsDataPath() const { return false; }
    // Whether views are to take the current change without side effects.
    virtual bool IsSilentChange() const { return false; }
    // What a preset and an A/B comparison take of the parameter; a path parameter holds a file
    // path as its text.
    virtual bool IsStoredInPreset() const { return true; }
    virtual bool IsExcludedFromComparison() const { return false; }
    virtual bool IsPath() const { return false; }
    virtual std::string GetUnit() const { return {}; }
    // A user gesture (a drag) on the parameter begins and ends; the button that started it.
    virtual bool BeginGesture() { return true; }
    virtual bool EndGesture() { return true; }
    virtual void NotifyGestureButton(bool /*rightButton*/, bool /*flag*/) {}
    // Whether the parameter's changes reach the view (they do from the start): a view that
    // cannot show them for a while stops them, and reads the value again when it starts them.
    virtual void SetNotifying(bool /*notifying*/) {}
    // From now on the view hears only of values at or above level (normalised), or of every
    // change again with the lowest float: a view that waits for a level (a clip light) is not
    // told of every value below it. A controller may go on telling it of every change.
    virtual void SetNotifyingAtOrAbove(float /*level*/) {}

    // MIDI learn: whether the parameter takes a MIDI assignment, and the three further
    // capabilities (1 to 3) the learn display reads. None by default.
    virtual bool AcceptsMidiAssignment() const { return false; }
    virtual bool HasMidiCapability(int32_t /*which*/) const { return false; }

    int32_t GetParamId() const { return m_paramId; }
    // A controller handed back to its generator may be re-targeted to another parameter.
    void SetParamId(int32_t paramId) { m_paramId = paramId; }
    MidiAssignable* GetMidiAssignable() const { return m_midiAssignable; }
    void SetMidiAssignable(MidiAssignable* assignable) { m_midiAssignable = assignable; }

private:
    int32_t m_paramId;
    MidiAssignable* m_midiAssignable = nullptr;
};

} // namespace Tarvel::JuceTarvelLib
