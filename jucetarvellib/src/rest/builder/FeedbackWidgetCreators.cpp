/*
 * Hands the setter one function for each of four live displays, to be run when a node with that
 * tag is built. The tracer and the waveform display read their own node in Create, the clock has
 * its parameter ids read here, and the animated image takes only its name.
 */
#include "rest/builder/FeedbackWidgetCreators.h"

#include "core/builder/CreatorGenerator.h"

#include "core/binding/ParametersAttributes.h"
#include "core/builder/UIBuilder.h"
#include "language/description/XMLUtils.h"
#include "rest/widgets/displays/FeedbackTracer.h"
#include "rest/widgets/displays/GLAnimatedImage.h"
#include "rest/widgets/displays/LiveClock.h"
#include "rest/widgets/displays/WaveformDisplay.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

void AddFeedbackWidgetCreators(const WidgetCreatorSetter& set)
{
    set("feedbacktracer", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return FeedbackTracer::Create(node, name, builder.GetContext(), GeneratorOf(builder)).release();
    });
    set("liveclock", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        const ParametersAttributes parameters = GetParametersAttributes(node, name, builder.GetContext(), "param");
        // The clock takes a list of ids. A declared list is copied as it stands, and an empty one
        // is replaced by the single id, so paramId 9 alone gives {9}.
        const std::vector<int32_t> ids =
            parameters.paramIds.empty() ? std::vector<int32_t>{parameters.paramId} : parameters.paramIds;
        return new LiveClock(name, GeneratorOf(builder), ids);
    });
    set("waveformdisplay", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return WaveformDisplay::Create(node, name, builder.GetContext()).release();
    });
    set("glanimatedimage", [](UIBuilder&, const XmlNode&, const std::string& name) -> SmartComponent* {
        // Neither the builder nor the node is used, so nothing declared on the node reaches the
        // constructor.
        return new GLAnimatedImage(name);
    });
}

} // namespace Tarvel::JuceTarvelLib
