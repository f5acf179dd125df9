#pragma once

// A row of the blocks of a sound that copy onto each other ("copyblockcomp"): "nb-blocks"
// blocks (4 by default) named by "labels" (texts separated by ";", their numbers from 1 when
// missing). A click on a block takes it as the source; a click on another block then copies
// the source's settings onto it through the preset manager, which the manager records as one
// step of its history; a second click on the source, or Escape, lets it go. The block of the
// last copy shows "copied" until the next click.
//
// Blocks are drawn in the foreground colour with their labels in "text-color"; the source is
// filled with "source-color".
//
// Thread: the message thread only.

#include <string>
#include <vector>

#include "core/component/SmartComponent.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

class IPresetManager;
namespace DeclarativeUI
{
class SShared;
}

class CopyBlockComponent : public DeclarativeUI::SmartComponent
{
public:
    CopyBlockComponent(const std::string& name, IPresetManager* presetManager, std::vector<std::string> labels);

    int BlockCount() const { return static_cast<int>(m_labels.size()); }
    const std::vector<std::string>& Labels() const { return m_labels; }
    // The block under x, -1 in a gap or outside.
    int BlockAt(int x) const;
    juce::Rectangle<int> BlockBounds(int block) const;
    // The source picked, -1 for none; the block of the last copy, -1 for none.
    int Source() const { return m_source; }
    int Copied() const { return m_copied; }
    // What a click on the block does: pick, let go or copy.
    void Press(int block);
    void Cancel();

    void mouseDown(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void PaintDrawables(juce::Graphics& g) override;

    juce::Colour textColour{juce::Colours::white};
    juce::Colour sourceColour{0xff3a7bd5u};
    float fontSize = 14.0f;

    // The creator of "copyblockcomp".
    static CopyBlockComponent* Create(const XmlNode& node, const std::string& name, DeclarativeUI::SShared& context,
                                      IPresetManager* presetManager);

private:
    IPresetManager* m_presetManager;
    std::vector<std::string> m_labels;
    int m_source = -1;
    int m_copied = -1;
};

} // namespace Tarvel::JuceTarvelLib
