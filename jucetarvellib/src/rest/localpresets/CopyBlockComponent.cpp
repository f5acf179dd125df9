#include "rest/localpresets/CopyBlockComponent.h"
#include "JuceText.h"

#include <algorithm>

#include "BasicTools.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TDrawable.h"
#include "language/description/SShared.h"
#include "core/presets/manager/IPresetManager.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// Pixels between two blocks.
constexpr int kCopyBlockGap = 8;
} // namespace

CopyBlockComponent::CopyBlockComponent(const std::string& name, IPresetManager* presetManager,
                                       std::vector<std::string> labels)
    : SmartComponent(name)
    , m_presetManager(presetManager)
    , m_labels(std::move(labels))
{
    setRepaintsOnMouseActivity(false);
    setWantsKeyboardFocus(true);
}

juce::Rectangle<int> CopyBlockComponent::BlockBounds(int block) const
{
    const int count = BlockCount();
    if (block < 0 || block >= count)
        return {};
    const int width = std::max(1, (getWidth() - kCopyBlockGap * (count - 1)) / count);
    return {block * (width + kCopyBlockGap), 0, width, getHeight()};
}

int CopyBlockComponent::BlockAt(int x) const
{
    for (int block = 0; block < BlockCount(); ++block)
    {
        const juce::Rectangle<int> bounds = BlockBounds(block);
        if (x >= bounds.getX() && x < bounds.getRight())
            return block;
    }
    return -1;
}

void CopyBlockComponent::Press(int block)
{
    if (block < 0 || block >= BlockCount())
        return;
    m_copied = -1;
    if (m_source < 0)
        m_source = block;
    else if (block == m_source)
        m_source = -1;
    else
    {
        const int source = m_source;
        m_source = -1;
        if (m_presetManager != nullptr && m_presetManager->CopyChild(source, block))
            m_copied = block;
    }
    repaint();
}

void CopyBlockComponent::Cancel()
{
    m_source = -1;
    m_copied = -1;
    repaint();
}

void CopyBlockComponent::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    if (e.mods.isLeftButtonDown())
        Press(BlockAt(e.getPosition().x));
}

bool CopyBlockComponent::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey && m_source >= 0)
    {
        Cancel();
        return true;
    }
    return SmartComponent::keyPressed(key);
}

void CopyBlockComponent::PaintDrawables(juce::Graphics& g)
{
    TDrawable& drawable = GetCurrentDrawable();
    const juce::Colour block = drawable.GetForeground().GetColour();
    g.setFont(juce::Font(fontSize));
    for (int i = 0; i < BlockCount(); ++i)
    {
        const juce::Rectangle<float> bounds = BlockBounds(i).toFloat().reduced(1.0f);
        g.setColour(i == m_source ? sourceColour : block.withMultipliedAlpha(0.35f));
        g.fillRoundedRectangle(bounds, 4.0f);
        g.setColour(block);
        g.drawRoundedRectangle(bounds, 4.0f, 1.5f);
        std::string text = m_labels[static_cast<size_t>(i)];
        if (i == m_source)
            text += " - copy";
        else if (m_source >= 0)
            text += " - paste";
        else if (i == m_copied)
            text += " - copied";
        g.setColour(textColour);
        g.drawText(Tarvel::ToJuceString(text), bounds, juce::Justification::centred, true);
    }
}

CopyBlockComponent* CopyBlockComponent::Create(const XmlNode& node, const std::string& name, SShared& context,
                                               IPresetManager* presetManager)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const int count = GetIntAttribute("nb-blocks", &node, style, 4, context.doubleConstants, 64);
    std::vector<std::string> labels;
    if (const XmlAttribute* given = GetAttribute("labels", &node, style))
    {
        SplitString(context.ExpandConstants(std::string(ValueOf(*given))), labels, ";", true);
        labels.resize(std::min(labels.size(), static_cast<size_t>(std::max(count, 0))));
    }
    for (int i = static_cast<int>(labels.size()); i < std::max(count, 1); ++i)
        labels.push_back(std::to_string(i + 1));
    auto* component = new CopyBlockComponent(name, presetManager, std::move(labels));
    component->textColour =
        TColour::GetColourAttributeOrDefault("text-color", &node, style, component->textColour, context);
    component->sourceColour =
        TColour::GetColourAttributeOrDefault("source-color", &node, style, component->sourceColour, context);
    component->fontSize = GetFloatAttribute("text-fontsize", &node, style, 14.0f, context.doubleConstants, 512.0f);
    return component;
}

} // namespace Tarvel::JuceTarvelLib
