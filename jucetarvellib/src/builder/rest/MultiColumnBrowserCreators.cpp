/*
 * Registers the widgets of the multi-column browser, from the items and separators to the list
 * container, the file browser, the toolbar and the dispatcher. The creators are independent: none
 * looks up a widget made by another, so their order here does not matter. Each passes its node,
 * title and the builder's shared context to a static Create, and only the toolbar also receives
 * the preset manager.
 */
#include "builder/rest/MultiColumnBrowserCreators.h"

#include "MultiColumnBrowser/MCBBrowserItem.h"
#include "MultiColumnBrowser/MCBBrowserListContainer.h"
#include "MultiColumnBrowser/MCBDispatcher.h"
#include "MultiColumnBrowser/MCBFileBrowser.h"
#include "MultiColumnBrowser/MCBSeparator.h"
#include "MultiColumnBrowser/MCBToolbarBrowser.h"
#include "builder/UIBuilder.h"
#include "builder/WidgetTagTable.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::UIBuilder;
using Node = rapidxml::xml_node<>;

// Must have run before a builder meets one of these tags, since this is where the tags get their
// creators.
void RegisterMultiColumnBrowserCreators()
{
    DeclarativeUI::RegisterWidgetCreator("MCBBrowsertextitem",
                                         [](UIBuilder& builder, const Node& node, const std::string& title) {
                                             // Create's result is returned directly, without
                                             // release. Should Create come to return a unique_ptr,
                                             // this line would need a release call to compile.
                                             return MCBBrowserItem::Create(node, title, builder.GetContext());
                                         });
    DeclarativeUI::RegisterWidgetCreator("MCBBrowserlistcontainer",
                                         [](UIBuilder& builder, const Node& node, const std::string& title) {
                                             return MCBBrowserListContainer::Create(node, title, builder.GetContext());
                                         });
    DeclarativeUI::RegisterWidgetCreator("MCBFileBrowser",
                                         [](UIBuilder& builder, const Node& node, const std::string& title) {
                                             return MCBFileBrowser::Create(node, title, builder.GetContext());
                                         });
    // This tag comes from a named constant instead of a literal, so code that uses the same
    // constant stays in step if the spelling changes.
    DeclarativeUI::RegisterWidgetCreator(
        DeclarativeUI::kMCBToolbarBrowserTag, [](UIBuilder& builder, const Node& node, const std::string& title) {
            // The manager is read from the builder at build time and may differ from one builder
            // to the next, so it must not be captured at registration.
            return MCBToolbarBrowser::Create(node, title, builder.GetContext(), builder.GetPresetManager());
        });
    DeclarativeUI::RegisterWidgetCreator("MCBItemseparator",
                                         [](UIBuilder& builder, const Node& node, const std::string& title) {
                                             return MCBSeparator::Create(node, title, builder.GetContext());
                                         });
    DeclarativeUI::RegisterWidgetCreator("MCBDispatcher",
                                         [](UIBuilder& builder, const Node& node, const std::string& title) {
                                             return MCBDispatcher::Create(node, title, builder.GetContext());
                                         });
}

} // namespace Tarvel::JuceTarvelLib
