/*
 * Ties the controls a description names to the instrument's parameters while the framework builds
 * the tree. A parameter name is first resolved to an id, the id then gets a controller bound to
 * the control's view, and a release can move that controller to another id. The builder only
 * refers to the parameters and the MIDI learn, so both must outlive it.
 */
#include "app/GalleryBuilder.h"

#include <juce_events/juce_events.h>

#include "CSingleton.h"
#include "host/GalleryMidiLearn.h"
#include "host/InstrumentParameterController.h"
#include "host/InstrumentParameters.h"
#include "core/midi/BasicMidiAssignmentManager.h"

namespace Tarvel::Gallery
{

using namespace JuceTarvelLib;
using namespace JuceTarvelLib::DeclarativeUI;

GalleryBuilder::GalleryBuilder(SmartComponent* root, InstrumentParameters& parameters, IPresetManager* presetManager,
                               GalleryMidiLearn* midiLearn)
    : UIBuilder(presetManager, midiLearn != nullptr ? midiLearn : CSingleton<BasicMidiAssignmentManager>::GetInstance(),
                root)
    , m_parameters(parameters)
    , m_midiLearn(midiLearn)
{
}

int32_t GalleryBuilder::GetParameterId(const std::string& componentName, const std::string& parameterName, bool& found)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const int32_t id = m_parameters.Find(parameterName);
    // Find answers an unknown name with a negative id. The throw leaves found untouched.
    if (id < 0)
        throw CException("\"" + componentName + "\" names the parameter \"" + parameterName +
                             "\", which the instrument does not have",
                         __FILE__, __LINE__);
    found = true;
    return id;
}

IParameterController* GalleryBuilder::CreateParameterController(int32_t paramId, SmartComponent*, IViewControlled* view)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_parameters.At(paramId) == nullptr)
        return nullptr;
    // The builder keeps no record of the new controller; the pointer is handed to the caller.
    return new InstrumentParameterController(m_parameters, paramId, view, m_midiLearn);
}

void GalleryBuilder::ReleaseParameterController(IParameterController* controller, int32_t paramId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // -1: the view deletes the controller itself, which lets its parameter go.
    if (auto* own = dynamic_cast<InstrumentParameterController*>(controller); own != nullptr && paramId >= 0)
        own->Retarget(paramId);
}

} // namespace Tarvel::Gallery
