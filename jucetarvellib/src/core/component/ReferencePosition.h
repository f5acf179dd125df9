#pragma once

#include <cstdint>
#include <string>

#include <rapidxml.hpp>

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SmartComponent;
class SShared;
} // namespace DeclarativeUI

// Places a component (a popup panel, a drop-down) relative to another component of the
// interface, its reference: beside it, inside it along an edge, centred on it, with a padding,
// or at an explicit point; keeps the result as fractions of the parent's size so that the owner
// can apply it again when the parent is resized. The owner reads the settings from its element,
// resolves the reference once the interface is loaded, then calls InitRefPosition.
// Message thread only.
class ReferencePosition
{
public:
    // Bits 0..2 place vertically, bits 3..5 horizontally; Free means no alignment.
    static constexpr int32_t Free = 128;
    static constexpr float Unset = -1.0f;

    virtual ~ReferencePosition() = default;

    // "rf-x", "rf-y", "rf-alignment", "rf-padding-alignment", "rf-change-comp-pos" (their older
    // names still work, with a warning naming the component).
    void ReadFromXML(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                     const std::string& componentName, DeclarativeUI::SShared& context);
    // "0" free; "C" centred; letter pairs T, B, L, R followed by "O" (outside the reference's
    // edge) or another letter (inside). Bad syntax is a Tarvel::CException.
    static int32_t ParseAlignment(const std::string& text);

    // Finds the reference among root's descendants by referenceName.
    void ResolveReference(DeclarativeUI::SmartComponent& root);
    // Computes, checks and stores the position of component, which must have a parent.
    void InitRefPosition(DeclarativeUI::SmartComponent& component);
    // The aligned placement in pixels, kept inside the parent.
    void ComputeAlignedPosition(DeclarativeUI::SmartComponent& component);
    // Places the component again at its stored position, for the owner's layout.
    void ApplyRefPosition(DeclarativeUI::SmartComponent& component);

    bool changeComponentPosition = true;
    DeclarativeUI::SmartComponent* reference = nullptr;
    int32_t alignment = Free;
    int32_t paddingX = 0;
    int32_t paddingY = 0;
    // Pixels while read; fractions of the parent's size after InitRefPosition.
    float x = Unset;
    float y = Unset;
    std::string referenceName;
    bool explicitPosition = false;
};

} // namespace Tarvel::JuceTarvelLib
