/*
 * Turns clicks and list choices on one page into batch edits and result filters. A click passes
 * through buttonClicked to CaptureClick, which copies the widget values into a UtilityRequest, and
 * Run then acts on that request alone. Choosing a designer takes the same path through
 * CaptureDesigner, without a button. Run first repeats the browser query when the request asks for
 * it, then hands the work to the controller, so queued work holds copies and does not read
 * widgets. The constructor registers the page as an observer of the controller, and the destructor
 * has to undo that.
 */
#include "rest/sounddesign/TabUtils.h"
#include "JuceText.h"

#include "BasicTools.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/presets/taxonomy/InstrumentVariations.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include <algorithm>
#include <exception>
#include <set>

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

namespace
{

// A character filter alone does not make a number: "1.2.3" passes it, which is why CaptureClick
// still checks the text with IsNumber before filtering.
constexpr const char* kValueCharacters = "0123456789.";
constexpr int kValueLength = 10;

// The texts must equal the "Get" labels added to operatorCombo in the constructor. CaptureClick
// looks for an exact match, so a label without an entry here would leave the call at None and no
// filter would run.
const std::pair<const char*, ParameterComparison> kComparisons[] = {
    {"==", ParameterComparison::Equal},          {"<=", ParameterComparison::LessOrEqual},
    {">=", ParameterComparison::GreaterOrEqual}, {"<", ParameterComparison::Less},
    {">", ParameterComparison::Greater},         {"!=", ParameterComparison::NotEqual},
};

std::string TextOf(const juce::ComboBox& box)
{
    return box.getText().toStdString();
}

// Maps a button's place in its row to a macro index: button 0 ("All") gives no value, button 1
// gives macro 0 and button 4 gives macro 3.
std::optional<uint32_t> MacroOf(size_t button)
{
    return button == 0 ? std::nullopt : std::optional<uint32_t>(static_cast<uint32_t>(button - 1));
}

} // namespace

// Fills the lists first, then styles, shows and connects the widgets, and registers with the
// controller last, when the page is ready to be called back.
TabUtils::TabUtils(SoundDesignerModeController* owner)
    : parameterField(owner)
    , controller(owner)
    , background(juce::Colour::fromString("FF27272d"))
{
    positionCombo.addItem("Prefix", 1);
    positionCombo.addItem("Suffix", 2);
    actionCombo.addItem("Add", 1);
    actionCombo.addItem("Remove", 2);
    operatorCombo.addSectionHeading("Get");
    const char* getOperators[] = {"==", ">=", "<=", ">", "<", "!="};
    for (int i = 0; i < 6; ++i)
        operatorCombo.addItem(getOperators[i], i + 1);
    operatorCombo.addSeparator();
    operatorCombo.addSectionHeading("Set");
    operatorCombo.addItem("=", 7);
    operatorCombo.addItem("New", 8);
    for (juce::ComboBox* box : {&positionCombo, &actionCombo, &operatorCombo})
    {
        // The notification is asynchronous, so it arrives after construction, when operatorCombo
        // already has its listener. comboBoxChanged then sees "==" and sets the same "GET" state
        // that the constructor leaves.
        box->setSelectedId(1, juce::sendNotificationAsync);
        box->setJustificationType(juce::Justification::centred);
    }
    // The first operator is "==", a "Get" operator, so the field starts out restricted.
    // RestrictValue lifts this for "=" and "New".
    valueText.setInputRestrictions(kValueLength, kValueCharacters);

    instrumentCombo.setTextWhenNothingSelected("Instrument");
    // Item ids are the catalogue index plus one, because a combo box reserves id 0 for "nothing
    // selected". Entries without a name are skipped but keep their number, so index 5 has id 6
    // whatever comes before it.
    for (uint32_t index = 0; index < 104; ++index)
    {
        const std::string_view name = PresetTaxonomy::ProductCatalogue[index].name;
        if (!name.empty())
            instrumentCombo.addItem(Tarvel::ToJuceString(name), static_cast<int>(index) + 1);
    }
    instrumentCombo.setSelectedId(1, juce::sendNotificationAsync);
    instrumentCombo.setJustificationType(juce::Justification::centred);

    // The order matters: MacroOf takes index 0 as "All" and the others as macro number minus one.
    const char* macroTexts[] = {"All", "1", "2", "3", "4"};
    for (size_t i = 0; i < 5; ++i)
    {
        resetMacroButtons[i].setButtonText(macroTexts[i]);
        renameMacroButtons[i].setButtonText(macroTexts[i]);
    }

    // No entry is preselected here, unlike in the other lists: a selection would reach
    // comboBoxChanged and start a filter as soon as the page opens.
    designersCombo.addItem("ALL", 1);
    designersCombo.addSeparator();
    try
    {
        // The set drops duplicates and sorts the names. Ids start at 2 because "ALL" holds 1.
        std::set<std::string> designers;
        for (const PresetDataId& id : controller->GetAllPresets())
            designers.insert(id.mSoundDesigner);
        int id = 2;
        for (const std::string& name : designers)
            designersCombo.addItem(Tarvel::ToJuceString(name), id++);
    }
    catch (const std::exception& error)
    {
        // Without a preset browser the page still opens, without designers.
        controller->SetStatus(0, error.what());
    }

    // The row appears only for an effect product whose variation entry 0 exists and is not visible
    // in the browser. The test against end() must stay before the access to current->second.
    const auto& variations = PresetTaxonomy::InstrumentVariations();
    const auto current = variations.find(0);
    variationRowShown =
        PresetTaxonomy::IsCurrentProductEffect() && current != variations.end() && !current->second.visibleInBrowser;
    if (variationRowShown)
    {
        int id = 1;
        for (const std::string& name : current->second.values)
        {
            if (!name.empty())
                variationCombo.addItem(Tarvel::ToJuceString(name), id);
            // The id also advances past empty names, so it remains the position plus one: for "A",
            // "", "C" the items get ids 1 and 3.
            ++id;
        }
    }

    const juce::Colour green(0xff008000);
    std::vector<juce::TextButton*> greenButtons{&formatButton,     &affixButton,          &getSetButton,
                                                &instrumentButton, &convertToMultiButton, &duplicateFxButton};
    for (size_t i = 0; i < 5; ++i)
    {
        greenButtons.push_back(&resetMacroButtons[i]);
        greenButtons.push_back(&renameMacroButtons[i]);
    }
    const auto paintButton = [this](juce::TextButton& button, juce::Colour colour) {
        button.setColour(juce::TextButton::buttonColourId, colour);
        button.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
        // The button keeps a pointer to look and does not own it, so each button painted here must
        // be released again in the destructor.
        button.setLookAndFeel(&look);
    };
    for (juce::TextButton* button : greenButtons)
        paintButton(*button, green);
    paintButton(resetResultsButton, juce::Colour(0xffffa500));
    paintButton(checkButton, juce::Colour(0xff47464d));

    // Only components in this list become children and, if they are buttons, get this page as
    // listener. convertToMultiButton and the duplicateFx widgets are left out, so they stay
    // invisible and send no clicks.
    std::vector<juce::Component*> shown{&affixLabel,       &affixText,          &positionCombo,     &actionCombo,
                                        &affixButton,      &formatLabel,        &formatButton,      &checkButton,
                                        &parameterLabel,   &parameterField,     &operatorCombo,     &valueText,
                                        &getSetButton,     &resetResultsButton, &instrumentLabel,   &instrumentCombo,
                                        &instrumentButton, &resetMacrosLabel,   &renameMacrosLabel, &designersLabel,
                                        &designersCombo};
    for (size_t i = 0; i < 5; ++i)
    {
        shown.push_back(&resetMacroButtons[i]);
        shown.push_back(&renameMacroButtons[i]);
    }
    if (variationRowShown)
        for (juce::Component* part :
             std::initializer_list<juce::Component*>{&variationLabel, &variationCombo, &variationButton})
            shown.push_back(part);
    for (juce::Component* component : shown)
    {
        addAndMakeVisible(*component);
        // The cast picks the buttons out of the mixed list. Of the combo boxes, just the two below
        // act on a change; the others are read when a button is clicked.
        if (auto* button = dynamic_cast<juce::Button*>(component))
            button->addListener(this);
    }
    operatorCombo.addListener(this);
    designersCombo.addListener(this);
    controller->AddObserver(this);
}

// look is declared after the buttons and is therefore destroyed before them, so their pointers to
// it are cleared first. getChildren() covers what was added to the page; the two buttons that were
// styled but not added need the second loop.
TabUtils::~TabUtils()
{
    controller->RemoveObserver(this);
    for (juce::Component* child : getChildren())
        child->setLookAndFeel(nullptr);
    for (juce::Component* hidden : std::initializer_list<juce::Component*>{&convertToMultiButton, &duplicateFxButton})
        hidden->setLookAndFeel(nullptr);
}

void TabUtils::paint(juce::Graphics& g)
{
    g.fillAll(background);
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    g.setColour(juce::Colours::white);
    // One eighth of the height is four rows of h / 32, the top of the instrument row in resized().
    // With a height of 640 both are at 80. Changing the row grid there means moving this line too.
    g.drawLine(0.0f, h * 0.125f, w, h * 0.125f, static_cast<float>(lineThickness));
}

// Lays the page out on a grid of rows d high and columns c and s wide. At a width of 1000, c is
// 200, s is 100 and x2 is 500, so the affix button covers 900 to 1000 and the first row is exactly
// full.
void TabUtils::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int d = h / 32;
    const int c = w / 5;
    const int s = w / 10;
    const int x2 = c + (s + c);
    // Heights and widths are cut to what is left of the page and of the row.
    const auto place = [w, h](juce::Component& component, int x, int y, int width, int height) {
        const int top = std::min(y, h);
        const int left = std::min(x, w);
        component.setBounds(left, top, std::max(0, std::min(width, w - left)), std::max(0, std::min(height, h - top)));
    };
    int y = 0;
    place(affixLabel, 0, y, c, d);
    place(affixText, c, y, s + c, d);
    place(positionCombo, x2, y, c, d);
    place(actionCombo, x2 + c, y, c, d);
    place(affixButton, x2 + 2 * c, y, s, d);
    y = 2 * d;
    place(formatLabel, 0, y, c, d);
    place(formatButton, x2, y, s, d);
    y = 4 * d;
    place(instrumentLabel, 0, y, c, d);
    place(instrumentCombo, x2, y, 2 * c, d);
    place(instrumentButton, x2 + 2 * c, y, s, d);
    y = 6 * d;
    place(convertToMultiButton, 10, y, w / 4, d);
    for (int row = 0; row < 2; ++row)
    {
        y = (8 + 2 * row) * d;
        place(row == 0 ? resetMacrosLabel : renameMacrosLabel, 10, y, w / 4, d);
        auto& buttons = row == 0 ? resetMacroButtons : renameMacroButtons;
        // The buttons touch: at a width of 1000 they start at 250, 300, 350, 400 and 450, each 50
        // wide. Multiplying before halving keeps the rounding of an odd s from adding up.
        for (int i = 0; i < 5; ++i)
            place(buttons[static_cast<size_t>(i)], w / 4 + (i * s) / 2, y, w / 20, d);
    }
    y = 12 * d;
    place(parameterLabel, 0, y, w, d + 2 * lineThickness);
    y = 13 * d + 2 * lineThickness;
    place(checkButton, 0, y, s, d);
    place(parameterField, s, y, c, d);
    place(operatorCombo, s + c, y, c, d);
    place(valueText, s + 2 * c, y, c, d);
    place(getSetButton, s + 3 * c, y, s, d);
    place(resetResultsButton, 2 * s + 3 * c, y, s, d);
    // This row and the variation row keep their place even when they are not shown, so the
    // designers row stays at the same height in either case.
    y = 15 * d + 2 * lineThickness;
    place(duplicateFxLabel, 0, y, c, d);
    place(duplicateFxCombo, c, y, s + c, d);
    place(duplicateFxButton, x2, y, s, d);
    y = 17 * d + 2 * lineThickness;
    place(variationLabel, 0, y, c, d);
    place(variationCombo, c, y, s + c, d);
    place(variationButton, x2, y, c, d);
    y = 19 * d + 2 * lineThickness;
    place(designersLabel, 0, y, c, d);
    place(designersCombo, c, y, c, d);
}

// Switches the value field between its two modes. A length of 0 and an empty character set mean no
// restriction, since a value to set is passed on as text and need not be a number.
void TabUtils::RestrictValue(bool setOperator)
{
    getSetButton.setButtonText(setOperator ? "SET" : "GET");
    if (setOperator)
        valueText.setInputRestrictions(0, {});
    else
        valueText.setInputRestrictions(kValueLength, kValueCharacters);
}

void TabUtils::comboBoxChanged(juce::ComboBox* box)
{
    if (box == &operatorCombo)
    {
        const std::string op = TextOf(operatorCombo);
        RestrictValue(op == "=" || op == "New");
    }
    else if (box == &designersCombo)
        Run(CaptureDesigner());
}

// Rebuilds the list from the selected presets. Presets without a name are left out and use up no
// id, so the ids run from 1 without gaps.
void TabUtils::OnPackLoaded()
{
    // The list of the (unshown) effect-duplication row.
    duplicateFxCombo.clear(juce::sendNotificationAsync);
    try
    {
        int id = 1;
        for (const PresetDataId& preset : controller->GetSelectedPresets())
            if (!preset.mName.empty())
                duplicateFxCombo.addItem(Tarvel::ToJuceString(preset.mName), id++);
    }
    catch (const std::exception& error)
    {
        controller->ShowFailure(error);
    }
}

// "ALL" is passed on as plain text like a designer's name; nothing here treats it specially.
UtilityRequest TabUtils::CaptureDesigner() const
{
    UtilityRequest request;
    request.call = UtilityRequest::Call::FilterBySoundDesigner;
    request.text = TextOf(designersCombo);
    return request;
}

// Reads the widgets without changing anything. A button that matches no branch yields a request
// with Call::None, which Run ignores.
UtilityRequest TabUtils::CaptureClick(const juce::Button* button) const
{
    using Call = UtilityRequest::Call;
    UtilityRequest request;
    if (button == &affixButton)
    {
        request.call = Call::SetAffix;
        // Anything but id 2 counts as a prefix, and likewise as "Add" below, so a box without a
        // selection falls back to the first choice.
        request.isPrefix = positionCombo.getSelectedId() != 2;
        request.isAdd = actionCombo.getSelectedId() != 2;
        request.text = affixText.getText().toStdString();
    }
    else if (button == &formatButton)
        request.call = Call::FormatNames;
    else if (button == &variationButton)
    {
        request.call = Call::ConvertToVariation;
        request.text = TextOf(variationCombo);
    }
    else if (button == &instrumentButton)
    {
        request.call = Call::SetInstrumentId;
        request.text = TextOf(instrumentCombo);
        // The lookup goes by the displayed name, not by the item id, so the id numbering in the
        // constructor has no influence on the result.
        request.instrument = static_cast<uint32_t>(PresetTaxonomy::FindInstrumentByDisplayName(request.text));
    }
    else if (button == &checkButton)
        request.call = Call::CheckSameInstrument;
    else if (button == &resetResultsButton)
    {
        request.call = Call::ResetResults;
        // The refresh is the whole action here: Run repeats the query and then has nothing left to
        // do for this call.
        request.refreshResults = true;
    }
    else if (button == &getSetButton)
    {
        // Set before the operator is examined, so the query is repeated for setting, for filtering
        // and even for a wrong value.
        request.refreshResults = true;
        const std::string op = TextOf(operatorCombo);
        request.text = parameterField.GetTextField().getText().toStdString();
        request.value = valueText.getText().toStdString();
        // Setting comes before the number check, so any text, even an empty one, is accepted as a
        // value. The two operators differ only in createIfMissing.
        if (op == "=" || op == "New")
        {
            request.call = Call::SetParameterForAll;
            request.createIfMissing = op == "New";
        }
        else if (request.value.empty() || !IsNumber(request.value))
            request.call = Call::WrongValue;
        else
            for (const auto& [text, comparison] : kComparisons)
                if (op == text)
                {
                    // For ">=" and "0.5" the request becomes FilterByParameter with GreaterOrEqual
                    // and 0.5f. strtof runs only on text that IsNumber has accepted.
                    request.call = Call::FilterByParameter;
                    request.comparison = comparison;
                    request.number = std::strtof(request.value.c_str(), nullptr);
                }
    }
    else
        for (size_t i = 0; i < 5; ++i)
            if (button == &resetMacroButtons[i] || button == &renameMacroButtons[i])
            {
                // Both rows share one index: the fourth button, labelled "3", gives macro 2, and
                // the array it belongs to decides between reset and rename.
                request.call = button == &resetMacroButtons[i] ? Call::ResetMacros : Call::RenameMacros;
                request.macro = MacroOf(i);
            }
    return request;
}

void TabUtils::buttonClicked(juce::Button* button)
{
    Run(CaptureClick(button));
}

// Carries out a request on the message thread or passes it to the controller as a task. The tasks
// capture the controller and copied values, not the page.
void TabUtils::Run(const UtilityRequest& request)
{
    using Call = UtilityRequest::Call;
    SoundDesignerModeController* owner = controller;
    try
    {
        // This must come before the dispatch, so that a filter works on the fresh result list and
        // not on what an earlier filter left. If it fails, the request is dropped after the
        // failure is shown.
        if (request.refreshResults)
            owner->GetBrowserController().UpdateResults(false, false);
    }
    catch (const std::exception& error)
    {
        owner->ShowFailure(error);
        return;
    }
    const auto task = [owner](std::function<void()> work) { owner->RunTask(std::move(work), true); };
    // buttonClicked passes a temporary that is gone once Run returns, so the tasks take their own
    // copies of the values.
    const UtilityRequest r = request;
    switch (request.call)
    {
    case Call::None:
    case Call::ResetResults:
        return;
    case Call::SetAffix:
        return task([owner, r] { owner->SetAffix(r.isPrefix, r.isAdd, r.text); });
    case Call::FormatNames:
        return task([owner] { owner->FormatNames(); });
    case Call::ResetMacros:
        // On this thread, turned away while a worker's task runs.
        return owner->RunTask([owner, r] { owner->ResetMacros(r.macro); }, false);
    case Call::RenameMacros:
        return task([owner, r] { owner->RenameMacros(r.macro); });
    case Call::ConvertToVariation:
        return task([owner, r] { owner->ConvertToVariation(r.text); });
    case Call::SetInstrumentId:
        return task([owner, r] { owner->SetInstrumentId(r.instrument); });
    case Call::CheckSameInstrument:
        // This check does not go through RunTask, so it has to do its own busy test and catch its
        // own exceptions. It runs directly because the answer is read from sameInstrument right
        // afterwards.
        if (owner->RefuseWhileBusy())
            return;
        try
        {
            owner->CheckSameInstrument();
        }
        catch (const std::exception& error)
        {
            owner->ShowFailure(error);
            return;
        }
        if (owner->sameInstrument)
            owner->SetStatus(1, "All presets shared the same instrument");
        else
            owner->SetStatus(0, "All presets doesnt share the same instrument");
        return;
    case Call::SetParameterForAll:
        return task([owner, r] { owner->SetParameterForAll(r.text, r.value, r.createIfMissing); });
    case Call::WrongValue:
        // No task is started for a wrong value, so the message, the info bar and the observers are
        // updated by hand.
        owner->SetStatus(0, "Wrong value");
        owner->RefreshInfoBar();
        owner->NotifyTaskFinished();
        return;
    case Call::FilterByParameter:
        return task([owner, r] { owner->FilterByParameter(r.text, r.comparison, r.number); });
    case Call::FilterBySoundDesigner:
        return task([owner, r] { owner->FilterBySoundDesigner(r.text); });
    }
}

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
