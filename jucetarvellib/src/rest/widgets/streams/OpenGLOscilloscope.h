#pragma once

// An oscilloscope over one live audio stream, drawn with OpenGL: the stream feedback tracer
// showing the last fraction of a second of its one stream, the first parameter of its list,
// so that a cycle of the signal stands across it ("nb-seconds-shown", 0.02 by default).
//
// Thread: as the stream feedback tracer.

#include <memory>
#include <string>

#include "rest/widgets/streams/StreamFeedbackTracer.h"

namespace Tarvel::JuceTarvelLib
{

class OpenGLOscilloscope : public StreamFeedbackTracer
{
public:
    using StreamFeedbackTracer::StreamFeedbackTracer;

    // The "opengl_oscilloscope" element. Errors (no parameter) are Tarvel::CException.
    static std::unique_ptr<OpenGLOscilloscope> Create(const XmlNode& node, const std::string& name,
                                                      DeclarativeUI::SShared& context,
                                                      DeclarativeUI::IParameterControllerGenerator* generator);
};

} // namespace Tarvel::JuceTarvelLib
