#pragma once

namespace Tarvel::JuceTarvelLib
{

// Registers the tags of the sample browsers' bank and sample lists and of the sample folder
// explorer in the widget tag table.
void RegisterSampleBrowserCreators();

} // namespace Tarvel::JuceTarvelLib
