/*
 * Registers creators for the preset save popup, the MSEG preset browser and the two local preset
 * combobox browsers. They differ in what they take from the builder: the save popup needs the
 * preset manager, the MSEG browser and the controlled combobox need a generator made from the
 * builder, and the plain combobox needs only the context.
 */
#include "rest/builder/SavePopupCreators.h"

#include "core/builder/CreatorGenerator.h"
#include "core/builder/UIBuilder.h"
#include "core/builder/WidgetTagTable.h"
#include "rest/presetsave/PresetSavePopup.h"
#include "rest/localpresets/LocalPresetComboboxBrowser.h"
#include "rest/localpresets/MsegPresetBrowser.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::UIBuilder;
using Node = rapidxml::xml_node<>;

void RegisterSavePopupCreators()
{
    DeclarativeUI::RegisterWidgetCreator(
        "preset-save-popup", [](UIBuilder& builder, const Node& node, const std::string& title) {
            // The manager is passed as the pointer the builder holds, with no null check at this
            // point.
            return PresetSavePopup::Create(node, title, builder.GetPresetManager(), builder.GetContext()).release();
        });
    DeclarativeUI::RegisterWidgetCreator(
        "msegpresetbrowser", [](UIBuilder& builder, const Node& node, const std::string& title) {
            // GeneratorOf wraps the builder, giving the browser a generator argument besides its
            // own node and context.
            return MsegPresetBrowser::Create(node, title, builder.GetContext(), DeclarativeUI::GeneratorOf(builder))
                .release();
        });
    DeclarativeUI::RegisterWidgetCreator("localpresetcombobrowser",
                                         [](UIBuilder& builder, const Node& node, const std::string& title) {
                                             // Built in two steps, constructor and then
                                             // attributes. The unique_ptr owns the browser in
                                             // between, so an exception while reading attributes
                                             // doesn't leak it.
                                             auto browser = std::make_unique<LocalPresetComboboxBrowser>(title);
                                             browser->ReadAttributes(node, builder.GetContext());
                                             return browser.release();
                                         });
    DeclarativeUI::RegisterWidgetCreator(
        "localpresetcombobrowser_controlled", [](UIBuilder& builder, const Node& node, const std::string& title) {
            // Unlike the plain combobox, this variant goes through its own Create, which receives
            // the node and a generator together.
            return LocalPresetComboboxBrowserControlled::Create(node, title, builder.GetContext(),
                                                                DeclarativeUI::GeneratorOf(builder))
                .release();
        });
}

} // namespace Tarvel::JuceTarvelLib
