// The plain knob, fader and joystick tags and their creators.
#include "core/builder/KnobWidgetCreators.h"

#include <stdexcept>

#include "CException.h"

#include "core/builder/UIBuilder.h"
#include "core/builder/WidgetTagTable.h"
#include "core/widgets/knobs/DoubleSlider.h"
#include "core/widgets/knobs/HoverableSlider.h"
#include "core/widgets/knobs/Joystick.h"
#include "core/widgets/knobs/OpenGLSlider.h"
#include "core/widgets/knobs/Slider.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;
using DeclarativeUI::UIBuilder;
using Node = rapidxml::xml_node<>;

namespace
{

// Runs a creator so that its error names the element it was built from; the integer parse's
// standard exceptions become description errors too, which the builder reports.
template <class Create>
SmartComponent* Named(const std::string& title, Create&& create)
{
    try
    {
        return create().release();
    }
    catch (const std::logic_error& error)
    {
        throw CException(title + ": " + error.what(), TARVEL_SOURCE_FILE_NAME, __LINE__);
    }
    catch (const CException& error)
    {
        throw CException(title + ": " + error.what(), TARVEL_SOURCE_FILE_NAME, __LINE__);
    }
}

} // namespace

void RegisterKnobWidgetCreators()
{
    const auto slider = [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
        return Named(title, [&] {
            return Slider::Create(node, title, builder.GetContext(), builder.GetMidiAssignmentManager());
        });
    };
    DeclarativeUI::RegisterWidgetCreator("knob", slider);
    DeclarativeUI::RegisterWidgetCreator("fader", slider);
    const auto doubleSlider = [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
        return Named(title, [&] {
            return DoubleSlider::Create(node, title, builder.GetContext(), builder.GetMidiAssignmentManager());
        });
    };
    DeclarativeUI::RegisterWidgetCreator("double_knob", doubleSlider);
    DeclarativeUI::RegisterWidgetCreator("double_fader", doubleSlider);
    DeclarativeUI::RegisterWidgetCreator(
        "hoverable_knob", [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
            return Named(title, [&] {
                return HoverableSlider::Create(node, title, builder.GetContext(), builder.GetMidiAssignmentManager());
            });
        });
    DeclarativeUI::RegisterWidgetCreator(
        "opengl_knob", [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
            return Named(title, [&] {
                return OpenGLSlider::Create(node, title, builder.GetContext(), builder.GetMidiAssignmentManager());
            });
        });
    DeclarativeUI::RegisterWidgetCreator(
        "joystick", [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
            return Named(title, [&] {
                return Joystick::Create(node, title, builder.GetContext(), builder.GetMidiAssignmentManager());
            });
        });
}

} // namespace Tarvel::JuceTarvelLib
