#pragma once

// The gallery's window content: the start page (resources/gallery/start.xml), whose buttons
// "Open <id>" open each family's page into its "Page View", built by a builder of its own from
// resources/gallery/<id>.xml over the instrument's parameters. Opening another page lets the
// previous one go with its builder.
//
// Thread: the message thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host/GalleryMidiLearn.h"
#include "host/GalleryPresetManager.h"
#include "core/view/BaseView.h"
#include "core/view/ViewComp.h"

namespace Tarvel::JuceTarvelLib
{
class ISamplesManager;
class TutorialAction;
namespace TutoEditor
{
class TutoEditorWindow;
}
namespace SoundDesignManager
{
class SoundDesignerWindow;
}
} // namespace Tarvel::JuceTarvelLib

namespace Tarvel::Gallery
{

class GalleryBuilder;
class GalleryMidiInput;
class GalleryStore;
class InstrumentParameters;

namespace Detail
{
// Built before the base view, which is handed the root.
struct GalleryViewRoot
{
    JuceTarvelLib::DeclarativeUI::ViewComp viewComp{"Gallery"};
};
} // namespace Detail

class GalleryView : private Detail::GalleryViewRoot, public JuceTarvelLib::DeclarativeUI::BaseView
{
public:
    static constexpr std::string_view kPageViewName = "Page View";
    // A page's toggle that switches the MIDI learn mode.
    static constexpr std::string_view kMidiLearnButtonName = "MIDI Learn Button";
    // A page's button that opens the debug tool window over the page.
    static constexpr std::string_view kDebugToolsButtonName = "Debug Tools Button";
    // A page's hidden button that tells every parameter's views again when pressed, for the
    // actions that write without notification (a block swap, an A/B switch) to press.
    static constexpr std::string_view kRefreshViewsButtonName = "Refresh Views Button";
    // A page's button that opens the tutorial editor on the page's tour.
    static constexpr std::string_view kTutorialEditorButtonName = "Tutorial Editor Button";
    // A page's tutorial action and the editor's zone overlay.
    static constexpr std::string_view kTutorialActionName = "Tutorial";
    static constexpr std::string_view kZoneSelectionName = "Tuto Zones";
    // A page's button that opens the sound-design window over the library.
    static constexpr std::string_view kSoundDesignButtonName = "Open Sound Design Button";

    explicit GalleryView(InstrumentParameters& parameters);
    ~GalleryView() override;

    // Builds the start page; false (with the error panel showing why) when it fails.
    bool BuildStartPage();
    // Opens the family's page; false when there is no such page or its description fails.
    bool OpenPage(std::string_view id);
    // Renders the tree through OpenGL from now on, when the machine's OpenGL allows it.
    void AttachOpenGLContext() { viewComp.AttachToParentGLContext(); }
    // The samples manager the pages' sample widgets use (not owned); set before the start page.
    void SetSamplesManager(JuceTarvelLib::ISamplesManager* manager) { m_samplesManager = manager; }
    // Called with the page's id each time a page opens and builds.
    std::function<void(const std::string&)> onPageOpened;
    // The id of the page shown; empty on the start page alone.
    const std::string& CurrentPage() const { return m_currentPage; }
    // Whether the page shown names the parameter in its description (a view of it); false on
    // the start page alone.
    bool PageShowsParameter(std::string_view name) const;
    // Builds the shown page again from its description (the debug tools' "Rebuild"); its debug
    // tool window opens again, where it was, over the new page.
    bool Rebuild() override;

    // Runs quit at once, or, while the tutorial editor holds unsaved edits, after asking
    // whether to save them (Save, Discard, Cancel); a save that fails quits nothing.
    void QuitAfterAsking(std::function<void()> quit);

private:
    void ClosePage();
    // Opens the debug tool window over the page shown (its builder's components).
    void OpenDebugTools();
    // The page's tutorial action; null when it has none.
    JuceTarvelLib::TutorialAction* PageTutorialAction() const;
    // Points the page's tutorial action at the gallery's own copy of the tours.
    void UseDataFolderTutorials();
    // Opens the tutorial editor over the page, on its first tour.
    void OpenTutorialEditor();
    void CloseTutorialEditor();
    void CloseSoundDesigner();

    InstrumentParameters& m_parameters;
    GalleryPresetManager m_presetManager;
    GalleryMidiLearn m_midiLearn;
    std::unique_ptr<GalleryMidiInput> m_midiInput;
    std::unique_ptr<GalleryStore> m_store;
    // The sound-design window of the page that opened it; it closes with the page.
    std::unique_ptr<JuceTarvelLib::SoundDesignManager::SoundDesignerWindow> m_soundDesigner;
    std::unique_ptr<GalleryBuilder> m_startBuilder;
    std::unique_ptr<GalleryBuilder> m_pageBuilder;
    // Goes before the page builder whose components it edits.
    std::unique_ptr<JuceTarvelLib::TutoEditor::TutoEditorWindow> m_tutorialEditor;
    std::string m_currentPage;
    std::string m_pageDescription; // the text of the shown page's description
    JuceTarvelLib::ISamplesManager* m_samplesManager = nullptr;
};

} // namespace Tarvel::Gallery
