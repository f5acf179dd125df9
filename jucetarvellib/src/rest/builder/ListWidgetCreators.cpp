#include "rest/builder/ListWidgetCreators.h"

#include <memory>

#include "XmlTools.h"
#include "core/builder/CreatorGenerator.h"
#include "core/builder/UIBuilder.h"
#include "core/builder/WidgetTagTable.h"
#include "core/component/FileDropTarget.h"
#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/midi/BasicMidiAssignmentManager.h"
#include "core/midi/MidiAssignmentResultList.h"
#include "core/midi/TarvelToolbarMidiConfig.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "rest/presetbrowser/lists/DropPresetComponent.h"
#include "rest/presetbrowser/lists/PresetsResultList.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/lists/PresetsResultListHeader.h"
#include "core/lists/DraggableSlot.h"
#include "core/lists/DynaList.h"
#include "core/lists/SCList.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;
using DeclarativeUI::UIBuilder;
using Node = rapidxml::xml_node<>;

namespace
{

SmartComponent* CreateSCList(UIBuilder& builder, const Node& node, const std::string& title)
{
    SShared& context = builder.GetContext();
    auto list = std::make_unique<SCList>(title);
    // Read from the node itself: a predefined style does not choose the selection rules.
    const auto flag = [&](const char* name, bool& field) {
        if (const XmlAttribute* attribute = FindAttribute(node, name))
            field = GetBoolAttribute(ValueOf(*attribute), title, name);
    };
    flag("fit-on-child-resize", list->fitOnChildResize);
    flag("allow-empty-selection", list->allowEmptySelection);
    flag("allow-multiple-selection", list->allowMultipleSelection);
    flag("multi-select-order", list->multiSelectOrder);
    if (const XmlAttribute* colour = FindAttribute(node, "active-color"))
    {
        list->activeColour = TColour::GetColourAttribute(colour, context);
        list->hasActiveColour = list->activeColour.getARGB() != 0;
    }
    return list.release();
}

constexpr int32_t kIntMaximum = 2147483647;

SmartComponent* CreatePresetBrowserResultListHeader(UIBuilder& builder, const Node& node, const std::string& title)
{
    SShared& context = builder.GetContext();
    ResultListStyle style = ResultListStyle::InitFromXML(node, context);
    // The count text lives in the subtitle, which this header never paints; its column titles
    // take the secondary text colour.
    style.displayTitle = false;
    style.headerColour = style.secondaryTextColour;
    auto header = std::make_unique<PresetBrowserResultListHeader>(title, style);
    const Node* predefined = context.GetNodeStyle(&node);
    header->SetupColumns(GetBoolAttributeOrDefault("display-only-two-columns", &node, predefined,
                                                   header->IsTwoColumns(), context.doubleConstants));
    header->SetFeaturedIconOffset(GetIntAttribute("featured-icon-middle-offset-x", &node, predefined,
                                                  header->GetFeaturedIconOffset(), context.doubleConstants,
                                                  kIntMaximum));
    return header.release();
}

SmartComponent* CreatePresetBrowserResultList(UIBuilder& builder, const Node& node, const std::string& title)
{
    SShared& context = builder.GetContext();
    const Node* predefined = context.GetNodeStyle(&node);
    const ResultListStyle style = ResultListStyle::InitFromXML(node, context);
    const auto flag = [&](const char* name) {
        return GetBoolAttributeOrDefault(name, &node, predefined, false, context.doubleConstants);
    };
    const int columnMode = flag("display-only-preset-name") ? 0 : (flag("display-only-two-columns") ? 1 : 2);
    IPresetManager* manager = builder.GetPresetManager();
    if (manager == nullptr || !manager->HasPresetBrowserController())
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    PresetBrowserController& controller = manager->GetPresetBrowserController();
    auto list = std::make_unique<PresetBrowserResultList>(
        title, style, std::make_unique<PresetsResultListController>(&controller, &controller.Model()), columnMode);
    list->SetFavoriteX(GetIntAttribute("favorite-x", &node, predefined, -1, context.doubleConstants, kIntMaximum));
    list->repaint();
    list->SetUsesPlaylists(context.IsUsingPlaylists());
    list->SetFeaturedIconOffset(GetIntAttribute("featured-icon-middle-offset-x", &node, predefined,
                                                list->GetFeaturedIconOffset(), context.doubleConstants, kIntMaximum));
    list->SetBuildContext(&context);
    return list.release();
}

} // namespace

void RegisterListWidgetCreators()
{
    DeclarativeUI::RegisterWidgetCreator("presetbrowserresultlist", CreatePresetBrowserResultList);
    DeclarativeUI::RegisterWidgetCreator("presetbrowserresultlistheader", CreatePresetBrowserResultListHeader);
    DeclarativeUI::RegisterWidgetCreator(
        "droppresetcomponent", [](UIBuilder& builder, const Node& node, const std::string& title) {
            return DropPresetComponent::Create(node, title, builder.GetContext()).release();
        });
    DeclarativeUI::RegisterWidgetCreator("sclist", CreateSCList);
    DeclarativeUI::RegisterWidgetCreator("dynalist",
                                         [](UIBuilder& builder, const Node& node, const std::string& title) {
                                             return DynaList::Create(node, title, builder.GetContext());
                                         });
    DeclarativeUI::RegisterWidgetCreator(
        "filedroptarget", [](UIBuilder& builder, const Node& node, const std::string& title) {
            return new DeclarativeUI::FileDropTarget(
                title, DeclarativeUI::ReadFileDropTargetAttributes(node, builder.GetContext()));
        });
    DeclarativeUI::RegisterWidgetCreator("draggable_slot",
                                         [](UIBuilder& builder, const Node& node, const std::string& title) {
                                             return DraggableSlot::Create(node, title, builder.GetContext());
                                         });
    DeclarativeUI::RegisterWidgetCreator(
        "midiassignmentresultlist", [](UIBuilder& builder, const Node& node, const std::string& title) {
            SShared& context = builder.GetContext();
            const ResultListStyle style = ResultListStyle::InitFromXML(node, context);
            const MidiAssignmentListAttributes attributes = MidiAssignmentListAttributes::Read(node, context);
            BasicMidiAssignmentManager* midi = builder.GetMidiAssignmentManager();
            auto* list = new MidiAssignmentResultList(title, style, builder.GetPresetManager(), midi, midi,
                                                      GeneratorOf(builder), attributes);
            list->context = &context;
            return list;
        });
    DeclarativeUI::RegisterWidgetCreator(
        "midiassignmentresultlistheader", [](UIBuilder& builder, const Node& node, const std::string& title) {
            return new MidiAssignmentResultListHeader(title, ResultListStyle::InitFromXML(node, builder.GetContext()));
        });
    // Only a build in the standard mode has the MIDI configuration menu.
    DeclarativeUI::RegisterWidgetCreator(
        "toolbar_midiconfig", [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
            SShared& context = builder.GetContext();
            if (context.modeWord != 0)
                return nullptr;
            const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
            const XmlAttribute* extension = GetAttribute("extension", &node, style);
            BasicMidiAssignmentManager* midi = builder.GetMidiAssignmentManager();
            auto* toolbar = new TarvelToolbarMidiConfig(
                title, midi, midi,
                extension != nullptr ? context.ExpandConstants(std::string(ValueOf(*extension))) : std::string(),
                GeneratorOf(builder));
            toolbar->context = &context;
            return toolbar;
        });
    DeclarativeUI::RegisterWidgetCreator("draggable_slot_container",
                                         [](UIBuilder& builder, const Node& node, const std::string& title) {
                                             return DraggableSlotContainer::Create(node, title, builder.GetContext());
                                         });
}

} // namespace Tarvel::JuceTarvelLib
