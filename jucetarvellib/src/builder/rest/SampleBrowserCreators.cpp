/*
 * Registers the sample-related tags: bank lists, sample lists, the folder explorer, the browsers
 * and the loader. Every creator makes the same call, a static Create with node, title and the
 * builder's context, and none needs the preset manager or a generator. They differ in how Create
 * hands over the widget: the lists and the explorer return a pointer that is passed straight on,
 * while the browsers and the loader return an owning object that must be released.
 */
#include "builder/rest/SampleBrowserCreators.h"

#include "SampleBrowser/SampleBankList.h"
#include "SampleBrowser/SampleBrowser.h"
#include "SampleBrowser/NewSampleBrowser.h"
#include "Samples/SampleLoader.h"
#include "SampleBrowser/NewSampleBankList.h"
#include "SampleBrowser/NewSampleList.h"
#include "SampleBrowser/SampleFolderExplorer.h"
#include "SampleBrowser/SampleList.h"
#include "builder/UIBuilder.h"
#include "builder/WidgetTagTable.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::UIBuilder;
using Node = rapidxml::xml_node<>;

// Nothing is built during this call; the lambdas capture no state and work from the builder they
// are given later, so one registration serves several builders.
void RegisterSampleBrowserCreators()
{
    DeclarativeUI::RegisterWidgetCreator("samplebanklist",
                                         [](UIBuilder& builder, const Node& node, const std::string& title) {
                                             // There is no release here because Create's result
                                             // already converts to the creator's return type.
                                             return SampleBankList::Create(node, title, builder.GetContext());
                                         });
    DeclarativeUI::RegisterWidgetCreator("samplelist",
                                         [](UIBuilder& builder, const Node& node, const std::string& title) {
                                             return SampleList::Create(node, title, builder.GetContext());
                                         });
    // The older and newer lists have separate tags and classes, so registering this one leaves
    // samplebanklist in place and an interface chooses by the tag it writes.
    DeclarativeUI::RegisterWidgetCreator("newsamplebanklist",
                                         [](UIBuilder& builder, const Node& node, const std::string& title) {
                                             return NewSampleBankList::Create(node, title, builder.GetContext());
                                         });
    DeclarativeUI::RegisterWidgetCreator("newsamplelist",
                                         [](UIBuilder& builder, const Node& node, const std::string& title) {
                                             return NewSampleList::Create(node, title, builder.GetContext());
                                         });
    DeclarativeUI::RegisterWidgetCreator("samplefolderexplorer",
                                         [](UIBuilder& builder, const Node& node, const std::string& title) {
                                             // As with the lists, the pointer is forwarded
                                             // unchanged, and the caller of the creator is the one
                                             // to take charge of it.
                                             return SampleFolderExplorer::Create(node, title, builder.GetContext());
                                         });
    DeclarativeUI::RegisterWidgetCreator("samplebrowser",
                                         [](UIBuilder& builder, const Node& node, const std::string& title) {
                                             // Without release, the temporary owner would destroy
                                             // the browser at the end of this statement and the
                                             // caller would receive a dangling pointer.
                                             return SampleBrowser::Create(node, title, builder.GetContext()).release();
                                         });
    DeclarativeUI::RegisterWidgetCreator(
        "newsamplebrowser", [](UIBuilder& builder, const Node& node, const std::string& title) {
            return NewSampleBrowser::Create(node, title, builder.GetContext()).release();
        });
    DeclarativeUI::RegisterWidgetCreator("sampleloader",
                                         [](UIBuilder& builder, const Node& node, const std::string& title) {
                                             // The loader follows the ownership pattern of the two
                                             // browsers, not that of the lists.
                                             return SampleLoader::Create(node, title, builder.GetContext()).release();
                                         });
}

} // namespace Tarvel::JuceTarvelLib
