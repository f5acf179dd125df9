#pragma once

namespace Tarvel::JuceTarvelLib
{

// Registers the creators of the editors' actions in the action tag table: the envelope panel
// managers and tabbed group, the parameter block selector, modifier and copier, the local and
// mini preset managers, the mouse-bounds scroll and the envelopes' automatic zoom.
//
// Thread: message thread only.
void RegisterEditorActionCreators();

} // namespace Tarvel::JuceTarvelLib
