#include "rest/builder/MultiColumnBrowserCreators.h"

#include "rest/MultiColumnBrowser/MCBBrowserItem.h"
#include "rest/MultiColumnBrowser/MCBBrowserListContainer.h"
#include "rest/MultiColumnBrowser/MCBDispatcher.h"
#include "rest/MultiColumnBrowser/MCBFileBrowser.h"
#include "rest/MultiColumnBrowser/MCBSeparator.h"
#include "rest/MultiColumnBrowser/MCBToolbarBrowser.h"
#include "core/builder/UIBuilder.h"
#include "core/builder/WidgetTagTable.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::UIBuilder;
using Node = rapidxml::xml_node<>;

void RegisterMultiColumnBrowserCreators()
{
    DeclarativeUI::RegisterWidgetCreator("MCBBrowsertextitem",
                                         [](UIBuilder& builder, const Node& node, const std::string& title) {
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
    DeclarativeUI::RegisterWidgetCreator(
        DeclarativeUI::kMCBToolbarBrowserTag, [](UIBuilder& builder, const Node& node, const std::string& title) {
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
