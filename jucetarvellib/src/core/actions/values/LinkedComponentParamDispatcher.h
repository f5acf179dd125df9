#pragma once

// The "linkedcompparamdispatcher" action over a numbered family of parameters (prefix + k +
// suffix, k = 1 .. N). A status slot makes one of them the master and adds others to a linked
// set; when the master changes ("lcpdParamChanged"), every linked parameter follows by the
// same amount, to the same value ("absolute_link"), or keeping its distance to the master
// ("keep_diff"), clamped to 0 .. 1. The values are written, or sent on "lcpd_updateparam" when
// "update-mode" is "signal".
//
// Thread: message thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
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
}

class LinkedComponentParamDispatcher : public DeclarativeUI::ISmartComponentListener,
                                       public DeclarativeUI::IViewControlled,
                                       public DeclarativeUI::Signals,
                                       public DeclarativeUI::Slots
{
public:
    static LinkedComponentParamDispatcher* Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                  DeclarativeUI::SShared& context);

    LinkedComponentParamDispatcher(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                                   const std::vector<int32_t>& ids, bool signalMode, bool absoluteLink,
                                   bool keepDifference);
    ~LinkedComponentParamDispatcher() override;

    void UpdateViewFromModel(int32_t id) override;

    // 0 unlinks the parameter at index, 1 links it, 3 makes it the master.
    void SetStatus(int32_t index, int32_t status);
    void ParamChanged(int32_t id, float value);

    bool HasMaster() const { return m_hasMaster; }
    int32_t GetMasterId() const { return m_masterId; }
    // (id, master value minus the parameter's value), in linking order.
    const std::vector<std::pair<int32_t, float>>& GetLinked() const { return m_linked; }

private:
    struct OwnSignal;

    std::pair<int32_t, float>* FindLinked(int32_t id);

    bool m_hasMaster = false;
    int32_t m_masterId = -1;
    std::vector<std::pair<int32_t, float>> m_linked;
    bool m_keepDifference = false;
    float m_masterValue = -1.0f;
    bool m_signalMode = false;
    bool m_absoluteLink = false;
    std::unique_ptr<OwnSignal> m_updateParam;
};

} // namespace Tarvel::JuceTarvelLib
