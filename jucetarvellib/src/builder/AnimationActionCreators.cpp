/*
 * Registers the two animation tags with functions that build their actions from an XML node, a
 * title and the builder's context. Nothing is created until a registered function is called, and
 * each one returns its action as a listener pointer.
 */
#include "builder/AnimationActionCreators.h"

#include "actions/animation/ComponentAnimator.h"
#include "actions/animation/MultipleStepComponentAnimator.h"
#include "builder/ActionTagTable.h"
#include "builder/UIBuilder.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// Serves actions whose static Create takes node, title and context and that need no further step.
template <class Action>
ActionCreator Creator()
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
            // This animator must also be known to the builder as a layout, which is why it does
            // not use the generic creator.
            builder.AddLayout(animator);
            return static_cast<ISmartComponentListener*>(animator);
        });
    RegisterActionCreator(kMultipleStepComponentAnimatorTag, Creator<MultipleStepComponentAnimator>());
}

} // namespace Tarvel::JuceTarvelLib
