/*
 * Shows the step list beside the step editor and turns clicks on it into controller calls. A row
 * sends its own step id to the controller, while adding and moving go through the buttons under
 * the list. Refresh deletes the rows and builds new ones from the controller's steps, so a row is
 * only a snapshot and a pointer to one must not be kept across a change. Step order lives both in
 * the controller's vector and in the XML tree, and a move has to change the two alike.
 */
#include "TutoEditorWindow.h"
#include "JuceText.h"

#include <algorithm>

namespace Tarvel::JuceTarvelLib::TutoEditor
{

// ---- TutoStepItem ------------------------------------------------------------------------------

TutoStepItem::TutoStepItem(TutoEditorController& owner, unsigned int position, const std::string& title, int id,
                           bool isCurrent)
    : juce::ToggleButton("Step " + juce::String(position))
    , controller(owner)
    , stepId(id)
    , backgroundColour(juce::Colour::fromString("FF27272d"))
    , currentFrameColour(juce::Colour::fromString("FF007491"))
    , hoverColour(juce::Colour::fromString("FF47474d"))
    , current(isCurrent)
{
    stepLabel.setText("Step " + juce::String(position) + ": ", juce::dontSendNotification);
    titleLabel.setText(ShownTitle(title), juce::dontSendNotification);
    // The labels lie over the row and let clicks fall through to it, so that clicking the text
    // selects the step too.
    stepLabel.setInterceptsMouseClicks(false, false);
    titleLabel.setInterceptsMouseClicks(false, false);
    removeButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF8B0000));
    removeButton.setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xFF8B0000));
    removeButton.setLookAndFeel(&lookAndFeel);
    addAndMakeVisible(stepLabel);
    addAndMakeVisible(titleLabel);
    addAndMakeVisible(removeButton);
    removeButton.addListener(this);
    addListener(this);
}

TutoStepItem::~TutoStepItem()
{
    removeButton.setLookAndFeel(nullptr);
}

juce::String TutoStepItem::ShownTitle(const std::string& title)
{
    // The cut comes before the removal, so a long title with 2 line feeds among its first 50
    // characters shows 48.
    return Tarvel::ToJuceString(title).substring(0, static_cast<int>(MaxTitleLength)).removeCharacters("\n");
}

void TutoStepItem::paint(juce::Graphics& g)
{
    // Overriding paint replaces the button's own drawing, so no tick box appears. The frame is
    // drawn last because the hover fill covers the whole row and would hide the mark of the
    // current step.
    g.fillAll(backgroundColour);
    if (hovered)
        g.fillAll(hoverColour);
    if (current)
    {
        g.setColour(currentFrameColour);
        g.drawRect(getLocalBounds(), 2);
    }
    g.setColour(juce::Colours::white);
}

void TutoStepItem::resized()
{
    const int y = (getHeight() - 20) / 2;
    stepLabel.setBounds(20, y, 50, 20);
    titleLabel.setBounds(90, y, std::min(getWidth() / 2, 400), 20);
    removeButton.setBounds(getWidth() - 70, y, 50, 20);
}

void TutoStepItem::mouseEnter(const juce::MouseEvent& e)
{
    juce::ToggleButton::mouseEnter(e);
    hovered = true;
    repaint();
}

void TutoStepItem::mouseExit(const juce::MouseEvent& e)
{
    juce::ToggleButton::mouseExit(e);
    hovered = false;
    repaint();
}

void TutoStepItem::buttonClicked(juce::Button* button)
{
    // Both calls rebuild the list, this row included: nothing may touch it afterwards.
    if (button == this)
        controller.SelectStep(stepId);
    else if (button == &removeButton)
        controller.RemoveStep(stepId);
}

// ---- ContentWindow ------------------------------------------------------------------------------

ContentWindow::ContentWindow(TutoEditorController& owner)
    : controller(owner)
    , backgroundColour(juce::Colour::fromString("FF1b1b20"))
    , toolbar(owner, *this)
    , stepEditor(owner)
{
    addAndMakeVisible(toolbar);
    addChildComponent(stepEditor);
    stepsViewport.setScrollBarThickness(5);
    // The false keeps ownership here: the container is a member, and a viewport that owned it
    // would delete it a second time.
    stepsViewport.setViewedComponent(&stepsContainer, false);
    addAndMakeVisible(stepsViewport);
    newStepButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF008000));
    newStepButton.setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xFF008000));
    moveUpButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF00008B));
    moveDownButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF00008B));
    for (auto* button : {&newStepButton, &moveUpButton, &moveDownButton})
    {
        button->setLookAndFeel(&lookAndFeel);
        addChildComponent(*button);
        button->addListener(this);
    }
    controller.AddObserver(this);
}

ContentWindow::~ContentWindow()
{
    // Rows are created with new in Refresh, and a JUCE component does not delete its children when
    // it is destroyed.
    stepsContainer.deleteAllChildren();
    for (auto* button : {&newStepButton, &moveUpButton, &moveDownButton})
        button->setLookAndFeel(nullptr);
}

void ContentWindow::paint(juce::Graphics& g)
{
    g.fillAll(backgroundColour);
}

TutoStepItem* ContentWindow::Row(int index) const
{
    return dynamic_cast<TutoStepItem*>(stepsContainer.getChildComponent(index));
}

void ContentWindow::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int n = static_cast<int>(controller.steps.size());
    // With a width of 1200 the toolbar gets 400, the viewport 380 and the rows 340 starting at x
    // 20. The three buttons are 1200 / 9 - 20 = 113 wide at 20, 133 and 246, and the editor takes
    // 800 from x 400.
    toolbar.setBounds(0, 0, w / 3, 30);
    stepsViewport.setBounds(0, 30, w / 3 - 20, h - 60);
    // The viewport places its content; only the size is the list's.
    stepsContainer.setSize(w / 3 - 40, 35 * n);
    // A resize can come after the steps changed but before Refresh rebuilt the rows, so the loop
    // is bounded by both counts.
    for (int i = 0; i < n && i < stepsContainer.getNumChildComponents(); ++i)
        stepsContainer.getChildComponent(i)->setBounds(20, 35 * i, w / 3 - 60, 35);
    const int b = w / 9 - 20;
    newStepButton.setBounds(20, h - 30, b, 30);
    moveUpButton.setBounds(20 + b, h - 30, b, 30);
    moveDownButton.setBounds(20 + 2 * b, h - 30, b, 30);
    stepEditor.setBounds(w / 3, 0, (2 * w) / 3, h);
}

void ContentWindow::Refresh()
{
    stepsContainer.deleteAllChildren();
    // The current row is recognised by id. With no current step -1 stands in, which relies on no
    // step having that id.
    const int currentId = controller.HasCurrentStep() ? controller.steps[controller.currentStep].id : -1;
    unsigned int position = 1;
    for (const auto& step : controller.steps)
    {
        auto* row = new TutoStepItem(controller, position++, step.title, step.id, step.id == currentId);
        stepsContainer.addAndMakeVisible(row);
    }
    const bool loaded = controller.loaded;
    stepEditor.setVisible(loaded);
    newStepButton.setVisible(loaded);
    moveUpButton.setVisible(loaded);
    moveDownButton.setVisible(loaded);
    resized();
}

void ContentWindow::MoveCurrentStep(int direction)
{
    if (!controller.HasCurrentStep())
        return;
    auto& steps = controller.steps;
    const size_t current = controller.currentStep;
    if ((direction < 0 && current == 0) || (direction > 0 && current + 1 >= steps.size()))
        return;
    const size_t other = direction < 0 ? current - 1 : current + 1;
    // In the document the earlier of the two elements moves after the later one.
    rapidxml::xml_node<>* first = steps[std::min(current, other)].node;
    rapidxml::xml_node<>* second = steps[std::max(current, other)].node;
    rapidxml::xml_node<>* root = controller.root;
    // The tree is touched only when both elements are direct children of the root, as rapidxml
    // requires for removal there. Otherwise only the list order changes.
    if (root != nullptr && first != nullptr && second != nullptr && first->parent() == root &&
        second->parent() == root && first != root->last_node())
    {
        // Up and down are the same operation on the tree. With A B C and C moving up, B is first
        // and C second: B is taken out, C has no next sibling, so B is appended and the result is
        // A C B. A node must be detached before it can be inserted again.
        root->remove_node(first);
        if (rapidxml::xml_node<>* after = second->next_sibling())
            root->insert_node(after, first);
        else
            root->append_node(first);
    }
    // The index follows the moved step, so it stays current. Both are updated before Notify
    // because Refresh reads them to number and mark the rows.
    std::swap(steps[current], steps[other]);
    controller.currentStep = other;
    controller.Notify();
    controller.RefreshSelection();
}

void ContentWindow::buttonClicked(juce::Button* button)
{
    if (button == &newStepButton)
    {
        controller.AddStep();
        Refresh();
    }
    else if (button == &moveUpButton)
    {
        MoveCurrentStep(-1);
    }
    else if (button == &moveDownButton)
    {
        MoveCurrentStep(+1);
    }
}

// ---- TutoEditorWindow ---------------------------------------------------------------------------

TutoEditorWindow::TutoEditorWindow(const juce::String& title, juce::Colour background, int buttons,
                                   IPresetManager* presetManager, TutorialAction* tutorialAction,
                                   TutoZoneSelection* zoneSelection, DeclarativeUI::SShared* uiBuilder,
                                   bool migrationAllowed)
    : juce::DocumentWindow(title, background, buttons)
    , controller(presetManager, tutorialAction, zoneSelection, uiBuilder, migrationAllowed)
    , content(controller)
{
    // Non-owned because the content is a member of this window; the false leaves the window's size
    // independent of the content's.
    setContentNonOwned(&content, false);
}

TutoEditorWindow::~TutoEditorWindow()
{
    // Detaches the content while it still exists, since members are destroyed before the base
    // class.
    clearContentComponent();
}

void TutoEditorWindow::closeButtonPressed()
{
    // The window does not close itself; the callback decides. An empty std::function would throw
    // if called.
    if (closeCallback)
        closeCallback();
}

std::unique_ptr<TutoEditorWindow> TutoEditorWindow::Open(IPresetManager* presetManager, TutorialAction* tutorialAction,
                                                         TutoZoneSelection* zoneSelection,
                                                         DeclarativeUI::SShared* uiBuilder, bool migrationAllowed,
                                                         std::function<void()> onClose)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    // Without a primary display no window is made, and onClose is dropped without being called.
    if (display == nullptr)
        return nullptr;
    auto window = std::make_unique<TutoEditorWindow>("Tutorial Editor", juce::Colour(0xFFF0F0F0),
                                                     juce::DocumentWindow::allButtons, presetManager, tutorialAction,
                                                     zoneSelection, uiBuilder, migrationAllowed);
    window->setResizable(true, true);
    window->setOpaque(false);
    window->closeCallback = std::move(onClose);
    const int wd = display->totalArea.getWidth();
    const int hd = display->totalArea.getHeight();
    // On a 1920 x 1080 display this gives x = 960 - 720 = 240, y = 540 - 472 = 68 and a size of
    // 1440 x 864: centred across, but nearer the top than the bottom.
    window->setBounds(wd / 2 - (6 * wd) / 16, hd / 2 - (7 * hd) / 16, (6 * wd) / 8, (4 * hd) / 5);
    window->setUsingNativeTitleBar(true);
    window->setVisible(true);
    return window;
}

} // namespace Tarvel::JuceTarvelLib::TutoEditor
