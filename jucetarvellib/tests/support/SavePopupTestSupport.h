/*
 * Builds the save popup from XML text and runs it against fakes whose answers are plain fields.
 * SetUp creates the controller, hands it to the preset manager and creates the builder; a test
 * then adjusts the fields, gets a description from PopupDescription and passes it to Build, which
 * looks up the popup and the message popup by title. Listener gathers what the popup hands over,
 * but neither SetUp nor Build attaches it, so the test does that itself.
 */
#pragma once

// The preset save popup built from a description over a preset manager whose browser
// controller answers the bank list, the known presets and the characteristic sets from the
// test, with a message popup beside it; a listener that records what the popup hands over.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TestBrowserController.h"
#include "BuilderTestSupport.h"
#include "rest/presetsave/PresetSavePopup.h"
#include "rest/presetwidgets/SavePopupListener.h"
#include "core/widgets/windows/MessagePopup.h"

namespace SavePopupTest
{

using namespace Tarvel::JuceTarvelLib;

// The overrides read their fields at the moment of the call, so a test can change an answer
// between two steps of the popup.
class SaveController : public TestSupport::TestBrowserController
{
public:
    // The same banks are returned for any kind, and what names held before is replaced. The kind
    // is recorded so that a test can check which sort of bank was asked for.
    void GetPackNames(std::vector<std::string>& names, int kind, int, uint32_t) override
    {
        packKinds.push_back(kind);
        names = packs;
    }
    // Only the name counts: with "Lead" in known, a preset called "Lead" exists whatever its bank
    // or instrument.
    bool PresetExistsInDatabase(const PresetDataId& preset, bool) override { return known.count(preset.mName) != 0; }
    void GetCharacteristicSets(std::map<std::string, std::vector<std::string>>& out) override { out = sets; }

    std::vector<std::string> packs{"Bank B", "Factory"};
    std::vector<int> packKinds;
    std::set<std::string> known;
    std::map<std::string, std::vector<std::string>> sets;
};

class SaveManager : public BuilderTestSupport::FakePresetManager
{
public:
    bool IsSoundDesignMode() const override { return soundDesign; }
    bool soundDesign = false;
};

// saved and options grow together, so entries at the same index belong to the same save. Closing
// is counted apart and adds nothing to them.
class Listener : public SavePopupListener
{
public:
    void PopupSaveOk(const PresetDataId& chosen, int option) override
    {
        saved.push_back(chosen);
        options.push_back(option);
    }
    void PopupSaveClosed() override { ++closed; }
    std::vector<PresetDataId> saved;
    std::vector<int> options;
    int closed = 0;
};

// The popup's description; the children may be left out by name.
inline std::string PopupDescription(const std::set<std::string>& without = {}, bool messagePopup = true)
{
    // The key is the title of a direct child of the popup. A name that matches none of them
    // removes nothing and raises no error, and inner parts such as "pack text box" go only with
    // their whole selector.
    const auto part = [&](const std::string& name, const std::string& text) {
        return without.count(name) != 0 ? std::string() : text;
    };
    std::string text = R"(<r><components x="0" y="0" w="900" h="700">
        <preset-save-popup x="100" y="50" w="600" h="460" title="PresetSavePopup" hide="1" bg-color="FF303030">)";
    text += part("Toolbar_Save_Title",
                 R"(<button x="0" y="0" w="600" h="30" title="Toolbar_Save_Title" bg-color="FF202020"/>)");
    text += part("Save Preset Name Editor", R"(<textbox x="10" y="40" w="300" h="30" title="Save Preset Name Editor"
        editable="true" bg-color="FF101010" text-color="FFFFFFFF"/>)");
    text += part("Save Author Name Editor",
                 R"(<textbox x="10" y="80" w="300" h="30" title="Save Author Name Editor" editable="true"/>)");
    text += part("Save Artist Name Editor",
                 R"(<textbox x="320" y="80" w="250" h="30" title="Save Artist Name Editor" editable="true"/>)");
    // The inner parts are placed relative to the selector: a 270 wide text box and a 30 wide
    // button fill its 300.
    text += part("Save Pack Selector", R"(<browsercombobox x="10" y="120" w="300" h="30" title="Save Pack Selector"
        item-type="Packs"><textbox x="0" y="0" w="270" h="30" title="pack text box" editable="true"/>
        <button x="270" y="0" w="30" h="30" title="pack drop button"/></browsercombobox>)");
    text += part("Save Type Selector", R"(<browsercombobox x="10" y="160" w="300" h="30" title="Save Type Selector"
        item-type="Types"><textbox x="0" y="0" w="270" h="30" title="type text box" editable="true"/>
        <button x="270" y="0" w="30" h="30" title="type drop button"/></browsercombobox>)");
    text += part("Save Comment Name Editor",
                 R"(<textbox x="10" y="200" w="560" h="30" title="Save Comment Name Editor" editable="true"/>)");
    text += part("Save Viewer Characteristics Styles", R"(<smartfilledcomponent x="10" y="240" w="560" h="40"
        title="Save Viewer Characteristics Styles" item-h="20"/>)");
    text += part("Save Buttons Cancel", R"(<button x="10" y="400" w="120" h="40" title="Save Buttons Cancel"
        bg-color="FF404040" text="Cancel"/>)");
    text += part("Save Buttons Ok", R"(<button x="460" y="400" w="120" h="40" title="Save Buttons Ok"
        bg-color="FF22AA44" text="Ok"/>)");
    text += "</preset-save-popup>";
    // Without this element Build can still succeed, but message stays null.
    if (messagePopup)
        text += R"(<message-popup x="200" y="200" w="400" h="200" title="MessagePopup" hide="1">
              <button x="0" y="0" w="400" h="30" title="MessagePopup Title"/>
              <component x="20" y="40" w="360" h="60" title="MessagePopup Message"/>
              <button x="20" y="150" w="100" h="30" title="MessagePopup Buttons 1" bg-color="FF404040"/>
              <button x="140" y="150" w="100" h="30" title="MessagePopup Buttons 2" bg-color="FF404040"/>
              <button x="260" y="150" w="100" h="30" title="MessagePopup Buttons 3" bg-color="FF404040"/>
            </message-popup>)";
    return text + "</components></r>";
}

class SaveFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Tarvel::Resources::GetInstance()->AddNewResourcesPath(folder.Path().string());
        root.setSize(900, 700);
        // The raw pointer is taken before the move, because owned is empty afterwards. From then
        // on the manager has the controller, and the fixture must not delete it.
        auto owned = std::make_unique<SaveController>();
        controller = owned.get();
        controller->presetsFolder = folder.Path() / "Presets";
        presets.SetPresetBrowserController(std::move(owned));
        builder = std::make_unique<BuilderTestSupport::RecordingBuilder>(&presets, &midi, &root);
    }
    // Each call overwrites the same main.xml. False means either that the builder refused the
    // description or that no PresetSavePopup was found; a missing message popup does not count as
    // failure.
    bool Build(const std::string& text)
    {
        const std::filesystem::path path = folder.Path() / "main.xml";
        // The temporary stream is closed at the end of this statement, so the whole text is on
        // disk before BuildUI reads the file.
        std::ofstream(path, std::ios::binary) << text;
        if (!builder->BuildUI(path.string()))
            return false;
        popup = dynamic_cast<PresetSavePopup*>(builder->FindComponent("PresetSavePopup"));
        message = dynamic_cast<MessagePopup*>(builder->FindComponent("MessagePopup"));
        return popup != nullptr;
    }

    // Members are destroyed in reverse order, so the builder goes before root, midi and presets,
    // whose addresses it was given, and the folder goes last. Keep the builder declared below
    // them.
    TestSupport::TempFolder folder{"qc-savepopup"};
    SaveManager presets;
    BasicMidiAssignmentManager midi;
    DeclarativeUI::SmartComponent root{"root"};
    std::unique_ptr<BuilderTestSupport::RecordingBuilder> builder;
    SaveController* controller = nullptr;
    PresetSavePopup* popup = nullptr;
    MessagePopup* message = nullptr;
    Listener listener;
};

} // namespace SavePopupTest
