#pragma once

// The widget and action families of the framework's rest (the preset browser and the sound
// store, the tutorials, the sample and multi-column browsers, the editors and instruments, the
// colour selector and the shared sample memories): a program or test that builds descriptions
// using them calls RegisterRestFamilies() once before it builds; without it their tags are
// known to the tag tables but have no creator, which the builder reports as an error.
//
// Thread: message thread only.

#include <cstdint>

namespace Tarvel::JuceTarvelLib
{

class ColorSelector;
class MultiSampleMemory;
namespace DeclarativeUI
{
class UIBuilder;
}

// Registers the rest's creators and shared components with the builder (again: no more).
void RegisterRestFamilies();

// The designers' colour window of the shared component "color_selector" (null: none).
ColorSelector* GetColorSelector(const DeclarativeUI::UIBuilder& builder);
// The shared sample memory of that "memory-index" (the first built), or null.
MultiSampleMemory* FindMultiSampleMemory(const DeclarativeUI::UIBuilder& builder, int64_t memoryIndex);

} // namespace Tarvel::JuceTarvelLib
