#pragma once

// Registers the creators of the description tags "opengl-smartcomponent" and
// "blurable-component" in the widget tag table. Idempotent.
//
// Thread: the message thread (the tag table is not locked).

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

void RegisterViewWidgetCreators();

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
