#pragma once

// Registers the creators of the behaviours that move things over time (component animators,
// frame and fade animations, the function generator, the knob mover, the envelope auto-scroll
// and multi-envelope zoom) in the action tag table.
//
// Thread: the message thread only, like the tag table.

namespace Tarvel::JuceTarvelLib
{

void RegisterAnimationActionCreators();

} // namespace Tarvel::JuceTarvelLib
