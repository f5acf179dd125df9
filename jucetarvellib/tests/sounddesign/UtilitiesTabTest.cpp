// The "Utilities" page and its parameter-name field, headless: the rows' layout, what each
// click captures and calls, the value field's restriction, and the suggestions of the field
// (the list window kept off the screen).
#include "SoundDesignTestSupport.h"

#include "MessagePump.h"
#include "core/presets/taxonomy/ProductCatalogue.h"
#include "rest/sounddesign/BottomInfoBar.h"
#include "rest/sounddesign/TabUtils.h"

namespace SoundDesignTest
{
namespace
{

using Call = UtilityRequest::Call;

class UtilitiesTabCounter : public ObserverSoundDesigner
{
public:
    void OnPackLoaded() override {}
    void OnTaskFinished(const int&) override { ++finished; }
    int finished = 0;
};

// A single click in the middle of the component, built by hand. The component is both the event's
// target and its origin, so the position needs no conversion.
juce::MouseEvent ClickOn(juce::Component& component)
{
    const juce::Point<float> at = component.getLocalBounds().getCentre().toFloat();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &component, &component, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1,
                            false);
}

class Utilities : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        page = std::make_unique<TabUtils>(sounddesign.get());
        // The list is still created and filled, but not put on the desktop.
        page->parameterField.showPopup = [](juce::Component&) {};
        // Answered with false because a test process need not be the foreground one, and the field
        // closes its list at the next tick when another is.
        page->parameterField.otherProcessInForeground = [] { return false; };
    }
    void TearDown() override
    {
        page.reset();
        Fixture::TearDown();
    }
    TypeaheadEditor& Field() { return page->parameterField; }
    // As the field's change message would (it comes later, from the message loop).
    void Type(const std::string& text)
    {
        // The false sends no change message, so the suggestions are worked out here once and not
        // again later from the message loop.
        Field().GetTextField().setText(text, false);
        Field().UpdateSuggestions();
    }

    std::unique_ptr<TabUtils> page;
};

TEST_F(Utilities, RowsOfThePage)
{
    using R = juce::Rectangle<int>;
    // The parameter row lies at 13 * 20 + 4 = 264 and the designers at 19 * 20 + 4 = 384. The 4
    // does not scale with the row height: at 200 high a row is 6 pixels and the designers start at
    // 6 * 19 + 4 = 118.
    page->setSize(1000, 640); // row height 20, columns 200 and 100
    const std::pair<juce::Component*, R> cases[] = {
        {&page->affixText, R(200, 0, 300, 20)},
        {&page->positionCombo, R(500, 0, 200, 20)},
        {&page->affixButton, R(900, 0, 100, 20)},
        {&page->formatButton, R(500, 40, 100, 20)},
        {&page->instrumentCombo, R(500, 80, 400, 20)},
        {&page->instrumentButton, R(900, 80, 100, 20)},
        {&page->resetMacroButtons[0], R(250, 160, 50, 20)},
        {&page->resetMacroButtons[4], R(450, 160, 50, 20)},
        {&page->renameMacroButtons[2], R(350, 200, 50, 20)},
        {&page->checkButton, R(0, 264, 100, 20)},
        {&page->parameterField, R(100, 264, 200, 20)},
        {&page->operatorCombo, R(300, 264, 200, 20)},
        {&page->valueText, R(500, 264, 200, 20)},
        {&page->getSetButton, R(700, 264, 100, 20)},
        {&page->resetResultsButton, R(800, 264, 100, 20)},
        {&page->designersCombo, R(200, 384, 200, 20)},
    };
    for (const auto& [component, bounds] : cases)
    {
        EXPECT_EQ(component->getBounds(), bounds) << component->getName() << " " << bounds.toString();
        EXPECT_TRUE(component->isVisible());
    }
    EXPECT_FALSE(page->convertToMultiButton.isShowing());
    EXPECT_EQ(page->duplicateFxButton.getParentComponent(), nullptr);
    // A page too low for its rows cuts them.
    page->setSize(1000, 200);
    EXPECT_EQ(page->designersCombo.getHeight(), 6);
    EXPECT_EQ(page->designersCombo.getY(), 6 * 19 + 4);
}

TEST_F(Utilities, ListsOfThePage)
{
    const std::string first(PresetTaxonomy::ProductCatalogue[1].name);
    EXPECT_EQ(page->instrumentCombo.getText().toStdString(),
              PresetTaxonomy::ProductCatalogue[0].name.empty() ? std::string()
                                                               : std::string(PresetTaxonomy::ProductCatalogue[0].name));
    EXPECT_EQ(page->instrumentCombo.getItemText(0).toStdString(), first);
    // An item's id is its product's index plus one, so the product follows from the id and not
    // from the position: product 1 is at position 0 with id 2.
    EXPECT_EQ(page->instrumentCombo.getItemId(0), 2); // product 0 has no name: id 1 stays free
    // The designers of every bank's presets, after "ALL".
    ASSERT_EQ(page->designersCombo.getNumItems(), 1);
    EXPECT_EQ(page->designersCombo.getItemText(0), "ALL");
    Store(MakePreset("Alpha"));
    const PresetData other = MakePreset("Beta");
    Store(other);
    Run("INSERT INTO Sound_Designers (key_id, name) VALUES (2, 'Bob')");
    Run("UPDATE Preset_Id SET sound_designer = 2 WHERE name = 'Beta'");
    // The designers are read when a page is built, so the presets stored after the fixture's page
    // need a second one. "ALL" comes first, then Ann, and the item at position 2 has id 3.
    TabUtils again(sounddesign.get());
    ASSERT_EQ(again.designersCombo.getNumItems(), 3);
    EXPECT_EQ(again.designersCombo.getItemText(1), "Ann");
    EXPECT_EQ(again.designersCombo.getItemId(2), 3);
}

TEST_F(Utilities, WhatEachClickCaptures)
{
    page->affixText.setText("Pad");
    // Id 2 in the two boxes gives isPrefix false and isAdd false; id 1 of the position box, tried
    // further down, gives a prefix.
    page->positionCombo.setSelectedId(2, juce::dontSendNotification);
    page->actionCombo.setSelectedId(2, juce::dontSendNotification);
    const std::string product(PresetTaxonomy::ProductCatalogue[5].name);
    page->instrumentCombo.setText(juce::String(product), juce::dontSendNotification);
    Type("Cutoff");
    page->valueText.setText("1.5");
    // CaptureClick reads the page's fields into a request. The test looks at that request alone,
    // so no preset has to be stored and no bank loaded.
    const auto capture = [this](juce::Button& button) { return page->CaptureClick(&button); };

    UtilityRequest affix = capture(page->affixButton);
    EXPECT_EQ(affix.call, Call::SetAffix);
    EXPECT_FALSE(affix.isPrefix);
    EXPECT_FALSE(affix.isAdd);
    EXPECT_EQ(affix.text, "Pad");
    page->positionCombo.setSelectedId(1, juce::dontSendNotification);
    EXPECT_TRUE(capture(page->affixButton).isPrefix);
    EXPECT_EQ(capture(page->formatButton).call, Call::FormatNames);
    const UtilityRequest set = capture(page->instrumentButton);
    EXPECT_EQ(set.call, Call::SetInstrumentId);
    EXPECT_EQ(set.instrument, static_cast<uint32_t>(PresetTaxonomy::FindInstrumentByDisplayName(product)));
    EXPECT_EQ(capture(page->checkButton).call, Call::CheckSameInstrument);
    EXPECT_TRUE(capture(page->resetResultsButton).refreshResults);

    const struct
    {
        size_t button;
        // Button 0 carries no macro number; a later button asks for the macro one below its own
        // index, so button 4 gives 3.
        std::optional<uint32_t> macro;
    } macros[] = {{0, std::nullopt}, {1, 0u}, {4, 3u}};
    for (const auto& m : macros)
    {
        const UtilityRequest reset = capture(page->resetMacroButtons[m.button]);
        const UtilityRequest rename = capture(page->renameMacroButtons[m.button]);
        EXPECT_EQ(reset.call, Call::ResetMacros);
        EXPECT_EQ(rename.call, Call::RenameMacros);
        EXPECT_EQ(reset.macro, m.macro);
        EXPECT_EQ(rename.macro, m.macro);
    }

    // The parameter row by operator: the value is checked for the "Get" ones only.
    const struct
    {
        int operatorId;
        std::string value;
        Call call;
        // Compared for the FilterByParameter rows alone, as createIfMissing is for the
        // SetParameterForAll rows; elsewhere the two columns are fillers.
        ParameterComparison comparison;
        bool createIfMissing;
    } parameterCases[] = {
        {1, "1.5", Call::FilterByParameter, ParameterComparison::Equal, false},
        {2, "2", Call::FilterByParameter, ParameterComparison::GreaterOrEqual, false},
        {3, "2", Call::FilterByParameter, ParameterComparison::LessOrEqual, false},
        {4, "2", Call::FilterByParameter, ParameterComparison::Greater, false},
        {5, "2", Call::FilterByParameter, ParameterComparison::Less, false},
        {6, "2", Call::FilterByParameter, ParameterComparison::NotEqual, false},
        {1, "", Call::WrongValue, ParameterComparison::Equal, false},
        {1, "1.5x", Call::WrongValue, ParameterComparison::Equal, false},
        {7, "abc", Call::SetParameterForAll, ParameterComparison::Equal, false},
        {8, "", Call::SetParameterForAll, ParameterComparison::Equal, true},
    };
    for (const auto& c : parameterCases)
    {
        // Sent synchronously, so the page has switched between Get and Set before the click is
        // captured.
        page->operatorCombo.setSelectedId(c.operatorId, juce::sendNotificationSync);
        // setText goes past the input restriction, which JUCE applies to typed or inserted text,
        // so "1.5x" reaches the check. It must fail there: a parse that stopped at the x would
        // take it for 1.5.
        page->valueText.setText(juce::String(c.value));
        const UtilityRequest request = capture(page->getSetButton);
        const std::string label = page->operatorCombo.getText().toStdString() + " " + c.value;
        EXPECT_EQ(request.call, c.call) << label;
        EXPECT_TRUE(request.refreshResults) << label;
        EXPECT_EQ(request.text, "Cutoff") << label;
        if (c.call == Call::FilterByParameter)
        {
            EXPECT_EQ(request.comparison, c.comparison) << label;
            // std::stof throws on an empty text, so it has to stay inside this branch, whose rows
            // all hold numbers.
            EXPECT_FLOAT_EQ(request.number, std::stof(c.value)) << label;
        }
        if (c.call == Call::SetParameterForAll)
        {
            EXPECT_EQ(request.value, c.value) << label;
            EXPECT_EQ(request.createIfMissing, c.createIfMissing) << label;
        }
    }
    page->designersCombo.setText("Ann", juce::dontSendNotification);
    // The designers are a combo box, not a button, so they have a capture method of their own.
    const UtilityRequest designer = page->CaptureDesigner();
    EXPECT_EQ(designer.call, Call::FilterBySoundDesigner);
    EXPECT_EQ(designer.text, "Ann");
}

TEST_F(Utilities, SetOperatorsLiftTheValueRestrictionWithoutClearing)
{
    page->valueText.setText("1.5");
    page->operatorCombo.setSelectedId(7, juce::sendNotificationSync);
    EXPECT_EQ(page->getSetButton.getButtonText(), "SET");
    // With a Set operator letters and a longer text are let in, and the "1.5" that was there stays
    // in front.
    page->valueText.insertTextAtCaret("abc, long enough");
    EXPECT_EQ(page->valueText.getText(), "1.5abc, long enough");
    page->operatorCombo.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(page->getSetButton.getButtonText(), "GET");
    // Going back to Get restricts what is inserted from now on; text already in the field is kept
    // even if it breaks the rule.
    EXPECT_EQ(page->valueText.getText(), "1.5abc, long enough");
    page->valueText.setText("1");
    page->valueText.moveCaretToEnd();
    // The letters x and y are dropped, leaving "2.5123456789", and the field holds ten characters:
    // the "1" and the first nine of these make "12.5123456".
    page->valueText.insertTextAtCaret("x2.5y123456789");
    EXPECT_EQ(page->valueText.getText(), "12.5123456");
}

TEST_F(Utilities, ClicksRunOrAreTurnedAway)
{
    UtilitiesTabCounter counter;
    sounddesign->AddObserver(&counter);
    Store(MakePreset("Alpha"));
    Store(MakePreset("Beta"));
    sounddesign->LoadPack("Test Pack");

    page->valueText.setText("");
    page->buttonClicked(&page->getSetButton);
    EXPECT_EQ(sounddesign->GetStatusText(), "Wrong value");
    EXPECT_EQ(sounddesign->GetStatusKind(), 0);
    // A wrong value is reported as an error and still counts as a finished task.
    EXPECT_EQ(counter.finished, 1);

    page->buttonClicked(&page->checkButton);
    EXPECT_TRUE(sounddesign->sameInstrument);
    EXPECT_EQ(sounddesign->GetStatusText(), "All presets shared the same instrument");
    EXPECT_EQ(sounddesign->GetStatusKind(), 1);

    // A worker's task keeps the synchronous ones away too.
    sounddesign->taskState = Running;
    for (juce::Button* button :
         {static_cast<juce::Button*>(&page->checkButton), static_cast<juce::Button*>(&page->resetMacroButtons[0])})
    {
        // Put back before each click, or the message of the first refusal would pass for that of
        // the second.
        sounddesign->SetStatus(1, "before");
        page->buttonClicked(button);
        EXPECT_EQ(sounddesign->GetStatusText(), SoundDesignerModeController::kTaskRunning);
    }
    // Still the 1 of the wrong value: neither the check above, which ran, nor the refused clicks
    // reached the observers.
    EXPECT_EQ(counter.finished, 1);
    sounddesign->taskState = Idle;

    page->buttonClicked(&page->formatButton);
    EXPECT_EQ(sounddesign->taskState.load(), Running);
    // Formatting runs on a worker. No bar exists here to end it, so the test calls FinishTask
    // itself.
    ASSERT_TRUE(TestSupport::WaitFor([this] { return sounddesign->taskState == Done; }));
    sounddesign->FinishTask();
    sounddesign->RemoveObserver(&counter);
}

TEST(UtilitiesWithoutBrowser, ClicksShowTheMissingBrowser)
{
    Manager manager;
    SoundDesignerModeController controller(&manager, 0);
    TabUtils page(&controller);
    // Without a browser there are no designers to read, so "ALL" is the one item.
    EXPECT_EQ(page.designersCombo.getNumItems(), 1);
    for (juce::Button* button :
         {static_cast<juce::Button*>(&page.resetResultsButton), static_cast<juce::Button*>(&page.getSetButton)})
    {
        controller.SetStatus(1, "before");
        page.buttonClicked(button);
        EXPECT_EQ(controller.GetStatusKind(), 0);
        EXPECT_EQ(controller.GetStatusText(), "The preset Browser Controller hasn't been created yet");
        // The state must be Idle after the error, or later clicks would be turned away as if a
        // task ran.
        EXPECT_EQ(controller.taskState.load(), Idle);
    }
}

TEST_F(Utilities, SuggestionsContainTheTypedTextInAnyCase)
{
    for (int i = 0; i < 20; ++i)
        manager.parameterNames.push_back("Osc" + std::to_string(i) + "_Level");
    manager.parameterNames.push_back("FilterCutoff");
    manager.parameterNames.push_back("cutoff_env");
    // Without this the click brings the reminder in place of the names, as the next test shows.
    sounddesign->sameInstrument = true;
    Field().setBounds(100, 264, 200, 20);
    Field().mouseDown(ClickOn(Field().GetTextField()));
    EXPECT_EQ(sounddesign->GetStatusText(), "Retrieving parameters");
    ASSERT_NE(Field().GetPopup(), nullptr);
    // An empty field matches all 20 + 2 names. The list is 15 rows high for them, and wider than
    // the field, 500 against 200.
    EXPECT_EQ(Field().GetMatches().size(), 22u);
    const int rowHeight = Field().GetPopup()->GetListBox().getRowHeight();
    EXPECT_EQ(Field().GetPopup()->getHeight(), 15 * rowHeight);
    EXPECT_EQ(Field().GetPopup()->getWidth(), 500);

    Type("CUT");
    // "CUT" is found inside "FilterCutoff" and at the start of "cutoff_env", whatever the case;
    // the names keep their order and spelling.
    EXPECT_EQ(Field().GetMatches(), (std::vector<std::string>{"FilterCutoff", "cutoff_env"}));
    EXPECT_EQ(Field().GetPopup()->getHeight(), 2 * rowHeight);
    EXPECT_EQ(Field().GetPopup()->items, Field().GetMatches());
    Type("nothing like it");
    EXPECT_EQ(Field().GetPopup(), nullptr);
    EXPECT_FALSE(Field().isTimerRunning());

    // Down then Return puts the first suggestion into the field; the list goes.
    Type("cut");
    ASSERT_NE(Field().GetPopup(), nullptr);
    EXPECT_TRUE(Field().keyPressed(juce::KeyPress(juce::KeyPress::downKey), &Field().GetTextField()));
    EXPECT_EQ(Field().GetPopup()->GetListBox().getSelectedRow(), 0);
    // Closes the list, so the pointer from GetPopup() must be fetched again and not kept across
    // this call.
    Field().GetPopup()->returnKeyPressed(0);
    EXPECT_EQ(Field().GetTextField().getText(), "FilterCutoff");
    EXPECT_EQ(Field().GetPopup(), nullptr);
    // Down without a list is swallowed; with a modifier it is not.
    EXPECT_TRUE(Field().keyPressed(juce::KeyPress(juce::KeyPress::downKey), &Field().GetTextField()));
    EXPECT_FALSE(Field().keyPressed(juce::KeyPress(juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0),
                                    &Field().GetTextField()));
    TestSupport::Settle(20); // the list window goes once its event is over
}

TEST_F(Utilities, ReminderBeforeCheckAndForeignForeground)
{
    for (int click = 0; click < 3; ++click)
        Field().mouseDown(ClickOn(Field().GetTextField()));
    // Three clicks and still three lines: a further click replaces the reminder and does not add
    // to it.
    EXPECT_EQ(Field().GetNames().size(), 3u);
    EXPECT_EQ(sounddesign->GetStatusText(), TypeaheadEditor::kReminder);
    EXPECT_EQ(sounddesign->GetStatusKind(), 0);
    EXPECT_EQ(Field().GetPopup(), nullptr);
    // The reminder's lines go through the same matching as parameter names, so this text finds all
    // three in spite of its case.
    Type("PRESS check");
    ASSERT_NE(Field().GetPopup(), nullptr);
    EXPECT_EQ(Field().GetMatches().size(), 3u);
    // Clicking the reminder leaves the field as typed.
    Field().GetPopup()->listBoxItemClicked(0, ClickOn(*Field().GetPopup()));
    EXPECT_EQ(Field().GetTextField().getText(), "PRESS check");
    ASSERT_NE(Field().GetPopup(), nullptr);

    // Another program in front closes the list at the next tick.
    Field().otherProcessInForeground = [] { return true; };
    Field().timerCallback();
    EXPECT_EQ(Field().GetPopup(), nullptr);
    EXPECT_FALSE(Field().isTimerRunning());
    TestSupport::Settle(20);
}

TEST_F(Utilities, FieldLoadsTheFirstSelectedPresetAfterATask)
{
    Store(MakePreset("Alpha"));
    sounddesign->LoadPack("Test Pack");
    sounddesign->sameInstrument = true;
    // The end with 0 opens nothing, the end with 1 opens the first preset of the loaded pack.
    // sameInstrument is set for both, so the argument makes the difference.
    Field().OnTaskFinished(0);
    EXPECT_TRUE(controller->opened.empty());
    Field().OnTaskFinished(1);
    ASSERT_EQ(controller->opened.size(), 1u);
    EXPECT_EQ(controller->opened[0], PathOf(MakePreset("Alpha").mId));
}

} // namespace
} // namespace SoundDesignTest
