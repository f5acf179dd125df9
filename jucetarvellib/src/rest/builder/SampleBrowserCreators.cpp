/*
 * Registers creators that build the sample bank lists, sample lists, folder explorer, sample
 * browsers and sample loader from their XML tags. The creators pass the node, the title and the
 * builder's context to the widget's own Create function and do nothing more, so reading attributes
 * is left to the widgets. The Create functions come in two kinds: the lists and the explorer are
 * returned directly, while the browsers and the loader come in an owning pointer that has to be
 * released. In both cases the creator's result is a raw pointer.
 */
#include "rest/builder/SampleBrowserCreators.h"

#include "rest/SampleBrowser/SampleBankList.h"
#include "rest/SampleBrowser/SampleBrowser.h"
#include "rest/SampleBrowser/NewSampleBrowser.h"
#include "rest/Samples/SampleLoader.h"
#include "rest/SampleBrowser/NewSampleBankList.h"
#include "rest/SampleBrowser/NewSampleList.h"
#include "rest/SampleBrowser/SampleFolderExplorer.h"
#include "rest/SampleBrowser/SampleList.h"
#include "core/builder/UIBuilder.h"
#include "core/builder/WidgetTagTable.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::UIBuilder;
using Node = rapidxml::xml_node<>;

// The lambdas hold no state and refer to nothing outside their arguments, so they can be stored
// and called for different builders. The tags must be spelled as in the widget tag table, which is
// where registration looks for their rows.
void RegisterSampleBrowserCreators()
{
    DeclarativeUI::RegisterWidgetCreator("samplebanklist",
                                         [](UIBuilder& builder, const Node& node, const std::string& title) {
                                             // The result of Create is passed on unchanged, with
                                             // no release; the same holds for the other three
                                             // lists and the explorer.
                                             return SampleBankList::Create(node, title, builder.GetContext());
                                         });
    DeclarativeUI::RegisterWidgetCreator("samplelist",
                                         [](UIBuilder& builder, const Node& node, const std::string& title) {
                                             return SampleList::Create(node, title, builder.GetContext());
                                         });
    DeclarativeUI::RegisterWidgetCreator("newsamplebanklist",
                                         [](UIBuilder& builder, const Node& node, const std::string& title) {
                                             // The older and newer lists have separate tags and
                                             // classes, so a description chooses between them by
                                             // tag alone.
                                             return NewSampleBankList::Create(node, title, builder.GetContext());
                                         });
    DeclarativeUI::RegisterWidgetCreator("newsamplelist",
                                         [](UIBuilder& builder, const Node& node, const std::string& title) {
                                             return NewSampleList::Create(node, title, builder.GetContext());
                                         });
    DeclarativeUI::RegisterWidgetCreator("samplefolderexplorer",
                                         [](UIBuilder& builder, const Node& node, const std::string& title) {
                                             return SampleFolderExplorer::Create(node, title, builder.GetContext());
                                         });
    DeclarativeUI::RegisterWidgetCreator("samplebrowser",
                                         [](UIBuilder& builder, const Node& node, const std::string& title) {
                                             // Create gives an owning pointer here. Without
                                             // release the browser would be destroyed when the
                                             // lambda returns, and the caller would get a dangling
                                             // pointer.
                                             return SampleBrowser::Create(node, title, builder.GetContext()).release();
                                         });
    DeclarativeUI::RegisterWidgetCreator(
        "newsamplebrowser", [](UIBuilder& builder, const Node& node, const std::string& title) {
            return NewSampleBrowser::Create(node, title, builder.GetContext()).release();
        });
    DeclarativeUI::RegisterWidgetCreator("sampleloader",
                                         [](UIBuilder& builder, const Node& node, const std::string& title) {
                                             // Follows the browsers' pattern, not the lists': the
                                             // owning pointer is released to the caller.
                                             return SampleLoader::Create(node, title, builder.GetContext()).release();
                                         });
}

} // namespace Tarvel::JuceTarvelLib
