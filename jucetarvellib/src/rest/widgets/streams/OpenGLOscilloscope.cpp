/*
 * Builds a stream tracer with one audio stream and no value stream from an XML node. Everything
 * after creation, from pulling samples to drawing, is inherited.
 */
#include "rest/widgets/streams/OpenGLOscilloscope.h"

#include <limits>

#include "CException.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

std::unique_ptr<OpenGLOscilloscope> OpenGLOscilloscope::Create(const XmlNode& node, const std::string& name,
                                                               SShared& context,
                                                               IParameterControllerGenerator* generator)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    // The first id of the list wins; the single id serves when the list is empty, and -1 there
    // means that no parameter was given.
    const int32_t stream = parameters.paramIds.empty() ? parameters.paramId : parameters.paramIds.front();
    if (stream == -1)
        THROW_TARVEL_EXCEPTION(name + ": an oscilloscope needs the parameter of its stream");
    const XmlNode* style = context.GetNodeStyle(&node);
    const float seconds = GetFloatAttribute("nb-seconds-shown", &node, style, 0.02f, context.doubleConstants,
                                            std::numeric_limits<float>::max());
    // The time span goes in through the constructor because the inherited InitFromXML does not
    // read it.
    auto scope = std::make_unique<OpenGLOscilloscope>(name, generator, seconds, 1, 0, std::vector<int32_t>{stream},
                                                      std::vector<std::string>{"AudioStream0"});
    scope->InitFromXML(node, context);
    return scope;
}

} // namespace Tarvel::JuceTarvelLib
