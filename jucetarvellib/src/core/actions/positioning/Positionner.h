#pragma once

// Holds named layouts of existing components: for each component a position relative to a
// parent component (as fractions of the parent's size) and whether it is shown. "UseLayout"
// applies the layout at a position of the ordered list of layout names.
//
// Thread: message thread only.

#include <string>
#include <vector>

#include <rapidxml.hpp>

#include "core/component/SmartComponent.h"
#include "language/signals/Signals.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

struct PositionItem
{
    std::string name;
    // Not listened to: it may go before the positioner.
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> component;
    float xFraction = 0.0f;
    float yFraction = 0.0f;
    bool visible = true;
};

struct PositionLayout
{
    std::string name;
    std::vector<PositionItem> items;
};

class Positionner : public DeclarativeUI::ISmartComponentListener, public DeclarativeUI::Slots
{
public:
    // Throws when a name of the order names no layout.
    Positionner(const std::string& name, std::vector<PositionLayout> layouts, std::vector<std::string> order,
                DeclarativeUI::SmartComponent* parent);
    ~Positionner() override;

    // A "positionner" element: a Positionner, or a PositionnerControlled when the element names
    // a parameter. Throws Tarvel::CException on declaration errors.
    static Positionner* Create(const rapidxml::xml_node<>& node, const std::string& title,
                               DeclarativeUI::SShared& context);

    // "UseLayout" is made when first asked for.
    bool RegisterSlotImpl(const std::string& name) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    // Shows or hides the items of the k-th layout of the order and places them in their
    // parents; an index outside the order does nothing.
    void UseLayout(int32_t k);

    const std::vector<PositionLayout>& GetLayouts() const { return m_layouts; }
    const std::vector<std::string>& GetLayoutOrder() const { return m_order; }
    DeclarativeUI::SmartComponent* GetParent() const { return m_parent; }

private:
    std::vector<PositionLayout> m_layouts;
    std::vector<std::string> m_order;
    DeclarativeUI::SmartComponent* m_parent;
};

} // namespace Tarvel::JuceTarvelLib
