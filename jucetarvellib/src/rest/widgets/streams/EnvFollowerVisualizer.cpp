/*
 * Adds a threshold bar to the scrolling display of two streams, leaving the pulling, reducing and
 * drawing of the streams to the base tracer. Create finds the parameter ids by role, builds the
 * component and then reads its XML settings. A model update for the threshold is turned from dB
 * into a linear level, while other ids go on to the base. The base calls RenderOverStreams after
 * its streams, so the bar lies over both curves.
 */
#include "rest/widgets/streams/EnvFollowerVisualizer.h"

#include <algorithm>
#include <cmath>

#include <juce_opengl/juce_opengl.h>

#include "CException.h"
#include "core/binding/ParametersAttributes.h"
#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
const std::vector<std::string>& RoleNames()
{
    static const std::vector<std::string> names{"audio-in", "env-follower-out", "threshold"};
    return names;
}
} // namespace

// The base binds all three ids, but with one audio and one value stream it demands stream data of
// the first two entries only, so the threshold has to come last.
EnvFollowerVisualizer::EnvFollowerVisualizer(const std::string& name, IParameterControllerGenerator* generator,
                                             int32_t audioId, int32_t envelopeId, int32_t thresholdId)
    : StreamFeedbackTracer(name, generator, 4.0f, 1, 1, {audioId, envelopeId, thresholdId}, RoleNames())
    , m_thresholdId(thresholdId)
{
    // The threshold is an ordinary parameter, not a stream.
    m_streamIds.resize(2);
    RegisterSlot<void(int)>("DisplayEnvFollowerThreshold", [this](int value) { DisplayThreshold(value); });
}

std::unique_ptr<EnvFollowerVisualizer> EnvFollowerVisualizer::Create(const XmlNode& node, const std::string& name,
                                                                     SShared& context,
                                                                     IParameterControllerGenerator* generator)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    // Names and ids are parallel lists, so the position of a role gives its id. An absent optional
    // role yields -1, which UpdateViewFromModel never takes for the threshold.
    const auto idOf = [&](const std::string& role, bool required) {
        const auto found = std::find(parameters.paramNames.begin(), parameters.paramNames.end(), role);
        const size_t index = static_cast<size_t>(found - parameters.paramNames.begin());
        if (found != parameters.paramNames.end() && index < parameters.paramIds.size())
            return parameters.paramIds[index];
        if (required)
            THROW_TARVEL_EXCEPTION(name + ": Missing required parameter " + role + ".");
        return -1;
    };
    const int32_t audio = idOf("audio-in", true);
    const int32_t envelope = idOf("env-follower-out", true);
    auto visualizer =
        std::make_unique<EnvFollowerVisualizer>(name, generator, audio, envelope, idOf("threshold", false));
    visualizer->InitFromXML(node, context);
    return visualizer;
}

void EnvFollowerVisualizer::InitFromXML(const XmlNode& node, SShared& context)
{
    StreamFeedbackTracer::InitFromXML(node, context);
    const XmlNode* style = context.GetNodeStyle(&node);
    thresholdColour = TColour::GetColourAttributeOrDefault("threshold-color", &node, style, thresholdColour, context);
    m_showThreshold = GetBoolAttributeOrDefault("DisplayEnvFollowerThreshold", &node, style, m_showThreshold,
                                                context.doubleConstants);
}

void EnvFollowerVisualizer::UpdateViewFromModel(int32_t id)
{
    if (id == -1 || id != m_thresholdId)
    {
        StreamFeedbackTracer::UpdateViewFromModel(id);
        return;
    }
    IParameterController& controller = GetParameterController(id);
    const float db = controller.GetMapping().FromNormalized(controller.GetNormalizedValue());
    // Decibels to amplitude: -20 dB gives 10^(0.05 * -20) = 0.1, and 0 dB gives 1.
    const float level = std::pow(10.0f, 0.05f * db);
    if (level != m_threshold && m_showThreshold)
        TriggerGLRepaint();
    // Stored even while the bar is hidden, so that DisplayThreshold brings it back at the current
    // level.
    m_threshold = level;
}

void EnvFollowerVisualizer::DisplayThreshold(int value)
{
    m_showThreshold = value > 0;
    TriggerGLRepaint();
}

float EnvFollowerVisualizer::GetThresholdBarY() const
{
    // Room is kept for the bar's own thickness: at height 102 and scale 1, level 1 puts the bottom
    // edge at 100 and the top edge at 102.
    return (static_cast<float>(getHeight()) - 2.0f * GetRenderScale()) * m_threshold;
}

void EnvFollowerVisualizer::RenderOverStreams()
{
    using namespace juce::gl;
    if (!m_showThreshold)
        return;
    const float e = GetThresholdBarY();
    const juce::Colour c = thresholdColour;
    glColor4f(c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha());
    glRectf(0.0f, e, static_cast<float>(getWidth()), e + 2.0f * GetRenderScale());
}

} // namespace Tarvel::JuceTarvelLib
