#include "rest/widgets/rulers/SyncedTimeRuler.h"

#include <algorithm>
#include <cmath>

#include "CException.h"
#include "core/binding/IParameterController.h"
#include "core/binding/ParametersAttributes.h"
#include "core/graphics/TextDrawable.h"
#include "language/description/LeadingInteger.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
constexpr float kLineAlphas[] = {0.5f, 0.4f, 0.3f, 0.25f, 0.2f};

int TruncatedAttribute(const XmlNode& node, const XmlNode* style, std::string_view name, SShared& context)
{
    const double value = GetDoubleAttribute(name, &node, style, 0.0, context.doubleConstants, 1e300);
    return static_cast<int>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}
} // namespace

SyncedTimeRuler::SyncedTimeRuler(const std::string& name, int rulerHeight, float defaultZoom, int resolution,
                                 int length)
    : TimeRuler(name, 0.0f, rulerHeight, defaultZoom)
    , m_resolution(resolution)
    , m_length(length)
{
}

bool SyncedTimeRuler::IsKnownResolution(int resolution)
{
    for (const int known : {4, 6, 8, 12, 16, 24, 32})
        if (resolution == known)
            return true;
    return false;
}

std::unique_ptr<TimeRuler> SyncedTimeRuler::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                   SShared& context, IParameterControllerGenerator* generator)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    if (GetAttribute("ruler_height", &node, style) == nullptr)
        THROW_TARVEL_EXCEPTION("Time Ruler - undefined ruler height");
    if (GetAttribute("length", &node, style) == nullptr)
        THROW_TARVEL_EXCEPTION("Synced Time Ruler - undefined length");
    const int rulerHeight = TruncatedAttribute(node, style, "ruler_height", context);
    const int length = TruncatedAttribute(node, style, "length", context);
    const auto defaultZoom =
        static_cast<float>(GetDoubleAttribute("default_zoom", &node, style, 1.0, context.doubleConstants, 1e300));
    const bool hasResolution = GetAttribute("resolution", &node, style) != nullptr;
    const int resolution = hasResolution ? TruncatedAttribute(node, style, "resolution", context) : 0;
    const bool bound = FindAttribute(node, "param") != nullptr || node.first_node("multiple_params") != nullptr;
    // The level arithmetic divides by the resolution and knows only these.
    const auto checkResolution = [&] {
        if (!hasResolution || resolution == 0)
            THROW_TARVEL_EXCEPTION("Synced Time Ruler - undefined resolution");
        if (!IsKnownResolution(resolution))
            THROW_TARVEL_EXCEPTION("Synced Time Ruler - resolution " + std::to_string(resolution) +
                                   " is not one of 4, 6, 8, 12, 16, 24, 32");
    };

    std::unique_ptr<SyncedTimeRuler> ruler;
    if (!bound)
    {
        checkResolution();
        ruler = std::make_unique<SyncedTimeRuler>(title, rulerHeight, defaultZoom, resolution, length);
        ruler->SetMaxTime(static_cast<float>(length));
        ruler->SetMaxZoom(length);
    }
    else
    {
        const ParametersAttributes parameters = GetParametersAttributes(node, title, context, "param");
        if (parameters.paramIds.empty())
            ruler = std::make_unique<SyncedTimeRulerControlled>(title, rulerHeight, defaultZoom, length, generator,
                                                                parameters.paramId);
        else
        {
            checkResolution();
            ruler = std::make_unique<SyncableTimeRuler>(title, rulerHeight, defaultZoom, resolution, length, generator,
                                                        parameters.paramIds);
            ruler->SetMaxTime(static_cast<float>(length));
            ruler->SetMaxZoom(length);
        }
    }
    const auto flag = [&](const char* name, bool fallback) {
        return GetBoolAttributeOrDefault(name, &node, style, fallback, context.doubleConstants);
    };
    if (GetAttribute("zoom_reset", &node, style) != nullptr)
        ruler->SetZoomReset(flag("zoom_reset", false), flag("auto_zoom_reset", false));
    if (const XmlAttribute* maxZoom = GetAttribute("max-synced-zoom", &node, style))
    {
        const int64_t value = LeadingInteger(std::string(ValueOf(*maxZoom))).value_or(0);
        // A ruler cannot show less than its whole length.
        ruler->SetMaxZoom(static_cast<int>(std::clamp<int64_t>(value, 1, INT32_MAX)));
    }
    ruler->SetTrackpad(flag("trackpad-scroll", false), flag("trackpad-zoom", false));
    return ruler;
}

int SyncedTimeRuler::GridLevel(int step, int resolution)
{
    const int m = step % resolution;
    const int q4 = resolution / 4;
    if (m == 0)
        return 0;
    if (q4 > 0 && m % q4 == 0)
        return 1;
    if (resolution == 6 || resolution == 8)
        return 2;
    const int c = q4 / (resolution % 3 == 0 ? 3 : 4);
    if (q4 == 0 || c == 0)
        return 4;
    return (m % q4) % c != 0 ? 4 : 3;
}

std::string SyncedTimeRuler::StepLabel(int step, int resolution)
{
    switch (resolution)
    {
    case 4:
    {
        const int m = step % 4;
        const std::string bar = std::to_string(static_cast<int>(std::floor(static_cast<float>(step) * 0.25f)) + 1);
        return m == 0 ? bar : bar + "." + std::to_string(m + 1);
    }
    case 6:
    case 8:
        return FormatTickLabelEighths(step, resolution == 6);
    case 12:
    case 16:
        return FormatTickLabelSixteenths(step, resolution == 12);
    case 24:
    case 32:
        return FormatTickLabelThirtySeconds(step, resolution == 24);
    default:
        return {};
    }
}

void SyncedTimeRuler::ComputeLevels()
{
    m_labelLevels = {};
    m_lineLevels = {};
    if (!IsKnownResolution(m_resolution))
        return;
    const float W = static_cast<float>(getWidth());
    const int n = static_cast<int>(GetMaxTime());
    const int bars = n / m_resolution;
    const float partial = std::floor(static_cast<float>(n % m_resolution) * (4.0f / static_cast<float>(m_resolution)));
    const juce::Font font = GetTextDrawable().GetFont();
    const float wBar = std::ceil(font.getStringWidthFloat("XX.X"));
    const float wSub = std::ceil(font.getStringWidthFloat("X.X.X"));
    ChooseLabelLevels(m_lineLevels, m_resolution, n, getWidth());
    [&] {
        if (static_cast<float>(bars) * wBar > 0.85f * W)
            return;
        m_labelLevels[LabelBars] = true;
        if ((partial + 4.0f * static_cast<float>(bars)) * wBar > 0.3f * W)
            return;
        m_labelLevels[LabelBeats] = true;
        if ((m_resolution == 6 || m_resolution == 8) && wBar * GetMaxTime() <= 0.3f * W)
        {
            m_labelLevels[LabelEighths] = true;
            return;
        }
        int count = 0;
        if (m_resolution == 12 || m_resolution == 16)
            count = n;
        else if (m_resolution == 24 || m_resolution == 32)
            count = n / 2;
        if (static_cast<float>(count) * wSub > 0.3f * W)
            return;
        m_labelLevels[LabelSixteenths] = true;
        if ((m_resolution == 24 || m_resolution == 32) && wSub * GetMaxTime() <= 0.3f * W)
            m_labelLevels[LabelThirtySeconds] = true;
    }();
}

void SyncedTimeRuler::UpdateChildrenLayout()
{
    TimeRuler::UpdateChildrenLayout();
    ComputeLevels();
}

void SyncedTimeRuler::PaintDrawables(juce::Graphics& g)
{
    PaintSynced(g);
}

void SyncedTimeRuler::PaintSynced(juce::Graphics& g)
{
    const int H = GetStripHeight();
    const int q = H / 4;
    const int labelHeight = static_cast<int>(GetTextDrawable().GetFontSize() * 1.5f);
    g.setColour(GetBackground().GetColour());
    g.fillRect(0, 0, getWidth(), H);
    const float maxTime = GetMaxTime();
    if (maxTime <= 0.0f || !IsKnownResolution(m_resolution))
        return;
    const juce::Font font = GetTextDrawable().GetFont();
    g.setFont(font);
    const int L = static_cast<int>(
        std::max(std::ceil(font.getStringWidthFloat("XX.X")), std::ceil(font.getStringWidthFloat("X.X.X"))));
    const juce::Colour foreground = GetForeground().GetColour();
    for (int i = 0; static_cast<float>(i) < maxTime; ++i)
    {
        const int x = static_cast<int>(static_cast<float>(i) * static_cast<float>(getWidth()) / maxTime);
        const int level = GridLevel(i, m_resolution);
        const bool everyFourthBar = level == 0 && i % (4 * m_resolution) == 0;
        if (m_labelLevels[static_cast<size_t>(level)] || everyFourthBar)
        {
            g.setColour(foreground);
            g.drawFittedText(StepLabel(i, m_resolution), x, q, L, std::min(H - q, labelHeight),
                             juce::Justification::centredLeft, 1, 0.0f);
        }
        if (m_lineLevels[static_cast<size_t>(level)])
        {
            g.setColour(foreground);
            if (q > 0)
                g.fillRect(x, 0, 1, q);
            const float alpha = kLineAlphas[level];
            g.setColour(foreground.withAlpha(static_cast<uint8_t>(std::lround(alpha * 255.0f))));
            if (H < getHeight())
                g.fillRect(x, H, 1, getHeight() - H);
        }
    }
}

// ---- Resolution from a parameter ---------------------------------------------------------------

SyncedTimeRulerControlled::SyncedTimeRulerControlled(const std::string& name, int rulerHeight, float defaultZoom,
                                                     int length, IParameterControllerGenerator* generator,
                                                     int32_t paramId)
    : SyncedTimeRuler(name, rulerHeight, defaultZoom, 32, length)
    , IViewControlled(generator, std::vector<int32_t>{paramId}, this)
    , m_paramId(paramId)
{
    ApplyIndex();
}

void SyncedTimeRulerControlled::ApplyIndex()
{
    int index = 0;
    if (m_paramId != -1 && GetParamIdxFromId(m_paramId) >= 0)
        index = GetParameterController(m_paramId).GetValueIndex();
    // The table has seven entries; a parameter of more values takes the coarsest.
    index = std::clamp(index, 0, 6);
    SetResolution(kResolutions[index]);
    SetMaxZoom(32);
    SetMaxTime(static_cast<float>(GetResolution() * GetLength() / 32));
    ComputeLevels();
}

void SyncedTimeRulerControlled::UpdateViewFromModel(int32_t)
{
    JUCE_ASSERT_MESSAGE_THREAD
    ApplyIndex();
    repaint();
}

// ---- Switched between free time and bars ---------------------------------------------------------

SyncableTimeRuler::SyncableTimeRuler(const std::string& name, int rulerHeight, float defaultZoom, int resolution,
                                     int length, IParameterControllerGenerator* generator,
                                     const std::vector<int32_t>& ids)
    : SyncedTimeRuler(name, rulerHeight, defaultZoom, resolution, length)
    , IViewControlled(generator, ids, this)
    , m_ids(ids)
{
}

void SyncableTimeRuler::PaintDrawables(juce::Graphics& g)
{
    if (m_synced)
        PaintSynced(g);
    else
        TimeRuler::PaintDrawables(g);
}

void SyncableTimeRuler::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_ids.empty() || id != m_ids.front())
        return;
    m_synced = GetParameterController(id).GetValueIndex() != 0;
    repaint();
}

} // namespace Tarvel::JuceTarvelLib
