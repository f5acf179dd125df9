/*
 * Opens the debug window around its controller and passes the close button on to the callback
 * given by the owner.
 */
#include "tools/DebugWindow.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

DebugController::DebugController(IPresetManager* presetManager)
    : ISmartComponentListener("DebugController"), m_presetManager(presetManager)
{
}

DebugWindow::DebugWindow(IPresetManager* presetManager, std::function<void()> onClose)
    : juce::DocumentWindow("Debug Tool Window", juce::Colour(0xFF1b1b20u), juce::DocumentWindow::allButtons, true),
      m_controller(new DebugController(presetManager)),
      m_onClose(std::move(onClose))
{
    // The window now owns and deletes the controller, so m_controller must not be deleted
    // separately. The false keeps the window from resizing to its content.
    setContentOwned(m_controller, false);
    setOpaque(false);
}

DebugWindow::~DebugWindow() = default;

void DebugWindow::closeButtonPressed()
{
    // The owner detaches the controller and deletes this window.
    if (m_onClose)
        m_onClose();
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
