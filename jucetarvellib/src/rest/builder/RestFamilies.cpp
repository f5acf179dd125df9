/*
 * Connects the widget families of this part of the framework to the UI builder and looks up the
 * shared objects they declare. RegisterRestFamilies stores two shared object makers and one
 * registration function with UIBuilder; the registration function, when called, adds the widget
 * creators. The makers fill a list of type-erased pointers per tag, and the two lookup functions
 * read those lists back from a given builder. Maker and lookup must therefore agree on the tag and
 * on the exact stored type.
 */
#include "rest/builder/RestFamilies.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "core/builder/UIBuilder.h"
#include "rest/builder/BarWidgetCreators.h"
#include "rest/builder/CurveWidgetCreators.h"
#include "rest/builder/EditorActionCreators.h"
#include "rest/builder/FeedbackWidgetCreators.h"
#include "rest/builder/FilterPanelCreators.h"
#include "rest/builder/GraphWidgetCreators.h"
#include "rest/builder/InstrumentWidgetCreators.h"
#include "rest/builder/ListWidgetCreators.h"
#include "rest/builder/ModulationWidgetCreators.h"
#include "rest/builder/MultiColumnBrowserCreators.h"
#include "rest/builder/MusicalWidgetCreators.h"
#include "rest/builder/ParameterEditorCreators.h"
#include "rest/builder/PresetToolbarCreators.h"
#include "rest/builder/PresetWidgetCreators.h"
#include "rest/builder/SampleBrowserCreators.h"
#include "rest/builder/SavePopupCreators.h"
#include "rest/builder/SearchWidgetCreators.h"
#include "rest/builder/SelectorWidgetCreators.h"
#include "rest/builder/SignalWidgetCreators.h"
#include "rest/builder/SoundStoreCreators.h"
#include "rest/builder/SynthScreenCreators.h"
#include "rest/builder/TutorialCreators.h"
#include "rest/builder/ZirazRollCreators.h"
#include "rest/widgets/selectors/ColorSelector.h"
#include "rest/sampleviews/MultiSampleMemory.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Used by both the maker and the lookup, so the two cannot drift apart.
constexpr const char* kRestColorSelectorTag = "color_selector";
constexpr const char* kRestSampleMemoryTag = "multi_sample_memory";

// Families reach the tag table in two ways: the Add functions and the graph creators go through
// the setter below, while the Register functions take no setter.
void RegisterRestFamiliesWithBuilder()
{
    // A false result means the tag table has no row for the tag. It becomes a logic_error here, so
    // a misspelt tag stops registration at once instead of leaving a widget without a creator.
    const WidgetCreatorSetter set = [](std::string_view tag, DeclarativeUI::WidgetCreator creator) {
        if (!DeclarativeUI::RegisterWidgetCreator(tag, std::move(creator)))
            throw std::logic_error("a widget creator for the tag \"" + std::string(tag) + "\", which has no row");
    };
    AddCurveWidgetCreators(set);
    AddFeedbackWidgetCreators(set);
    AddSignalWidgetCreators(set);
    AddParameterEditorCreators(set);
    AddSynthScreenCreators(set);
    AddBarWidgetCreators(set);
    AddFilterPanelCreators(set);
    AddSearchWidgetCreators(set);
    AddZirazRollCreators(set);
    // The creators are moved out of the list's elements, so the elements must not be used again
    // after the loop.
    for (auto& [tag, creator] : GraphWidgetCreators())
        set(tag, std::move(creator));
    RegisterListWidgetCreators();
    RegisterSampleBrowserCreators();
    RegisterMultiColumnBrowserCreators();
    RegisterPresetWidgetCreators();
    RegisterSavePopupCreators();
    RegisterPresetToolbarCreators();
    RegisterSelectorWidgetCreators();
    RegisterMusicalWidgetCreators();
    RegisterInstrumentWidgetCreators();
    RegisterModulationWidgetCreators();
    RegisterEditorActionCreators();
    RegisterTutorialCreators();
    RegisterSoundStoreCreators();
}

} // namespace

// Hands the functions over without calling them: no widget creator is registered and no shared
// object is made in this body.
void RegisterRestFamilies()
{
    using DeclarativeUI::UIBuilder;
    // One colour window: a second declaration replaces the first.
    UIBuilder::SetSharedObjectMaker(
        kRestColorSelectorTag, [](UIBuilder&, const rapidxml::xml_node<>&, std::vector<std::shared_ptr<void>>& made) {
            // Clearing first keeps the list at one entry at most. The shared_ptr<void> still
            // destroys a real ColorSelector, because its deleter was fixed when make_shared ran.
            made.clear();
            made.push_back(std::make_shared<ColorSelector>());
        });
    UIBuilder::SetSharedObjectMaker(kRestSampleMemoryTag, [](UIBuilder& builder, const rapidxml::xml_node<>& node,
                                                             std::vector<std::shared_ptr<void>>& made) {
        // Appends without clearing, so several declarations give several memories, in the order
        // they were made. The typed shared_ptr is made first and then converted to void, which
        // keeps the right deleter.
        made.push_back(std::shared_ptr<MultiSampleMemory>(MultiSampleMemory::Create(node, builder.GetContext())));
    });
    UIBuilder::AddFamilyRegistration(RegisterRestFamiliesWithBuilder);
}

// The pointer is borrowed: the builder's list keeps the ownership, so callers must not delete it.
ColorSelector* GetColorSelector(const DeclarativeUI::UIBuilder& builder)
{
    const auto& made = builder.GetSharedObjects(kRestColorSelectorTag);
    // The cast is unchecked and correct only because the maker for this tag stores ColorSelector
    // objects and nothing else.
    return made.empty() ? nullptr : static_cast<ColorSelector*>(made.back().get());
}

// Scans in the order of making and stops at the first match. With memories of index 3, 5 and 5,
// asking for 5 returns the second entry and asking for 4 returns null. The result is borrowed from
// the builder's list.
MultiSampleMemory* FindMultiSampleMemory(const DeclarativeUI::UIBuilder& builder, int64_t memoryIndex)
{
    for (const std::shared_ptr<void>& made : builder.GetSharedObjects(kRestSampleMemoryTag))
    {
        auto* memory = static_cast<MultiSampleMemory*>(made.get());
        if (memory->GetMemoryIndex() == memoryIndex)
            return memory;
    }
    return nullptr;
}

} // namespace Tarvel::JuceTarvelLib
