// The creators of the editors' actions. Each action reads its own node; the factory hands it
// the build context.
#include "rest/builder/EditorActionCreators.h"

#include "rest/actions/blocks/ParamBlockModifier.h"
#include "rest/actions/blocks/ParamBlockSelector.h"
#include "rest/actions/blocks/ParamCopier.h"
#include "rest/actions/envelope/EnvelopePanelManagers.h"
#include "rest/actions/envelope/MouseBoundsScroll.h"
#include "rest/actions/envelope/MultiEnvAutoZoom.h"
#include "rest/actions/presets/LocalPresetManager.h"
#include "rest/actions/presets/MiniPresetManager.h"
#include "core/builder/ActionTagTable.h"
#include "core/builder/UIBuilder.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{
// Covers the actions whose Create takes just the node, the title and the context. An action that
// needs more from the builder, such as the preset manager, gets its own lambda below.
template <class Action>
DeclarativeUI::ActionCreator EditorActionCreator()
{
    // Nothing is captured, so the creator can be kept and called long after registration; each
    // call makes a new action.
    return [](DeclarativeUI::UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) {
        // The cast fixes the lambda's return type and lets the compiler adjust the address when
        // the listener is not the action's first base.
        return static_cast<DeclarativeUI::ISmartComponentListener*>(Action::Create(node, title, builder.GetContext()));
    };
}
} // namespace

void RegisterEditorActionCreators()
{
    using DeclarativeUI::ISmartComponentListener;
    using DeclarativeUI::RegisterActionCreator;
    using DeclarativeUI::UIBuilder;
    RegisterActionCreator("envelopepanelmanager", EditorActionCreator<EnvelopePanelManager>());
    RegisterActionCreator("msegpanelmanager", EditorActionCreator<MsegPanelManager>());
    RegisterActionCreator("env_tabbed_group", EditorActionCreator<EnvelopeTabbedGroup>());
    RegisterActionCreator(
        "mini_preset_manager", [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) {
            // MiniPresetManager has ISmartComponentListener as its second base, after
            // IViewControlled, so this cast moves the pointer to that base's part of the object.
            // Passing the address on uncast through an untyped pointer would reach the wrong base.
            return static_cast<ISmartComponentListener*>(
                MiniPresetManager::CreateImpl(node, title, builder.GetContext(), builder.GetPresetManager()));
        });
    RegisterActionCreator("param_copier", EditorActionCreator<ParamCopier>());
    RegisterActionCreator("param_block_selector", EditorActionCreator<ParamBlockSelector>());
    RegisterActionCreator("param_block_modifier", EditorActionCreator<ParamBlockModifier>());
    RegisterActionCreator(
        "localpresetmanager", [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) {
            // Here the preset manager comes before the context, the reverse of the order in
            // MiniPresetManager::CreateImpl.
            return static_cast<ISmartComponentListener*>(
                LocalPresetManager::Create(node, title, builder.GetPresetManager(), builder.GetContext()));
        });
    RegisterActionCreator("mouseboundsscroll", EditorActionCreator<MouseBoundsScroll>());
    RegisterActionCreator("multienvautozoom", EditorActionCreator<MultiEnvAutoZoom>());
}

} // namespace Tarvel::JuceTarvelLib
