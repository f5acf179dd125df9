/*
 * Registers creators for two container-like tags that need nothing but a title: builder and node
 * are ignored, so no attribute is read here.
 */
#include "builder/ViewWidgetCreators.h"

#include "builder/WidgetTagTable.h"
#include "component/OpenGLRenderedSmartComponent.h"
#include "component/BlurableComponent.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

void RegisterViewWidgetCreators()
{
    RegisterWidgetCreator("opengl-smartcomponent",
                          [](UIBuilder&, const rapidxml::xml_node<>&, const std::string& title) {
                              // The cast fixes the lambda's return type to the SmartComponent
                              // base; the caller receives ownership of the new object.
                              return static_cast<SmartComponent*>(new OpenGLRenderedSmartComponent(title));
                          });
    RegisterWidgetCreator("blurable-component", [](UIBuilder&, const rapidxml::xml_node<>&, const std::string& title) {
        return static_cast<SmartComponent*>(new BlurableComponent(title));
    });
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
