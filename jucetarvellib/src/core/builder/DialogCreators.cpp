// The dialog tags and their creators: a dialog reads its window settings from its node.
#include "core/builder/DialogCreators.h"

#include <climits>
#include <memory>
#include <string>

#include "CException.h"
#include "XmlTools.h"
#include "core/builder/UIBuilder.h"
#include "core/dialogs/OkCancelDialog.h"
#include "core/dialogs/TarvelDialog.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/view/BaseView.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

namespace
{

// The parent darkening under a dialog with "darkening-parent".
constexpr juce::uint32 kDarkening = 0x80000000u;

int DialogCreatorsParseDecimal(std::string_view text, std::string_view name, const std::string& component)
{
    const std::string value(text);
    try
    {
        size_t used = 0;
        const long long parsed = std::stoll(value, &used, 10);
        if (parsed >= INT32_MIN && parsed <= INT32_MAX)
            return static_cast<int>(parsed);
    }
    catch (const std::exception&)
    {
    }
    THROW_TARVEL_EXCEPTION(component + ": attribute " + std::string(name) + " is not a number: " + value);
}

} // namespace

SmartComponent* TarvelDialog::Create(DeclarativeUI::UIBuilder& builder, const rapidxml::xml_node<>& node,
                                     const std::string& name)
{
    DeclarativeUI::SShared& context = builder.GetContext();
    const std::string windowTitle = GetRequiredAttribute("window-title", &node, {});
    auto dialog = std::make_unique<TarvelDialog>(name, 0, 0, builder.GetHostView(), true);
    dialog->title = windowTitle;
    if (const XmlAttribute* padding = FindAttribute(node, "padding-w"))
        dialog->fieldPadding = DialogCreatorsParseDecimal(ValueOf(*padding), "padding-w", name);
    if (const XmlAttribute* length = FindAttribute(node, "edit-length"))
        dialog->maxTextLength = DialogCreatorsParseDecimal(ValueOf(*length), "edit-length", name);
    if (const XmlAttribute* darkening = FindAttribute(node, "darkening-parent"))
        dialog->m_panel.SetBackgroundColour(juce::Colour(
            ReadNodeAttribute(darkening, NameOf(node), context.doubleConstants) ? kDarkening : 0x00FFFFFFu));
    if (const XmlAttribute* modalAttribute = FindAttribute(node, "modal"))
        dialog->modal = ReadNodeAttribute(modalAttribute, NameOf(node), context.doubleConstants);
    return dialog.release();
}

std::vector<std::pair<std::string_view, DeclarativeUI::WidgetCreator>> DialogWidgetCreators()
{
    return {{"dialog", TarvelDialog::Create}, {"okcanceldialog", OkCancelDialog::Create}};
}

} // namespace Tarvel::JuceTarvelLib
