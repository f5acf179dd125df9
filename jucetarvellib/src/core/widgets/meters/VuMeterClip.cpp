/*
 * Turns level notifications into a clip light that stays on and a peak text that stays put until a
 * reset. Each widget is built by its Create from an XML node and from then on is driven by
 * UpdateViewFromModel, which tells a reset mode parameter from a level by its id. A level at
 * kClipLevel shows the clip at once; with automatic reset on, a lower one starts a timer whose
 * callback puts the light out or shows the present maximum. The light also sets what its level
 * controller sends it, so FollowLevel has to run again after a change of clipped or autoReset.
 */
#include "core/widgets/meters/VuMeterClip.h"

#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>

#include "CException.h"
#include "XmlTools.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// The reset time a reset-mode index selects; 0 for the modes that wait for a click.
int32_t ResetTimeOfMode(int32_t index)
{
    // Index 2, for example, selects 1500 ms. Index 1 and values outside the table end in the
    // default, and the caller takes that 0 as automatic reset off.
    switch (index)
    {
    case 0:
        return 200;
    case 2:
        return 1500;
    case 3:
        return 3000;
    default:
        return 0;
    }
}

// Names and ids are matched by position, so the search ends with the shorter of the two lists. The
// first match wins, and -1 says that no parameter has this name.
int32_t IdNamed(const ParametersAttributes& attributes, const std::string& name)
{
    for (size_t i = 0; i < attributes.paramNames.size() && i < attributes.paramIds.size(); ++i)
        if (attributes.paramNames[i] == name)
            return attributes.paramIds[i];
    return -1;
}

// The result is never empty: without a list it holds the single paramId, whatever that is.
std::vector<int32_t> BoundIds(const ParametersAttributes& attributes)
{
    if (!attributes.paramIds.empty())
        return attributes.paramIds;
    return {attributes.paramId};
}
} // namespace

// ---- Clip light ------------------------------------------------------------------------------

VuMeterClip::VuMeterClip(const std::string& name, IParameterControllerGenerator* generator,
                         const std::vector<int32_t>& paramIds)
    : Button(name, true)
    , IViewControlled(generator, paramIds, this)
{
}

VuMeterClip::~VuMeterClip()
{
    stopTimer();
}

VuMeterClip* VuMeterClip::Create(const std::string& name, const XmlNode& node, SShared& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    const XmlNode* style = context.GetNodeStyle(&node);
    const ToggleAttributes toggle = Button::GetToggleAttribute(node, context);
    // The unique_ptr owns the light until release, so an exception from one of the attribute
    // readers below frees it.
    auto clip = std::make_unique<VuMeterClip>(name, context.parameterControllerGenerator, BoundIds(parameters));
    clip->peakParameterId = IdNamed(parameters, "Peak");
    clip->resetModeParameterId = IdNamed(parameters, "Reset Mode");
    clip->SetToggleAttributes(toggle);
    const auto& k = context.doubleConstants;
    constexpr double kMaxDouble = std::numeric_limits<double>::max();
    const double resetTime = GetDoubleAttribute("reset-time", &node, style, 0.0, k, kMaxDouble);
    // The time is cut to whole milliseconds before the test, so 0.9 counts as no reset time, just
    // as 0 or a negative value does.
    if (TruncateToInt32(resetTime) <= 0)
    {
        clip->autoReset = false;
        clip->stopTimer();
    }
    else
    {
        clip->autoReset = true;
        clip->startTimer(clip->resetTimeMs);
    }
    clip->resetTimeMs = TruncateToInt32(resetTime);
    clip->glowMarginVertical =
        static_cast<float>(GetDoubleAttribute("glow-margin-vertical", &node, style, 0.0, k, kMaxDouble));
    clip->glowMarginHorizontal =
        static_cast<float>(GetDoubleAttribute("glow-margin-horizontal", &node, style, 0.0, k, kMaxDouble));
    // This comes last because it reads the two parameter ids and autoReset, all of which have to
    // be set by then.
    clip->FollowLevel();
    return clip.release();
}

void VuMeterClip::FollowLevel()
{
    if (GetParamCount() == 0)
        return;
    // Without a parameter named "Peak" the first bound entry is taken as the level.
    const bool named = peakParameterId != -1;
    // If that entry is the reset mode itself there is no level to follow, and a threshold set on
    // it would hold back changes of the mode.
    if ((named ? peakParameterId : GetEntries()[0].paramId) == resetModeParameterId)
        return;
    IParameterController& level = named ? GetParameterController(peakParameterId) : GetParameterControllerAt(0);
    // The lowest float lets every level through, which a lit light with automatic reset needs:
    // with the threshold at 0.999 it would not hear of the drop to, say, 0.5 that starts its
    // countdown.
    level.SetNotifyingAtOrAbove(clipped && autoReset ? std::numeric_limits<float>::lowest() : kClipLevel);
}

void VuMeterClip::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (id == resetModeParameterId && id != -1)
    {
        resetMode = GetParameterController(id).GetValueIndex();
        const int32_t selected = ResetTimeOfMode(resetMode);
        if (selected > 0)
        {
            autoReset = true;
            // The previous time is the one the pending reset waits for.
            startTimer(resetTimeMs);
            resetTimeMs = selected;
        }
        else
        {
            autoReset = false;
            stopTimer();
            resetTimeMs = 0;
        }
        // The mode may have switched autoReset, and a light that is lit right now then needs the
        // other threshold.
        FollowLevel();
        return;
    }
    if (GetParamCount() == 0)
        return;
    // The level is read from its own controller and not from the id passed in, so a notification
    // for another bound parameter also ends up judging the level.
    const IParameterController& peakController =
        peakParameterId != -1 ? GetParameterController(peakParameterId) : GetParameterControllerAt(0);
    // Below full scale a countdown starts only if none is running. Otherwise each further low
    // level would begin it anew, and a steady stream of reports would keep the light on for good.
    if (peakController.GetNormalizedValue() >= kClipLevel)
    {
        // A new clip cancels a countdown under way, so the reset time counts from the first level
        // below full scale after the last clip.
        stopTimer();
        // A light already on stays as it is: a level held at full scale comes with every
        // meter report, and repainting the light for each would paint the window once more
        // between the meters' own frames.
        if (clipped && GetToggleState())
            return;
        clipped = true;
        SetToggleState(true);
        repaint();
        FollowLevel();
    }
    else if (clipped && autoReset && !isTimerRunning())
        startTimer(resetTimeMs);
}

// Shared by the timer, the mouse press and the "ResetClip" slot. FollowLevel runs after clipped is
// cleared and so puts the threshold back to full scale.
void VuMeterClip::ResetClip()
{
    clipped = false;
    SetToggleState(false);
    repaint();
    FollowLevel();
}

void VuMeterClip::timerCallback()
{
    ResetClip();
    // A juce timer repeats until it is stopped; the reset is to happen once.
    stopTimer();
}

// The press goes on to SmartComponent and passes over Button::mouseDown, as mouseUp does with the
// release.
void VuMeterClip::mouseDown(const juce::MouseEvent& e)
{
    ResetClip();
    SmartComponent::mouseDown(e);
}

void VuMeterClip::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
}

bool VuMeterClip::RegisterSlotImpl(const std::string& name)
{
    if (name == "ResetClip")
    {
        RegisterSlot<void()>(name, [this] { ResetClip(); });
        return true;
    }
    return Button::RegisterSlotImpl(name);
}

void VuMeterClip::PaintDrawables(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    juce::AffineTransform transform;
    // The vertical margin narrows the width and the horizontal one the height, and only the first
    // that is set applies. With a width of 100 and a margin of 0.25, 50 pixels are shown, so the
    // image is scaled by 0.5 and moved 25 to the right to stay centred.
    if (glowMarginVertical > 0.0f && w > 0)
    {
        const int shown = static_cast<int>((1.0f - 2.0f * glowMarginVertical) * static_cast<float>(w));
        transform = juce::AffineTransform::scale(static_cast<float>(shown) / static_cast<float>(w), 1.0f)
                        .translated(static_cast<float>((w - shown) / 2), 0.0f);
    }
    else if (glowMarginHorizontal > 0.0f && h > 0)
    {
        const int shown = static_cast<int>((1.0f - 2.0f * glowMarginHorizontal) * static_cast<float>(h));
        transform = juce::AffineTransform::scale(1.0f, static_cast<float>(shown) / static_cast<float>(h))
                        .translated(0.0f, static_cast<float>((h - shown) / 2));
    }
    const juce::Image image = GetStateImage(GetToggleState());
    if (!image.isValid())
    {
        // A light without state images is drawn as a button of colours (bg-color off,
        // bg-active-color lit); otherwise it would show nothing at all.
        Button::PaintDrawables(g);
        return;
    }
    // The saved state limits the transform to this image; drawing that follows on the same context
    // is not squeezed.
    juce::Graphics::ScopedSaveState state(g);
    g.addTransform(transform);
    DrawStateImage(g, image);
}

// ---- Peak display -----------------------------------------------------------------------------

VuMeterPeakDisplay::VuMeterPeakDisplay(const std::string& name, IParameterControllerGenerator* generator,
                                       const std::vector<int32_t>& paramIds)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
{
}

VuMeterPeakDisplay::~VuMeterPeakDisplay()
{
    stopTimer();
}

VuMeterPeakDisplay* VuMeterPeakDisplay::Create(const std::string& name, const XmlNode& node, SShared& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    std::vector<int32_t> levels = BoundIds(parameters);
    std::vector<int32_t> bound = levels;
    int32_t resetMode = -1;
    // A paramId that differs from the first level is the reset mode. It is bound so that its
    // changes arrive here, but it stays out of levelParameterIds, or its value would count towards
    // the maximum.
    if (!levels.empty() && parameters.paramId != levels.front())
    {
        resetMode = parameters.paramId;
        bound.push_back(resetMode);
    }
    auto display = std::make_unique<VuMeterPeakDisplay>(name, context.parameterControllerGenerator, bound);
    display->levelParameterIds = levels;
    display->resetModeParameterId = resetMode;
    display->UpdateText();
    if (const XmlAttribute* reset = FindAttribute(node, "reset-time"))
    {
        const std::string text(ValueOf(*reset));
        // strtol reads the leading digits and ignores the rest, so "1500ms" gives 1500 and a text
        // without digits gives 0.
        display->holdTimeMs = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
    }
    if (const XmlAttribute* db = FindAttribute(node, "display-dB"))
        display->displayDb = ReadBoolAttribute(db, NameOf(node));
    return display.release();
}

void VuMeterPeakDisplay::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (id == resetModeParameterId && id != -1)
    {
        const int32_t index = GetParameterController(id).GetValueIndex();
        autoReset = true;
        // This table differs from ResetTimeOfMode: index 0 switches the automatic reset off here,
        // while it gives the clip light 200 ms.
        if (index == 0)
        {
            autoReset = false;
            holdTimeMs = 0;
            stopTimer();
        }
        else if (index == 2)
            holdTimeMs = 1500;
        else if (index == 3)
            holdTimeMs = 3000;
        else
            autoReset = false;
        return;
    }
    value = GetParameterController(id).GetNormalizedValue();
    // Full scale is written out at once and holds off the countdown. A lower level only starts the
    // countdown, and its text appears when the timer calls ShowCurrentMaximum.
    if (value >= kClipLevel)
    {
        stopTimer();
        UpdateText();
    }
    else if (autoReset && !isTimerRunning())
        startTimer(holdTimeMs);
}

void VuMeterPeakDisplay::timerCallback()
{
    ShowCurrentMaximum();
    stopTimer();
}

void VuMeterPeakDisplay::mouseDoubleClick(const juce::MouseEvent& e)
{
    ShowCurrentMaximum();
    SmartComponent::mouseDoubleClick(e);
}

void VuMeterPeakDisplay::ShowCurrentMaximum()
{
    // The maximum is built afresh from the levels as they are now, so an earlier peak does not
    // survive. A NaN level is passed over, because std::max keeps its first argument when the
    // comparison is false.
    value = 0.0f;
    for (const int32_t id : levelParameterIds)
        value = std::max(value, GetParameterController(id).GetNormalizedValue());
    UpdateText();
}

void VuMeterPeakDisplay::UpdateText()
{
    std::string text;
    // Zero has no logarithm, so it is caught before the conversion, and NaN is shown in the same
    // way. A value of 0.5 gives 20 * log10(0.5), shown as "-6.0 dB".
    if (value == 0.0f || std::isnan(value))
        text = "-inf";
    else if (value == 1.0f)
        text = "CLIP";
    else
    {
        std::ostringstream stream;
        // The classic locale keeps the decimal sign a point whatever the global locale is.
        stream.imbue(std::locale::classic());
        stream << std::fixed << std::setprecision(1) << 20.0 * std::log10(static_cast<double>(value));
        if (displayDb)
            stream << " dB";
        stream << std::endl;
        text = stream.str();
    }
    SetDrawableText(text);
    repaint();
}

} // namespace Tarvel::JuceTarvelLib
