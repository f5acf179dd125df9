// Multi-column browsers built from descriptions: the test browser over its in-memory tree
// (tag "testbrowser", made by the test's builder) and the file browser, beside the shared
// message popup and text input popup, with data parameters that notify their views.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BindingTestSupport.h"
#include "BuilderTestSupport.h"
#include "rest/MultiColumnBrowser/IMCBBrowser.h"
#include "core/binding/ISamplesManager.h"
#include "rest/MultiColumnBrowser/MCBBrowserItem.h"
#include "rest/MultiColumnBrowser/MCBBrowserListContainer.h"
#include "rest/MultiColumnBrowser/MCBDispatcher.h"
#include "rest/MultiColumnBrowser/MCBFileBrowser.h"
#include "rest/MultiColumnBrowser/MCBSeparator.h"
#include "TestMCBBrowser.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "core/widgets/windows/MessagePopup.h"
#include "core/widgets/windows/TextInputPopup.h"

namespace MCBTest
{

namespace fs = std::filesystem;
using namespace BuilderTestSupport;
using TestSupport::TestMCBBrowser;

// The builder's parameters come from a registry of the test (texts up to 1024 bytes); the tag
// "testbrowser" makes the test browser.
class MCBBuilder : public RecordingBuilder
{
public:
    // The registry is held by reference and belongs to the test, so parameter values outlive a
    // builder that is replaced between two builds.
    MCBBuilder(BindingTest::FakeRegistry& shared, IPresetManager* presets, BasicMidiAssignmentManager* midi,
               SmartComponent* root)
        : RecordingBuilder(presets, midi, root)
        , registry(shared)
    {
    }
    SmartComponent* CreateComponent(const XmlNode& node, const std::string& title) override
    {
        if (NameOf(node) != "testbrowser")
            return RecordingBuilder::CreateComponent(node, title);
        SShared& context = GetContext();
        DeclarativeUI::ParamListSpec params(DeclarativeUI::GetParametersAttributes(node, title, context, "param"));
        // With the builder itself as generator, the browser's parameters are made by
        // CreateParameterController() below and land in the test's registry.
        params.generator = this;
        auto* browser = new TestMCBBrowser(title, &context, params, MCBBrowserSettings::Read(node, context));
        // The tree data is set after construction, so the browser's constructor cannot see it;
        // BuildTestBrowser() calls Show() only once the whole build is done.
        browser->paths = paths;
        browser->userKeys = userKeys;
        browser->defaultKey = defaultKey;
        return browser;
    }
    IParameterController* CreateParameterController(int32_t id, SmartComponent*, IViewControlled* view) override
    {
        // The limit is set before the controller is created, and again for each further controller
        // on the same parameter.
        registry.At(id).maxTextLength = 1024;
        return new BindingTest::FakeController(registry, id, view);
    }
    BindingTest::FakeRegistry& registry;
    std::vector<std::string> paths;
    std::vector<std::string> userKeys;
    std::string defaultKey;
};

inline std::string Popups()
{
    std::string text = R"(<message-popup x="300" y="200" w="400" h="200" title="MessagePopup" hide="1">
        <button x="0" y="0" w="400" h="30" title="MessagePopup Title"/>
        <component x="20" y="40" w="360" h="60" title="MessagePopup Message"/>)";
    // The three buttons stand 120 apart, at x = 20, 140 and 260.
    for (int i = 1; i <= 3; ++i)
        text += R"(<button x=")" + std::to_string(20 + 120 * (i - 1)) +
                R"(" y="150" w="100" h="30" title="MessagePopup Buttons )" + std::to_string(i) + R"("/>)";
    text += R"(</message-popup>
        <text-input-popup x="300" y="200" w="400" h="200" title="TextInputPopup" hide="1">
          <button x="0" y="0" w="400" h="30" title="TextInputPopup Title"/>
          <component x="20" y="35" w="360" h="30" title="TextInputPopup Message"/>
          <textbox x="20" y="70" w="360" h="30" editable="true" title="TextInputPopup Text Entry"/>
          <button x="20" y="150" w="100" h="30" title="TextInputPopup Buttons 1"/>
          <button x="140" y="150" w="100" h="30" title="TextInputPopup Buttons 2"/>
        </text-input-popup>)";
    return text;
}

// Children of a browser: two declared columns in a container, a list template, the default
// item template (20 high, pre-selected rows blue, selected rows red) and the parameters.
inline std::string BrowserChildren(const std::string& extra = {}, int columns = 2)
{
    // Parameters 10 to 13 carry the selected item, the pre-selected item and the names of both;
    // tests read them back with Text(10) to Text(13).
    std::string text = R"(<multiple_params param="10" title="selected-item"/>
        <multiple_params param="11" title="pre-selected-item"/>
        <multiple_params param="12" title="selected-item-name"/>
        <multiple_params param="13" title="pre-selected-item-name"/>
        <component x="0" y="0" w="900" h="200" title="Lists">)";
    // Columns are 300 wide and placed side by side, so three of them fill the 900 of the
    // container. With 0 columns the container stays empty.
    for (int i = 0; i < columns; ++i)
        text += R"(<MCBBrowserlistcontainer x=")" + std::to_string(300 * i) + R"(" y="0" w="300" h="200" title="Col)" +
                std::to_string(i) + R"("/>)";
    // The list and item templates stand beside the container, not in it. Their titles are the ones
    // BrowserUi() refers to.
    text += R"(</component>
        <MCBBrowserlistcontainer x="0" y="0" w="300" h="200" title="ListT"/>
        <MCBBrowsertextitem x="0" y="0" w="300" h="20" title="Item" bg-color="#202020" text-color="#FFFFFF"
          bg-active-color="#FF0000" bg-color-pre-selected="#0000FF"/>)";
    return text + extra;
}

// The titles "Lists", "Item" and "ListT" must match those in BrowserChildren(), and "B" is the
// title BuildTestBrowser() searches for. Without withListTemplate only the attribute is dropped; a
// ListT element among the children stays in the text.
inline std::string BrowserUi(const std::string& tag, const std::string& attributes, const std::string& children,
                             bool withListTemplate = true)
{
    return R"(<ui><components x="0" y="0" w="1200" h="600"><)" + tag + R"( x="0" y="0" w="900" h="200" title="B" )" +
           R"(list-container="Lists" item-template="Item" )" +
           (withListTemplate ? std::string(R"(list-template="ListT" )") : std::string()) + attributes + ">" + children +
           "</" + tag + ">" + Popups() + "</components></ui>";
}

// Records the texts a browser's signals carry, in order, as "Signal=value".
struct SignalLog
{
    // A signal the source does not have is skipped without an error, so a missing one shows only
    // as missing lines. The cast needs exactly this signal type and throws on another. The lambda
    // holds this, so the log must not move while connected.
    void Connect(Signals& source)
    {
        for (const char* name : {"ParentItemNameChanged", "ItemNameChanged", "ItemPathChanged"})
        {
            SignalSlotEntry entry;
            if (source.GetSignal(name, entry))
                connections.push_back(boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.value)
                                          ->connect([this, n = std::string(name)](const std::string& v) {
                                              lines.push_back(n + "=" + v);
                                          }));
        }
    }
    // Returns the lines since the last call and leaves the connections in place.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(lines);
        return taken;
    }
    std::vector<std::string> lines;
    // Declared after lines and so destroyed before it: the callbacks are disconnected while the
    // list they write to still exists.
    std::vector<boost::signals2::scoped_connection> connections;
};

class MCBTestBase : public ::testing::Test
{
protected:
    // The folder is registered and the root has its size before the builder is created, so a build
    // can rely on both.
    void SetUp() override
    {
        Tarvel::Resources::GetInstance()->AddNewResourcesPath(folder.Path().string());
        root.setSize(1200, 600);
        root.setVisible(true);
        builder = std::make_unique<MCBBuilder>(registry, &presets, &midi, &root);
    }
    // The components go while the builder and registry are still alive, because their parameter
    // controllers refer to the registry.
    void TearDown() override { root.DeleteAllSmartChildren(); }

    std::string Write(const std::string& name, const std::string& text) const
    {
        const fs::path path = folder.Path() / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    // Builds the description in a fresh builder and root content (components of an earlier
    // build are deleted).
    bool Build(const std::string& text)
    {
        // The old components are deleted before the old builder is replaced, since browsers were
        // given that builder as their parameter generator.
        root.DeleteAllSmartChildren();
        builder = std::make_unique<MCBBuilder>(registry, &presets, &midi, &root);
        // These have to be copied before BuildUI(), because CreateComponent() hands them to the
        // browser during the build.
        builder->paths = paths;
        builder->userKeys = userKeys;
        builder->defaultKey = defaultKey;
        builder->GetContext().samplesManager = samplesManager;
        return builder->BuildUI(Write("main.xml", text));
    }

    // Builds the test browser over the paths; false when the build failed.
    TestMCBBrowser* BuildTestBrowser(const std::vector<std::string>& wanted, const std::string& attributes = {},
                                     const std::string& extra = {}, int columns = 2, bool withListTemplate = true)
    {
        // The paths stay in the fixture, so a later plain Build() uses them again.
        paths = wanted;
        if (!Build(BrowserUi("testbrowser", attributes, BrowserChildren(extra, columns), withListTemplate)))
            return nullptr;
        auto* browser = dynamic_cast<TestMCBBrowser*>(builder->FindComponent("B"));
        if (browser != nullptr)
        {
            // Show() runs before the log is connected, so signals sent while the browser first
            // appears are not recorded.
            browser->Show();
            signals.Connect(*browser);
        }
        return browser;
    }
    // A parameter's text up to its first NUL (texts are stored at their full length).
    std::string Text(int32_t id)
    {
        const std::string& text = registry.At(id).text;
        // Without a NUL, find() returns npos and substr() yields the whole text.
        return text.substr(0, text.find('\0'));
    }

    // Declaration order matters: the builder is given the registry, presets, midi and root, so it
    // is declared after them and destroyed before them.
    TestSupport::TempFolder folder{"qc-mcb"};
    BindingTest::FakeRegistry registry;
    FakePresetManager presets;
    BasicMidiAssignmentManager midi;
    SmartComponent root{"root"};
    std::unique_ptr<MCBBuilder> builder;
    SignalLog signals;
    // What the next build's builder gets.
    std::vector<std::string> paths;
    std::vector<std::string> userKeys;
    std::string defaultKey;
    // Stays null unless a test sets it; each Build() passes it on to the new builder's context.
    ISamplesManager* samplesManager = nullptr;
};

// The rows' shown texts of a column (created rows only).
inline std::vector<std::string> RowTexts(const MCBBrowserListContainer& column)
{
    std::vector<std::string> texts;
    // A row that is null yields "?", so positions in the result still match the row numbers.
    for (IMCBBrowserItem* item : column.GetRows())
        texts.push_back(item != nullptr ? item->GetTextDrawable().GetText() : std::string("?"));
    return texts;
}

} // namespace MCBTest
