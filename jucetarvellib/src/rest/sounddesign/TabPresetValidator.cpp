/*
 * Shows the controller's error and warning reports as stacked groups, one per validation code, and
 * writes the same reports to a CSV file. The page observes the controller: when a task finishes on
 * tab 0 it discards the old groups, builds new ones from both reports and lays them out. Layout
 * runs again on a resize or when a group calls onLayout. The export reads the controller's reports
 * directly, not the groups on screen.
 */
#include "rest/sounddesign/TabPresetValidator.h"
#include "core/dialogs/FileDialog.h"
#include "JuceText.h"

#include "platform/AtomicFile.h"
#include "core/presets/taxonomy/ProductCatalogue.h"
#include "core/presets/taxonomy/ValidationMessages.h"
#include "rest/sounddesign/GroupPresetToValidate.h"

#include <algorithm>
#include <iomanip>
#include <locale>
#include <sstream>

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

namespace
{

// Cells are written without quotes, so a comma inside a text would begin a new column: "warm,
// slow" becomes "warm slow".
std::string TabPresetValidatorRemoveCommas(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    return text;
}

// Writes one line per entry, in the order of the report's codes. Each entry must point to a
// preset, which is read without a check; an instrument without a known product leaves its cell
// empty.
void WriteRows(std::ostringstream& out, const PresetValidationReport& report)
{
    for (const auto& [code, entries] : report.entries)
        for (const PresetValidationReport::ReportEntry& entry : entries)
        {
            const PresetDataId& id = entry.preset->mId;
            const PresetTaxonomy::ProductInfo* product = PresetTaxonomy::FindProduct(id.mInstrumentIdx);
            out << id.mName << ',' << id.mSoundDesigner << ',' << id.mPackName << ','
                << (product != nullptr ? std::string(product->name) : std::string()) << ',' << id.mType << ','
                << TabPresetValidatorRemoveCommas(id.mComment) << ','
                << TabPresetValidatorRemoveCommas(PresetTaxonomy::GetValidationMessage(code)) << ','
                << TabPresetValidatorRemoveCommas(entry.text);
            // Each group opens a new cell and each further name another, so groups {x, y} and {z}
            // add ", x, y, z". A group without names still adds one empty cell, and the names can
            // run on past the Styles heading.
            for (const auto& [group, names] : id.mCharacteristics)
            {
                out << ", ";
                for (size_t i = 0; i < names.size(); ++i)
                    out << (i == 0 ? "" : ", ") << names[i];
            }
            out << '\n';
        }
}

std::string ChooseCsvFile(const std::string& title, const std::string& pattern)
{
    JuceTarvelLib::FileDialogRequest request;
    request.title = title;
    request.wildcard = pattern;
    request.mode = JuceTarvelLib::FileDialogMode::Save;
    return JuceTarvelLib::ChooseFile(request);
}

// The result goes into a local structure, not the buffer that std::localtime shares between calls.
std::tm TabPresetValidatorLocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::optional<int> MainDisplayWidth()
{
    if (const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea.getWidth();
    return std::nullopt;
}

} // namespace

std::string BuildValidationCsv(const std::string& selectedPack, const std::tm& localTime,
                               const PresetValidationReport& errors, const PresetValidationReport& warnings)
{
    std::ostringstream out;
    // The classic locale keeps the date and any numbers in the same format whatever the global
    // locale is.
    out.imbue(std::locale::classic());
    out << "Validation of bank " << selectedPack << " on " << std::put_time(&localTime, "%c") << "\n\n";
    out << "Preset,Designer,Bank,Instrument,Type,Comment,Error Type,Error Message,Styles\n";
    WriteRows(out, errors);
    out << '\n';
    WriteRows(out, warnings);
    out << '\n';
    return out.str();
}

PresetValidatorContainer::~PresetValidatorContainer()
{
    Clear();
}

// The vector owns the groups while the component only displays them, so each is taken off the
// display before it is freed.
void PresetValidatorContainer::Clear()
{
    for (const std::unique_ptr<GroupPresetToValidate>& group : groups)
        removeChildComponent(group.get());
    groups.clear();
}

TabPresetValidator::TabPresetValidator(SoundDesignerModeController* owner, float width, float height)
    : chooseFile(&ChooseCsvFile)
    , clock(&TabPresetValidatorLocalNow)
    , mainDisplayWidth(&MainDisplayWidth)
    , warningsFrame({}, "Warnings ")
    , errorsFrame({}, "Errors ")
    , exportButton("Export")
    , controller(owner)
    , background(juce::Colour::fromString("FF27272d"))
{
    for (juce::GroupComponent* frame : {&warningsFrame, &errorsFrame})
    {
        frame->setColour(juce::GroupComponent::outlineColourId, juce::Colour(0xff808080));
        frame->setColour(juce::GroupComponent::textColourId, juce::Colours::white);
        frame->setTextLabelPosition(juce::Justification::centred);
    }
    exportButton.addListener(this);
    addAndMakeVisible(warningsFrame);
    addAndMakeVisible(errorsFrame);
    addAndMakeVisible(exportButton);
    // This can call resized() at once, while both containers are still empty. The display callback
    // it uses is already set by the initialiser list.
    setSize(static_cast<int>(width), static_cast<int>(height));
    // The containers are members of this page, so false tells the viewports not to delete them.
    errorsViewport.setViewedComponent(&errorsContainer, false);
    warningsViewport.setViewedComponent(&warningsContainer, false);
    for (juce::Viewport* viewport : {&errorsViewport, &warningsViewport})
    {
        viewport->setLookAndFeel(&look);
        viewport->setScrollBarThickness(10);
        addAndMakeVisible(*viewport);
    }
    // Registered last, when the viewports and containers are ready to take results.
    controller->AddObserver(this);
}

TabPresetValidator::~TabPresetValidator()
{
    // Leaves the observers first, so that no result arrives while the page is being taken apart.
    // The viewports then drop the look before any member is destroyed.
    controller->RemoveObserver(this);
    errorsContainer.Clear();
    warningsContainer.Clear();
    errorsViewport.setLookAndFeel(nullptr);
    warningsViewport.setLookAndFeel(nullptr);
}

void TabPresetValidator::paint(juce::Graphics& g)
{
    g.fillAll(background);
}

// Results of a task that ends on another tab are ignored and the current groups stay. On tab 0
// both sides are emptied first, since FillContainer only appends.
void TabPresetValidator::OnTaskFinished(const int& currentTab)
{
    if (currentTab != 0)
        return;
    errorsContainer.Clear();
    warningsContainer.Clear();
    if (!controller->warningReport.IsEmpty())
        FillContainer(warningsContainer, controller->warningReport);
    if (!controller->errorReport.IsEmpty())
        FillContainer(errorsContainer, controller->errorReport);
    if (!controller->warningReport.IsEmpty() || !controller->errorReport.IsEmpty())
        resized();
}

void TabPresetValidator::FillContainer(PresetValidatorContainer& container, const PresetValidationReport& report)
{
    const int width = getWidth();
    const int height = getHeight();
    int y = 0;
    for (const auto& [code, entries] : report.entries)
    {
        auto group = std::make_unique<GroupPresetToValidate>(code, entries, code < 16, controller,
                                                             static_cast<float>(width - 30),
                                                             static_cast<float>(height) * 0.5f, this);
        // Groups are stacked by their own heights: 200 and 150 give tops of 0 and 200, and a
        // container height of 350. The width is provisional, as LayoutSection sets it again for
        // the space its side receives.
        group->setBounds(0, y, width - 30, group->getHeight());
        group->onLayout = [this] { resized(); };
        container.addAndMakeVisible(*group);
        y += group->getHeight();
        container.groups.push_back(std::move(group));
    }
    container.setSize(width, y);
}

void TabPresetValidator::resized()
{
    const size_t errors = errorsContainer.groups.size();
    const size_t warnings = warningsContainer.groups.size();
    const std::optional<int> display = mainDisplayWidth ? mainDisplayWidth() : std::nullopt;
    // Half of the main display is enough for two columns: with 1920 pixels, a page of 960 or more
    // is wide. Without a known display the page counts as narrow.
    const bool wide = display.has_value() && getWidth() >= *display / 2;
    const auto show = [](juce::Component& frame, juce::Component& viewport, juce::Component& container, bool on) {
        frame.setVisible(on);
        viewport.setVisible(on);
        container.setVisible(on);
    };
    show(errorsFrame, errorsViewport, errorsContainer, errors > 0);
    if (errors > 0)
        LayoutSection(true, warnings == 0, wide);
    show(warningsFrame, warningsViewport, warningsContainer, warnings > 0);
    if (warnings > 0)
        LayoutSection(false, errors == 0, wide);
    exportButton.setBounds(0, getHeight() - 40, getWidth(), 40);
}

// Divides the space above the 40-pixel export button. With both sides filled at 1000 by 800, a
// wide page gives each a column 500 wide and 760 high, with warnings starting at x 500. A narrow
// page gives each the full width and a height of 380, with warnings starting at y 380 and ending
// at 760, where the button begins. A side that stands alone takes the whole space.
void TabPresetValidator::LayoutSection(bool errorSide, bool otherEmpty, bool wide)
{
    const int W = getWidth();
    const int H = getHeight();
    int x = 0, y = 0, w = W, h = H - 40;
    if (!otherEmpty && wide)
    {
        x = errorSide ? 0 : W / 2;
        w = W / 2;
    }
    else if (!otherEmpty)
    {
        y = errorSide ? 0 : H / 2 - 20;
        h = H / 2 - 20;
    }
    PresetValidatorContainer& container = errorSide ? errorsContainer : warningsContainer;
    int top = 0;
    for (const std::unique_ptr<GroupPresetToValidate>& group : container.groups)
    {
        // Only the position and width change here; each group keeps its own height, which moves
        // the groups below it.
        group->setBounds(0, top, w - 30, group->getHeight());
        top += group->getHeight();
    }
    (errorSide ? errorsFrame : warningsFrame).setBounds(x, y, w, h);
    (errorSide ? errorsViewport : warningsViewport).setBounds(x + 15, y + 15, w - 15, h - 30);
    // The height is the sum of the groups, not that of the viewport, so whatever does not fit can
    // be scrolled.
    container.setBounds(15, 15, w - 30, top);
}

// Works across both sides, so a selection among the warnings also clears one among the errors. A
// null argument spares no group.
void TabPresetValidator::DeselectOtherGroups(const GroupPresetToValidate* keep)
{
    for (PresetValidatorContainer* container : {&errorsContainer, &warningsContainer})
        for (const std::unique_ptr<GroupPresetToValidate>& group : container->groups)
            if (group.get() != keep)
                group->GetList().deselectAllRows();
}

void TabPresetValidator::buttonClicked(juce::Button* button)
{
    if (button == &exportButton)
        ExportResultsToCsv();
}

void TabPresetValidator::ExportResultsToCsv()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const std::string path = chooseFile ? chooseFile("Export validation results", "*.csv") : std::string();
    if (path.empty())
        return;
    // Errors go before warnings, matching the parameter order; swapping them would compile, since
    // both have the same type.
    const std::string text =
        BuildValidationCsv(controller->selectedPack, clock ? clock() : TabPresetValidatorLocalNow(),
                           controller->errorReport, controller->warningReport);
    // A file that cannot be written ends the export without a word, as a cancelled dialog does.
    (void)Platform::WriteFileAtomically(path, text);
}

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
