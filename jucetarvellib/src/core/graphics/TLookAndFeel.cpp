/*
 * Loads a description into the shared named colours, then copies those into the customisable JUCE
 * colours, and on destruction takes the shared colours and fonts with it unless it was built
 * through OwnLook.
 */
#include "core/graphics/TLookAndFeel.h"

#include "core/graphics/TColour.h"
#include "core/graphics/TFont.h"

namespace Tarvel::JuceTarvelLib
{

TLookAndFeel::TLookAndFeel()
    : BaseLookAndFeel(std::string())
{
}

TLookAndFeel::TLookAndFeel(OwnLook)
    : BaseLookAndFeel(std::string())
    , m_ownsSharedServices(false)
{
}

TLookAndFeel::~TLookAndFeel()
{
    if (!m_ownsSharedServices)
        return;
    TColour::DestroyInstance();
    TFont::DestroyInstance();
}

void TLookAndFeel::InitFromXML(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context)
{
    BaseLookAndFeel::InitFromXML(node, context, [](const std::string& name, juce::Colour colour) {
        TColour::GetInstance()->SetColour(name, colour);
    });
    // Copied only after the base call, whose callback may have redefined some of them.
    const TColour* named = TColour::GetInstance();
    for (const std::string& name : CustomisableColourNames())
        SetCustomisableColour(name, named->GetColour(name));
}

} // namespace Tarvel::JuceTarvelLib
