/*
 * Registers the preset save popup and the browsers for local presets. What each creator takes from
 * the builder depends on the class: the popup needs the preset manager, two browsers need the
 * generator, and the plain combobox browser needs only the context. All of them end by releasing a
 * unique owner to the caller.
 */
#include "builder/rest/SavePopupCreators.h"

#include "builder/CreatorGenerator.h"
#include "builder/UIBuilder.h"
#include "builder/WidgetTagTable.h"
#include "presetbrowser/save/PresetSavePopup.h"
#include "widgets/localpresets/LocalPresetComboboxBrowser.h"
#include "widgets/localpresets/MsegPresetBrowser.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::UIBuilder;
using Node = rapidxml::xml_node<>;

void RegisterSavePopupCreators()
{
    DeclarativeUI::RegisterWidgetCreator(
        "preset-save-popup", [](UIBuilder& builder, const Node& node, const std::string& title) {
            return PresetSavePopup::Create(node, title, builder.GetPresetManager(), builder.GetContext()).release();
        });
    DeclarativeUI::RegisterWidgetCreator(
        "msegpresetbrowser", [](UIBuilder& builder, const Node& node, const std::string& title) {
            // The generator is derived from the builder passed in, so the widget is tied to that
            // builder's interface.
            return MsegPresetBrowser::Create(node, title, builder.GetContext(), DeclarativeUI::GeneratorOf(builder))
                .release();
        });
    DeclarativeUI::RegisterWidgetCreator("localpresetcombobrowser",
                                         [](UIBuilder& builder, const Node& node, const std::string& title) {
                                             // This class is built in two steps, construction and
                                             // then ReadAttributes. The unique_ptr covers the gap,
                                             // so a throw while reading does not leak the browser.
                                             auto browser = std::make_unique<LocalPresetComboboxBrowser>(title);
                                             browser->ReadAttributes(node, builder.GetContext());
                                             return browser.release();
                                         });
    DeclarativeUI::RegisterWidgetCreator(
        "localpresetcombobrowser_controlled", [](UIBuilder& builder, const Node& node, const std::string& title) {
            // The controlled variant does both steps inside Create and additionally takes the
            // generator.
            return LocalPresetComboboxBrowserControlled::Create(node, title, builder.GetContext(),
                                                                DeclarativeUI::GeneratorOf(builder))
                .release();
        });
}

} // namespace Tarvel::JuceTarvelLib
