#pragma once

// The screens of a synth's filters: the magnitude response of the filter a parameter block
// sets, drawn over a logarithmic frequency axis (20 Hz to 20 kHz) and a decibel axis (-36 to
// +24 dB), a line over a faint fill with a 0 dB line. The response is computed from the model
// of each kind, never from audio. Parameters by position: the cutoff (its normalised value
// along the frequency axis), the resonance (0 ... 1) and, for some kinds, a third one: the
// comb's and the cluster's spread, the formant's vowel, the phaser's stages, the lo-fi's bit
// reduction. A position the list does not bind reads as its default.
//
// Tags "filterscreen_multimode" (a resonant two-pole low-pass), "filterscreen_kelva" (a
// four-pole ladder), "filterscreen_trinel" (a three-pole low-pass), "filterscreen_vostra" (a
// state-variable band-pass), "filterscreen_comb" (a feedback comb), "filterscreen_phaser"
// (the notches of an all-pass chain), "filterscreen_formant" (three vowel formants),
// "filterscreen_cluster" (five bells spread around the cutoff) and "filterscreen_lofi" (a
// low-pass in steps).
//
// Thread: the message thread only.

#include <array>
#include <string>
#include <vector>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class FilterResponseScreen : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    enum class Kind
    {
        MultiMode,
        Kelva,
        Trinel,
        Vostra,
        Comb,
        Phaser,
        Formant,
        Cluster,
        LoFi
    };
    static constexpr float kMinFrequency = 20.0f, kMaxFrequency = 20000.0f;
    static constexpr float kMinDb = -36.0f, kMaxDb = 24.0f;

    FilterResponseScreen(const std::string& name, Kind kind, DeclarativeUI::IParameterControllerGenerator* generator,
                         const std::vector<int32_t>& paramIds);

    // The frequency of a normalised cutoff, along the logarithmic axis.
    static float FrequencyOf(float normalized);
    // The response in dB of a filter of the kind at a frequency, for a cutoff in Hz, a
    // resonance and a third setting (each 0 ... 1).
    static float ResponseDb(Kind kind, float frequency, float cutoff, float resonance, float extra);

    Kind GetKind() const { return m_kind; }
    // The current settings: cutoff (normalised), resonance, extra.
    const std::array<float, 3>& GetSettings() const { return m_settings; }

    void PaintDrawables(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t id) override;

    juce::Colour lineColour{0xFF3FA7D6u};
    juce::Colour zeroLineColour{0x40FFFFFFu};

private:
    void ReadSettings();

    Kind m_kind;
    std::array<float, 3> m_settings{0.5f, 0.3f, 0.5f};
};

// The classes of the tag table, each a screen of one kind.
#define TARVEL_FILTER_SCREEN(ClassName, KindName)                                                                      \
    class ClassName : public FilterResponseScreen                                                                      \
    {                                                                                                                  \
    public:                                                                                                            \
        ClassName(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,                    \
                  const std::vector<int32_t>& paramIds)                                                                \
            : FilterResponseScreen(name, Kind::KindName, generator, paramIds)                                          \
        {                                                                                                              \
        }                                                                                                              \
    };
TARVEL_FILTER_SCREEN(MultiModeBiquadScreen, MultiMode)
TARVEL_FILTER_SCREEN(KelvaFilterScreen, Kelva)
TARVEL_FILTER_SCREEN(TrinelFilterScreen, Trinel)
TARVEL_FILTER_SCREEN(VostraFilterScreen, Vostra)
TARVEL_FILTER_SCREEN(CombFilterScreen, Comb)
TARVEL_FILTER_SCREEN(PhaserFilterScreen, Phaser)
TARVEL_FILTER_SCREEN(FormantFilterScreen, Formant)
TARVEL_FILTER_SCREEN(ClusterFilterScreen, Cluster)
TARVEL_FILTER_SCREEN(LoFiFilterScreen, LoFi)
#undef TARVEL_FILTER_SCREEN

} // namespace Tarvel::JuceTarvelLib
