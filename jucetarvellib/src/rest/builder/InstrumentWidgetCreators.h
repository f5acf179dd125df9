#pragma once

// Registers the creators of the instrument widgets: the keyboards, the patch cables and jacks,
// the pedal board, the stomp rack and the module manager.

namespace Tarvel::JuceTarvelLib
{

void RegisterInstrumentWidgetCreators();

} // namespace Tarvel::JuceTarvelLib
