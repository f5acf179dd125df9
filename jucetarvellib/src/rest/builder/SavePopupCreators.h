#pragma once

namespace Tarvel::JuceTarvelLib
{

// Registers the preset save popup, the MSEG preset browser and the local-preset comboboxes.
void RegisterSavePopupCreators();

} // namespace Tarvel::JuceTarvelLib
