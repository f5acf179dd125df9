#pragma once

// Registers the creators of the behaviours that route values and place components (signal and
// data dispatchers, discrete converters, mouse dispatcher, multi-component listener,
// positioners) in the action tag table. Once per program; later calls do nothing, so that a
// creator replaced afterwards (a test's) stays.
//
// Thread: the message thread only, like the tag table.

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

void RegisterBehaviourActionCreators();

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
