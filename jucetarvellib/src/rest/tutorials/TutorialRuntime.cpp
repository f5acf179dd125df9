// The tutorial action at run time: creation and reload, binding to the tutorial screens, the
// offer made on start, and the steps of a running tutorial.
#include "TutorialAction.h"

#include "CException.h"
#include "CLog.h"
#include "Resources.h"
#include "TutoFocusComponent.h"
#include "TutoListComponent.h"
#include "XmlTools.h"
#include "core/actions/animation/MultipleStepComponentAnimator.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/AttributeReadLog.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "rest/presettoolbar/BrowserToolbarPreset.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/presets/taxonomy/ProductCatalogue.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/layout/ZoomableComponent.h"
#include "core/widgets/windows/MessagePopup.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <type_traits>

namespace Tarvel::JuceTarvelLib
{
using namespace DeclarativeUI;

namespace
{

#define TUTO_ERROR(streamExpr) TLOG("gui", CLog::Error, "Tutorials - " << streamExpr)

constexpr const char* kWelcomeMessage =
    "Hello! Thank you for installing this Tarvel plugin. Would you like to take a quick tour of some of its features?";
constexpr const char* kNewsMessage = "Hello! This update brings exciting new features and improvements to enhance "
                                     "your musical adventures. \n Would you like a quick tour of the latest features? ";
constexpr const char* kOverrideWarning = "Launching tutorial will override your current preset. Make sure you have "
                                         "saved your modifications before continuing.";

// Gives null both for an unknown name and for a component of another type, so callers have one
// case to test.
template <class T>
T* Lookup(const SShared& context, const std::string& name)
{
    const auto found = context.components.find(name);
    return found != context.components.end() ? dynamic_cast<T*>(found->second) : nullptr;
}

void SwitchPresetLibraryOff(const SShared* context)
{
    if (context != nullptr)
        if (auto* button = Lookup<Button>(*context, "Toolbar_Preset_Lib"))
            button->SetToggleState(false);
}

// The build context's tolerant flag lets required components be missing.
bool Tolerant(const SShared* context)
{
    return context != nullptr && context->tolerant != 0;
}

// "launch-first-time": a boolean, or a ${NAME} constant written as a decimal integer.
bool ReadLaunchFirstTime(const rapidxml::xml_node<>& node, const SShared& context)
{
    const rapidxml::xml_attribute<>* attribute = node.first_attribute("launch-first-time");
    // Noted before the null test, so the read is recorded even when the attribute is absent.
    AttributeReadLog::Note(&node, attribute);
    if (attribute == nullptr)
        return false;
    std::string text(attribute->value(), attribute->value_size());
    // The length test asks for at least one character between the braces: "${}" has three and is
    // left as it is.
    if (text.size() > 3 && text.compare(0, 2, "${") == 0 && text.back() == '}')
    {
        // Cuts off two characters in front and one behind: "${FIRST}" has eight, so five are taken
        // from position 2. An unknown constant leaves the text unchanged for GetBoolAttribute to
        // judge.
        const auto found = context.doubleConstants.find(text.substr(2, text.size() - 3));
        if (found != context.doubleConstants.end())
            text = std::to_string(static_cast<long long>(std::llround(found->second)));
    }
    return GetBoolAttribute(text, "tuto_action", "launch-first-time");
}

} // namespace

// Reads the tutorials and the parameters they use before the action exists, because the base class
// takes the complete id list in its constructor. The result is a plain new object that the caller
// receives.
TutorialAction* TutorialAction::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                       IPresetManager* presetManager, SShared& context)
{
    const std::string folder = Tarvel::Resources::GetInstance()->GetResourcesFolder() + "gui_xml/tutorials";
    const bool launchFirstTime = ReadLaunchFirstTime(node, context);
    // The attribute is only a first default: it is stored when no preference exists yet, so an
    // answer already recorded by onAllGUILoaded isn't overwritten on the next start.
    float stored = 0.0f;
    if (presetManager != nullptr && !presetManager->GetPreferenceFloat("StartTutoOnLaunch", stored))
        presetManager->SetPreferenceFloat("StartTutoOnLaunch", launchFirstTime ? 1.0f : 0.0f, false);
    const std::string listTitle =
        std::string("Explore The ") +
        (PresetTaxonomy::ProductCatalogue[0].category == PresetTaxonomy::Effects ? "Effect" : "Instrument");

    TutoFiles files;
    GetTutoFiles(folder, files);
    std::vector<Tutorial> tutorials;
    std::vector<int32_t> ids;
    bool hasCategories = false;
    std::string newsTutoName;
    GetTutosAndParams(files, tutorials, hasCategories, ids, newsTutoName, context);
    // Sorting has to come first, since std::unique removes only neighbouring duplicates.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());

    // A tolerant build turns a missing parameter into id 0, so that -1 isn't bound.
    int32_t own = GetParametersAttributes(node, title, context, "param").paramId;
    if (Tolerant(&context) && own == -1)
        own = 0;
    // Inserted after the sort to keep it at index 0, where UpdateViewFromModel looks for it: ids
    // 7, 3, 7 with own id 5 become 5, 3, 7.
    ids.insert(ids.begin(), own);
    return new TutorialAction(title, listTitle, presetManager, ids, tutorials, &context, folder, hasCategories,
                              newsTutoName);
}

// Reads the files again and refills the list component. A running tutorial keeps its steps, since
// LoadTuto works on a copy of them.
void TutorialAction::ReloadTutos(SShared& buildContext)
{
    JUCE_ASSERT_MESSAGE_THREAD
    tutorials.clear();
    TutoFiles files;
    GetTutoFiles(tutosFolder, files);
    // The ids read here are dropped: the parameters bound to the action are those given to its
    // constructor.
    std::vector<int32_t> scratch;
    GetTutosAndParams(files, tutorials, hasCategories, scratch, newsTutoName, buildContext);
    if (listComponent != nullptr)
    {
        for (const auto& [category, names] : GetTutosByCategory())
            listComponent->SetCategory(category, names);
        listComponent->Layout();
    }
}

// The names come in the order of the tutorials, so a name's position is the id that LoadTuto
// takes.
std::vector<std::string> TutorialAction::GetTutoNames() const
{
    std::vector<std::string> names;
    for (const Tutorial& tutorial : tutorials)
        names.push_back(tutorial.name);
    return names;
}

// Shows the part of the name that follows a leading number, used in names for ordering: "12_First
// Steps_b" gives "First Steps", while "Mixer_Intro" gives "Mixer".
std::string TutorialAction::GetDisplayName(const Tutorial& tutorial)
{
    std::vector<std::string> parts;
    const std::string& name = tutorial.name;
    for (size_t start = 0; start <= name.size();)
    {
        const size_t end = std::min(name.find('_', start), name.size());
        if (end > start)
            parts.push_back(name.substr(start, end - start));
        start = end + 1;
    }
    // A number alone ("12") or an empty name has no second part: the name is shown whole.
    if (parts.empty())
        return name;
    const std::string& first = parts[0];
    // Parts are never empty, so the first character exists. A sign is skipped, which makes
    // "-3_Echo" count as numbered, whereas a lone "-" has no digit after it and doesn't.
    const size_t digit = first[0] == '-' || first[0] == '+' ? 1 : 0;
    const bool numbered = digit < first.size() && std::isdigit(static_cast<unsigned char>(first[digit])) != 0;
    if (!numbered)
        return parts[0];
    return parts.size() > 1 ? parts[1] : name;
}

// Keeps categories in order of first appearance and tutorials in list order. Tutorials of
// categories A, B, A give A with the first and third, then B with the second.
std::vector<std::pair<std::string, std::vector<std::string>>> TutorialAction::GetTutosByCategory() const
{
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    for (const Tutorial& tutorial : tutorials)
    {
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& entry) { return entry.first == tutorial.category; });
        // The iterator is replaced by the one emplace returns, because growing the vector can
        // invalidate the old one.
        if (group == groups.end())
            group = groups.emplace(groups.end(), tutorial.category, std::vector<std::string>{});
        group->second.push_back(tutorial.name);
    }
    return groups;
}

void TutorialAction::RegisterSignalsAndSlots()
{
    RegisterSignal("TutoLaunched", &tutoLaunched);
    RegisterSignal("TutoLaunchedVoid", &tutoLaunchedVoid);
    RegisterSignal("TutoHelpLaunched", &tutoHelpLaunched);
    RegisterSignal("TutoClosedVoid", &tutoClosedVoid);
    // An unknown help tutorial or one already running is left alone, so a repeated call doesn't
    // start it over from its first step.
    RegisterSlot<void()>("LoadTutoHelp", std::function<void()>([this] {
                             const int32_t id = GetTutoIdFromName(helpTutoName);
                             if (id != -1 && id != currentTutoIndex)
                             {
                                 CloseTuto();
                                 LoadTuto(id);
                             }
                         }));
    // Closes only when the help tutorial is the one running; any other tutorial stays open.
    RegisterSlot<void()>("CloseTutoHelp", std::function<void()>([this] {
                             const int32_t id = GetTutoIdFromName(helpTutoName);
                             if (id != -1 && id == currentTutoIndex)
                                 CloseTuto();
                         }));
    // LoadTuto is what fills currentCloseStep, so this does nothing before a first tutorial has
    // been loaded.
    RegisterSlot<void()>("CloseTuto", std::function<void()>([this] {
                             if (currentCloseStep.has_value())
                                 CloseTuto();
                         }));
}

// Unlike the components bound in onAllGUILoaded, a popup is required even in a tolerant build: a
// missing context, name or matching type throws.
MessagePopup& TutorialAction::RequirePopup(const std::string& name) const
{
    MessagePopup* popup = context != nullptr ? Lookup<MessagePopup>(*context, name) : nullptr;
    if (popup == nullptr)
        throw std::runtime_error("Mandatory component " + name + " not found");
    return *popup;
}

// Binds the screens by name, fills the list and then makes the welcome or news offer if one is
// due. It needs the complete interface, because every lookup goes through the context's finished
// tables.
void TutorialAction::onAllGUILoaded()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (context == nullptr)
        return;
    const bool tolerant = Tolerant(context);
    // The wanted type is deduced from the member itself. In a tolerant build a component that
    // isn't found leaves the member null, which is why the other methods test these pointers
    // before use.
    const auto bind = [&](auto*& member, const std::string& name, const std::string& message) {
        using T = std::remove_pointer_t<std::remove_reference_t<decltype(member)>>;
        member = Lookup<T>(*context, name);
        if (member == nullptr && !tolerant)
            THROW_TARVEL_EXCEPTION(message);
    };
    bind(focusComponent, title + "_Focus", "TutoFocusComponent " + title + "_Focus not found .");
    bind(mainComponent, title + "_Main", "Tuto_ " + title + " not found .");
    bind(listComponent, "Tuto_List", "Tuto_List not found .");
    bind(textDisplay, title + "_TextDisplay", "TutoTextDisplay " + title + "_TextDisplay not found.");
    bind(titleComponent, title + "_Title", "TutoTitle " + title + "_Title not found.");
    bind(textViewport, "Tuto Text Viewport", "Tuto Text Viewport from tuto-gui-generated not found.");

    if (presetManager != nullptr && presetManager->DefersToHost())
        return;
    // Emptied first, so that a second call doesn't list an animator twice.
    animators.clear();
    for (const auto& [name, action] : context->actions)
        if (auto* animator = dynamic_cast<MultipleStepComponentAnimator*>(action))
            animators.push_back(animator);
    ReloadTutos(*context);
    if (focusComponent != nullptr)
        focusComponent->RegisterTopLevelComponents();
    // Without a preset manager the list above is still filled; only the offer is left out, since
    // its preferences can't be read or written.
    if (presetManager == nullptr || presetManager->DefersToHost())
        return;

    // A missing preference counts as 0, which means no welcome but a news offer that hasn't been
    // made yet.
    float startTuto = 0.0f, startNews = 0.0f;
    if (!presetManager->GetPreferenceFloat("StartTutoOnLaunch", startTuto))
        startTuto = 0.0f;
    if (!presetManager->GetPreferenceFloat("StartNewsTuto", startNews))
        startNews = 0.0f;
    // Both can hold at once, and then the welcome wins for the title, the message and the "Yes"
    // button.
    const bool welcome = startTuto > 0.0f && !presetManager->welcomeSuppressed;
    const bool news = !newsTutoName.empty() && static_cast<int>(startNews) != 1;
    if (!welcome && !news)
        return;

    MessagePopup& popup = RequirePopup("First Start MessagePopup");
    popup.Reset();
    popup.SetTitle(welcome ? "Welcome" : "Thank You For Updating!");
    popup.SetMessage(welcome ? kWelcomeMessage : kNewsMessage);
    popup.SetButton(
        0, "Yes",
        [this, welcome, news] {
            // Looked up when the button is clicked, not when the popup is prepared.
            auto* toolbar = Lookup<BrowserToolbarPreset>(*context, "ToolbarPreset");
            if (toolbar == nullptr)
                return true;
            toolbar->tutoClicked();
            // Only the news offer starts a tutorial by itself; after the welcome the click goes no
            // further than the toolbar.
            if (!welcome && news)
            {
                const int32_t id = GetTutoIdFromName(newsTutoName);
                if (id != -1 && id != currentTutoIndex)
                {
                    CloseTuto();
                    LoadTuto(id);
                }
            }
            return true;
        },
        true, true);
    popup.SetButton(
        1, "No", [] { return true; }, true, true);
    // Leaving here comes before the preferences are written, so an offer that couldn't be shown is
    // made again next time.
    SmartComponent* parent = popup.FindSmartParent();
    if (parent == nullptr)
        return;
    // Written before the answer, so that the offer is made once even when the program ends first.
    presetManager->SetPreferenceFloat("StartTutoOnLaunch", 0.0f, true);
    // Both preferences are written whichever offer is shown, so a user who has just been welcomed
    // isn't offered the news tutorial on the next start.
    presetManager->SetPreferenceFloat("StartNewsTuto", 1.0f, true);
    popup.Show();
    // Centres the popup in its parent: a width of 400 in 1000 puts the left edge at 300.
    popup.setTopLeftPosition((parent->getWidth() - popup.getWidth()) / 2,
                             (parent->getHeight() - popup.getHeight()) / 2);
    parent->UpdateChildRecordBounds(&popup, popup.getX(), popup.getY(), popup.getWidth(), popup.getHeight());
}

// Disables the animators while a tutorial runs: LoadTuto passes true and CloseTuto false, so the
// two calls have to stay paired.
void TutorialAction::SetAnimatorsDirect(bool direct)
{
    for (MultipleStepComponentAnimator* animator : animators)
        animator->SetDisabled(direct);
}

// A null manager, a refused file and an exception all give false. An exception leaves two log
// entries, its own text and then the name of the preset.
bool TutorialAction::LoadPreset(const std::string& preset, const char* where)
{
    // Without a browser controller there is nothing to load with: the step fails instead of
    // throwing out of a click or a popup's callback.
    try
    {
        if (presetManager != nullptr &&
            presetManager->GetPresetBrowserController().LoadPresetFile(false, 0, preset, 3, false))
            return true;
    }
    catch (const std::exception& e)
    {
        TUTO_ERROR("[" << where << "] " << e.what());
    }
    TUTO_ERROR("[" << where << "] Couldn't load preset " << preset);
    return false;
}

// Makes the tutorial current, loads its preset and enters the first step. An id out of range
// returns before anything has changed or been signalled.
bool TutorialAction::LoadTuto(int id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (id < 0 || static_cast<size_t>(id) >= tutorials.size())
        return false;
    tutoLaunched(1);
    tutoLaunchedVoid();
    SetAnimatorsDirect(true);
    const Tutorial& tutorial = tutorials[static_cast<size_t>(id)];
    currentCloseStep = tutorial.closeStep;
    currentTutoName = tutorial.name;
    currentTutoIndex = id;
    // Copied, because currentStep points into this vector and must survive ReloadTutos clearing
    // the tutorials.
    steps = tutorial.steps;
    // Null tells GoToStep to begin at index 0 instead of counting on from the previous tutorial's
    // step.
    currentStep = nullptr;
    if (!helpTutoName.empty() && GetTutoIdFromName(helpTutoName) == id)
        tutoHelpLaunched();
    // Loaded before the first step runs, so that the step's own preset and parameter values are
    // applied on top of it.
    if (!tutorial.preset.empty() && !LoadPreset(tutorial.preset, "LoadTuto"))
        return false;
    if (mainComponent != nullptr && focusComponent != nullptr && listComponent != nullptr && titleComponent != nullptr)
    {
        focusComponent->setVisible(true);
        focusComponent->setWantsKeyboardFocus(true);
        mainComponent->setVisible(true);
        titleComponent->SetText(GetDisplayName(tutorial));
        titleComponent->repaint();
    }
    return GoToStep(1);
}

// Runs the close step first. If that fails, nothing else is touched: the steps, the index and the
// visible screens stay as they were.
bool TutorialAction::CloseTuto()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (currentCloseStep.has_value() && !ExecuteAction(&*currentCloseStep))
    {
        TUTO_ERROR("[CloseTuto] Couldn't close tutorial");
        return false;
    }
    tutoLaunched(0);
    tutoClosedVoid();
    SetAnimatorsDirect(false);
    // Cleared together with the steps, since it points into them and would dangle afterwards.
    currentStep = nullptr;
    steps.clear();
    if (mainComponent != nullptr && focusComponent != nullptr)
    {
        focusComponent->setVisible(false);
        mainComponent->setVisible(false);
        focusComponent->setWantsKeyboardFocus(false);
    }
    // -1 stands for no running tutorial, so the help slots, which compare ids with it, can start
    // the same tutorial again.
    currentTutoIndex = -1;
    return true;
}

// A direction of 1 goes forward and any other value goes back. Moving past either end closes the
// tutorial.
bool TutorialAction::GoToStep(int direction)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (focusComponent == nullptr || mainComponent == nullptr || listComponent == nullptr || textViewport == nullptr)
        return false;
    textViewport->GetViewport().setViewPosition(0, 0);
    // Hides the top-level components still open from the step being left, before the new step's
    // own calls can open others.
    for (SmartComponent* topLevel : focusComponent->topLevelComponents)
        if (topLevel->isVisible())
            topLevel->Hide();
    // A tutorial without steps is closed as soon as it is loaded.
    if (steps.empty())
        return CloseTuto();
    // Going back from index 0 wraps the unsigned value to its maximum, which the size test below
    // treats like running past the end. With three steps, both that and going forward from index 2
    // close the tutorial.
    const size_t index = currentStep == nullptr ? 0 : direction == 1 ? currentStepIndex + 1 : currentStepIndex - 1;
    currentStepIndex = index;
    if (index >= steps.size())
        return CloseTuto();
    currentStep = &steps[index];
    // The button is shared by all steps, so its usual text has to be put back when the user
    // returns from the last one.
    if (listComponent->nextButton != nullptr)
        listComponent->nextButton->SetText(index + 1 == steps.size() ? std::string("Close")
                                                                     : listComponent->savedNextText);
    // Runs before the screen is built, so that ShowStep looks up components in the interface as
    // the step's preset and calls have left it.
    if (!ExecuteAction(currentStep))
        return false;
    ShowStep(*currentStep, index);
    return true;
}

// Fills the overlay and the text panel from the step. It uses the focus and list components
// without a test, so the caller must have checked them as GoToStep does.
void TutorialAction::ShowStep(const TutorialStep& step, size_t index)
{
    TutoFocusComponent& focus = *focusComponent;
    const float scale = focus.Scale();
    SmartComponent* root = context != nullptr ? context->rootComponent : nullptr;
    // A copy is scaled and given its parents, so the stored step keeps its design values and can
    // be shown again at another scale.
    std::vector<TutoZone> zones = step.screen.zones;
    for (TutoZone& zone : zones)
    {
        zone.scaledRect = TutoFocusGeometry::ScaleRect(zone.designRect, scale);
        // A zone without a parent name belongs to the overlay's viewport. A named parent is
        // searched for from the root, and without a root the pointer stays null.
        zone.parentComponent = nullptr;
        if (zone.parentName.empty())
            zone.parentComponent = focus.viewport;
        else if (root != nullptr)
            zone.parentComponent = root->GetChild(zone.parentName, true);
    }
    focus.SetZones(std::move(zones));
    focus.scrollOffset = 0;
    focus.UpdateFocusArea();
    focus.repaint();
    TutoFocusComponent::Tooltips tooltips = step.screen.tooltips;
    for (auto& [id, list] : tooltips)
        for (TutoTooltip& tooltip : list)
            tooltip.scaledRect = TutoFocusGeometry::ScaleRect(tooltip.designRect, scale);
    focus.SetTooltips(std::move(tooltips));

    // A set, so that a component named twice is taken once. Empty and unknown names are skipped:
    // "A;;B" asks for A and B only.
    std::set<SmartComponent*> components;
    const std::string& names = step.screen.components;
    for (size_t start = 0; start <= names.size();)
    {
        const size_t end = std::min(names.find(';', start), names.size());
        if (end > start && context != nullptr)
        {
            const auto found = context->components.find(names.substr(start, end - start));
            if (found != context->components.end() && found->second != nullptr)
                components.insert(found->second);
        }
        start = end + 1;
    }
    // Called with an empty set too, so that the previous step's components don't stay highlighted.
    focus.SetFocusComponents(components);

    TutoListComponent& list = *listComponent;
    if (list.nextButton != nullptr)
        list.nextButton->setVisible(step.screen.nextCondition == TutorialNextCondition::Next);
    if (list.previousButton != nullptr)
        list.previousButton->setVisible(index != 0);
    // Hidden while the paragraphs are replaced and shown again right after; a return added in
    // between would leave the panel hidden.
    if (list.panel != nullptr)
        list.panel->setVisible(false);
    if (textDisplay != nullptr)
        textDisplay->SetParagraphs(step.screen.texts);
    if (list.panel != nullptr)
        list.panel->setVisible(true);
    if (list.stepsText != nullptr)
    {
        // The index counts from 0 and the text from 1, so the first of five steps shows "1/5".
        list.stepsText->SetText(std::to_string(index + 1) + "/" + std::to_string(steps.size()));
        list.stepsText->repaint();
    }
}

// Applies the preset, then the parameter values, then the slot calls. The order matters, as a
// preset loaded later would replace the values just set. The first failure ends it with false, and
// what was already applied stays.
bool TutorialAction::ExecuteAction(const TutorialStep* step)
{
    if (step == nullptr)
    {
        TUTO_ERROR("[ExecuteAction] Action is null ");
        return false;
    }
    if (!step->preset.empty() && !LoadPreset(step->preset, "ExecuteAction"))
        return false;
    for (const TutorialParamValue& value : step->paramValues)
    {
        float normalised = value.value;
        if (value.setToMapped)
        {
            IParameterController& controller = GetParameterController(value.paramId);
            if (controller.IsDiscrete())
            {
                // Discrete values are spread evenly over 0 to 1, so with five values index 2
                // becomes 2 / 4 = 0.5. A fraction in the file's value is dropped first, and a
                // single value gives 0 instead of a division by zero.
                const int32_t last = controller.GetNumValues() - 1;
                normalised =
                    last == 0 ? 0.0f : static_cast<float>(static_cast<int32_t>(value.value)) / static_cast<float>(last);
            }
            else
                normalised = controller.GetMapping().ToNormalized(value.value);
        }
        SetParamValue(value.paramId, normalised, false);
    }
    for (const TutorialPreSignal& preSignal : step->preSignals)
        if (!SendPreSignal(preSignal))
            return false;
    return true;
}

// Turns the name into an id and leaves the question of unsaved changes to LaunchTutoWithWarning.
// An unknown name is reported to the user in a popup.
void TutorialAction::LaunchTutoByName(const std::string& name)
{
    const int32_t id = GetTutoIdFromName(name);
    if (id != -1)
    {
        LaunchTutoWithWarning(id);
        return;
    }
    MessagePopup& popup = RequirePopup("MessagePopup");
    popup.Reset();
    popup.SetTitle("Error");
    // Clears this one flag and keeps the others, so the message isn't dismissed by a stray click.
    // The cast is needed because ~ yields an int.
    popup.SetTopLevelFlags(static_cast<uint8_t>(popup.GetTopLevelFlags() & ~TTopLevelComponent::CloseOnClick));
    popup.SetMessage("Error while loading Tutorial : " + name);
    // The callback holds only the context pointer and so doesn't depend on this action.
    SShared* buildContext = context;
    popup.SetButton(
        0, "Ok",
        [buildContext] {
            SwitchPresetLibraryOff(buildContext);
            return true;
        },
        true, true);
    popup.Show();
}

// Asks first only when the current preset has unsaved changes; otherwise the tutorial starts at
// once.
void TutorialAction::LaunchTutoWithWarning(int id)
{
    if (presetManager == nullptr || !presetManager->IsModified())
    {
        // Called even when no tutorial is open, so listeners get the closing signals before those
        // of the launch.
        CloseTuto();
        LoadTuto(id);
        return;
    }
    MessagePopup& popup = RequirePopup("MessagePopup");
    popup.Reset();
    popup.SetTitle("Warning");
    popup.SetTopLevelFlags(static_cast<uint8_t>(popup.GetTopLevelFlags() & ~TTopLevelComponent::CloseOnClick));
    popup.SetMessage(kOverrideWarning);
    popup.SetButton(
        0, "Ok",
        [this, id] {
            SwitchPresetLibraryOff(context);
            CloseTuto();
            LoadTuto(id);
            return true;
        },
        true, true);
    popup.SetButton(
        1, "Cancel", [] { return true; }, true, true);
    popup.Show();
}

// Reacts only to the action's own parameter, the first id, and takes from its current value name
// which help tutorial fits the host.
void TutorialAction::UpdateViewFromModel(int32_t id)
{
    if (GetParamCount() == 0 || id != GetParamIdFromIdx(static_cast<size_t>(0)))
        return;
    IParameterController& controller = GetParameterController(id);
    const std::vector<std::string>& names = controller.GetValueNames();
    const int32_t index = controller.GetValueIndex();
    // A parameter without value names has no host name to follow.
    if (index < 0 || static_cast<size_t>(index) >= names.size())
        return;
    const std::string& text = names[static_cast<size_t>(index)];
    // The value name itself is the fallback. When it contains one of the listed hosts, the bare
    // host name replaces it: "Steinberg Cubase Pro" becomes "Steinberg Cubase". The result has to
    // equal a tutorial's name for GetTutoIdFromName to find it.
    helpTutoName = text;
    for (const char* host : {"Ableton Live", "Cakewalk", "Steinberg Cubase"})
        if (text.find(host) != std::string::npos)
        {
            helpTutoName = host;
            break;
        }
    if (listComponent == nullptr)
        return;
    // Each category occurs once in the groups, so the search can stop at the first match.
    for (const auto& [category, tutoNames] : GetTutosByCategory())
        if (category == "Routing Help")
        {
            listComponent->SetCategory(category, tutoNames);
            break;
        }
    // Laid out even when there is no such category.
    listComponent->Layout();
}

#undef TUTO_ERROR

} // namespace Tarvel::JuceTarvelLib
