#pragma once

// The pedal board: position 0 holds one pedal chosen by a parameter, positions 1..n hold
// effects chosen by slot parameters, and pre-drawn cable pictures show the chain from the input
// through every active position to the out or the direct-out connection.
//
// Thread: the message thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"
#include "core/component/IComponentFX.h"

namespace Tarvel::JuceTarvelLib
{

struct EffectPedalsAttributes
{
    std::string inImage;
    std::vector<std::string> outImages;
    std::vector<std::string> directOutImages;
    std::vector<std::string> linkImages;
    std::string noStompImage;
    std::string noStompDirectImage;
    int slotWidth = 0;
};

class EffectPedals : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    // At least two ids: the route, the pedal, then one per effect position.
    EffectPedals(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<int32_t>& paramIds, const EffectPedalsAttributes& attributes);
    ~EffectPedals() override;

    // The creator of "effect-pedals". Errors are Tarvel::CException.
    static std::unique_ptr<EffectPedals> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                DeclarativeUI::SShared& context);

    using DeclarativeUI::IViewControlled::RegisterSignalImpl;
    using DeclarativeUI::IViewControlled::RegisterSlotImpl;
    using SmartComponent::RegisterSignalImpl;
    using SmartComponent::RegisterSlotImpl;

    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenLayout() override;
    void UpdateViewFromModel(int32_t id) override;
    void UpdateCables();

    const std::vector<int>& GetActivePositions() const { return m_active; }
    const std::vector<SmartComponent*>& GetPedals() const { return m_pedals; }
    const std::vector<SmartComponent*>& GetEffects() const { return m_effects; }
    float GetSlotFraction() const { return m_slotFraction; }
    // Every cable component that is visible, by name.
    std::vector<std::string> VisibleCables() const;
    SmartComponent& GetNoStompCable() { return *m_noStomp; }

private:
    int ValueIndex(int32_t id);
    std::unique_ptr<SmartComponent> MakeCable(const std::string& name, const std::string& image, int& w, int& h);
    void Place(SmartComponent& cable, int x, int y, int w, int h, bool front);
    void ShowPedalsAndEffects();

    std::vector<SmartComponent*> m_pedals;
    std::vector<SmartComponent*> m_effects;
    float m_slotFraction;
    int m_positionCount;
    std::vector<int> m_active;
    EffectPedalsAttributes m_attributes;
    std::vector<std::unique_ptr<SmartComponent>> m_inCables, m_outCables, m_directOutCables;
    std::vector<std::vector<std::unique_ptr<SmartComponent>>> m_linkCables;
    std::unique_ptr<SmartComponent> m_noStomp;
    std::unique_ptr<SmartComponent> m_noStompDirect;
    int32_t m_routeId = -1;
    int32_t m_pedalId = -1;
    std::vector<int32_t> m_slotIds;
};

} // namespace Tarvel::JuceTarvelLib
