#pragma once

namespace Tarvel::JuceTarvelLib
{

// Registers the creators of the parameter actions (expressions, linked values, A/B comparison,
// the flasher ...) in the action tag table.
void RegisterParameterActionCreators();

} // namespace Tarvel::JuceTarvelLib
