#pragma once

// Announces a mix copy ("mixer-copier"): bound to the mixer shown ("CurrentMixer"), the copy
// target ("TargetMixer") and the armed flag ("IsInit"), it emits "CopyMix" (current index,
// target index) on every notification of the target while the flag is exactly 1. It changes
// no parameter itself; the description connects the signal.
//
// A copier whose description gives no armed flag never emits: no other parameter may arm it.
//
// Thread: message thread only; the signal calls its slots synchronously.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <rapidxml.hpp>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"
#include "language/signals/Signals.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{
class UIBuilder;
}

namespace Tarvel::Baltaro
{

class MixerCopier : public JuceTarvelLib::DeclarativeUI::ISmartComponentListener,
                    public JuceTarvelLib::DeclarativeUI::IViewControlled,
                    public JuceTarvelLib::DeclarativeUI::Signals
{
public:
    // Throws CException when the node does not give exactly three parameters, or lacks the
    // current or the target mixer.
    static MixerCopier* Create(const rapidxml::xml_node<>& node, const std::string& name,
                               JuceTarvelLib::DeclarativeUI::UIBuilder& builder);
    // The same checks on ids and titles read already.
    static MixerCopier* Create(const std::string& name,
                               JuceTarvelLib::DeclarativeUI::IParameterControllerGenerator* generator,
                               const std::vector<int32_t>& paramIds, const std::vector<std::string>& titles);

    // armed is -1 when the description gives no armed flag.
    MixerCopier(const std::string& name, JuceTarvelLib::DeclarativeUI::IParameterControllerGenerator* generator,
                int32_t currentMixer, int32_t targetMixer, int32_t armed);
    ~MixerCopier() override;

    void UpdateViewFromModel(int32_t id) override;

    int32_t GetCurrentMixerId() const { return m_currentMixer; }
    int32_t GetTargetMixerId() const { return m_targetMixer; }
    int32_t GetArmedId() const { return m_armed; }

private:
    struct OwnSignal;

    int32_t m_currentMixer;
    int32_t m_targetMixer;
    int32_t m_armed;
    std::unique_ptr<OwnSignal> m_copyMix;
};

} // namespace Tarvel::Baltaro
