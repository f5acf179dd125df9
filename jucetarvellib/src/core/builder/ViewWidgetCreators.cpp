/*
 * Gives two view widgets their creators in the tag table. Both widgets are built from the title
 * alone; the builder and the node are ignored.
 */
#include "core/builder/ViewWidgetCreators.h"

#include "core/builder/WidgetTagTable.h"
#include "core/component/OpenGLRenderedSmartComponent.h"
#include "core/component/BlurableComponent.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

// Both tags have rows in the table, so the results of the registrations are not read.
void RegisterViewWidgetCreators()
{
    RegisterWidgetCreator("opengl-smartcomponent",
                          [](UIBuilder&, const rapidxml::xml_node<>&, const std::string& title) {
                              return static_cast<SmartComponent*>(new OpenGLRenderedSmartComponent(title));
                          });
    RegisterWidgetCreator("blurable-component", [](UIBuilder&, const rapidxml::xml_node<>&, const std::string& title) {
        return static_cast<SmartComponent*>(new BlurableComponent(title));
    });
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
