#pragma once

// The parameter controller a product gives its widgets: reads and writes one parameter of the
// instrument's registry and keeps its view registered for the parameter's notifications for as
// long as it lives. A data parameter's bytes are its text value and its data. The gallery's builder makes one per bound parameter of each view.
//
// Thread: the message thread only.

#include <cstdint>
#include <string>

#include "core/binding/IParameterController.h"
#include "core/binding/IParameterData.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{
class IViewControlled;
}

namespace Tarvel::Gallery
{

class GalleryMidiLearn;
class InstrumentParameters;
struct InstrumentParameter;

class InstrumentParameterController : public JuceTarvelLib::IParameterController, public JuceTarvelLib::IParameterData
{
public:
    // With a MIDI learn, the parameter is learnable (unless it is a meter, a data block or a
    // key) and its keys play into the learn's MIDI source.
    InstrumentParameterController(InstrumentParameters& parameters, int32_t id,
                                  JuceTarvelLib::DeclarativeUI::IViewControlled* view,
                                  GalleryMidiLearn* midiLearn = nullptr);
    ~InstrumentParameterController() override;

    // Binds the controller, and its view, to another parameter.
    void Retarget(int32_t id);

    float GetNormalizedValue() const override;
    std::string_view GetTextValue() const override;
    bool IsDiscrete() const override;
    int32_t GetNumValues() const override;
    int32_t GetValueIndex() const override;
    float GetDefaultNormalizedValue() const override;
    const std::string& GetParameterName() const override;
    const std::string& GetDisplayName() const override { return GetParameterName(); }
    void GetValueText(std::string& out) const override;
    const std::string& GetInfoText() const override { return GetParameterName(); }
    const std::vector<std::string>& GetValueNames() const override;
    int32_t GetMaxTextLength() const override;
    void SetNormalizedValue(float value, bool notify) override;
    void SetValueText(std::string_view text, bool notify) override;
    const MappingTools::PotardMappingHolder& GetMapping() const override;
    bool IsResettable() const override;
    bool IsStoredInPreset() const override;
    std::string GetUnit() const override;
    // A data parameter's bytes.
    bool IsDataParameter() const override;
    bool IsStreamData() const override;
    std::span<const uint8_t> GetData() const override;
    bool BeginGesture() override;
    bool AcceptsMidiAssignment() const override;

private:
    const InstrumentParameter& Parameter() const;

    InstrumentParameters& m_parameters;
    JuceTarvelLib::DeclarativeUI::IViewControlled* m_view;
    GalleryMidiLearn* m_midiLearn;
};

} // namespace Tarvel::Gallery
