#include "rest/builder/ZirazRollCreators.h"

#include "core/builder/CreatorGenerator.h"
#include "core/builder/UIBuilder.h"
#include "language/description/XMLUtils.h"
#include "rest/widgets/zirazroll/FreeVelocityRoll.h"
#include "rest/widgets/zirazroll/FreeZirazRoll.h"
#include "rest/widgets/zirazroll/FreeZirazRollRangeDisplay.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

void AddZirazRollCreators(const WidgetCreatorSetter& set)
{
    set("freepianoroll", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return FreeZirazRoll<1024>::Create(node, name, builder.GetContext(), GeneratorOf(builder)).release();
    });
    set("freevelocityroll", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return FreeVelocityRoll<1024>::Create(node, name, builder.GetContext(), GeneratorOf(builder)).release();
    });
    set("freepianoroll-rangedisplay",
        [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
            return FreeZirazRollRangeDisplay<1024>::Create(node, name, builder.GetContext()).release();
        });
}

} // namespace Tarvel::JuceTarvelLib
