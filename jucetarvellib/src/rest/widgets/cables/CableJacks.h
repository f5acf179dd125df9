#pragma once

// The plug points of the patch panel. A cable input carries the discrete parameter whose value
// index names the output it is plugged into; a cable output carries the value name that
// identifies it and the colour of its cables. The stackable variants count plugs and draw a
// highlight ring.
//
// Thread: the message thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class CableInput : public DeclarativeUI::SmartComponent
{
public:
    CableInput(const std::string& name, int32_t paramId, int noneIndex = -1, int bypassIndex = -1);
    ~CableInput() override = default;

    // The creator of "cableinput".
    static std::unique_ptr<CableInput> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                              DeclarativeUI::SShared& context);

    int32_t GetParamId() const { return m_paramId; }
    int GetNoneIndex() const { return m_noneIndex; }
    int GetBypassIndex() const { return m_bypassIndex; }

protected:
    int32_t m_paramId;
    int m_noneIndex;
    int m_bypassIndex;
};

class CableOutput : public DeclarativeUI::SmartComponent
{
public:
    CableOutput(const std::string& name, std::string outTarget, juce::Colour cableColour);
    ~CableOutput() override = default;

    // The creator of "cableoutput". A missing "out-target" is a required attribute.
    static std::unique_ptr<CableOutput> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                               DeclarativeUI::SShared& context);

    const std::string& GetOutTarget() const { return m_outTarget; }
    juce::Colour GetCableColour() const { return m_cableColour; }

protected:
    std::string m_outTarget;
    juce::Colour m_cableColour;
};

class IStackableCableIO
{
public:
    virtual ~IStackableCableIO() = default;
    virtual int AddCable() = 0;
    virtual void RemoveCable() = 0;
    virtual bool HasRoom() = 0;
    virtual int GetCableCount() = 0;

    bool highlighted = false;
    bool emphasised = false;
    int used = 0;
    int capacity = 0;

    // The highlight ring of a w x h jack: diameter 2m/3 (m = min(w, h)), thickness 0.08 m,
    // 1.5 times thicker and mixed 40 % towards white when emphasised.
    void PaintRing(juce::Graphics& g, int w, int h, juce::Colour colour) const;
};

class StackableCableInput : public CableInput, public IStackableCableIO
{
public:
    StackableCableInput(const std::string& name, int32_t paramId, int noneIndex, int bypassIndex,
                        juce::Colour highlight);
    // The creator of "stackable_cableinput".
    static std::unique_ptr<StackableCableInput> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                       DeclarativeUI::SShared& context);

    int AddCable() override;
    void RemoveCable() override { used = 1; }
    bool HasRoom() override { return used != 0; }
    int GetCableCount() override { return used == 0 ? 1 : 0; }
    void PaintDrawables(juce::Graphics& g) override;
    juce::Colour GetHighlightColour() const { return m_highlight; }

private:
    juce::Colour m_highlight;
};

class StackableCableOutput : public CableOutput, public IStackableCableIO
{
public:
    StackableCableOutput(const std::string& name, std::string outTarget, juce::Colour cableColour, int stackMax,
                         juce::Colour highlight);
    // The creator of "stackable_cableoutput".
    static std::unique_ptr<StackableCableOutput> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                        DeclarativeUI::SShared& context);

    int AddCable() override { return used++; }
    void RemoveCable() override { --used; }
    bool HasRoom() override { return used < capacity; }
    int GetCableCount() override { return used; }
    void PaintDrawables(juce::Graphics& g) override;
    juce::Colour GetHighlightColour() const { return m_highlight; }

private:
    juce::Colour m_highlight;
};

} // namespace Tarvel::JuceTarvelLib
