// The keyboard and range selector, file navigator and log view tags and their creators.
#include "rest/builder/SelectorWidgetCreators.h"

#include "core/builder/UIBuilder.h"
#include "core/builder/WidgetTagTable.h"
#include "rest/widgets/displays/LoggerOutputView.h"
#include "rest/widgets/files/FileNavigator.h"
#include "rest/widgets/selectors/KeyboardSelector.h"
#include "rest/widgets/selectors/RangeSelector.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;
using DeclarativeUI::UIBuilder;
using Node = rapidxml::xml_node<>;

// RegisterRestFamiliesWithBuilder calls this along with the other families. Three of the four
// creators leave all attribute reading to the widget's Create; the log view is built by hand.
void RegisterSelectorWidgetCreators()
{
    DeclarativeUI::RegisterWidgetCreator(
        "keyboardselector", [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
            // Create returns an owning pointer; release hands the widget to the caller, who
            // becomes responsible for deleting it.
            return KeyboardSelector::Create(node, title, builder.GetContext()).release();
        });
    DeclarativeUI::RegisterWidgetCreator(
        "rangeselector", [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
            return RangeSelector::Create(node, title, builder.GetContext()).release();
        });
    DeclarativeUI::RegisterWidgetCreator(
        "file_navigator", [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
            return FileNavigator::Create(node, title, builder.GetContext()).release();
        });
    // Builder and node are unnamed, so the log view is made from its title alone and attributes on
    // its tag are not read here.
    DeclarativeUI::RegisterWidgetCreator("logger_output",
                                         [](UIBuilder&, const Node&, const std::string& title) -> SmartComponent* {
                                             auto view = std::make_unique<LoggerOutputView>(title);
                                             // A separate step after construction: a
                                             // LoggerOutputView made elsewhere is not attached by
                                             // this creator and needs the same call.
                                             view->AttachToLogger();
                                             return view.release();
                                         });
}

} // namespace Tarvel::JuceTarvelLib
