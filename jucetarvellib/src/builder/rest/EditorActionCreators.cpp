// The creators of the editors' actions. Each action reads its own node; the factory hands it
// the build context.
#include "builder/rest/EditorActionCreators.h"

#include "actions/blocks/ParamBlockModifier.h"
#include "actions/blocks/ParamBlockSelector.h"
#include "actions/blocks/ParamCopier.h"
#include "actions/envelope/EnvelopePanelManagers.h"
#include "actions/envelope/MouseBoundsScroll.h"
#include "actions/envelope/MultiEnvAutoZoom.h"
#include "actions/presets/LocalPresetManager.h"
#include "actions/presets/MiniPresetManager.h"
#include "builder/ActionTagTable.h"
#include "builder/UIBuilder.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{
// Makes the creator for an action whose static Create takes just node, title and context. An
// action that also needs the preset manager gets its own lambda in RegisterEditorActionCreators.
template <class Action>
DeclarativeUI::ActionCreator EditorActionCreator()
{
    // The lambda captures nothing: the action's class is fixed by the template argument, so the
    // creator depends on no local state and can outlive this call.
    return [](DeclarativeUI::UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) {
        // The cast requires Action to be related to ISmartComponentListener at compile time, and
        // adjusts the address if that base is not the first one.
        return static_cast<DeclarativeUI::ISmartComponentListener*>(Action::Create(node, title, builder.GetContext()));
    };
}
} // namespace

void RegisterEditorActionCreators()
{
    using DeclarativeUI::ISmartComponentListener;
    using DeclarativeUI::RegisterActionCreator;
    using DeclarativeUI::UIBuilder;
    // Instantiating the template here needs the full definition of the class, hence the include
    // for each action.
    RegisterActionCreator("envelopepanelmanager", EditorActionCreator<EnvelopePanelManager>());
    RegisterActionCreator("msegpanelmanager", EditorActionCreator<MsegPanelManager>());
    RegisterActionCreator("env_tabbed_group", EditorActionCreator<EnvelopeTabbedGroup>());
    RegisterActionCreator(
        "mini_preset_manager", [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) {
            // CreateImpl takes the context before the preset manager, the reverse of
            // LocalPresetManager::Create below. The manager is fetched when the action is built,
            // not when it is registered.
            return static_cast<ISmartComponentListener*>(
                MiniPresetManager::CreateImpl(node, title, builder.GetContext(), builder.GetPresetManager()));
        });
    RegisterActionCreator("param_copier", EditorActionCreator<ParamCopier>());
    RegisterActionCreator("param_block_selector", EditorActionCreator<ParamBlockSelector>());
    RegisterActionCreator("param_block_modifier", EditorActionCreator<ParamBlockModifier>());
    RegisterActionCreator(
        "localpresetmanager", [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) {
            // The manager pointer is passed on untested, so whether it may be null is for Create
            // to settle.
            return static_cast<ISmartComponentListener*>(
                LocalPresetManager::Create(node, title, builder.GetPresetManager(), builder.GetContext()));
        });
    RegisterActionCreator("mouseboundsscroll", EditorActionCreator<MouseBoundsScroll>());
    RegisterActionCreator("multienvautozoom", EditorActionCreator<MultiEnvAutoZoom>());
}

} // namespace Tarvel::JuceTarvelLib
