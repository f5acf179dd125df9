/*
 * Writes preset files, builds a widget and its preset manager from XML text, and drives the widget
 * with synthetic clicks. The derived fixtures' Make methods put the files on disk first, then
 * build the widget together with the popups, and last look the widget up by its title. That title
 * is also passed as the manager's handler attribute, so the two texts must agree on it. Files,
 * parameters and builder are shared through the base fixture, whose SetUp has to run before
 * anything else here.
 */
#pragma once

// Local presets in a temporary resources folder, managed by a real local preset manager built
// from a description with the widgets that show them, over the behaviours' parameter registry.

#include "BehaviourFixture.h"

#include "BuilderTestSupport.h"
#include "rest/actions/presets/LocalPresetManager.h"
#include "language/signals/Signals.h"
#include "core/widgets/buttons/Button.h"
#include "rest/localpresets/LocalPresetComboboxBrowser.h"
#include "rest/localpresets/MsegPresetBrowser.h"
#include "core/widgets/textbox/TextBox.h"
#include "core/widgets/windows/MessagePopup.h"
#include "core/widgets/windows/TextInputPopup.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/presets/manager/IUndoSystem.h"
#include "core/binding/IParameterControllerGenerator.h"

namespace LocalPresetTest
{

using namespace BehaviourTest;
namespace fs = std::filesystem;

// Appended to the widget's own element by both Make methods. Both popups start hidden, and the
// titles of their parts begin with the popup's title, so renaming one means renaming its parts as
// well. The message popup has three buttons, the text input popup two.
inline const std::string kPopups = R"(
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
    // One slot for each signal shape: a signal without arguments is logged as "-", one with an int
    // as its decimal number. Both write to the same list, so the order across signals is kept. The
    // slots hold this, so the log has to stay where it was created.
    SignalLog()
    {
        RegisterSlot<void()>("none", [this] { events.push_back("-"); });
        RegisterSlot<void(int)>("number", [this](int v) { events.push_back(std::to_string(v)); });
    }
    void Listen(Signals& source, const std::string& signal, const std::string& slot)
    {
        // A failed ASSERT leaves only this helper: the test is marked as failed but runs on
        // without the connection.
        ASSERT_TRUE(SignalConnector(&source, this).ConnectSignalToSlot(signal, slot)) << signal;
    }
    std::vector<std::string> events;
};

class LocalPresetWidgets : public BehaviourFixture
{
protected:
    // The base fixture is set up first because the folder and registry used here belong to it.
    // Parameters 1 and 2, the manager's two targets, start at different values so that a test can
    // tell them apart. Parameter 9 is the one the strip in MsegStrip names in its param attribute.
    void SetUp() override
    {
        BehaviourFixture::SetUp();
        Tarvel::Resources::GetInstance()->AddNewResourcesPath((folder.Path() / "resources").string());
        Reset();
        registry.At(1).value = 0.1f;
        registry.At(2).value = 0.2f;
        registry.At(9).items = {"Off", "Env 1", "Env 2"};
    }
    // The last part has to match path="lp" in Manager(), and the part before it the resources path
    // added in SetUp().
    fs::path Folder() const { return folder.Path() / "resources" / "lp"; }
    void WriteFile(const fs::path& path, const std::string& text)
    {
        fs::create_directories(path.parent_path());
        // The temporary stream is closed at the end of the statement, so the file is complete when
        // a build reads it.
        std::ofstream(path, std::ios::binary) << text;
    }
    // A preset with a single parameter of id 0, which is why nb-params is 1. The callers pass the
    // name of the top folder, "User" or "Factory", as the flag. Both arguments go into the XML
    // unescaped.
    static std::string Preset(const std::string& flag, const std::string& value)
    {
        return R"(<?xml version="1.0" encoding="utf-8"?><rootnode><protection flag=")" + flag +
               R"("/><size nb-params="1"/><param id="0" value=")" + value + R"("/></rootnode>)";
    }
    // Two targets: parameter 1, parameter 2.
    std::string Manager(const std::string& handler, const std::string& attributes = {})
    {
        // The handler is the title of the widget the manager works with, "MS" or "LPB" in the
        // fixtures below. The attributes are pasted into the opening tag as they are, so they must
        // be written as name="value" pairs.
        return R"(<localpresetmanager title="LP" extension="lpr" path="lp" handler=")" + handler + "\" " + attributes +
               R"(><controlled-block><controlled param="1"/></controlled-block>
               <controlled-block><controlled param="2"/></controlled-block></localpresetmanager>)";
    }
    template <typename Sig>
    void CallSlot(Slots& target, const std::string& name)
    {
        Call<Sig>(target, name);
    }
    // Null when no component has that title or when it is of another type.
    MessagePopup* Message() { return dynamic_cast<MessagePopup*>(Component("MessagePopup")); }
};

class MsegStrip : public LocalPresetWidgets
{
protected:
    // count user presets p1.., slots slots and buttons (numbers as given) in the strip.
    MsegPresetBrowser* Make(int count, int slots, const std::vector<int>& buttons, const std::string& attributes)
    {
        // The files are written before Build() so that they exist when the manager is created; a
        // count of 0 writes none.
        for (int i = 1; i <= count; ++i)
            WriteFile(Folder() / "User" / ("p" + std::to_string(i) + ".lpr"), Preset("User", "0.5"));
        std::string strip = R"(<msegpresetbrowser x="0" y="0" w="700" h="40" title="MS" param="9" )" + attributes +
                            R"(><button x="0" y="0" w="20" h="40" title="MS_ScrollLeft" bg-color="FF333333"/>
            <button x="680" y="0" w="20" h="40" title="MS_ScrollRight" bg-color="FF333333"/>)";
        // Slot i starts at 20 + 100 * i and is 90 wide: slot 1 covers 120 to 210, slot 5 covers
        // 520 to 610. Up to five slots stay clear of the right scroll button at 680.
        for (int i = 1; i <= slots; ++i)
            strip += "<box x=\"" + std::to_string(20 + 100 * i) + R"(" y="0" w="90" h="40" title="MS_Slot)" +
                     std::to_string(i) + "\"/>";
        // The numbers are taken as listed, so a test can leave gaps or change the order. The
        // buttons share one position and size and differ in title and colour.
        for (const int i : buttons)
            strip += R"(<button x="0" y="0" w="10" h="10" bg-color=")" + ButtonColour(i) + R"(" title="MS_Preset)" +
                     std::to_string(i) + "\"/>";
        strip += "</msegpresetbrowser>";
        // EXPECT is used because ASSERT cannot appear in a function that returns a value. After a
        // failed build the caller may therefore get null.
        EXPECT_TRUE(Build(strip + kPopups, Manager("MS"))) << builder->GetLastError();
        return dynamic_cast<MsegPresetBrowser*>(Component("MS"));
    }
    // A colour of its own for each preset button: FF10 (20 i) 30.
    static std::string ButtonColour(int i)
    {
        static const char* digits = "0123456789ABCDEF";
        // The mask keeps the value within two hex digits. Button 3 gives 60, hex 3C, and so
        // "FF103C30"; button 13 gives 260, which wraps to 4 and "FF100430". The colours repeat
        // only after 64 buttons.
        const int green = (20 * i) & 0xFF;
        return std::string("FF10") + digits[green >> 4] + digits[green & 15] + "30";
    }
    // Returns positions in the strip's button list counted from 1, not the numbers in the titles.
    // isVisible() reads the button's own flag and ignores hidden parents.
    std::vector<int> Shown(MsegPresetBrowser& strip)
    {
        std::vector<int> shown;
        for (size_t i = 0; i < strip.GetPresetButtons().size(); ++i)
            if (strip.GetPresetButtons()[i]->isVisible())
                shown.push_back(static_cast<int>(i) + 1);
        return shown;
    }
    // Calls the strip's click handler directly, so no hit test decides which component is meant
    // and a covered button can be pressed too.
    void Press(MsegPresetBrowser& strip, SmartComponent* component)
    {
        strip.onSmartComponentClicked(component, MakeSyntheticMouseEvent({1.0f, 1.0f}, component, {1.0f, 1.0f},
                                                                         juce::ModifierKeys::leftButtonModifier));
    }
};

class PresetCombo : public LocalPresetWidgets
{
protected:
    // Each preset file holds a different value, 0.3 to 0.9, so the value a parameter ends up with
    // tells which preset was loaded. "Folder" gives the user presets a subfolder, and the manager
    // is built with show-subfolders on.
    LocalPresetComboboxBrowser* Make(const std::string& attributes = R"(show-preset-name="1" show-save="1"
            custom-item="More..." use-global="1" browser-header="Presets" browser-hover-color="FF2060A0")")
    {
        WriteFile(Folder() / "Factory" / "Default.lpr", Preset("Factory", "0.3"));
        WriteFile(Folder() / "Factory" / "Bright.lpr", Preset("Factory", "0.4"));
        WriteFile(Folder() / "User" / "Global.lpr", Preset("User", "0.6"));
        WriteFile(Folder() / "User" / "Mine.lpr", Preset("User", "0.7"));
        WriteFile(Folder() / "User" / "Folder" / "A.lpr", Preset("User", "0.8"));
        WriteFile(Folder() / "User" / "Folder" / "B.lpr", Preset("User", "0.9"));
        EXPECT_TRUE(
            Build(R"(<localpresetcombobrowser x="0" y="0" w="200" h="30" title="LPB" )" + attributes + "/>" + kPopups,
                  Manager("LPB", R"(show-subfolders="1")")))
            << builder->GetLastError();
        auto* combo = dynamic_cast<LocalPresetComboboxBrowser*>(Component("LPB"));
        // The null check keeps a failed build from crashing here; the test then gets null back.
        if (combo != nullptr)
            combo->mManager->RefreshPresetList();
        return combo;
    }
    // "#header", "-" for a separator, else the text, "(off)" when disabled and "(x)" with a cross.
    static std::vector<std::string> Rows(const LocalPresetMenu& menu)
    {
        std::vector<std::string> rows;
        // The iterator does not descend into submenus by default, so a submenu appears as one row
        // with its own text.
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
        // Must be in place before the click at the end, since it stands in for the user's choice
        // in the menu.
        combo.menuShower = [&](LocalPresetMenu& menu, juce::Component&) {
            for (const auto& item : menu.items)
                if (item->getName().toStdString() == text)
                {
                    // The item is given a size first because no menu window lays it out here. At a
                    // width of 100, x = 90 lies near the right edge and x = 10 near the left.
                    item->setSize(100, 20);
                    item->mouseDown(MakeSyntheticMouseEvent({rightEdge ? 90.0f : 10.0f, 5.0f}, item.get(),
                                                            {rightEdge ? 90.0f : 10.0f, 5.0f},
                                                            juce::ModifierKeys::leftButtonModifier));
                }
            for (juce::PopupMenu::MenuItemIterator it(menu.menu); it.next();)
                if (it.getItem().text.toStdString() == text)
                    return it.getItem().itemID;
            // JUCE menus use 0 for "dismissed without a choice", so a text that matches no row
            // acts like closing the menu.
            return 0;
        };
        combo.mouseDown(
            MakeSyntheticMouseEvent({5.0f, 5.0f}, &combo, {5.0f, 5.0f}, juce::ModifierKeys::leftButtonModifier));
    }
};

} // namespace LocalPresetTest
