#pragma once

// The "unisonpolyconstrainer" action: with u unison voices, the poly voices may not exceed the
// largest poly-voice value divided by u. While unison is on it lowers the poly-voices parameter
// when needed (remembering the value it replaced), greys out the poly-voice items out of reach
// ("DisableItem"), and restores the remembered value when unison goes off.
//
// Parameters, in the node's list order: poly mode switch, unison voices (discrete, items are
// positive integers), poly voices (discrete), unison switch.
//
// Thread: message thread only.

#include <cstdint>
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
}

class UnisonPolyConstrainer : public DeclarativeUI::ISmartComponentListener,
                              public DeclarativeUI::IViewControlled,
                              public DeclarativeUI::Signals
{
public:
    static UnisonPolyConstrainer* Create(const rapidxml::xml_node<>& node, const std::string& title,
                                         DeclarativeUI::SShared& context);

    // Fails unless there are four parameters and the unison one is discrete with one positive
    // integer item per value.
    UnisonPolyConstrainer(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                          const std::vector<int32_t>& parameterIds);
    ~UnisonPolyConstrainer() override;

    void UpdateViewFromModel(int32_t id) override;

    void SetInvertPolyMode(bool on) { m_invertPolyMode = on; }
    // Replaces the poly-voice values; they are kept sorted.
    void SetPolyVoiceValues(std::vector<int32_t> values);
    const std::vector<int32_t>& GetPolyVoiceValues() const { return m_polyVoiceValues; }
    int32_t GetPolyVoices() const { return m_polyVoices; }
    int32_t GetSavedPolyVoices() const { return m_savedPolyVoices; }

private:
    struct OwnSignal;

    bool IsLoadingPreset() const;
    void ApplyLimit(bool forced);
    void WritePolyVoices(int32_t position);
    int32_t PositionOf(int32_t value) const;

    bool m_polyModeOn = false;
    bool m_invertPolyMode = false;
    bool m_unisonOn = true;
    int32_t m_unisonVoices = 1;
    int32_t m_polyVoices = 1;
    int32_t m_savedPolyVoices = 1;
    bool m_polyNeverSet = true;
    std::vector<int32_t> m_parameterIds;
    std::vector<int32_t> m_polyVoiceValues{1, 2, 3, 4, 5, 6, 7, 8, 16, 32};
    std::vector<int32_t> m_unisonValues;
    std::unique_ptr<OwnSignal> m_disableItem;
};

} // namespace Tarvel::JuceTarvelLib
