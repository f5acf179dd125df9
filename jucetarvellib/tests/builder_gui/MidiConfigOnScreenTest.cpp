// The MIDI configuration toolbar and the assignment list in a real window under Xvfb: a real
// click on the menu button opens the configuration menu, the chosen configuration becomes
// current, and the label and the list's row (channel and CC texts, probed) follow; an edit marks
// the label.
#include "OnScreenFixture.h"

#include "MessagePump.h"
#include "XServerPointer.h"
#include "core/midi/MidiAssignmentResultList.h"
#include "core/midi/TarvelToolbarMidiConfig.h"
#include "core/widgets/buttons/Button.h"

namespace
{

using namespace BehaviourTest;
using TestSupport::Settle;
using TestSupport::WaitFor;

// Drives the MIDI configuration toolbar with real pointer events and reads the outcome from the
// model, the label and the screen's pixels. Two configurations are stored in the fixture's MIDI
// manager before the widgets are built. A click on the menu button then reaches a replaced menu
// runner, which picks "Mine", and the label and list must follow the manager. A final assignment
// made directly on the manager checks that edits reach the same widgets.
class MidiConfigOnScreen : public OnScreenFixture
{
protected:
    void TearDown() override
    {
        // A menu that opened on a press takes the release: both buttons go up over the window.
        if (root != nullptr && root->isOnDesktop())
        {
            // The move uses the window's position, so this runs before the base teardown and only
            // while the root is on the desktop.
            pointer.Move(root->getScreenBounds().getCentre());
            pointer.Button(1, false);
            pointer.Button(3, false);
            Settle(30);
        }
        OnScreenFixture::TearDown();
    }
    void Click(juce::Component& component)
    {
        // The pointer works in screen coordinates, hence the screen bounds. The pauses let the
        // move, the press and the release be handled as separate events.
        pointer.Move(component.getScreenBounds().getCentre());
        Settle(30);
        pointer.Button(1, true);
        Settle(40);
        pointer.Button(1, false);
        Settle(40);
    }
    // Whether a pixel of the area (in root coordinates) is bright, as white text on black is.
    bool HasText(juce::Rectangle<int> area)
    {
        // Pixels are read in screen coordinates, so the root's position is added to each point of
        // the area.
        const juce::Point<int> origin = root->getScreenPosition();
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const uint32_t pixel = pointer.PixelAt(origin + juce::Point<int>(x, y));
                // All three channels must exceed 0x90 (144). White at 255 passes, while the list's
                // grey text (0x80 per channel) and its active row background (0x000080) do not
                // count as text.
                if (((pixel >> 16) & 0xFF) > 0x90 && ((pixel >> 8) & 0xFF) > 0x90 && (pixel & 0xFF) > 0x90)
                    return true;
            }
        return false;
    }
};

TEST_F(MidiConfigOnScreen, AChosenConfigurationShowsInTheLabelAndTheList)
{
    // This configuration has no assignments, which is why the list starts with no rows.
    MidiAssignmentConfig generic;
    generic.SetName("Generic");
    generic.SetFactory(true);
    midi.StoreMidiConfig({"Generic", true}, generic, false);
    MidiAssignmentConfig mine;
    mine.SetName("Mine");
    // The single assignment in "Mine" is the one row expected once it is chosen.
    mine.AssignCC(10, 0, 3, false, false);
    midi.StoreMidiConfig({"Mine", false}, mine, false);
    // Made current before the widgets are built, so the label has to pick up "Generic" from the
    // manager's existing state.
    midi.SetCurrentMidiConfigName({"Generic", true});
    // Reports success without writing, so a save leaves no file behind.
    midi.SetXmlFileWriter([](const std::string&, const rapidxml::xml_document<char>*) { return true; });

    std::string popup = R"(<message-popup x="300" y="200" w="400" h="200" title="MessagePopup" hide="1">
        <button x="0" y="0" w="400" h="30" title="MessagePopup Title"/>
        <component x="20" y="40" w="360" h="60" title="MessagePopup Message"/>)";
    // The three buttons land at x 20, 140 and 260, each 100 wide, inside the 400 wide popup.
    for (int i = 1; i <= 3; ++i)
        popup += R"(<button x=")" + std::to_string(20 + 120 * (i - 1)) +
                 R"(" y="150" w="100" h="30" title="MessagePopup Buttons )" + std::to_string(i) + R"("/>)";
    popup += "</message-popup>";
    ASSERT_TRUE(Build(R"(<box title="Ground" x="0" y="0" w="800" h="600" bg-color="#FF000000">
        <toolbar_midiconfig title="MidiToolbar" x="0" y="0" w="400" h="40" extension="xml">
          <button title="Toolbar_MidiConfig_MidiMenu" alpha-hit-test="0" bg-color="#FF404040" x="0" y="0" w="40" h="40"/>
          <component title="Toolbar_MidiConfig_ConfigName" x="50" y="0" w="300" h="40" text-color="#FFFFFFFF"/>
        </toolbar_midiconfig>
        <button title="Midi Assign From List" alpha-hit-test="0" x="500" y="0" w="100" h="40"/>
        <midiassignmentresultlist title="MidiList" x="0" y="100" w="500" h="200" text-color="#FFFFFFFF"
          title-color="#FFFFFFFF" header-color="#FF202020" bar-color="#FF303030" bg-hover-color="#FF101010"
          bg-active-color="#FF000080" text-hover-color="#FFFFFFFF" text-active-color="#FFFFFFFF"
          text-color-grey="#FF808080" font="Inter" fontsize-title="14" fontsize="14" scrollbar-width="6"
          row-height="30" slider-margin="4" slider-empty-color="#FF000000" slider-fill-color="#FF000000"
          slider-border-color="#FF000000" slider-text-color="#FFFFFFFF" slider-background-transparency="0"
          slider-border-thickness="1"/>
        <box title="MidiSavePopup" x="100" y="300" w="400" h="200" hide="1">
          <textbox title="Save MidiConfig Name Editor" editable="true" x="0" y="80" w="400" h="30"/>
          <button title="MidiConfig Save Buttons Ok" x="0" y="150" w="100" h="30"/>
        </box>)" + popup + "</box>",
                      ""));
    auto* toolbar = dynamic_cast<TarvelToolbarMidiConfig*>(Component("MidiToolbar"));
    auto* list = dynamic_cast<MidiAssignmentResultList*>(Component("MidiList"));
    ASSERT_NE(toolbar, nullptr);
    ASSERT_NE(list, nullptr);
    std::vector<std::vector<std::string>> shown;
    // Takes the place of showing a menu: it records the item texts and returns an item ID at once,
    // so no modal loop runs. The captured list is a local of the test and must outlive any click
    // on the toolbar.
    toolbar->runMenu = [&shown, toolbar](const juce::PopupMenu& menu, juce::Component* target) {
        std::vector<std::string> items;
        // Stays 0, JUCE's result for a dismissed menu, if no item is called "Mine".
        int chosen = 0;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        {
            items.push_back(it.getItem().text.toStdString());
            if (it.getItem().text == "Mine")
                chosen = it.getItem().itemID;
        }
        shown.push_back(items);
        EXPECT_EQ(target, static_cast<juce::Component*>(toolbar->GetMenuButton()));
        return chosen;
    };
    Show();
    EXPECT_EQ(toolbar->GetLabel()->GetText(), "Generic");
    EXPECT_EQ(list->GetRowCount(), 0);

    Click(*toolbar->GetMenuButton());
    // The recorded items show that the click arrived; without this check, front() below could be
    // called on an empty vector.
    ASSERT_TRUE(WaitFor([&] { return !shown.empty(); }));
    // The first entry of the menu is its heading, not a configuration.
    EXPECT_EQ(shown.front().front(), "MIDI Controller Configs");
    EXPECT_EQ(midi.GetCurrentMidiConfigName(), "Mine");
    EXPECT_EQ(toolbar->GetLabel()->GetText(), "Mine");
    // Asserted rather than expected, since the pixel checks below need a row to look at.
    ASSERT_EQ(list->GetRowCount(), 1);
    // The row shows its channel under the selector and its CC in the editor, in white.
    const juce::Rectangle<int> row = list->getBounds().withHeight(list->RowPx());
    // Column 0 holds the channel and column 1 the CC. Their x is relative to the list, so the
    // row's x is added when probing.
    const ResultListColumn& channel = list->GetColumns()[0];
    const ResultListColumn& cc = list->GetColumns()[1];
    // The list's bounds are relative to "Ground", which sits at 0,0, so they serve as the root
    // coordinates HasText expects. Waiting allows for the repaint reaching the screen after the
    // model has changed.
    EXPECT_TRUE(WaitFor([&] { return HasText({row.getX() + channel.x, row.getY(), channel.width, row.getHeight()}); }));
    EXPECT_TRUE(WaitFor([&] { return HasText({row.getX() + cc.x, row.getY(), cc.width, row.getHeight()}); }));

    // An edit marks the configuration as changed.
    midi.SetMIDICCAssigned(4, 20, 1, false);
    EXPECT_EQ(toolbar->GetLabel()->GetText(), "Mine*");
    // The new assignment adds a row beside the one "Mine" already had, with no further click or
    // rebuild.
    EXPECT_EQ(list->GetRowCount(), 2);
}

} // namespace
