/*
 * Hands the setter one function for each of the preset browser's filter panel tags. All follow one
 * path: the function runs when its node is built, gives the node, the title and the builder's
 * context to the panel's Create, and releases the result to the caller. No parameter generator or
 * preset manager is passed, so the context is the panels' one link to the rest of the interface at
 * creation.
 */
#include "rest/builder/FilterPanelCreators.h"

#include "core/builder/UIBuilder.h"
#include "language/description/XMLUtils.h"
#include "rest/presetbrowser/filters/SmartFilledBank.h"
#include "rest/presetbrowser/filters/SmartFilledTypes.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

// The setter is used only during this call, and the lambdas capture nothing, so they stay valid
// after it returns.
void AddFilterPanelCreators(const WidgetCreatorSetter& set)
{
    set("simplefilledcomponent",
        [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
            // If Create throws, no raw pointer exists yet and nothing has to be freed here.
            return SimpleFilledComponent::Create(node, name, builder.GetContext()).release();
        });
    set("smartfilledcomponent",
        [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
            return SmartFilledComponent::Create(node, name, builder.GetContext()).release();
        });
    set("editablesmartfilledcomponent",
        [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
            return EditableSmartFilledComponent::Create(node, name, builder.GetContext()).release();
        });
    set("smartfilledicon", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return SmartFilledIcon::Create(node, name, builder.GetContext()).release();
    });
    set("smartfilledbanklist", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return SmartFilledBankList::Create(node, name, builder.GetContext()).release();
    });
    set("smartfilledbankimage",
        [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
            return SmartFilledBankImage::Create(node, name, builder.GetContext()).release();
        });
    set("smartfilledtypes", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return SmartFilledTypes::Create(node, name, builder.GetContext()).release();
    });
    set("smartfilledwithimage",
        [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
            return SmartFilledWithImage::Create(node, name, builder.GetContext()).release();
        });
}

} // namespace Tarvel::JuceTarvelLib
