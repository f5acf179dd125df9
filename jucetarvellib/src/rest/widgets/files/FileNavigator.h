#pragma once

// Picks a file, several files or a folder with the system's file dialog and reports the choice
// through signals ("file_navigator"). Bound to a text parameter, it keeps the last folder there
// and starts the next dialog in it. A child (the selector) opens the file dialog when clicked.
//
// Thread: the message thread only; each dialog runs modally inside its operation.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class FileNavigator : public DeclarativeUI::SmartComponent,
                      public DeclarativeUI::IViewControlled,
                      public DeclarativeUI::ISmartComponentListener
{
public:
    // juce::FileBrowserComponent's flags.
    enum DialogFlags : int
    {
        OpenMode = 1,
        Files = 4,
        Folders = 8,
        Several = 16,
    };
    struct DialogRequest
    {
        std::string title;
        juce::File initialLocation;
        std::string patterns;
        int flags = 0;
    };
    // Runs a dialog; no value when the user cancelled, else the chosen items in order.
    using DialogRunner = std::function<std::optional<juce::Array<juce::File>>(const DialogRequest&)>;

    static constexpr size_t kFolderTextSize = 256;

    FileNavigator(const std::string& name, std::string wildcard,
                  DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId);
    ~FileNavigator() override;

    // The creator of "file_navigator". Also sets the build constant "__PROGRAM_DATA__".
    static std::unique_ptr<FileNavigator> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                 DeclarativeUI::SShared& context);

    // Each returns whether a choice of the right kind was made.
    virtual bool OpenFileBrowser(bool notify);
    virtual bool OpenMultiFileBrowser(bool notify);
    virtual bool OpenFolderBrowser(bool notify);

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int32_t id) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    using DeclarativeUI::IViewControlled::RegisterSignalImpl;
    using DeclarativeUI::IViewControlled::RegisterSlotImpl;
    using SmartComponent::RegisterSignalImpl;
    using SmartComponent::RegisterSlotImpl;

    // The folder text a parameter receives: exactly kFolderTextSize bytes, cut after the last
    // whole UTF-8 character that fits, the rest zero bytes.
    static std::string FolderText(const std::string& folder);

    void SetDialogRunner(DialogRunner runner) { m_runner = std::move(runner); }
    void SetDefaultPath(const juce::File& path) { m_defaultPath = path; }
    void SetSelectorName(const std::string& name) { m_selectorName = name; }
    void SetTitles(const std::string& file, const std::string& multiFile, const std::string& folder);
    const juce::File& GetDefaultPath() const { return m_defaultPath; }
    const juce::File& GetLastLocation() const { return m_lastLocation; }
    bool GetUseDefaultPath() const { return m_useDefaultPath; }
    DeclarativeUI::SmartComponent* GetSelector() const { return m_selector; }

private:
    struct OwnSignals;

    // The shared preparation: runs the dialog and records the parent folder of the first item.
    std::optional<juce::Array<juce::File>> RunDialog(const std::string& title, int dialogFlags, bool writeEmpty);

    DeclarativeUI::SmartComponent* m_selector = nullptr;
    std::string m_selectorName;
    std::string m_fileTitle = "Please select a file to load...";
    std::string m_multiFileTitle = "Please select one or multiple files to load...";
    std::string m_folderTitle = "Please select a folder to load...";
    juce::File m_defaultPath;
    juce::File m_lastLocation;
    std::string m_wildcard;
    bool m_useDefaultPath = false;
    int32_t m_paramId;
    DialogRunner m_runner;
    std::unique_ptr<OwnSignals> m_signals;
};

} // namespace Tarvel::JuceTarvelLib
