/*
 * Fills the slots of five action tags with creators; no action is built until one of these is
 * called. Three tags share a template that only forwards to the class's Create, while the other
 * two have a step of their own. Calling the function again puts these creators back over whatever
 * was registered for the tags in between.
 */
#include "core/builder/AnimationActionCreators.h"

#include "CException.h"
#include "core/actions/animation/Animation.h"
#include "core/actions/animation/ComponentAnimator.h"
#include "core/actions/animation/FunctionGenerator.h"
#include "core/actions/animation/KnobMover.h"
#include "core/actions/animation/MultipleStepComponentAnimator.h"
#include "core/builder/ActionTagTable.h"
#include "core/builder/UIBuilder.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// Action needs a static Create taking node, title and context, in that order, and returning a
// pointer that casts to ISmartComponentListener.
template <class Action>
ActionCreator AnimationActionCreator()
{
    return [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) {
        return static_cast<ISmartComponentListener*>(Action::Create(node, title, builder.GetContext()));
    };
}
} // namespace

void RegisterAnimationActionCreators()
{
    RegisterActionCreator(
        "component-animator", [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) {
            ComponentAnimator* animator = ComponentAnimator::Create(node, title, builder.GetContext());
            // The same object goes to the builder as a layout and to the caller as an action.
            builder.AddLayout(animator);
            return static_cast<ISmartComponentListener*>(animator);
        });
    RegisterActionCreator(kMultipleStepComponentAnimatorTag, AnimationActionCreator<MultipleStepComponentAnimator>());
    RegisterActionCreator(
        "animation", [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) {
            SShared& context = builder.GetContext();
            const std::string name = GetRequiredAttribute("component", &node, {});
            // The target is looked up by name at creation, so the component must already be in the
            // context when its animation is created; otherwise this throws.
            const auto found = context.components.find(name);
            if (found == context.components.end())
                THROW_TARVEL_EXCEPTION("The component " + name + " has not been found.");
            return static_cast<ISmartComponentListener*>(Animation::Create(node, title, found->second, context));
        });
    RegisterActionCreator("function-generator", AnimationActionCreator<FunctionGenerator>());
    RegisterActionCreator("knob-mover", AnimationActionCreator<KnobMover>());
}

} // namespace Tarvel::JuceTarvelLib
