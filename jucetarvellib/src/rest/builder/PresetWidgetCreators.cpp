/*
 * Registers the creators that turn preset loader, playlist, tag list and preset browser tags into
 * widgets. A creator gets the builder, the XML node and the title, takes the preset manager or
 * browser controller from the builder if the widget needs it, and returns the finished widget as a
 * raw pointer that the caller then owns. Some widgets cannot be made without a preset manager, and
 * their creators throw; others take the manager pointer as it is. The two browser views also
 * depend on the context's mode word.
 */
#include "rest/builder/PresetWidgetCreators.h"

#include "core/builder/UIBuilder.h"
#include "core/builder/WidgetTagTable.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "rest/presetbrowser/playlists/NewPlaylistButton.h"
#include "rest/presetbrowser/playlists/PlaylistComponent.h"
#include "rest/presetbrowser/playlists/PlaylistLivePanel.h"
#include "rest/presetbrowser/playlists/PlaylistsMenu.h"
#include "rest/presetbrowser/tags/TagsListComponent.h"
#include "rest/presetbrowser/views/PresetBrowser.h"
#include "rest/presetbrowser/views/PresetInfoViewer.h"
#include "language/description/XMLUtils.h"
#include "language/description/SShared.h"
#include "core/presets/manager/IPresetManager.h"
#include "rest/presetwidgets/PresetLoaderComponent.h"
#include "rest/presetwidgets/PresetMultiLoaderComponent.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::UIBuilder;
using Node = rapidxml::xml_node<>;

namespace
{

// Turns a missing preset manager into an exception, so callers can use the result, and the
// builder's manager pointer, without a null check of their own.
PresetBrowserController& RequireBrowserController(UIBuilder& builder)
{
    IPresetManager* manager = builder.GetPresetManager();
    if (manager == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    return manager->GetPresetBrowserController();
}

} // namespace

// The lambdas capture nothing and run only when a tag is built, so registration itself needs
// neither a preset manager nor a context.
void RegisterPresetWidgetCreators()
{
    DeclarativeUI::RegisterWidgetCreator(
        "liveplaylistpanel", [](UIBuilder& builder, const Node& node, const std::string& title) {
            // The panel takes the manager by dereference, hence the check. The browser controller
            // itself isn't asked for here, unlike in the playlist creators further down.
            IPresetManager* manager = builder.GetPresetManager();
            if (manager == nullptr)
                throw std::runtime_error("The preset Browser Controller hasn't been created yet");
            return PlaylistLivePanel::Create(node, title, *manager, builder.GetContext()).release();
        });
    DeclarativeUI::RegisterWidgetCreator(
        "liveplaylistcomponent", [](UIBuilder& builder, const Node& node, const std::string& title) {
            // Needs no preset manager, so this tag can be built when the builder has none.
            return PlaylistLiveComponent::Create(node, title, builder.GetContext()).release();
        });
    DeclarativeUI::RegisterWidgetCreator("presetloader", [](UIBuilder& builder, const Node& node,
                                                            const std::string& title) {
        // The manager goes in as a pointer without a check, so it may be null when it reaches the
        // loader.
        return PresetLoaderComponent::Create(node, title, builder.GetPresetManager(), builder.GetContext()).release();
    });
    DeclarativeUI::RegisterWidgetCreator(
        "presetmultiloader", [](UIBuilder& builder, const Node& node, const std::string& title) {
            // Also handed the builder's part index, which the single loader doesn't get.
            return PresetMultiLoaderComponent::Create(node, title, builder.GetPresetManager(), builder.GetContext(),
                                                      builder.GetPartIndex())
                .release();
        });
    // The user's playlists and tags; each needs the browser controller.
    DeclarativeUI::RegisterWidgetCreator(
        "playlistcomponent", [](UIBuilder& builder, const Node& node, const std::string& title) {
            // Fetched before the view is allocated, because the view's constructor takes the
            // playlist controller that belongs to it.
            PresetBrowserController& controller = RequireBrowserController(builder);
            auto view = std::make_unique<PlaylistComponent>(title, controller.GetPlaylistController());
            view->ReadItemAttributes(node, builder.GetContext());
            // The view receives the address of the builder's context, not a copy, so the context
            // has to stay alive as long as the view uses it.
            view->SetBuildContext(&builder.GetContext());
            return view.release();
        });
    DeclarativeUI::RegisterWidgetCreator(
        "playlistsmenu", [](UIBuilder& builder, const Node& node, const std::string& title) {
            PresetBrowserController& controller = RequireBrowserController(builder);
            auto menu =
                std::make_unique<PlaylistsMenu>(title, builder.GetPresetManager(), controller.GetPlaylistController());
            menu->ReadItemAttributes(node, builder.GetContext());
            // Has to be read before the next line, which derives the flag from it.
            menu->icon = Button::GetIconAttribute(node, builder.GetContext());
            // The icon's text alone decides: an icon attribute that yields an empty text gives
            // false, whatever else the icon record holds.
            menu->hasIcon = !menu->icon.text.empty();
            menu->SetBuildContext(&builder.GetContext());
            return menu.release();
        });
    DeclarativeUI::RegisterWidgetCreator(
        "newplaylistbutton", [](UIBuilder& builder, const Node& node, const std::string& title) {
            // Called only for its exception; the result is dropped. Once it has returned, the
            // preset manager is known to be non-null and can be dereferenced on the next line.
            RequireBrowserController(builder);
            return NewPlaylistButton::Create(node, title, *builder.GetPresetManager(), builder.GetContext()).release();
        });
    DeclarativeUI::RegisterWidgetCreator(
        "tagslistcomponent", [](UIBuilder& builder, const Node& node, const std::string& title) {
            // The same guard as for the new playlist button: it must stay ahead of the dereference
            // below.
            RequireBrowserController(builder);
            return TagsListComponent::Create(node, title, *builder.GetPresetManager(), builder.GetContext()).release();
        });
    // The browser views; a build in another product's mode gets plain placeholders.
    DeclarativeUI::RegisterWidgetCreator(
        "presetbrowser",
        [](UIBuilder& builder, const Node&, const std::string& title) -> DeclarativeUI::SmartComponent* {
            // Any non-zero mode word selects the placeholder, which keeps the title but has no
            // browser behaviour. The two branches return different pointer types, which is why the
            // lambda spells out its return type.
            if (builder.GetContext().modeWord != 0)
                return new DeclarativeUI::SmartComponent(title);
            // The node is unnamed in this creator, so attributes on the tag are not read here.
            auto browser = std::make_unique<PresetBrowser>(title, builder.GetPresetManager());
            browser->SetBuildContext(&builder.GetContext());
            return browser.release();
        });
    DeclarativeUI::RegisterWidgetCreator(
        "preset-viewer",
        [](UIBuilder& builder, const Node& node, const std::string& title) -> DeclarativeUI::SmartComponent* {
            DeclarativeUI::SShared& context = builder.GetContext();
            if (context.modeWord != 0)
                return new DeclarativeUI::SmartComponent(title);
            auto viewer = std::make_unique<PresetInfoViewer>(title, builder.GetPresetManager());
            viewer->SetBuildContext(&context);
            // Looks at the node and its style, with true as the default: characteristics are
            // editable unless the description turns that off.
            viewer->characteristicsEditable = GetBoolAttributeOrDefault(
                "editable-characteristics", &node, context.GetNodeStyle(&node), true, context.doubleConstants);
            return viewer.release();
        });
}

} // namespace Tarvel::JuceTarvelLib
