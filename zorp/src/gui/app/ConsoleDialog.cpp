#include "gui/app/ConsoleDialog.h"

namespace Tarvel::Baltaro
{

namespace
{
constexpr int kButtonHeight = 28;
constexpr int kMargin = 10;
} // namespace

class ConsoleDialog::Content : public juce::Component
{
public:
    explicit Content(ConsoleDialog& owner) : dialog(owner)
    {
        message.setJustificationType(juce::Justification::centred);
        message.setColour(juce::Label::textColourId, juce::Colours::white);
        addAndMakeVisible(message);
    }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xFF202226)); }

    void resized() override
    {
        auto area = getLocalBounds().reduced(kMargin);
        auto row = area.removeFromBottom(kButtonHeight);
        message.setBounds(labelHeight < 0 ? area : area.removeFromTop(labelHeight));
        if (buttons.empty())
            return;
        const int width = (row.getWidth() - kMargin * static_cast<int>(buttons.size() - 1)) / static_cast<int>(buttons.size());
        for (auto& button : buttons)
        {
            button->setBounds(row.removeFromLeft(width));
            row.removeFromLeft(kMargin);
        }
    }

    void AddButton(const std::string& text, ButtonHandler handler)
    {
        auto button = std::make_unique<juce::TextButton>(text);
        // A handler may delete the dialog: it runs from a copy on the stack and nothing of
        // the dialog is touched after it.
        button->onClick = [this, handler] {
            const ButtonHandler run = handler;
            ConsoleDialog* owner = &dialog;
            if (run)
                run(owner);
        };
        addAndMakeVisible(*button);
        buttons.push_back(std::move(button));
        resized();
    }

    ConsoleDialog& dialog;
    juce::Label message;
    std::vector<std::unique_ptr<juce::TextButton>> buttons;
    int labelHeight = -1;
};

class ConsoleDialog::Window : public juce::DocumentWindow
{
public:
    Window(const std::string& title, bool onTop)
        : juce::DocumentWindow(title, juce::Colour(0xFF202226), juce::DocumentWindow::closeButton, true)
    {
        setUsingNativeTitleBar(true);
        setResizable(false, false);
        setAlwaysOnTop(onTop);
    }
    // Closing the window counts as leaving it without a choice.
    void closeButtonPressed() override
    {
        if (isCurrentlyModal())
            exitModalState(0);
        setVisible(false);
    }
};

ConsoleDialog::ConsoleDialog(const std::string& title, int width, int height, bool alwaysOnTop)
{
    JUCE_ASSERT_MESSAGE_THREAD
    window = std::make_unique<Window>(title, alwaysOnTop);
    auto owned = std::make_unique<Content>(*this);
    content = owned.get();
    content->setSize(width, height);
    window->setContentOwned(owned.release(), true);
    window->centreWithSize(window->getWidth(), window->getHeight());
}

ConsoleDialog::~ConsoleDialog()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (window->isCurrentlyModal())
        window->exitModalState(0);
}

void ConsoleDialog::SetMessage(const std::string& message, int labelHeight)
{
    content->message.setText(message, juce::dontSendNotification);
    content->labelHeight = labelHeight;
    content->resized();
}

void ConsoleDialog::AddButton(const std::string& label, ButtonHandler handler)
{
    content->AddButton(label, std::move(handler));
}

void ConsoleDialog::Show()
{
    JUCE_ASSERT_MESSAGE_THREAD
    window->setVisible(true);
    window->toFront(true);
    if (modal)
        window->runModalLoop();
}

void ConsoleDialog::Hide()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (window->isCurrentlyModal())
        window->exitModalState(0);
    window->setVisible(false);
}

juce::Component& ConsoleDialog::GetContent()
{
    return *content;
}

bool ConsoleDialog::IsShowing() const
{
    return window->isVisible();
}

DialogFactory ConsoleDialog::MakeFactory()
{
    return [](const std::string& title, int width, int height, IBaltaroView*, bool alwaysOnTop) {
        return std::make_unique<ConsoleDialog>(title, width, height, alwaysOnTop);
    };
}

} // namespace Tarvel::Baltaro
