// The MSEG preset strip and the local-preset combobox over a real local preset manager whose
// presets lie in a temporary folder: the strip's window and scroll steps, the envelope a preset
// loads into, a failed load; the combobox's menu (headers, crosses, "Save"), deletion from the
// right of a row, loads, navigation without a current preset, "Global", and the controlled
// variant's target.
#include "BehaviourFixture.h"

#include "actions/presets/LocalPresetManager.h"
#include "BuilderTestSupport.h"
#include "signals/Signals.h"
#include "widgets/localpresets/LocalPresetComboboxBrowser.h"
#include "widgets/localpresets/MsegPresetBrowser.h"
#include "widgets/buttons/Button.h"
#include "widgets/textbox/TextBox.h"
#include "widgets/windows/MessagePopup.h"
#include "widgets/windows/TextInputPopup.h"

namespace
{

using namespace BehaviourTest;
namespace fs = std::filesystem;

const std::string kPopups = R"(
    <message-popup x="200" y="200" w="400" h="200" title="MessagePopup" hide="1">
      <button x="0" y="0" w="400" h="30" title="MessagePopup Title"/>
      <component x="20" y="40" w="360" h="60" title="MessagePopup Message"/>
      <button x="20" y="150" w="100" h="30" title="MessagePopup Buttons 1" bg-color="FF404040"/>
      <button x="140" y="150" w="100" h="30" title="MessagePopup Buttons 2" bg-color="FF404040"/>
      <button x="260" y="150" w="100" h="30" title="MessagePopup Buttons 3" bg-color="FF404040"/>
    </message-popup>
    <text-input-popup x="200" y="200" w="400" h="200" title="TextInputPopup" hide="1">
      <button x="0" y="0" w="400" h="30" title="TextInputPopup Title"/>
      <component x="20" y="35" w="360" h="30" title="TextInputPopup Message"/>
      <textbox x="20" y="70" w="360" h="30" editable="true" title="TextInputPopup Text Entry"/>
      <button x="20" y="150" w="100" h="30" title="TextInputPopup Buttons 1" bg-color="FF404040"/>
      <button x="140" y="150" w="100" h="30" title="TextInputPopup Buttons 2" bg-color="FF404040"/>
    </text-input-popup>)";

// Records the signals connected to it.
class SignalLog : public Slots
{
public:
    SignalLog()
    {
        RegisterSlot<void()>("none", [this] { events.push_back("-"); });
        RegisterSlot<void(int)>("number", [this](int v) { events.push_back(std::to_string(v)); });
    }
    void Listen(Signals& source, const std::string& signal, const std::string& slot)
    {
        ASSERT_TRUE(SignalConnector(&source, this).ConnectSignalToSlot(signal, slot)) << signal;
    }
    std::vector<std::string> events;
};

class LocalPresetWidgets : public BehaviourFixture
{
protected:
    void SetUp() override
    {
        BehaviourFixture::SetUp();
        Tarvel::Resources::GetInstance()->AddNewResourcesPath((folder.Path() / "resources").string());
        Reset();
        registry.At(1).value = 0.1f;
        registry.At(2).value = 0.2f;
        registry.At(9).items = {"Off", "Env 1", "Env 2"};
    }
    fs::path Folder() const { return folder.Path() / "resources" / "lp"; }
    void WriteFile(const fs::path& path, const std::string& text)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Preset(const std::string& flag, const std::string& value)
    {
        return R"(<?xml version="1.0" encoding="utf-8"?><rootnode><protection flag=")" + flag +
               R"("/><size nb-params="1"/><param id="0" value=")" + value + R"("/></rootnode>)";
    }
    // Two targets: parameter 1, parameter 2.
    std::string Manager(const std::string& handler, const std::string& attributes = {})
    {
        return R"(<localpresetmanager title="LP" extension="lpr" path="lp" handler=")" + handler + "\" " +
               attributes + R"(><controlled-block><controlled param="1"/></controlled-block>
               <controlled-block><controlled param="2"/></controlled-block></localpresetmanager>)";
    }
    template <typename Sig>
    void CallSlot(Slots& target, const std::string& name)
    {
        Call<Sig>(target, name);
    }
    MessagePopup* Message() { return dynamic_cast<MessagePopup*>(Component("MessagePopup")); }
};

// ---- MSEG strip --------------------------------------------------------------------------------

class MsegStrip : public LocalPresetWidgets
{
protected:
    // presets user presets p1.., slots slots and buttons (numbers as given) in the strip.
    MsegPresetBrowser* Make(int presets, int slots, const std::vector<int>& buttons, const std::string& attributes)
    {
        for (int i = 1; i <= presets; ++i)
            WriteFile(Folder() / "User" / ("p" + std::to_string(i) + ".lpr"), Preset("User", "0.5"));
        std::string strip = R"(<msegpresetbrowser x="0" y="0" w="700" h="40" title="MS" param="9" )" + attributes +
                            R"(><button x="0" y="0" w="20" h="40" title="MS_ScrollLeft" bg-color="FF333333"/>
            <button x="680" y="0" w="20" h="40" title="MS_ScrollRight" bg-color="FF333333"/>)";
        for (int i = 1; i <= slots; ++i)
            strip += "<box x=\"" + std::to_string(20 + 100 * i) + R"(" y="0" w="90" h="40" title="MS_Slot)" +
                     std::to_string(i) + "\"/>";
        for (const int i : buttons)
            strip += R"(<button x="0" y="0" w="10" h="10" bg-color="FF555555" title="MS_Preset)" + std::to_string(i) +
                     "\"/>";
        strip += "</msegpresetbrowser>";
        EXPECT_TRUE(Build(strip + kPopups, Manager("MS"))) << builder->GetLastError();
        return dynamic_cast<MsegPresetBrowser*>(Component("MS"));
    }
    std::vector<int> Shown(MsegPresetBrowser& strip)
    {
        std::vector<int> shown;
        for (size_t i = 0; i < strip.GetPresetButtons().size(); ++i)
            if (strip.GetPresetButtons()[i]->isVisible())
                shown.push_back(static_cast<int>(i) + 1);
        return shown;
    }
    void Press(MsegPresetBrowser& strip, SmartComponent* component)
    {
        strip.onSmartComponentClicked(component, MakeSyntheticMouseEvent({1.0f, 1.0f}, component, {1.0f, 1.0f},
                                                                         juce::ModifierKeys::leftButtonModifier));
    }
};

TEST_F(MsegStrip, ScrollsByItsStepWithinThePresets)
{
    MsegPresetBrowser* strip = Make(8, 3, {1, 2, 3, 4, 5, 6, 7, 8}, R"(scroll-step="3")");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(Shown(*strip), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(strip->GetPresetButtons()[1]->getBounds(), strip->GetSlots()[1]->getBounds());
    EXPECT_FALSE(strip->GetScrollLeft()->isEnabled());
    std::vector<uint64_t> offsets;
    for (int i = 0; i < 3; ++i)
    {
        Press(*strip, strip->GetScrollRight());
        offsets.push_back(strip->GetScrollOffset());
    }
    EXPECT_EQ(offsets, (std::vector<uint64_t>{3, 5, 5}));
    EXPECT_EQ(Shown(*strip), (std::vector<int>{6, 7, 8}));
    EXPECT_FALSE(strip->GetScrollRight()->isEnabled());
    Press(*strip, strip->GetScrollLeft());
    EXPECT_EQ(strip->GetScrollOffset(), 2u);
    Press(*strip, strip->GetScrollLeft());
    EXPECT_EQ(strip->GetScrollOffset(), 0u);
    EXPECT_TRUE(strip->GetScrollRight()->isEnabled());
}

TEST_F(MsegStrip, MoreSlotsThanPresetsNeverScroll)
{
    MsegPresetBrowser* strip = Make(2, 4, {1, 2}, "");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(Shown(*strip), (std::vector<int>{1, 2}));
    EXPECT_FALSE(strip->GetScrollLeft()->isEnabled());
    EXPECT_FALSE(strip->GetScrollRight()->isEnabled());
    Press(*strip, strip->GetScrollRight());
    EXPECT_EQ(strip->GetScrollOffset(), 0u);
    EXPECT_EQ(Shown(*strip), (std::vector<int>{1, 2}));
}

TEST_F(MsegStrip, APresetLoadsIntoTheChosenEnvelope)
{
    MsegPresetBrowser* strip = Make(2, 2, {1, 2}, "");
    ASSERT_NE(strip, nullptr);
    SignalLog log;
    log.Listen(*strip, "PresetLoaded", "none");

    // Value index 1 is envelope 0.
    registry.At(9).value = 0.5f;
    registry.Notify(9);
    EXPECT_EQ(strip->GetTargetEnvelope(), 0);
    Press(*strip, strip->GetPresetButtons()[0]);
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.5f);
    EXPECT_FLOAT_EQ(registry.At(2).value, 0.2f);
    EXPECT_EQ(log.events.size(), 1u);

    // Value index 0 names no envelope: nothing is loaded.
    registry.At(1).value = 0.1f;
    registry.At(9).value = 0.0f;
    registry.Notify(9);
    EXPECT_EQ(strip->GetTargetEnvelope(), -1);
    Press(*strip, strip->GetPresetButtons()[0]);
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.1f);
    EXPECT_EQ(log.events.size(), 1u);
    EXPECT_FALSE(Message()->isVisible());
}

TEST_F(MsegStrip, IndexAtZeroAndAFailedLoad)
{
    MsegPresetBrowser* strip = Make(2, 2, {1, 2}, R"(index-at-zero="1")");
    ASSERT_NE(strip, nullptr);
    registry.At(9).value = 0.5f;
    registry.Notify(9);
    EXPECT_EQ(strip->GetTargetEnvelope(), 1);
    Press(*strip, strip->GetPresetButtons()[1]);
    EXPECT_FLOAT_EQ(registry.At(2).value, 0.5f);
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.1f);

    SignalLog log;
    log.Listen(*strip, "PresetLoaded", "none");
    WriteFile(Folder() / "User" / "p2.lpr", "<rootnode");
    Press(*strip, strip->GetPresetButtons()[1]);
    EXPECT_TRUE(log.events.empty());
    MessagePopup* popup = Message();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->title->GetText(), "Error");
    EXPECT_EQ(popup->message->GetText(), "Could not open file.");
    EXPECT_TRUE(popup->buttons[0].button->isVisible());
    EXPECT_EQ(popup->buttons[0].button->GetText(), "Ok");
    EXPECT_FALSE(popup->buttons[1].button->isVisible());
}

TEST_F(MsegStrip, BuildErrors)
{
    // Numbering stops at the first gap: one button for one preset.
    MsegPresetBrowser* strip = Make(1, 1, {1, 3}, "");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->GetPresetButtons().size(), 1u);

    Reset();
    EXPECT_NE(BuildError(R"(<msegpresetbrowser x="0" y="0" w="10" h="10" title="MS" param="9">
        <button x="0" y="0" w="5" h="5" title="MS_ScrollRight"/></msegpresetbrowser>)",
                         "")
                  .find("Mseg Preset Browser : No left scroll button defined"),
              std::string::npos);
    EXPECT_NE(BuildError(R"(<msegpresetbrowser x="0" y="0" w="10" h="10" title="MS" param="9">
        <button x="0" y="0" w="5" h="5" title="MS_ScrollLeft"/><button x="0" y="0" w="5" h="5"
        title="MS_ScrollRight"/></msegpresetbrowser>)",
                         "")
                  .find("Mseg Preset Browser : no manager linked."),
              std::string::npos);
    // Each build moves the resources folder to the description's: back to the presets' one.
    Tarvel::Resources::GetInstance()->AddNewResourcesPath((folder.Path() / "resources").string());
    EXPECT_NE(BuildError(R"(<msegpresetbrowser x="0" y="0" w="10" h="10" title="MS" param="9">
        <button x="0" y="0" w="5" h="5" title="MS_ScrollLeft"/><button x="0" y="0" w="5" h="5"
        title="MS_ScrollRight"/></msegpresetbrowser>)" + kPopups,
                         Manager("MS"))
                  .find("Mseg Preset Browser : Number of buttons and presets don't match."),
              std::string::npos);
    Reset();
    try
    {
        Build(R"(<msegpresetbrowser x="0" y="0" w="10" h="10" title="MS" param="9" scroll-step="x">
            </msegpresetbrowser>)", "");
        ADD_FAILURE() << "built";
    }
    catch (const std::exception& e)
    {
        EXPECT_NE(std::string(e.what()).find("invalid stoi argument"), std::string::npos) << e.what();
    }
}

// ---- Local-preset combobox ---------------------------------------------------------------------

class PresetCombo : public LocalPresetWidgets
{
protected:
    LocalPresetComboboxBrowser* Make(const std::string& attributes = R"(show-preset-name="1" show-save="1"
            custom-item="More..." use-global="1" browser-header="Presets" browser-hover-color="FF2060A0")")
    {
        WriteFile(Folder() / "Factory" / "Default.lpr", Preset("Factory", "0.3"));
        WriteFile(Folder() / "Factory" / "Bright.lpr", Preset("Factory", "0.4"));
        WriteFile(Folder() / "User" / "Global.lpr", Preset("User", "0.6"));
        WriteFile(Folder() / "User" / "Mine.lpr", Preset("User", "0.7"));
        WriteFile(Folder() / "User" / "Folder" / "A.lpr", Preset("User", "0.8"));
        WriteFile(Folder() / "User" / "Folder" / "B.lpr", Preset("User", "0.9"));
        EXPECT_TRUE(Build(R"(<localpresetcombobrowser x="0" y="0" w="200" h="30" title="LPB" )" + attributes + "/>" +
                              kPopups,
                          Manager("LPB", R"(show-subfolders="1")")))
            << builder->GetLastError();
        auto* combo = dynamic_cast<LocalPresetComboboxBrowser*>(Component("LPB"));
        if (combo != nullptr)
            combo->mManager->RefreshPresetList();
        return combo;
    }
    // "#header", "-" for a separator, else the text, "(off)" when disabled and "(x)" with a cross.
    static std::vector<std::string> Rows(const LocalPresetMenu& menu)
    {
        std::vector<std::string> rows;
        for (juce::PopupMenu::MenuItemIterator it(menu.menu); it.next();)
        {
            const juce::PopupMenu::Item& item = it.getItem();
            if (item.isSeparator)
                rows.push_back("-");
            else if (item.isSectionHeader)
                rows.push_back("#" + item.text.toStdString());
            else
            {
                std::string row = item.text.toStdString();
                if (!item.isEnabled)
                    row += "(off)";
                if (auto* custom = dynamic_cast<LocalPresetPopupItem*>(item.customComponent.get()))
                    (void)custom;
                rows.push_back(row);
            }
        }
        return rows;
    }
    // Opens the menu through the browser's click; the shower answers with the row of that text.
    void Choose(LocalPresetComboboxBrowser& combo, const std::string& text, bool rightEdge = false)
    {
        combo.menuShower = [&](LocalPresetMenu& menu, juce::Component&) {
            for (const auto& item : menu.items)
                if (item->getName().toStdString() == text)
                {
                    item->setSize(100, 20);
                    item->mouseDown(MakeSyntheticMouseEvent({rightEdge ? 90.0f : 10.0f, 5.0f}, item.get(),
                                                            {rightEdge ? 90.0f : 10.0f, 5.0f},
                                                            juce::ModifierKeys::leftButtonModifier));
                }
            for (juce::PopupMenu::MenuItemIterator it(menu.menu); it.next();)
                if (it.getItem().text.toStdString() == text)
                    return it.getItem().itemID;
            return 0;
        };
        combo.mouseDown(MakeSyntheticMouseEvent({5.0f, 5.0f}, &combo, {5.0f, 5.0f},
                                                juce::ModifierKeys::leftButtonModifier));
    }
};

TEST_F(PresetCombo, MenuListsFoldersCrossesAndSave)
{
    LocalPresetComboboxBrowser* combo = Make();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetText(), "None");
    LocalPresetMenu menu;
    combo->PrepareMenu(menu);
    const auto ids = combo->FillMenu(menu);
    EXPECT_EQ(Rows(menu), (std::vector<std::string>{"#Presets", "Default", "Bright", "-", "Global", "Mine", "#Folder",
                                                    "A", "B", "-", "Save(off)", "Save As", "-", "More..."}));
    EXPECT_EQ(ids.save, 7);
    EXPECT_EQ(ids.saveAs, 8);
    EXPECT_EQ(ids.custom, 9);
    std::vector<std::string> crosses;
    for (const auto& item : menu.items)
        if (item->IsDeletable())
            crosses.push_back(item->getName().toStdString());
    EXPECT_EQ(crosses, (std::vector<std::string>{"Mine", "A", "B"})) << "no cross on factory rows nor on Global";
    EXPECT_GT(menu.rowHeight, 0);
    EXPECT_EQ(menu.items[0]->getHeight(), menu.rowHeight);

    // Loaded from the menu: shown, ticked on a lightened background, "Save" enabled.
    SignalLog log;
    log.Listen(*combo, "GlobalPresetClicked", "number");
    Choose(*combo, "Mine");
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.7f);
    EXPECT_EQ(combo->GetCurrentIndex(), 3);
    EXPECT_EQ(combo->GetText(), "Mine");
    Choose(*combo, "Global");
    EXPECT_EQ(log.events, (std::vector<std::string>{"0", "1"}));
    LocalPresetMenu again;
    combo->PrepareMenu(again);
    combo->FillMenu(again);
    EXPECT_EQ(Rows(again)[10], "Save");
    const auto ticked = std::find_if(again.items.begin(), again.items.end(), [](const auto& i) { return i->IsTicked(); });
    ASSERT_NE(ticked, again.items.end());
    EXPECT_EQ((*ticked)->getName().toStdString(), "Global");
    // 255 - (255 - c) * 0.8333333 of 0x20, 0x60, 0xA0.
    EXPECT_EQ((*ticked)->GetBackground().GetColour(), juce::Colour(0xFF457AAFu));
    EXPECT_EQ((*ticked)->GetShownTextColour(), again.highlightedTextColour);

    // A factory preset: "Save" off again.
    Choose(*combo, "Bright");
    LocalPresetMenu third;
    combo->PrepareMenu(third);
    combo->FillMenu(third);
    EXPECT_EQ(Rows(third)[10], "Save(off)");
}

TEST_F(PresetCombo, TheRightOfARowDeletesAfterConfirmation)
{
    LocalPresetComboboxBrowser* combo = Make();
    ASSERT_NE(combo, nullptr);
    Choose(*combo, "A", true);
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.1f) << "no load";
    EXPECT_EQ(combo->GetPendingDeletion(), 4);
    MessagePopup* popup = Message();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->title->GetText(), "Delete Preset");
    EXPECT_EQ(popup->message->GetText(), "Are you sure you want to remove this preset ?");
    BuilderTestSupport::Click(*popup->buttons[0].button);
    EXPECT_FALSE(fs::exists(Folder() / "User" / "Folder" / "A.lpr"));
    EXPECT_FALSE(popup->isVisible());

    // The cross of a factory row would not show, and the manager refuses anyway.
    Choose(*combo, "Bright", true);
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.4f) << "a factory row has no cross: it loads";
}

TEST_F(PresetCombo, NavigationSaveAndGlobalSlots)
{
    LocalPresetComboboxBrowser* combo = Make();
    ASSERT_NE(combo, nullptr);
    // Without a current preset, previous goes to count - 2 (6 presets).
    CallSlot<void()>(*combo, "SetPreviousItem");
    EXPECT_EQ(combo->GetCurrentIndex(), 4);
    EXPECT_EQ(combo->GetText(), "A");
    CallSlot<void()>(*combo, "UnselectPreset");
    EXPECT_EQ(combo->GetCurrentIndex(), -1);
    EXPECT_EQ(combo->GetText(), "None");
    CallSlot<void()>(*combo, "SetNextItem");
    EXPECT_EQ(combo->GetCurrentIndex(), 0);
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.3f);

    // Saving under an existing name as new is refused with the manager's text.
    EXPECT_FALSE(combo->SavePreset("Mine", true));
    EXPECT_EQ(Message()->message->GetText(), "Preset already existing. Please choose another name.");
    EXPECT_EQ(combo->GetCurrentIndex(), 0);
    registry.At(1).value = 0.55f;
    EXPECT_TRUE(combo->SavePreset("Zed", true));
    EXPECT_EQ(combo->GetText(), "Zed");

    registry.At(1).value = 0.25f;
    CallSlot<void()>(*combo, "SaveGlobal");
    registry.At(1).value = 0.0f;
    CallSlot<void()>(*combo, "LoadGlobal");
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.25f);
}

TEST_F(PresetCombo, SaveAsOpensTheTextPopup)
{
    LocalPresetComboboxBrowser* combo = Make();
    ASSERT_NE(combo, nullptr);
    Choose(*combo, "Mine");
    Choose(*combo, "Save As");
    auto* input = dynamic_cast<TextInputPopup*>(Component("TextInputPopup"));
    ASSERT_TRUE(input->isVisible());
    EXPECT_EQ(input->title->GetText(), "Save As");
    EXPECT_EQ(input->textBox->GetText(), "Mine");
    EXPECT_EQ(input->buttons[0].button->GetText(), LocalPresetComboboxBrowser::kSaveAsGlyph);
    ASSERT_TRUE(input->acceptCallback);
    registry.At(1).value = 0.65f;
    EXPECT_TRUE(input->acceptCallback("Copy"));
    EXPECT_TRUE(fs::exists(Folder() / "User" / "Copy.lpr"));
    EXPECT_EQ(combo->GetText(), "Copy");
    CallSlot<void()>(*combo, "CloseSavePopup");
    EXPECT_FALSE(input->isVisible());

    SignalLog log;
    log.Listen(*combo, "CustomItemClicked", "none");
    Choose(*combo, "More...");
    EXPECT_EQ(log.events, std::vector<std::string>{"-"});
}

TEST_F(PresetCombo, ControlledFollowsItsParameter)
{
    WriteFile(Folder() / "User" / "Mine.lpr", Preset("User", "0.7"));
    ASSERT_TRUE(Build(R"(<localpresetcombobrowser_controlled x="0" y="0" w="200" h="30" title="LPB" param="9"
        target-id-offset="1" show-preset-name="1"/>)" + kPopups,
                      Manager("LPB")))
        << builder->GetLastError();
    auto* combo = dynamic_cast<LocalPresetComboboxBrowserControlled*>(Component("LPB"));
    ASSERT_NE(combo, nullptr);
    auto* manager = Action<LocalPresetManager>("LP");
    ASSERT_TRUE(manager->LoadPreset(0, 1));
    registry.At(9).value = 0.9f; // index 2, offset 1: target 1
    registry.Notify(9);
    EXPECT_EQ(combo->GetTarget(), 1u);
    EXPECT_EQ(combo->GetText(), "Mine");
    registry.At(9).value = 0.5f; // index 1: at the offset, target 0
    registry.Notify(9);
    EXPECT_EQ(combo->GetTarget(), 0u);
    EXPECT_EQ(combo->GetText(), "None");

    Reset();
    EXPECT_NE(BuildError(R"(<localpresetcombobrowser_controlled x="0" y="0" w="200" h="30" title="LPB" param="1"/>)",
                         "")
                  .find("Local Preset Combo Browser Controlled: parameter must be discrete."),
              std::string::npos);
    Reset();
    EXPECT_NE(BuildError(R"(<localpresetcombobrowser x="0" y="0" w="200" h="30" title="LPB"/>)" + kPopups, "")
                  .find("Local Preset Combo Browser : no manager linked."),
              std::string::npos);
}

} // namespace
