/*
 * Brings many widget and action families together behind one registration function and manages two
 * kinds of shared objects. RegisterRestFamilies installs the makers for the colour selector and
 * the sample memories, then hands the builder a function that registers the families. Makers
 * append type-erased objects to a list kept under a tag, and the two lookup functions read that
 * list back and cast to the real class. Maker and lookup must therefore agree on both tag and
 * type.
 */
#include "builder/rest/RestFamilies.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "builder/UIBuilder.h"
#include "builder/rest/BarWidgetCreators.h"
#include "builder/rest/CurveWidgetCreators.h"
#include "builder/rest/EditorActionCreators.h"
#include "builder/rest/FeedbackWidgetCreators.h"
#include "builder/rest/FilterPanelCreators.h"
#include "builder/rest/GraphWidgetCreators.h"
#include "builder/rest/InstrumentWidgetCreators.h"
#include "builder/rest/ListWidgetCreators.h"
#include "builder/rest/ModulationWidgetCreators.h"
#include "builder/rest/MultiColumnBrowserCreators.h"
#include "builder/rest/MusicalWidgetCreators.h"
#include "builder/rest/ParameterEditorCreators.h"
#include "builder/rest/PresetToolbarCreators.h"
#include "builder/rest/PresetWidgetCreators.h"
#include "builder/rest/SampleBrowserCreators.h"
#include "builder/rest/SavePopupCreators.h"
#include "builder/rest/SearchWidgetCreators.h"
#include "builder/rest/SelectorWidgetCreators.h"
#include "builder/rest/SignalWidgetCreators.h"
#include "builder/rest/SoundStoreCreators.h"
#include "builder/rest/SynthScreenCreators.h"
#include "builder/rest/TutorialCreators.h"
#include "builder/rest/ZirazRollCreators.h"
#include "widgets/selectors/ColorSelector.h"
#include "widgets/samples/MultiSampleMemory.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Used by the maker and by GetColorSelector; with differing spellings the lookup would miss the
// object.
constexpr const char* kRestColorSelectorTag = "color_selector";
constexpr const char* kRestSampleMemoryTag = "multi_sample_memory";

void RegisterRestFamiliesWithBuilder()
{
    // Families that receive this setter stop with a logic_error when a tag is refused, so a tag
    // missing from the table shows up at registration and not when an interface is loaded.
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
    // The creators are moved out of the returned collection, so its entries are spent after this
    // loop.
    for (auto& [tag, creator] : GraphWidgetCreators())
        set(tag, std::move(creator));
    RegisterListWidgetCreators();
    // This family takes no setter, as it calls RegisterWidgetCreator itself.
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

void RegisterRestFamilies()
{
    using DeclarativeUI::UIBuilder;
    // One colour window: a second declaration replaces the first.
    UIBuilder::SetSharedObjectMaker(
        kRestColorSelectorTag, [](UIBuilder&, const rapidxml::xml_node<>&, std::vector<std::shared_ptr<void>>& made) {
            // Clearing first keeps the list at one entry at most; other holders of the old
            // shared_ptr keep their object alive.
            made.clear();
            made.push_back(std::make_shared<ColorSelector>());
        });
    UIBuilder::SetSharedObjectMaker(kRestSampleMemoryTag, [](UIBuilder& builder, const rapidxml::xml_node<>& node,
                                                             std::vector<std::shared_ptr<void>>& made) {
        // Nothing is cleared here, so several memories can coexist. Forming a typed shared_ptr
        // first keeps the right deleter and makes the stored address that of a MultiSampleMemory,
        // which the cast in FindMultiSampleMemory relies on.
        made.push_back(std::shared_ptr<MultiSampleMemory>(MultiSampleMemory::Create(node, builder.GetContext())));
    });
    // The function is passed, not called, so the families are registered when the builder runs it.
    UIBuilder::AddFamilyRegistration(RegisterRestFamiliesWithBuilder);
}

// Returns a borrowed pointer, or null if no colour selector has been made; the shared_ptr in the
// builder's list remains an owner.
ColorSelector* GetColorSelector(const DeclarativeUI::UIBuilder& builder)
{
    const auto& made = builder.GetSharedObjects(kRestColorSelectorTag);
    return made.empty() ? nullptr : static_cast<ColorSelector*>(made.back().get());
}

// Linear search by the memory's own index, not its position: with indices 0 and 2, asking for 2
// finds the second entry and asking for 1 gives null. If two share an index, the earlier one wins.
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
