#pragma once

// The gallery's builder: the framework's builder over the instrument's parameters. A
// description names its parameters ("Filter 1 Cutoff"); a name the instrument does not have
// is an error of the description.
//
// Thread: the message thread only.

#include "core/builder/UIBuilder.h"

namespace Tarvel::Gallery
{

class GalleryMidiLearn;
class InstrumentParameters;

class GalleryBuilder : public JuceTarvelLib::DeclarativeUI::UIBuilder
{
public:
    // The MIDI learn is the builder's MIDI assignment manager, whose learn the bound controls
    // answer to; without one, the process's plain manager, and nothing is learnable.
    GalleryBuilder(JuceTarvelLib::DeclarativeUI::SmartComponent* root, InstrumentParameters& parameters,
                   JuceTarvelLib::IPresetManager* presetManager, GalleryMidiLearn* midiLearn = nullptr);

    int32_t GetParameterId(const std::string& componentName, const std::string& parameterName, bool& found) override;
    JuceTarvelLib::IParameterController*
    CreateParameterController(int32_t paramId, JuceTarvelLib::DeclarativeUI::SmartComponent* component,
                              JuceTarvelLib::DeclarativeUI::IViewControlled* view) override;
    void ReleaseParameterController(JuceTarvelLib::IParameterController* controller, int32_t paramId) override;

private:
    InstrumentParameters& m_parameters;
    GalleryMidiLearn* m_midiLearn;
};

} // namespace Tarvel::Gallery
