/*
 * Turns parameter changes into a timed flash of a child component. Children have to be loaded
 * first, because m_lit takes its size from them. UpdateViewFromModel then chooses a voice, Light
 * swaps the child's colour and starts the timer, and TurnOff restores the colour, at a later
 * update or when the timer fires.
 */
#include "rest/widgets/displays/VoiceModulator.h"

#include <cmath>

#include "core/binding/ParametersAttributes.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TDrawable.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

VoiceModulator::VoiceModulator(const std::string& name, IParameterControllerGenerator* generator,
                               const std::vector<int32_t>& paramIds, bool listMode)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , m_firstId(listMode && !paramIds.empty() ? paramIds.front() : 0)
    , m_listMode(listMode)
{
}

VoiceModulator::~VoiceModulator()
{
    stopTimer();
}

std::unique_ptr<VoiceModulator> VoiceModulator::Create(const XmlNode& node, const std::string& name, SShared& context,
                                                       IParameterControllerGenerator* generator)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    // An empty id list means a single parameter, which is wrapped in a list of one.
    const bool list = !parameters.paramIds.empty();
    auto modulator = std::make_unique<VoiceModulator>(
        name, generator, list ? parameters.paramIds : std::vector<int32_t>{parameters.paramId}, list);
    modulator->activeColour =
        TColour::GetColourAttributeOrDefault("active-color", &node, nullptr, modulator->activeColour, context);
    return modulator;
}

void VoiceModulator::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    m_lit.assign(GetSmartChildCount(), false);
}

// The voice must be below m_lit.size() and not lit already: lighting it twice would save the
// active colour as the one to return to.
void VoiceModulator::Light(size_t voice)
{
    stopTimer();
    SmartComponent* child = GetSmartChild(static_cast<int>(voice));
    if (child != nullptr)
    {
        m_savedColour = child->GetForeground().GetColour();
        child->GetForeground().SetColour(activeColour);
        child->repaint();
    }
    repaint();
    m_lit[voice] = true;
    m_lastLit = static_cast<int>(voice);
    startTimer(kLitMs);
}

void VoiceModulator::TurnOff(size_t voice)
{
    // Without this check an unlit child would be given a colour saved from another.
    if (!m_lit[voice])
        return;
    m_lit[voice] = false;
    if (SmartComponent* child = GetSmartChild(static_cast<int>(voice)))
    {
        child->GetForeground().SetColour(m_savedColour);
        child->repaint();
    }
}

void VoiceModulator::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const size_t n = m_lit.size();
    // Without voices there is nothing to light (and no index to take a modulo by).
    if (!isShowing() || n == 0)
        return;
    if (!m_listMode)
    {
        if (CurrentParamId() == -1)
            return;
        const float v = GetParameterController(CurrentParamId()).GetNormalizedValue();
        // With 5 voices a value of 0.5 gives round(0.5 * 4) = 2, the third child. m_firstId is 0
        // in this mode.
        const double p = std::round(static_cast<double>(v) * static_cast<double>(n - 1));
        const size_t voice = static_cast<uint32_t>(static_cast<int64_t>(p) - m_firstId) % n;
        // Every voice goes dark first, the chosen one included, so Light saves the child's
        // restored colour.
        for (size_t i = 0; i < n; ++i)
            TurnOff(i);
        Light(voice);
        return;
    }
    if (id == -1 || GetParamIdxFromId(id) < 0)
        return;
    const float v = GetParameterController(id).GetNormalizedValue();
    const size_t voice = static_cast<uint32_t>(id - m_firstId) % n;
    // A value short of 1 on the last lit voice restarts the timer, so that voice lingers; another
    // lit voice goes dark at once.
    if (v == 1.0f && !m_lit[voice])
        Light(voice);
    else if (static_cast<int>(voice) == m_lastLit)
        startTimer(kLitMs);
    else if (m_lit[voice])
        TurnOff(voice);
}

void VoiceModulator::timerCallback()
{
    // A JUCE timer repeats until stopped, and one firing is enough here.
    stopTimer();
    for (size_t i = 0; i < m_lit.size(); ++i)
        TurnOff(i);
}

} // namespace Tarvel::JuceTarvelLib
