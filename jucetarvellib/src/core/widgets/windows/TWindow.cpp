/*
 * Draws a titled window and gives it a close button that hides it. The constructor creates and
 * styles the button from the attributes, UpdateAfterChildrenLoading places it and hands over its
 * ownership, and PaintDrawables then paints the band and title. The title height is kept as a
 * fraction of the window's height, so loading must come before painting for the band to show.
 */
#include "core/widgets/windows/TWindow.h"
#include "JuceText.h"

#include <algorithm>

#include "core/graphics/AttributeValue.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TLookAndFeel.h"
#include "core/widgets/buttons/Button.h"

namespace Tarvel::JuceTarvelLib
{

WindowAttributes WindowAttributes::WithDefaultColours()
{
    const TColour* colours = TColour::GetInstance();
    WindowAttributes attributes;
    attributes.titleBackgroundColour = colours->GetColour("window-title-bg");
    attributes.titleTextColour = colours->GetColour("window-title-text");
    attributes.titleSeparatorColour = colours->GetColour("window-title-text-inactive");
    return attributes;
}

TWindow::TWindow(const std::string& name, const WindowAttributes& attributes)
    : TTopLevelComponent(name, CenterOnOpening)
    , m_attributes(attributes)
{
    m_ownedCloseButton = std::make_unique<Button>(name + "_Close", false);
    m_closeButton = m_ownedCloseButton.get();
    Button& close = *m_closeButton;
    // With no explicit size, a title height of 60 gives max(50, 40) = 50, and one of 45 gives
    // max(35, 40) = 40.
    const int side =
        m_attributes.closeButtonSize != 0 ? m_attributes.closeButtonSize : std::max(m_attributes.titleHeight - 10, 40);
    close.setSize(side, side);
    close.SetTextColourInactive(m_attributes.titleTextColour);
    close.SetTextColourActive(m_attributes.titleTextColour);
    if (m_attributes.titleTextColour.getAlpha() != 0)
        close.SetBackgroundColourHover(m_attributes.closeButtonHoverColour);
    close.GetTextDrawable().SetBaseFont(TLookAndFeel::GetInstance()->GetIconFont());
    close.SetInactiveText(kCloseGlyph);
    close.SetDrawableText(kCloseGlyph);
    close.SetBackgroundColour(m_attributes.titleBackgroundColour);
    close.setVisible(m_attributes.showCloseButton);
    // addChildComponent leaves the visibility set above alone; addAndMakeVisible would show the
    // button even when showCloseButton is false.
    addChildComponent(close);
    DeclarativeUI::AddListener(&close, this);
    SetBackgroundColour(TColour::GetInstance()->GetColour("window-bg"));
    // The slot's value is inverted: 0 shows the button and any other number hides it.
    RegisterSlot<void(int)>("CloseOrOpenCloseButton", [this](int value) { m_closeButton->setVisible(value == 0); });
}

TWindow::~TWindow()
{
    DeclarativeUI::RemoveListener(m_closeButton, this);
}

void TWindow::UpdateAfterChildrenLoading()
{
    TTopLevelComponent::UpdateAfterChildrenLoading();
    Button& close = *m_closeButton;
    close.AttachToParentGLContext();
    close.setVisible(m_attributes.showCloseButton);
    close.GetTextDrawable().SetFontSize(GetTextDrawable().GetFontSize());
    // The whole square takes clicks, whatever the title bar's colour.
    close.SetAttributeValue("alpha-hit-test", AttributeValue(false));
    // The same gap d is left above and to the right: title height 60 and side 50 give d = 5, so in
    // a window 400 wide the button sits at (345, 5).
    const int d = (m_attributes.titleHeight - close.getHeight()) / 2;
    close.setTopLeftPosition(getWidth() - close.getWidth() - d, d);
    // release() gives up ownership while m_closeButton keeps pointing at the button; a second call
    // finds the owning pointer empty and adds nothing.
    if (m_ownedCloseButton != nullptr)
        AddSmartChild(m_ownedCloseButton.release());
    m_titleFraction =
        getHeight() > 0 ? static_cast<float>(m_attributes.titleHeight) / static_cast<float>(getHeight()) : 0.0f;
}

void TWindow::PaintDrawables(juce::Graphics& g)
{
    TTopLevelComponent::PaintDrawables(g);
    const int width = getWidth();
    // The band follows the window's height: 32 of 256 at loading gives 0.125, so at a height of
    // 512 it is 64 high.
    const int h = static_cast<int>(static_cast<float>(getHeight()) * m_titleFraction);
    g.setColour(m_attributes.titleBackgroundColour);
    g.fillRect(0, 0, width, h);
    if (m_attributes.titleSeparatorColour.getAlpha() != 0)
    {
        g.setColour(m_attributes.titleSeparatorColour);
        g.fillRect(16, h, width - 32, 1);
    }
    g.setColour(m_attributes.titleTextColour);
    g.setFont(GetTextDrawable().GetFont());
    const juce::String text = Tarvel::ToJuceString(m_attributes.title);
    if (m_attributes.titleTextX < 0.0f)
    {
        g.drawText(text, 0, 0, width, h, juce::Justification::centred, false);
        return;
    }
    // The offset is given unscaled: 12 at a render scale of 2 starts the text 24 in.
    const int x = static_cast<int>(m_attributes.titleTextX * GetRenderScale());
    g.drawText(text, x, 0, width - x, h, juce::Justification::centredLeft, false);
}

void TWindow::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    if (component == m_closeButton)
    {
        Hide();
        return;
    }
    TTopLevelComponent::onSmartComponentClicked(component, e);
}

} // namespace Tarvel::JuceTarvelLib
