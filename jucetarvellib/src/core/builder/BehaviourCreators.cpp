/*
 * Binds nine action tags to their classes through one template, so that the entries differ only in
 * class and tag. Behaviours are built later, when a stored creator is called with a builder, a
 * node and a title.
 */
#include "core/builder/BehaviourCreators.h"

#include "core/actions/converters/DiscreteConstantConverter.h"
#include "core/actions/converters/DiscreteParamConverter.h"
#include "core/actions/converters/DiscreteSignalConverter.h"
#include "core/actions/dispatch/DataDispatcher.h"
#include "core/actions/dispatch/MouseDispatcher.h"
#include "core/actions/dispatch/MultiComponentListener.h"
#include "core/actions/dispatch/SignalDispatcher.h"
#include "core/actions/positioning/Positionner.h"
#include "core/actions/positioning/RelativePositionner.h"
#include "core/builder/ActionTagTable.h"
#include "core/builder/UIBuilder.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

namespace
{

// Behaviour needs a static Create(node, title, context). The tag must match a row of the action
// table letter for letter: for any other, RegisterActionCreator stores nothing and answers false,
// and that answer is not looked at here.
template <typename Behaviour>
void Register(std::string_view tag)
{
    RegisterActionCreator(tag, [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) {
        return static_cast<ISmartComponentListener*>(Behaviour::Create(node, title, builder.GetContext()));
    });
}

} // namespace

void RegisterBehaviourActionCreators()
{
    // A plain bool is enough because registration happens on the message thread only.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    Register<SignalDispatcher>("signal_dispatcher");
    Register<DataDispatcher>("data_dispatcher");
    Register<DiscreteSignalConverter>("discrete_signal_converter");
    Register<DiscreteParamConverter>("discrete_param_converter");
    Register<DiscreteConstantConverter>("discrete_constant_converter");
    Register<MouseDispatcher>("mouse_dispatcher");
    Register<MultiComponentListener>("multicomponentlistener");
    Register<Positionner>("positionner");
    Register<RelativePositionner>("relative-positionner");
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
