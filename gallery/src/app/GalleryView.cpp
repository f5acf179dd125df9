/*
 * Shows the start page and, inside its "Page View", one family page at a time. A button's signal
 * reaches a named slot, which posts a message; the message then closes the old page, builds the
 * new one and connects its optional buttons. The start page must be built first, since its tree
 * holds the component each page is built into. The preset manager, MIDI learn and parameters are
 * shared by successive pages, while the tutorial editor and sound-design window end with the page.
 */
#include "app/GalleryView.h"

#include <fstream>
#include <iterator>

#include <chrono>
#include <optional>
#include <span>

#include "CLog.h"
#include "Resources.h"
#include "app/GalleryBuilder.h"
#include "app/GalleryPages.h"
#include "host/InstrumentParameters.h"
#include "host/GalleryMidiInput.h"
#include "host/GalleryTutorials.h"
#include "rest/tutoeditor/TutoEditorWindow.h"
#include "rest/tutorials/TutoZoneSelection.h"
#include "rest/tutorials/TutorialAction.h"
#include "host/GalleryStore.h"
#include "core/component/SmartComponent.h"
#include "language/signals/Signals.h"
#include "rest/sounddesign/SoundDesignerWindow.h"
#include "core/widgets/windows/SampleMissingPopup.h"

namespace Tarvel::Gallery
{

using namespace JuceTarvelLib::DeclarativeUI;

namespace
{

// The description's full path in the resources; empty when it is missing.
std::string GalleryViewDescriptionPath(const std::string& name)
{
    const std::string file = "gallery/" + name + ".xml";
    std::string folder;
    // FindFile gives the folder separately, so the caller gets the folder followed by
    // "gallery/<name>.xml".
    if (!Resources::GetInstance()->FindFile(file, folder))
        return {};
    return folder + file;
}

// Runs a build; on a failure, error gets the description's error (or the builder's).
bool GalleryViewBuild(UIBuilder& builder, const std::string& path, std::string& error)
{
    // Callers fill error beforehand with a missing-file text, for the case where this function is
    // not run at all. Once a build starts, that text no longer applies.
    error.clear();
    try
    {
        if (builder.BuildUI(path))
            return true;
        error = builder.GetLastError();
    }
    catch (const std::exception& exception)
    {
        error = exception.what();
    }
    // The builder may fail without a message; the error panel still needs something to show.
    if (error.empty())
        error = "The build of " + path + " failed";
    CLog::Log("gui", CLog::Error, "Gallery build failed: ", error);
    return false;
}

} // namespace

// The slots registered here are what the buttons are later connected to by name, in BuildStartPage
// and OpenPage, so a slot name changed here must change there too.
GalleryView::GalleryView(InstrumentParameters& parameters)
    : BaseView(&viewComp)
    , m_parameters(parameters)
    , m_presetManager(parameters)
    , m_midiLearn(parameters)
{
    JUCE_ASSERT_MESSAGE_THREAD
    viewComp.SetHostView(this);
    // The previews a widget opens are built by builders of their own over the same parameters.
    m_presetManager.makeBuilder = [this](SmartComponent* root) -> UIBuilder* {
        // The new builder is handed to whoever called makeBuilder; the view keeps no pointer to
        // it.
        return new GalleryBuilder(root, m_parameters, &m_presetManager, &m_midiLearn);
    };
    for (const GalleryPage& page : GalleryPages())
    {
        const std::string id(page.id);
        // Page "eq2" gets the slot "Open_eq2". The id is copied into the slot and again into the
        // message, and the SafePointer turns null if the view is deleted before the message runs.
        RegisterSlot<void()>("Open_" + id, [this, id] {
            // Not from inside the button's own mouse event: the page it sits beside is rebuilt.
            juce::Component::SafePointer<GalleryView> self(this);
            juce::MessageManager::callAsync([self, id] {
                if (self != nullptr)
                    self->OpenPage(id);
            });
        });
    }
    // Runs within the signal itself, unlike the slots around it, which wait for the message loop.
    RegisterSlot<void()>("RefreshParameterViews", [this] { m_parameters.NotifyAllViews(); });
    RegisterSlot<void()>("Open_TutorialEditor", [this] {
        juce::Component::SafePointer<GalleryView> self(this);
        juce::MessageManager::callAsync([self] {
            if (self != nullptr)
                self->OpenTutorialEditor();
        });
    });
    RegisterSlot<void()>("Open_DebugTools", [this] {
        juce::Component::SafePointer<GalleryView> self(this);
        juce::MessageManager::callAsync([self] {
            if (self != nullptr)
                self->OpenDebugTools();
        });
    });
    RegisterSlot<void()>("Open_SoundDesign", [this] {
        juce::Component::SafePointer<GalleryView> self(this);
        juce::MessageManager::callAsync([self] {
            // By the time the message runs the view may be gone, and without an open library there
            // is nothing for the window to work on.
            if (self == nullptr || !self->m_presetManager.IsLibraryOpen())
                return;
            JuceTarvelLib::SoundDesignManager::SoundDesignerWindow::Open(&self->m_presetManager, self->m_soundDesigner);
            if (self->m_soundDesigner == nullptr)
                return;
            // Switched on only once a window exists; CloseSoundDesigner switches it off again.
            self->m_presetManager.SetSoundDesignMode(true);
            self->m_soundDesigner->onClose = [view = self.getComponent()] { view->CloseSoundDesigner(); };
        });
    });
}

// The page goes first because its builder may be using the store as preset manager and its
// components sit in the start page's tree. The store and the start builder can follow only after
// that.
GalleryView::~GalleryView()
{
    JUCE_ASSERT_MESSAGE_THREAD
    ClosePage();
    m_store.reset();
    m_startBuilder.reset();
    // The root lives in the other base class, which is destroyed after BaseView, so it is detached
    // here while both still exist.
    removeChildComponent(&viewComp);
}

bool GalleryView::BuildStartPage()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const std::string path = GalleryViewDescriptionPath("start");
    // No MIDI learn is passed, so controls on the start page itself are not learnable.
    m_startBuilder = std::make_unique<GalleryBuilder>(&viewComp, m_parameters, &m_presetManager);
    // Handed over before the build, so a samples manager set later does not reach the start page's
    // builder.
    m_startBuilder->GetContext().samplesManager = m_samplesManager;
    SetBuilder(m_startBuilder.get());
    m_startBuilder->SetHostView(this);
    std::string error = "No gallery/start.xml in the resources";
    // An empty path skips the build and leaves the missing-file text in error.
    if (path.empty() || !GalleryViewBuild(*m_startBuilder, path, error))
    {
        ShowGuiLoadingError(error);
        return false;
    }
    SetGuiLoaded(true);
    for (const GalleryPage& page : GalleryPages())
    {
        // Pages that follow another are reached from that page's own button, which OpenPage
        // connects.
        if (!page.follows.empty())
            continue;
        const std::string id(page.id);
        SmartComponent* button = m_startBuilder->FindComponent("Open " + id);
        if (button == nullptr)
        {
            // A missing button costs only its own page: the warning is logged and the start page
            // still counts as built.
            CLog::Log("gui", CLog::Warning, "The start page has no button \"Open " + id + "\"");
            continue;
        }
        SignalConnector(button, this).ConnectSignalToSlot("MouseDownVoid", "Open_" + id);
    }
    // The view's size as a host asks for it, which the window resizer buttons grow from.
    viewComp.SetSize(viewComp.getWidth(), viewComp.getHeight());
    setSize(viewComp.getWidth(), viewComp.getHeight());
    return true;
}

// Replaces the page shown. The id must not view m_currentPage, because ClosePage empties that
// string while the id is still needed; Rebuild passes a copy for this reason.
bool GalleryView::OpenPage(std::string_view id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const GalleryPage* page = FindGalleryPage(id);
    SmartComponent* pageView =
        m_startBuilder != nullptr ? m_startBuilder->FindComponent(std::string(kPageViewName)) : nullptr;
    // Checked before ClosePage, so an unknown id leaves the page shown as it was.
    if (page == nullptr || pageView == nullptr)
        return false;
    const auto started = std::chrono::steady_clock::now();
    // Both pages use the same "Page View", so the old components and their builder must be gone
    // before the new builder starts on it.
    ClosePage();
    // A library that cannot be opened (a full disk) is the reason its page shows nothing.
    std::string closedLibrary;
    // A library that does not open does not stop the build. Its message is kept and, if the build
    // fails as well, is shown in place of the build's error.
    if (page->presetLibrary && !m_presetManager.OpenLibrary({}, &closedLibrary))
    {
        closedLibrary = "The preset library could not be opened: " + closedLibrary;
        CLog::Log("gui", CLog::Error, closedLibrary);
    }
    if (page->midiInput)
    {
        // Made on the first page that needs it and kept when that page closes. The result of Open
        // is ignored, so the page also builds without a MIDI input.
        if (m_midiInput == nullptr)
            m_midiInput = std::make_unique<GalleryMidiInput>(m_midiLearn);
        (void)m_midiInput->Open();
    }
    JuceTarvelLib::IPresetManager* presetManager = &m_presetManager;
    if (page->soundStore)
    {
        // The store too is made once and reused by later openings. If it does not open, the page
        // is built over the plain preset manager.
        if (m_store == nullptr)
            m_store = std::make_unique<GalleryStore>(m_presetManager, m_parameters);
        if (m_store->Open())
            presetManager = m_store.get();
        else
            CLog::Log("gui", CLog::Error, "The sound store could not be opened");
    }
    // A description's components node sets its root's bounds: the page keeps its place.
    const juce::Point<int> position = pageView->getPosition();
    const std::string path = GalleryViewDescriptionPath(std::string(id));
    m_pageBuilder = std::make_unique<GalleryBuilder>(pageView, m_parameters, presetManager, &m_midiLearn);
    m_pageBuilder->GetContext().samplesManager = m_samplesManager;
    m_pageBuilder->SetHostView(this);
    std::string error = "No gallery/" + std::string(id) + ".xml in the resources";
    const bool built = !path.empty() && GalleryViewBuild(*m_pageBuilder, path, error);
    // Put back after a failed build as well, since a build that stops halfway may already have
    // moved the root.
    pageView->setTopLeftPosition(position);
    // The buttons from here on are optional: a page without one simply skips the connection, and
    // after a failed build none is looked up.
    if (SmartComponent* learn = built ? m_pageBuilder->FindComponent(std::string(kMidiLearnButtonName)) : nullptr)
        SignalConnector(learn, &m_midiLearn).ConnectSignalToSlot("ToggleStatus", GalleryMidiLearn::kLearnModeSlot);
    if (SmartComponent* tools = built ? m_pageBuilder->FindComponent(std::string(kDebugToolsButtonName)) : nullptr)
        SignalConnector(tools, this).ConnectSignalToSlot("MouseDownVoid", "Open_DebugTools");
    if (SmartComponent* refresh = built ? m_pageBuilder->FindComponent(std::string(kRefreshViewsButtonName)) : nullptr)
        SignalConnector(refresh, this).ConnectSignalToSlot("MouseDownVoid", "RefreshParameterViews");
    if (SmartComponent* editor = built ? m_pageBuilder->FindComponent(std::string(kTutorialEditorButtonName)) : nullptr)
        SignalConnector(editor, this).ConnectSignalToSlot("MouseDownVoid", "Open_TutorialEditor");
    if (built)
        UseDataFolderTutorials();
    // Some editors draw their values only once they are told them, as after an engine's sync.
    if (built)
        m_parameters.NotifyViewsOnOpen();
    // A page's missing-samples popup hears the instrument's samples manager.
    if (auto* missing = built && m_samplesManager != nullptr
                            ? dynamic_cast<JuceTarvelLib::SampleMissingPopup*>(
                                  m_pageBuilder->FindComponent(JuceTarvelLib::SampleMissingPopup::kName))
                            : nullptr)
        missing->SamplesManagerReplaced(nullptr, m_samplesManager);
    // A page's buttons to the pages that follow it.
    for (const GalleryPage& other : built ? GalleryPages() : std::span<const GalleryPage>())
        if (SmartComponent* button = m_pageBuilder->FindComponent("Open " + std::string(other.id)))
            SignalConnector(button, this).ConnectSignalToSlot("MouseDownVoid", "Open_" + std::string(other.id));
    // The button is connected only when the page's table entry sets soundDesign; the name alone is
    // not enough.
    if (SmartComponent* open =
            built && page->soundDesign ? m_pageBuilder->FindComponent(std::string(kSoundDesignButtonName)) : nullptr)
        SignalConnector(open, this).ConnectSignalToSlot("MouseDownVoid", "Open_SoundDesign");
    // The store lists its packs once its page shows.
    if (GalleryStoreController* store =
            built && page->soundStore && m_store != nullptr ? m_store->Controller() : nullptr)
        store->SetStoreOpened(true);
    // Recorded for a failed page too. With the builder also kept, Rebuild can try the same page
    // again after its description has been corrected.
    m_currentPage = std::string(id);
    m_pageDescription.clear();
    if (built)
    {
        // Read again as plain text for PageShowsParameter. After a failed build the text stays
        // empty, so that method answers false.
        std::ifstream file(path, std::ios::binary);
        m_pageDescription.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // The welcome component belongs to the start page and is hidden by the first page opened, even
    // one that failed to build.
    if (SmartComponent* welcome = m_startBuilder->FindComponent("Welcome"))
        welcome->setVisible(false);
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
    // Whole milliseconds, rounded down: 2750 microseconds are logged as 2 ms.
    CLog::Log("gui", CLog::Notice,
              "Page \"" + std::string(id) + (built ? "\" opened in " : "\" failed after ") +
                  std::to_string(micros / 1000) + " ms");
    // A page that builds clears the error panel of one that did not.
    if (built)
        SetGuiLoaded(true);
    else
        ShowGuiLoadingError(closedLibrary.empty() ? error : closedLibrary);
    repaint();
    // Called last, when the page is connected and CurrentPage already gives its id.
    if (built && onPageOpened)
        onPageOpened(m_currentPage);
    return built;
}

void GalleryView::OpenDebugTools()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_pageBuilder == nullptr)
        return;
    m_pageBuilder->OpenDebugWindow();
    // The window can be null even after the call that opens it, so it is tested before use.
    if (juce::DocumentWindow* window = m_pageBuilder->GetDebugToolWindow())
        window->toFront(true);
}

bool GalleryView::Rebuild()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_currentPage.empty() || m_pageBuilder == nullptr)
        return false;
    // Stays empty when no tool window is open, and then none is opened over the new page. The
    // bounds are read before OpenPage, which destroys the builder that gives access to the window.
    std::optional<juce::Rectangle<int>> toolBounds;
    if (juce::DocumentWindow* window = m_pageBuilder->GetDebugToolWindow())
        toolBounds = window->getBounds();
    // A copy, because OpenPage clears m_currentPage on its way.
    const std::string id = m_currentPage;
    const bool built = OpenPage(id);
    if (built && toolBounds && m_pageBuilder != nullptr)
    {
        m_pageBuilder->OpenDebugWindow();
        if (juce::DocumentWindow* window = m_pageBuilder->GetDebugToolWindow())
            window->setBounds(*toolBounds);
    }
    return built;
}

JuceTarvelLib::TutorialAction* GalleryView::PageTutorialAction() const
{
    if (m_pageBuilder == nullptr)
        return nullptr;
    const auto& actions = m_pageBuilder->GetContext().actions;
    const auto found = actions.find(std::string(kTutorialActionName));
    // An action of another type under the same name also gives null.
    return found != actions.end() ? dynamic_cast<JuceTarvelLib::TutorialAction*>(found->second) : nullptr;
}

void GalleryView::UseDataFolderTutorials()
{
    JuceTarvelLib::TutorialAction* action = PageTutorialAction();
    const std::string folder = GalleryTutorialsFolder();
    if (action == nullptr || folder.empty())
        return;
    std::string error;
    // Copies out of the folder the action still points at, so this has to come before tutosFolder
    // is changed. On a failure the action keeps its first folder, and the page still has its
    // tours.
    if (!CopyShippedTutorials(action->tutosFolder, folder, error))
    {
        CLog::Log("gui", CLog::Error, "The gallery's tutorials could not be copied: ", error);
        return;
    }
    action->tutosFolder = folder;
    // Changing the folder alone does not replace the tours already loaded.
    action->ReloadTutos(m_pageBuilder->GetContext());
}

void GalleryView::OpenTutorialEditor()
{
    JUCE_ASSERT_MESSAGE_THREAD
    JuceTarvelLib::TutorialAction* action = PageTutorialAction();
    // One editor at a time: a second press brings the open one to the front, and a page without a
    // tutorial action opens nothing.
    if (m_tutorialEditor != nullptr || action == nullptr)
    {
        if (m_tutorialEditor != nullptr)
            m_tutorialEditor->toFront(true);
        return;
    }
    // Null when the page has no such overlay; the editor is opened all the same.
    auto* zones =
        dynamic_cast<JuceTarvelLib::TutoZoneSelection*>(m_pageBuilder->FindComponent(std::string(kZoneSelectionName)));
    juce::Component::SafePointer<GalleryView> self(this);
    m_tutorialEditor = JuceTarvelLib::TutoEditor::TutoEditorWindow::Open(&m_presetManager, action, zones,
                                                                         &m_pageBuilder->GetContext(), false, [self] {
                                                                             // After the click that closes it.
                                                                             juce::MessageManager::callAsync([self] {
                                                                                 // The view may have been deleted, or the editor
                                                                                 // closed with its page, before this runs;
                                                                                 // CloseTutorialEditor returns at once when no editor
                                                                                 // is left.
                                                                                 if (self != nullptr)
                                                                                     self->CloseTutorialEditor();
                                                                             });
                                                                         });
    if (m_tutorialEditor == nullptr)
        return;
    // The page's components answer the editor's picks from now on.
    m_pageBuilder->SetTutorialEditor(&m_tutorialEditor->controller);
    // Opened by name, taking the first in the action's own list.
    if (!action->tutorials.empty())
        m_tutorialEditor->content.toolbar.OpenTutorial(action->tutorials.front().name);
}

void GalleryView::QuitAfterAsking(std::function<void()> quit)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_tutorialEditor == nullptr || !m_tutorialEditor->controller.HasUnsavedEdits())
    {
        quit();
        return;
    }
    juce::Component::SafePointer<GalleryView> self(this);
    // Returns at once, and the answer arrives later through the callback, which holds quit until
    // then.
    juce::AlertWindow::showAsync(juce::MessageBoxOptions()
                                     .withIconType(juce::MessageBoxIconType::QuestionIcon)
                                     .withTitle("Unsaved tutorial")
                                     .withMessage("The tutorial has changes that are not saved. Save them?")
                                     .withButton("Save")
                                     .withButton("Discard")
                                     .withButton("Cancel")
                                     .withAssociatedComponent(this),
                                 [self, quit = std::move(quit)](int answer) {
                                     // Save 1, Discard 2, Cancel 0.
                                     if (self == nullptr || answer == 0)
                                         return;
                                     // The editor may have closed while the question was up; then
                                     // there is nothing to save and the quit goes ahead.
                                     if (answer == 1 && self->m_tutorialEditor != nullptr)
                                     {
                                         self->m_tutorialEditor->content.toolbar.SaveAndShow();
                                         // Edits still unsaved after the save mean it did not
                                         // succeed, so the program stays open and the work is
                                         // kept.
                                         if (self->m_tutorialEditor->controller.HasUnsavedEdits())
                                             return; // the editor's title says why
                                     }
                                     quit();
                                 });
}

void GalleryView::CloseTutorialEditor()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_tutorialEditor == nullptr)
        return;
    // The builder holds a pointer to the editor's controller, so it is cleared before the editor
    // is destroyed.
    if (m_pageBuilder != nullptr)
        m_pageBuilder->SetTutorialEditor(nullptr);
    m_tutorialEditor.reset();
}

// Also runs from ClosePage when no window is open; the reset then does nothing and the mode is
// simply set to off.
void GalleryView::CloseSoundDesigner()
{
    m_soundDesigner.reset();
    m_presetManager.SetSoundDesignMode(false);
}

bool GalleryView::PageShowsParameter(std::string_view name) const
{
    // The quotes make the whole name match: "Filter 1" is not found in a description that holds
    // only "Filter 1 Cutoff". It is a plain text search, so the quoted name counts wherever it
    // stands.
    return !m_pageDescription.empty() && m_pageDescription.find("\"" + std::string(name) + "\"") != std::string::npos;
}

void GalleryView::ClosePage()
{
    // The learn mode and the sound-design window are a page's: they end with the page.
    m_midiLearn.SetMidiLearnMode(false);
    // Both windows close before the builder is reset: the editor works on the page's components
    // and context. This happens even without a page, ahead of the test below.
    CloseTutorialEditor();
    CloseSoundDesigner();
    if (m_pageBuilder == nullptr)
        return;
    // The store is told while its page still exists, and only if it was open.
    if (GalleryStoreController* store = m_store != nullptr ? m_store->Controller() : nullptr; store != nullptr)
        if (store->storeOpen)
            store->SetStoreOpened(false);
    // Fetched before the reset, since the builder is what gives access to it. The component itself
    // belongs to the start page and stays for the next page.
    SmartComponent* pageView = m_pageBuilder->GetRootComponent();
    m_pageBuilder.reset();
    pageView->DeleteAllSmartChildren();
    // Deletes the children the call above left. A JUCE component removes itself from its parent
    // when deleted, so the count falls by one each time and the loop ends.
    while (pageView->getNumChildComponents() > 0)
        delete pageView->getChildComponent(pageView->getNumChildComponents() - 1);
    m_currentPage.clear();
}

} // namespace Tarvel::Gallery
