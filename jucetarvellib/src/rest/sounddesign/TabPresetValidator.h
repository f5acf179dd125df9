#pragma once

// The "Validation" page: the error and warning reports of the last validation or fix as two
// framed, scrollable columns of groups (one per code), side by side in a wide page and one
// above the other in a narrow one, and a button that writes both reports to a CSV file. It
// rebuilds its groups when the controller's observers hear that a task ended on this page.
// Message thread only.

#include "rest/sounddesign/SDLookAndFeel.h"
#include "rest/sounddesign/SoundDesignerModeController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

class GroupPresetToValidate;

class PresetValidatorContainer : public juce::Component
{
public:
    ~PresetValidatorContainer() override;
    void Clear();
    std::vector<std::unique_ptr<GroupPresetToValidate>> groups;
};

// The CSV text of both reports: title, header, the error rows, the warning rows; "\n" endings.
std::string BuildValidationCsv(const std::string& selectedPack, const std::tm& localTime,
                               const PresetValidationReport& errors, const PresetValidationReport& warnings);

class TabPresetValidator : public juce::Component, public juce::Button::Listener, public ObserverSoundDesigner
{
public:
    // The path chosen in a save dialog; empty when cancelled.
    using FileChooser = std::function<std::string(const std::string& title, const std::string& pattern)>;
    // The local time the CSV title is stamped with.
    using LocalClock = std::function<std::tm()>;
    // The width of the main display's user area; none without a main display.
    using DisplayWidth = std::function<std::optional<int>()>;

    TabPresetValidator(SoundDesignerModeController* controller, float width, float height);
    ~TabPresetValidator() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void OnPackLoaded() override {}
    void OnTaskFinished(const int& currentTab) override;

    void DeselectOtherGroups(const GroupPresetToValidate* keep);
    void ExportResultsToCsv();

    FileChooser chooseFile;
    LocalClock clock;
    DisplayWidth mainDisplayWidth;

    PresetValidatorContainer& GetErrorsContainer() { return errorsContainer; }
    PresetValidatorContainer& GetWarningsContainer() { return warningsContainer; }
    juce::GroupComponent& GetErrorsFrame() { return errorsFrame; }
    juce::GroupComponent& GetWarningsFrame() { return warningsFrame; }
    juce::Viewport& GetErrorsViewport() { return errorsViewport; }
    juce::Viewport& GetWarningsViewport() { return warningsViewport; }
    juce::TextButton& GetExportButton() { return exportButton; }

private:
    void FillContainer(PresetValidatorContainer& container, const PresetValidationReport& report);
    void LayoutSection(bool errorSide, bool otherEmpty, bool wide);

    SDLookAndFeel look;
    juce::GroupComponent warningsFrame;
    juce::GroupComponent errorsFrame;
    juce::Viewport warningsViewport;
    juce::Viewport errorsViewport;
    PresetValidatorContainer warningsContainer;
    PresetValidatorContainer errorsContainer;
    juce::TextButton exportButton;
    SoundDesignerModeController* controller;
    juce::Colour background;
};

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
