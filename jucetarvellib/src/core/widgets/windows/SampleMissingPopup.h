#pragma once

// Lists the samples the samples managers report missing (tag "sample-missing-popup"): one row
// per sample with its path and a button that finds the file again, either relinking the
// sample to the chosen file ("Locate") or copying the file to where the sample was expected
// ("Reimport", with "copy-no-relocate"). It shows itself on the first missing report and
// hides when the last row goes; its "SampleMissingPopup Ok Button" closes it at any time.
// Rows are laid out as fractions of the popup's width, between the children
// "SampleMissingPopup Top" and "SampleMissingPopup Bottom".
//
// Thread: the message thread only. The locate step runs from a posted message, since it opens
// a modal file chooser.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>

#include "core/binding/ISamplesManager.h"
#include "core/widgets/windows/TTopLevelComponent.h"

namespace Tarvel::JuceTarvelLib
{

class Button;
class TextBox;

class SampleMissingPopup : public TTopLevelComponent, public ISamplesManager::IListener, public juce::MessageListener
{
public:
    static constexpr const char* kName = "SampleMissingPopup";
    // Hover colour that means "none".
    static constexpr juce::uint32 kNoHoverColour = 0x00FFFFFFu;

    struct Look
    {
        juce::Colour textColour{0u};
        juce::Colour backgroundColour{0u};
        juce::Colour hoverColour{0u};
        juce::Font textFont;
        juce::Font buttonFont;
    };

    // Asks for one file: (title, start path, wildcard pattern); nothing when cancelled.
    using FileChooser =
        std::function<std::optional<std::string>(const std::string&, const std::string&, const std::string&)>;

    // Throws Tarvel::CException for a title other than "SampleMissingPopup" and for
    // "sample-font" without both sizes.
    static std::unique_ptr<SampleMissingPopup> Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                      DeclarativeUI::SShared& context);
    SampleMissingPopup(const std::string& name, uint8_t topLevelFlags, bool reimport, const Look& look);
    ~SampleMissingPopup() override;

    // Throws Tarvel::CException without the top or bottom part or the Ok button.
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenLayout() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    // ISamplesManager::IListener
    void OnSampleLoaded(uint32_t sampleId, uint32_t status, const std::string& path) override;
    void SamplesManagerDeleted(ISamplesManager* manager) override;
    void SamplesManagerReplaced(ISamplesManager* oldManager, ISamplesManager* newManager) override;

    void handleMessage(const juce::Message& message) override;
    // Asks for the file of the missing path and relinks every row of that path to it.
    void Locate(uint32_t sampleId, const std::string& missingPath);

    // Tests replace the native chooser.
    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    struct Row
    {
        uint32_t id = 0;
        std::string path;
        std::unique_ptr<Button> button;
        std::unique_ptr<TextBox> textBox;
    };
    const std::vector<Row>& GetRows() const { return m_rows; }
    bool IsReimport() const { return m_reimport; }
    const Look& GetLook() const { return m_look; }
    DeclarativeUI::SmartComponent* GetTop() const { return m_top; }
    DeclarativeUI::SmartComponent* GetBottom() const { return m_bottom; }
    Button* GetOkButton() const { return m_okButton; }

private:
    struct ManagerRecord
    {
        ISamplesManager* manager = nullptr;
        std::vector<uint32_t> ids;
    };

    void AddOrUpdateRow(uint32_t sampleId, const std::string& path);
    void RemoveRow(uint32_t sampleId);
    int ContentHeight() const;
    ISamplesManager* ManagerOf(uint32_t sampleId) const;
    void ForgetManager(ISamplesManager* manager);
    // Where the chosen file is to be used from in reimport mode: a copy beside the missing
    // path, else the chosen file itself.
    std::string ReimportTarget(const std::string& missingPath, const std::string& chosen) const;

    bool m_reimport;
    Look m_look;
    std::vector<Row> m_rows;
    std::vector<ManagerRecord> m_managers;
    // Every manager this popup registered with and that still lives.
    std::set<ISamplesManager*> m_listenedTo;
    DeclarativeUI::SmartComponent* m_top = nullptr;
    DeclarativeUI::SmartComponent* m_bottom = nullptr;
    Button* m_okButton = nullptr;
    double m_topFraction = 0.0;
    double m_bottomFraction = 0.0;
    double m_rowFraction = 0.0;
    double m_textFontFraction = 1.0;
    double m_buttonFontFraction = 1.0;
    bool m_statusReported = false;
    bool m_layingOut = false;
    FileChooser m_chooseFile;
};

} // namespace Tarvel::JuceTarvelLib
