#pragma once

// Registers the creators of the plain knob, fader and joystick tags with the widget tag table.

namespace Tarvel::JuceTarvelLib
{

void RegisterKnobWidgetCreators();

} // namespace Tarvel::JuceTarvelLib
