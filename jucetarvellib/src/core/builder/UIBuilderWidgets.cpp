// The widget factory: a description element's tag to a new widget, through the tag table,
// else the slider factory and then the program's own tags.
#include <array>
#include <memory>

#include "core/builder/UIBuilder.h"
#include "core/builder/WidgetTagTable.h"
#include "core/component/SmartComponent.h"
#include "core/widgets/IWindowResizer.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

namespace
{

// Catalogue entries of the products whose builders create their widgets through the fallback
// creator instead of the program's own tags.
constexpr std::array<int32_t, 9> kFallbackInstrumentIndices{47, 71, 77, 78, 82, 84, 86, 96, 101};

} // namespace

SmartComponent* UIBuilder::CreateWidget(const XmlNode& node, const std::string& tag, const std::string& title,
                                        bool& buildChildren)
{
    if (const WidgetTagRow* row = FindWidgetTag(tag))
    {
        const WidgetCreator& creator = GetWidgetCreator(*row);
        if (!creator)
            THROW_TARVEL_EXCEPTION("Widget tag " + tag + " (" + std::string(row->className) +
                                   ") has no creator in this program");
        std::unique_ptr<SmartComponent> widget(creator(*this, node, title));
        if (widget == nullptr)
            return nullptr;
        if ((row->flags & kOwnChildren) != 0)
            buildChildren = false;
        if ((row->flags & kResizer) != 0)
            if (auto* resizer = dynamic_cast<IWindowResizer*>(widget.get()))
                AddWindowResizer(resizer);
        return widget.release();
    }

    SmartComponent* slider = nullptr;
    if (CreateSlider(slider, node, tag))
    {
        buildChildren = false;
        return slider;
    }
    const int32_t index = m_instrumentName.empty() ? 0 : m_context.instrumentIndex;
    if (std::find(kFallbackInstrumentIndices.begin(), kFallbackInstrumentIndices.end(), index) !=
        kFallbackInstrumentIndices.end())
        return CreateFallbackComponent(node, title, buildChildren);
    return CreateComponent(node, title);
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
