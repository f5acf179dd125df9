#pragma once

// The "view_linked" action: keeps a list of parameters in step. When one changes the others
// follow: to the same value ("notified"), or as a chain that never decreases ("increasing",
// "discrete-increasing"). "ToggleLinkedViewActive" switches the link; when it comes back on the
// link affinity decides the group's value (smallest, largest, defaults, or the first one's);
// when it goes off, the "rst-on-unlink" parameters return to their defaults. "CheckLink" can
// suspend the propagation from outside.
//
// "view_linked_controlled" is the same with the link switched by a control parameter.
//
// Thread: message thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <rapidxml.hpp>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"
#include "language/signals/Signals.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
struct ParametersAttributes;
} // namespace DeclarativeUI

class ViewLinked : public DeclarativeUI::ISmartComponentListener,
                   public DeclarativeUI::IViewControlled,
                   public DeclarativeUI::Slots,
                   public DeclarativeUI::Signals
{
public:
    enum SyncMode : int32_t
    {
        Notified = 0,
        Increasing = 1,
        DiscreteIncreasing = 2,
    };
    enum Affinity : int32_t
    {
        AffinityMin = 0,
        AffinityMax = 1,
        AffinityReset = 2,
        AffinityNone = 3,
    };

    // Builds a ViewLinked, or through makeLinked the controlled form, over the attributes' list.
    using Maker = std::function<ViewLinked*(const std::string& title, DeclarativeUI::IParameterControllerGenerator*,
                                            const std::vector<int32_t>& ids, int32_t mode)>;
    static ViewLinked* CreateVL(const rapidxml::xml_node<>& node, const std::string& title,
                                DeclarativeUI::SShared& context, const DeclarativeUI::ParametersAttributes& attributes,
                                const Maker& maker = {});
    static int32_t GetSynchronousModeFromXml(const std::string& text);

    ViewLinked(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
               const std::vector<int32_t>& ids, int32_t mode);
    ~ViewLinked() override;

    void UpdateViewFromModel(int32_t id) override;
    void ToggleLinkedViewActive(int32_t on);
    void CheckLink(int32_t index, int32_t state);

    bool IsLinkedActive() const { return m_linkedActive; }
    const std::vector<int32_t>& GetLinkedIds() const { return m_linkedIds; }

protected:
    bool IsUpdating() const { return m_updating; }
    std::vector<int32_t>& LinkedIds() { return m_linkedIds; }

private:
    struct OwnSignal;

    bool m_updating = false;
    std::vector<int32_t> m_linkedIds;
    int32_t m_linkAffinity = AffinityNone;
    std::vector<bool> m_resetOnUnlink;
    int32_t m_mode = Notified;
    bool m_linkedActive = true;
    bool m_ignoreUpdatesCondition = false;
    bool m_conditionState = false;
    int32_t m_conditionIndex = 0;
    std::unique_ptr<OwnSignal> m_isLinkedAlready;
};

class ViewLinkedControlled : public ViewLinked
{
public:
    static ViewLinked* Create(const rapidxml::xml_node<>& node, const std::string& title,
                              DeclarativeUI::SShared& context);

    ViewLinkedControlled(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                         const std::vector<int32_t>& ids, int32_t mode, int32_t controlId);

    void UpdateViewFromModel(int32_t id) override;

private:
    int32_t m_controlId;
};

} // namespace Tarvel::JuceTarvelLib
