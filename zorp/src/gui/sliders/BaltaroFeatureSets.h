#pragma once

// The console's own slider feature sets: the device fader and the limited knob. Only the
// console's slider factory knows them; the framework's factory stops at its own sets.

#include <array>
#include <span>
#include <string_view>
#include <tuple>

#include "WithBaltaroFader.h"
#include "WithLimiter.h"
#include "core/widgets/sliders/composed/SliderCreatorTable.h"
#include "core/widgets/sliders/composed/SliderFeatureSets.h"

namespace Tarvel::Baltaro
{

// Threads: compile-time tables, read by the builder on the message thread.
struct BTFader
    : JuceTarvelLib::FeatureSetOf<false, JuceTarvelLib::WithMagnetism, JuceTarvelLib::Baltaro::WithBaltaroFader>
{
    static constexpr std::string_view Name = "btfader";
};

struct LimitedKnob : JuceTarvelLib::FeatureSetOf<false, WithLimiter>
{
    static constexpr std::string_view Name = "limited-knob";
};

// In the order the console's factory tries them, after the framework's sets.
using BaltaroFeatureSets = std::tuple<BTFader, LimitedKnob>;

namespace BaltaroCreatorTable
{
template <class View, class... Sets>
constexpr std::array<JuceTarvelLib::SliderCreatorRow, sizeof...(Sets)> Rows(std::tuple<Sets...>*)
{
    return {{{Sets::Name, &JuceTarvelLib::SliderCreatorTable::Create<JuceTarvelLib::ComposerOf<View, Sets>>}...}};
}

template <class View>
inline constexpr auto kRows = Rows<View>(static_cast<BaltaroFeatureSets*>(nullptr));
} // namespace BaltaroCreatorTable

} // namespace Tarvel::Baltaro
