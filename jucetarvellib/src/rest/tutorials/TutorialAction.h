#pragma once

// The tutorial engine, the "tuto_action" of an interface description. It reads every ".xml"
// file below the resources' "gui_xml/tutorials" folder into its tutorials (in name order; a file
// with errors is logged and left out), binds itself once the interface is built to the overlay,
// list, text display, title and main panel named after its title, offers a welcome or
// what-is-new tour once, and runs a tutorial step by step: before a step shows, its preset is
// loaded, its parameter values set and its slot calls made; then the overlay lights its
// components and zones and the text display shows its paragraphs.
//
// Thread: message thread only; signals are emitted synchronously.

#include "TutorialModel.h"
#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"
#include "language/signals/Signals.h"

#include <boost/signals2/signal.hpp>
#include <rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{
class SShared;
}

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SShared;
class IPresetManager;
class MessagePopup;
class MultipleStepComponentAnimator;
class TutoFocusComponent;
class TutoListComponent;
class TutoTextDisplay;
class ZoomableComponent;

class TutorialAction : public DeclarativeUI::ISmartComponentListener,
                       public DeclarativeUI::IViewControlled,
                       public DeclarativeUI::Slots,
                       public DeclarativeUI::Signals
{
public:
    // An action bound to nothing, for the readers alone.
    TutorialAction();
    TutorialAction(const std::string& title, const std::string& listTitle, IPresetManager* presetManager,
                   const std::vector<int32_t>& paramIds, const std::vector<Tutorial>& tutorials, SShared* context,
                   const std::string& tutosFolder, bool hasCategories, const std::string& newsTutoName);
    ~TutorialAction() override;

    // The creator of the "tuto_action" element: reads the tutorial folder and binds the node's
    // "param" (the host name) and every parameter a tutorial sets.
    static TutorialAction* Create(const rapidxml::xml_node<>& node, const std::string& title,
                                  IPresetManager* presetManager, SShared& context);

    using TutoFiles = std::vector<std::pair<std::string, std::string>>; // (name, path)

    // Appends the description files below folder (any depth) not listed yet.
    static void GetTutoFiles(const std::string& folder, TutoFiles& files);
    // Sorts files by name then path and appends every valid tutorial; paramIds gets every
    // parameter a "set" names (also those of tutorials left out), newsTutoName the last
    // tutorial a screen marks as news. Errors a file holds are logged; what the description
    // reader raises (missing required attributes, unknown parameters) leaves as an exception.
    static bool GetTutosAndParams(TutoFiles& files, std::vector<Tutorial>& tutorials, bool& hasCategories,
                                  std::vector<int32_t>& paramIds, std::string& newsTutoName, SShared& context);
    // Reads a "set" element's parameter values and slot calls into the step. Always false.
    static bool ParseSetNode(const rapidxml::xml_node<>& node, std::vector<int32_t>& paramIds, SShared& context,
                             TutorialStep& step);

    // Re-reads the tutorial folder and refills the list; the bound parameters stay.
    void ReloadTutos(SShared& context);
    // The first tutorial of that name; -1 (logged) when none has it.
    int32_t GetTutoIdFromName(const std::string& name) const;
    std::vector<std::string> GetTutoNames() const;
    // The name after a leading number part ("2_Routing" shows "Routing"), else the first part.
    static std::string GetDisplayName(const Tutorial& tutorial);
    // (category, names) in order of first appearance.
    std::vector<std::pair<std::string, std::vector<std::string>>> GetTutosByCategory() const;

    bool LoadTuto(int id);
    bool CloseTuto();
    // 1 the next step, anything else the previous one; the first call after LoadTuto shows step 0.
    bool GoToStep(int direction);
    bool ExecuteAction(const TutorialStep* step);
    void LaunchTutoByName(const std::string& name);
    void LaunchTutoWithWarning(int id);

    // Calls the destination's slot once with the arguments of the value text ("|" between
    // them), through a signal of the slot's signature connected for that one call. True when
    // called, or when the slot's signature is one a step never sends; false (logged) otherwise.
    bool SendPreSignal(const TutorialPreSignal& preSignal);
    // Creates the pre-signal of a signature the first time its name is asked for.
    bool RegisterSignalImpl(const std::string& name) override;
    using DeclarativeUI::IViewControlled::RegisterSignalImpl;

    void onAllGUILoaded() override;
    void UpdateViewFromModel(int32_t id) override;

    const std::string& GetTitle() const { return title; }
    const std::string& GetHelpTutoName() const { return helpTutoName; }
    int32_t GetCurrentTutoIndex() const { return currentTutoIndex; }
    size_t GetCurrentStepIndex() const { return currentStepIndex; }
    bool IsStepShown() const { return currentStep != nullptr; }
    const std::vector<TutorialStep>& GetSteps() const { return steps; }

    SShared* context = nullptr;
    IPresetManager* presetManager = nullptr;

    std::vector<Tutorial> tutorials;
    bool hasCategories = false;
    std::string newsTutoName;
    std::vector<int32_t> paramIds;
    std::string tutosFolder;
    std::string listTitle;

    // Bound by onAllGUILoaded (not owned).
    TutoFocusComponent* focusComponent = nullptr;
    DeclarativeUI::SmartComponent* mainComponent = nullptr;
    TutoListComponent* listComponent = nullptr;
    TutoTextDisplay* textDisplay = nullptr;
    DeclarativeUI::SmartComponent* titleComponent = nullptr;
    ZoomableComponent* textViewport = nullptr;
    std::vector<MultipleStepComponentAnimator*> animators;

    boost::signals2::signal<void(int)> tutoLaunched;
    boost::signals2::signal<void()> tutoLaunchedVoid;
    boost::signals2::signal<void()> tutoHelpLaunched;
    boost::signals2::signal<void()> tutoClosedVoid;

private:
    void RegisterSignalsAndSlots();
    // Loads a step's or a tutorial's preset through the browser controller; false (logged by the
    // caller) when the controller refuses it or there is none.
    bool LoadPreset(const std::string& preset, const char* where);
    void ShowStep(const TutorialStep& step, size_t index);
    void SetAnimatorsDirect(bool direct);
    // The "MessagePopup" of the interface; throws when there is none.
    MessagePopup& RequirePopup(const std::string& name) const;

    std::string title;
    // The running tutorial: its id and a copy of its close step, so that a reload of the list
    // cannot leave the action pointing at another tutorial.
    std::optional<TutorialStep> currentCloseStep;
    std::string currentTutoName;
    std::vector<TutorialStep> steps;
    const TutorialStep* currentStep = nullptr;
    size_t currentStepIndex = 0;
    int32_t currentTutoIndex = -1;
    std::string helpTutoName;

    struct PreSignals;
    std::unique_ptr<PreSignals> m_preSignals;
};

} // namespace Tarvel::JuceTarvelLib
