/*
 * Supplies the creators for the spectrum, the EQ spectrum, the stream feedback tracer and the
 * envelope follower display through the caller's setter. All four follow one pattern: the widget's
 * Create gets the node, the name, the builder's context and a generator made from the builder, and
 * the owning pointer it returns is released to the caller.
 */
#include "rest/builder/SignalWidgetCreators.h"

#include "core/builder/CreatorGenerator.h"

#include "core/builder/UIBuilder.h"
#include "language/description/XMLUtils.h"
#include "rest/widgets/spectrum/EQSpectrum.h"
#include "rest/widgets/spectrum/Spectrum.h"
#include "rest/widgets/streams/EnvFollowerVisualizer.h"
#include "rest/widgets/streams/StreamFeedbackTracer.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

// The stated SmartComponent return type makes the four lambdas convert their different widget
// pointers to the common base.
void AddSignalWidgetCreators(const WidgetCreatorSetter& set)
{
    set("spectrum", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        // GeneratorOf is evaluated when the tag is built, so the generator belongs to the builder
        // at work then, not to the registration.
        return Spectrum::Create(node, name, builder.GetContext(), GeneratorOf(builder)).release();
    });
    set("eq_spectrum", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return EQSpectrum::Create(node, name, builder.GetContext(), GeneratorOf(builder)).release();
    });
    set("streamfeedbacktracer",
        [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
            return StreamFeedbackTracer::Create(node, name, builder.GetContext(), GeneratorOf(builder)).release();
        });
    set("env-follower-visualizer",
        [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
            return EnvFollowerVisualizer::Create(node, name, builder.GetContext(), GeneratorOf(builder)).release();
        });
}

} // namespace Tarvel::JuceTarvelLib
