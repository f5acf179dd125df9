#pragma once

// The stomp rack: a row of effect slots, each showing one of its effect panels as chosen by the
// slot's parameter. One effect sits in one slot at a time: choosing in one slot the effect that
// another shows swaps the two choices. Two named parameters bracket a loading of the stomps;
// at its end every empty slot gets a free effect. StompCable only records the two slots a cable
// joins.
//
// Thread: the message thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class Stomps : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    Stomps(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
           const std::vector<int32_t>& paramIds, const std::vector<std::string>& paramNames, int slotCount,
           int emptyIndex);
    ~Stomps() override = default;

    // The creator of "stomps". Errors are Tarvel::CException.
    static std::unique_ptr<Stomps> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                          DeclarativeUI::SShared& context);

    using DeclarativeUI::IViewControlled::RegisterSignalImpl;
    using DeclarativeUI::IViewControlled::RegisterSlotImpl;
    using SmartComponent::RegisterSignalImpl;
    using SmartComponent::RegisterSlotImpl;

    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenLayout() override;
    void UpdateViewFromModel(int32_t id) override;
    void ShowSelectedEffects();

    const std::vector<std::vector<SmartComponent*>>& GetSlotPanels() const { return m_panels; }
    bool IsLoading() const { return m_loading; }

private:
    int ValueIndex(int32_t id);
    void Write(int32_t id, float value);
    void ResendPanel(size_t panel);

    std::vector<std::vector<SmartComponent*>> m_panels;
    int m_slotCount;
    std::vector<int32_t> m_slotIds;
    std::map<int32_t, float> m_lastValues;
    bool m_loaded = false;
    bool m_loading = false;
    int32_t m_startId = -1;
    int32_t m_stopId = -1;
    int m_emptyIndex;
};

class StompCable : public DeclarativeUI::SmartComponent
{
public:
    StompCable(const std::string& name, int fromSlot, int toSlot)
        : SmartComponent(name)
        , m_fromSlot(fromSlot)
        , m_toSlot(toSlot)
    {
    }
    // The creator of "stomp-cable".
    static std::unique_ptr<StompCable> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                              DeclarativeUI::SShared& context);
    int GetFromSlot() const { return m_fromSlot; }
    int GetToSlot() const { return m_toSlot; }

private:
    int m_fromSlot;
    int m_toSlot;
};

} // namespace Tarvel::JuceTarvelLib
