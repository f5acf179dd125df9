/*
 * Draws an envelope as five handles joined by lines or curves, and lets the user edit it by
 * dragging them. UpdateRoleValue turns each bound parameter into a pixel offset in roleValues,
 * ApplyRole moves the handles by those offsets, and the curve, fill and feedback dot are then read
 * back from the handle positions. A drag runs the other way: OnPointDragged turns the pointer
 * position into normalized values and writes them to the parameters. Layout must set the handle
 * size and sustainWidth before values are converted, since the conversion uses both. Painting goes
 * through juce::Graphics or, when a feedback type is set, through OpenGL with cached vertices.
 */
#include "rest/widgets/envelopes/ADSREnvelope.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "core/binding/ParametersAttributes.h"
#include "core/component/SmartComponentSignals.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TLookAndFeel.h"
#include "core/graphics/gl/GLHelpers.h"
#include "core/graphics/gl/OpenGLRenderContext.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/ParamTooltipManager.h"
#include "rest/widgets/envelopes/InterpolateCurve.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

// Lives on the heap behind m_signals, so the address the constructor passes to RegisterSignal
// stays the same for as long as m_signals holds it.
struct ADSREnvelope::EnvelopeSignals
{
    boost::signals2::signal<void(double)> lastPointPosition;
};

namespace
{
// Marks a role whose value has not been computed yet. It is compared with ==, which works because
// the constructor stores this exact value, and readers of curves and feedback take it as 0.
constexpr float kUnset = std::numeric_limits<float>::max();
// Fully transparent white stands for "no colour given". A segment colour equal to it is replaced
// by the handle colour once loading ends, so a deliberate transparent white cannot be told apart
// from a missing one.
const juce::Colour kUnsetWhite{0x00FFFFFFu};

// The two ends are handled first, so the product stays between 0 and 255 and fits the cast. For
// example, 0.2 gives 51.
juce::uint8 ADSREnvelopeAlphaOf(float a)
{
    if (a <= 0.0f)
        return 0;
    if (a >= 1.0f)
        return 255;
    return static_cast<juce::uint8>(std::nearbyint(a * 255.0f));
}

// Scales the alpha the colour already has and keeps its red, green and blue: an alpha of 200 with
// factor 0.35 becomes 70. Just the upper end is limited, so the factor must not be negative.
juce::Colour ADSREnvelopeScaledAlpha(juce::Colour c, float factor)
{
    return c.withAlpha(
        static_cast<juce::uint8>(std::min(255.0f, std::nearbyint(static_cast<float>(c.getAlpha()) * factor))));
}

// Roles whose normalized value becomes a height in UpdateRoleValue. FeedbackValue belongs here so
// that it shares the handles' vertical scale and can be compared with the curve.
bool IsLevel(int role)
{
    return role == ADSREnvelope::Sustain || role == ADSREnvelope::Peak || role == ADSREnvelope::InitialPeak ||
           role == ADSREnvelope::ReleaseLevel || role == ADSREnvelope::AmplitudeStart ||
           role == ADSREnvelope::FeedbackValue;
}

// Roles whose value becomes a width, measured from the preceding handle or from the end of the
// flat sustain part.
bool IsTime(int role)
{
    return role == ADSREnvelope::Attack || role == ADSREnvelope::Decay || role == ADSREnvelope::Release ||
           role == ADSREnvelope::Delay;
}

// A steady clock never runs backwards, so the time added to the shader between two frames cannot
// be negative. Its start is arbitrary: use differences, not the value itself.
int64_t ADSREnvelopeSteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

// The order matters. The three curve names must stay next to each other, because the code reaches
// their roles as AttackCurve + i.
const std::vector<std::string>& ADSREnvelope::RoleNames()
{
    static const std::vector<std::string> names{"attack",
                                                "decay",
                                                "sustain",
                                                "release",
                                                "delay",
                                                "att_curve",
                                                "dec_curve",
                                                "rel_curve",
                                                "peak",
                                                "initialPeak",
                                                "releaseLevel",
                                                "feedback_current_phase",
                                                "feedback_phase_position",
                                                "edited_point",
                                                "amplitudeStart",
                                                "feedback_value"};
    return names;
}

// Creates the handles and slots from the bindings alone. Apart from shiftDragEnable, the settings
// still hold their defaults here, because Create copies the parsed ones in after construction, so
// nothing in this body may depend on them.
ADSREnvelope::ADSREnvelope(const std::string& name, const ParamListSpec& spec, IParameterControllerGenerator* generator,
                           bool shiftDragEnable)
    : SmartComponent(name)
    , IViewControlledWithParamList(generator, this, RoleCount, RoleNames(), spec.paramIds, spec.paramNames)
    , m_signals(std::make_unique<EnvelopeSignals>())
    , m_clock(ADSREnvelopeSteadyNanoseconds)
{
    settings.shiftDragEnable = shiftDragEnable;
    // The four main stages must be bound; the other roles are optional and are tested with IsBound
    // where they are used.
    for (size_t role : {size_t{Attack}, size_t{Decay}, size_t{Sustain}, size_t{Release}})
        RequireParam(name, role);
    // The dot can follow one source: FeedbackDot derives x from the value, or both coordinates
    // from the position. Binding both would leave one of them ignored.
    if (IsBound(FeedbackPosition) && IsBound(FeedbackValue))
        THROW_TARVEL_EXCEPTION("(" + name + ") can't use both feedback_value and feedback_phase_position");
    // Envelopes are numbered from 0 in the signal and from 1 in settings.index, so envelope 0
    // addresses the editor with index 1. An editor left at index -1 is not reached by numbers from
    // 0 up.
    RegisterSlot<void(int, int)>("adsrenvelope_status", [this](int envelope, int s) {
        if (envelope + 1 == settings.index)
            SetStatus(s);
    });
    RegisterSignal("SendLastPtPosition", &m_signals->lastPointPosition);
    RegisterSlot<void()>("LastPtPositionAsked", [this] { SendLastPointPosition(); });
    RegisterSlot<void(const std::string&)>("SetPointInnerDotColor", [this](const std::string& text) {
        const juce::Colour colour = ColourFromHexText(text);
        for (auto& point : points)
        {
            // Starts from the handle's current style and replaces just the dot colour and size, so
            // the rest of its style survives.
            DraggablePointStyle style = point->GetStyle();
            style.dotColour = colour;
            style.dotSize = pointStyle.dotSize;
            point->ApplyStyle(style);
        }
    });
    // Both flags depend on the bindings alone and are needed by the loop and the check below. A
    // start handle needs a delay as well as a start amplitude.
    hasDelay = IsBound(Delay);
    hasStartPoint = hasDelay && IsBound(AmplitudeStart);
    // Must be in place before the first conversion, so that the first UpdateRoleValue of each
    // bound role reports a change.
    roleValues.fill(kUnset);
    // Handle 0 is the start of the curve, 1 the end of the delay, 2 the end of the attack, 3 the
    // end of the decay and 4 the end of the release.
    for (int k = 0; k < 5; ++k)
    {
        auto point = std::make_unique<DraggablePoint>("Point " + std::to_string(k), this, k, juce::Point<int>());
        addChildComponent(point.get());
        point->toFront(false);
        point->setVisible(k >= 2 || (k == 1 && (hasDelay || IsBound(InitialPeak))));
        points[static_cast<size_t>(k)] = std::move(point);
    }
    // The handle is hidden and disabled but still exists, because the curve starts at its centre.
    if (!hasStartPoint)
    {
        points[0]->setVisible(false);
        points[0]->setEnabled(false);
    }
}

ADSREnvelope::~ADSREnvelope()
{
    for (auto& point : points)
        removeChildComponent(point.get());
    // The handles belong to the child records, which delete them with the component.
}

// Collects the attributes in a local Settings, builds the editor, then copies the settings over in
// one go. An unknown feedback type throws, and the half-built editor is freed by its unique_ptr.
std::unique_ptr<ADSREnvelope> ADSREnvelope::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                   SShared& context, IParameterControllerGenerator* generator)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& constants = context.doubleConstants;
    const float big = std::numeric_limits<float>::max();
    const auto flag = [&](const char* attribute, bool fallback) {
        return GetBoolAttributeOrDefault(attribute, &node, style, fallback, constants);
    };
    const auto colour = [&](const char* attribute, juce::Colour fallback) {
        return TColour::GetColourAttributeOrDefault(attribute, &node, style, fallback, context);
    };
    Settings s;
    s.index = TruncateToInt32(GetDoubleAttribute("index", &node, style, -1.0, constants, 1e18));
    // "img" gives 1 and "line" gives 2; other text gives 0. Without the attribute the default of
    // Settings stays.
    if (const XmlAttribute* sustain = GetAttribute("sustain-style", &node, style))
    {
        const std::string text = context.ExpandConstants(std::string(ValueOf(*sustain)));
        s.sustainStyle = text == "img" ? 1 : (text == "line" ? 2 : 0);
    }
    // The size counts for the line style alone; UpdateChildrenLayout uses 0 for the other styles.
    if (s.sustainStyle == 2)
        s.sustainSize = GetDoubleAttribute("sustain-size", &node, style, 1.0, constants, 1e300);
    s.usingRates = flag("using-rates", false);
    s.linearTime = flag("linear-time", true);
    s.shiftDragEnable = flag("shift-drag-enable", false);
    s.drawGlow = flag("draw-glow", true);
    s.fillBelow = flag("fill-below", true);
    s.prettyAlpha = flag("pretty-alpha", false);
    s.bipolar = flag("bipolar", false);
    s.lineThickness = GetFloatAttribute("line-thickness", &node, style, 4.0f, constants, big);
    s.prettyAlphaAmount = GetFloatAttribute("pretty-alpha-amount", &node, style, 0.3f, constants, big);

    ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    auto editor = std::make_unique<ADSREnvelope>(name, ParamListSpec(parameters), generator, s.shiftDragEnable);
    editor->pointStyle.InitFromXML(node, context);

    s.defaultColour = colour("default-color", s.defaultColour);
    s.hlColour = colour("hl-color", s.hlColour);
    // Read when present, so that the default in Settings is kept otherwise. It bends the decay and
    // release when those have no curve parameter.
    if (GetAttribute("fake-decay-release-curve", &node, style) != nullptr)
        s.fakeDecayReleaseCurve = GetDoubleAttribute("fake-decay-release-curve", &node, style, 0.0, constants, 1e300);
    s.fakeReleaseCurve = GetDoubleAttribute("fake-release-curve", &node, style, 0.0, constants, 1e300);
    // Has to be read before the two point sizes below, whose defaults are multiplied by it: a
    // scale of 0.5 gives a handle size of 32 and a feedback dot of 12.8. strtof accepts a leading
    // number, so "1.5x" counts as 1.5, while text that does not start with a number leaves the
    // default.
    if (const XmlAttribute* scale = GetAttribute("widgets-scale", &node, style))
    {
        const std::string text(ValueOf(*scale));
        char* end = nullptr;
        const float value = std::strtof(text.c_str(), &end);
        if (end != text.c_str())
            s.widgetsScale = value;
    }
    s.allowCurveEdition = flag("allow-curve-edition", false);
    s.gridColour = colour("grid-color", s.gridColour);
    // Counted in int: a count of 255 must still end.
    const auto count = [&](const char* attribute) {
        // Zero and negative counts become 1, because both painters divide by the count.
        const int32_t value =
            GetIntAttribute(attribute, &node, style, 1, constants, std::numeric_limits<int32_t>::max());
        return value < 1 ? 1 : value;
    };
    s.horizontalGrid = count("horizontal-grid");
    s.verticalGrid = count("vertical-grid");
    s.segmentPointColour = colour("seg-pt-color", s.segmentPointColour);
    s.feedbackColour = colour("feedback-color", s.feedbackColour);
    // A negative width, the default, means a quarter of the editor's width; RenderOpenGLContent
    // resolves it at each frame.
    s.feedbackWidth = GetFloatAttribute("feedback-width", &node, style, -1.0f, constants, big);
    s.feedbackPointSize =
        GetFloatAttribute("feedback-point-size", &node, style, 25.6f * s.widgetsScale, constants, big);
    s.pointSize = GetFloatAttribute("point-size", &node, style, 64.0f * s.widgetsScale, constants, big);
    // Any recognised value moves the drawing to OpenGL. Without the attribute, or with empty text,
    // the optional keeps its default.
    if (const XmlAttribute* type = GetAttribute("feedback-type", &node, style))
    {
        const std::string text(ValueOf(*type));
        if (text == "smooth-scanner")
            s.feedbackType = 0;
        else if (text == "hard-scanner")
            s.feedbackType = 1;
        else if (text == "vertical-bar")
            s.feedbackType = 2;
        else if (!text.empty())
            THROW_TARVEL_EXCEPTION("[ADSR] Unknown feedback type " + text);
    }
    // Must happen before loading and layout, which read the settings. The copy also covers
    // shiftDragEnable, with the same value the constructor was given.
    editor->settings = s;
    RegisterParamTooltip(editor.get(), *editor, context.paramTooltipManager, parameters);
    return editor;
}

// ---- Roles ----------------------------------------------------------------------------------

bool ADSREnvelope::IsBound(int role) const
{
    // The range tests come first, so a role outside the list yields false instead of an invalid
    // index. An id of -1 marks a role with no parameter.
    return role >= 0 && role < RoleCount && static_cast<size_t>(role) < paramList.size() &&
           paramList[static_cast<size_t>(role)] != -1;
}

int32_t ADSREnvelope::RoleId(int role) const
{
    return IsBound(role) ? paramList[static_cast<size_t>(role)] : -1;
}

IParameterController* ADSREnvelope::RoleController(int role) const
{
    // The result is borrowed from the entry and may be null, either for an unbound role or when
    // the entries are fewer than the roles. Callers must test it.
    if (!IsBound(role))
        return nullptr;
    const auto& entries = GetEntries();
    return static_cast<size_t>(role) < entries.size() ? entries[static_cast<size_t>(role)].controller.get() : nullptr;
}

int ADSREnvelope::Cx(int k) const
{
    // Whole pixels: a handle at x 10 with width 25 has its centre at 22.
    const DraggablePoint& p = *points[static_cast<size_t>(k)];
    return p.getX() + p.getWidth() / 2;
}

int ADSREnvelope::Cy(int k) const
{
    // Half the width serves for the height as well, because UpdateChildrenLayout gives the handles
    // square bounds.
    const DraggablePoint& p = *points[static_cast<size_t>(k)];
    return p.getY() + p.getWidth() / 2;
}

// Converts the parameter's normalized value to the unit the editor works in: pixels for levels and
// times, the raw curvature for curves, an index or fraction for the feedback. It stores the result
// and says whether it changed; moving the handles is left to ApplyRole. Without a controller it
// leaves the stored value alone and returns false.
bool ADSREnvelope::UpdateRoleValue(int role)
{
    IParameterController* controller = RoleController(role);
    if (role >= RoleCount || controller == nullptr)
        return false;
    const float n = controller->GetNormalizedValue();
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float p = static_cast<float>(points[0]->getHeight());
    float v = 0.0f;
    // Heights count up from the bottom edge. With h 200 and handle size p 20, bipolar maps 0, 0.5
    // and 1 to 10, 100 and 190, keeping the whole handle inside; otherwise 0 maps to 0 and 1 to
    // 190. OnPointDragged holds the inverse, so the two must change together.
    if (IsLevel(role))
        v = settings.bipolar ? n * (h - p) + p / 2.0f : n * (h - p / 2.0f);
    else if (IsTime(role))
    {
        // With linearTime the width is proportional to the mapped value, otherwise to the
        // normalized one. A mapped 2 out of a top of 8 takes a quarter of the longest width, and
        // with usingRates three quarters, because a higher rate means a shorter stage.
        const auto& mapping = controller->GetMapping();
        float t;
        if (settings.usingRates)
            t = settings.linearTime ? mapping.FromNormalized(1.0f) - mapping.FromNormalized(n) : 1.0f - n;
        else
            t = settings.linearTime ? mapping.FromNormalized(n) : n;
        const float top = settings.linearTime ? mapping.FromNormalized(1.0f) : 1.0f;
        // The flat sustain part is taken off the width before it is shared out. A top of 0 gives
        // no width instead of a division by zero.
        v = top != 0.0f ? t / (top * KFactor()) * (w - sustainWidth) : 0.0f;
    }
    else if (role == AttackCurve || role == DecayCurve || role == ReleaseCurve)
    {
        // Tiny curvatures become exactly 0, because the drawing code tests for 0 to pick a
        // straight line and otherwise divides by expm1 of the curvature.
        v = controller->GetMapping().FromNormalized(n);
        if (std::abs(v) < 0.00001f)
            v = 0.0f;
    }
    else if (role == FeedbackPhase)
    {
        // Without a delay the phases are moved up by one, so that PhaseSegment can use a single
        // numbering: phase 1 becomes 2, the attack between handles 1 and 2. Phase 0 stays 0 and
        // shows no dot.
        v = static_cast<float>(controller->GetValueIndex());
        if (v != 0.0f && !hasDelay)
            v += 1.0f;
    }
    else if (role == FeedbackPosition)
        v = n;
    // An exact comparison is enough, since the same input gives the same result.
    // UpdateViewFromModel relies on it to leave the handles alone when nothing moved.
    const bool changed = v != roleValues[static_cast<size_t>(role)];
    roleValues[static_cast<size_t>(role)] = v;
    return changed;
}

namespace
{
// base + sign × the value's whole pixels; a widget laid out at no size can make values huge or
// not finite, which must not reach an int.
int PixelSum(int base, double value, double sign)
{
    if (!std::isfinite(value))
        return base;
    // The fraction is dropped before the sign is applied: base 200, value 57.9 and sign -1 give
    // 143. The clamp keeps the sum within what an int can hold.
    const double sum = static_cast<double>(base) + sign * std::trunc(value);
    return static_cast<int>(std::clamp(sum, -1.0e9, 1.0e9));
}
} // namespace

// Places the handle of one role from the stored values. Each handle's x builds on the one before
// it, so a changed time also moves the later handles, unless noCascade is set.
void ADSREnvelope::ApplyRole(int role, bool noCascade)
{
    if (role >= RoleCount)
        return;
    const int h = getHeight();
    const auto v = [this](int r) { return roleValues[static_cast<size_t>(r)]; };
    // Values count upwards and screen y counts downwards, hence the height minus the value.
    const auto levelY = [&](int k, int r) { points[static_cast<size_t>(k)]->SetCentreY(PixelSum(h, v(r), -1.0)); };
    int cascade = role;
    // Each turn handles one role and may name the next: AmplitudeStart leads to Delay, then
    // Attack, Decay and Release, where the chain ends. Resetting cascade at the start of the turn
    // is what stops the loop.
    while (cascade >= 0)
    {
        const int current = cascade;
        cascade = -1;
        switch (current)
        {
        case Sustain:
            levelY(3, Sustain);
            break;
        case Peak:
            levelY(2, Peak);
            break;
        case InitialPeak:
            levelY(1, InitialPeak);
            break;
        case AmplitudeStart:
            levelY(0, AmplitudeStart);
            cascade = Delay; // then as the delay
            break;
        case ReleaseLevel:
            levelY(4, ReleaseLevel);
            // Without a start handle of its own, the curve begins at the level where the release
            // ends.
            if (!hasStartPoint)
                levelY(0, ReleaseLevel);
            break;
        case Delay:
            points[1]->SetCentreX(PixelSum(0, v(Delay), 1.0));
            if (!noCascade)
                cascade = Attack;
            break;
        case Attack:
            points[2]->SetCentreX(PixelSum(Cx(1), v(Attack), 1.0));
            UpdateSegment(0);
            if (!noCascade)
                cascade = Decay;
            break;
        case Decay:
            points[3]->SetCentreX(PixelSum(Cx(2), v(Decay), 1.0));
            UpdateSegment(1);
            if (!noCascade)
                cascade = Release;
            break;
        case Release:
            // The flat sustain part lies between handles 3 and 4, so the release starts after it.
            points[4]->SetCentreX(PixelSum(Cx(3), sustainWidth + v(Release), 1.0));
            UpdateSegment(2);
            break;
        default:
            break;
        }
    }
    // The chain above refreshes bend handles for times alone. Levels and curvatures are covered
    // here, for each segment that touches the moved handle: the peak, for example, ends segment 0
    // and starts segment 1.
    if (settings.allowCurveEdition)
    {
        switch (role)
        {
        case Attack:
        case Peak:
            UpdateSegment(0);
            UpdateSegment(1);
            break;
        case Decay:
        case Sustain:
        case DecayCurve:
            UpdateSegment(1);
            UpdateSegment(2);
            break;
        case Release:
        case ReleaseCurve:
        case ReleaseLevel:
            UpdateSegment(2);
            break;
        case Delay:
        case AttackCurve:
        case InitialPeak:
            UpdateSegment(0);
            break;
        default:
            break;
        }
    }
    repaint();
}

void ADSREnvelope::UpdateViewFromModel(int32_t id)
{
    // One parameter may serve several roles, so the search does not stop at the first match. An id
    // of -1 is skipped because RoleId returns -1 for each unbound role and would match them all.
    // The vertices are marked stale even when no value changed.
    JUCE_ASSERT_MESSAGE_THREAD
    if (id != -1)
        for (int role = 0; role < RoleCount; ++role)
            if (RoleId(role) == id && UpdateRoleValue(role))
                ApplyRole(role, false);
    verticesDirty = true;
    repaint();
}

// ---- Loading, layout, status ----------------------------------------------------------------

void ADSREnvelope::ShowPoints()
{
    // Handles can be seen and used in status 3 alone. The two checks after the loop must stay
    // after it, since the loop would show the unused handles again.
    for (auto& point : points)
    {
        point->setVisible(status == 3);
        point->setEnabled(status == 3);
    }
    if (!hasStartPoint)
        points[0]->setVisible(false);
    if (!hasDelay)
        points[1]->setVisible(false);
}

void ADSREnvelope::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    for (auto& point : points)
        point->ApplyStyle(pointStyle);
    if (settings.sustainStyle == 1)
        points[3]->SetDisplayImage(true);
    if (settings.allowCurveEdition)
    {
        // Settled before the segments are created, because each takes its colour from this
        // setting.
        if (settings.segmentPointColour == kUnsetWhite)
            settings.segmentPointColour = pointStyle.colour;
        for (int i = 0; i < 3; ++i)
        {
            // A bend handle is made for bound curves alone, and an existing one is kept, so
            // running this again adds no duplicates.
            if (!IsBound(AttackCurve + i) || segments[static_cast<size_t>(i)] != nullptr)
                continue;
            // The object is handed to AddSmartChild. The entry in segments is there for moving,
            // recolouring and hit testing, and nothing here deletes through it.
            auto* segment = new BendableSegment(getName().toStdString() + " Segments " + std::to_string(i), this, i);
            addAndMakeVisible(segment);
            segment->toFront(false);
            segment->setBounds(segment->getX(), segment->getY(), 50, 50);
            segment->colour = settings.segmentPointColour;
            segment->arrowsOnHover = true;
            AddSmartChild(segment);
            segments[static_cast<size_t>(i)] = segment;
        }
    }
    SetOpenGLRendered(settings.feedbackType.has_value());
    // The height at loading is the scale for line thickness in PaintDrawables: loaded at 200 and
    // later shown at 300, lines are drawn 1.5 times as thick. At least 1, as it is used as a
    // divisor.
    referenceHeight = std::max(getHeight(), 1);
    // Set before the calls below, since SendLastPointPosition and ShowPoints both test it.
    status = 3;
    toFront(false);
    SendLastPointPosition();
    ShowPoints();
    repaint();
    UpdateChildrenLayout();
}

// Rebuilds all pixel values for the current size. sustainWidth and the handle size come first
// because UpdateRoleValue reads both.
void ADSREnvelope::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const double size = settings.sustainStyle == 2 ? settings.sustainSize : 0.0;
    sustainWidth = static_cast<float>(static_cast<double>(w) * size * static_cast<double>(Slot()));
    const int p = static_cast<int>(GetRenderScale() * settings.pointSize);
    for (auto& point : points)
    {
        // Changes the size and keeps the top left corner, which moves the centre; ApplyRole puts
        // the centres right further down.
        point->setBounds(point->getX(), point->getY(), p, p);
        point->UpdateChildrenLayout();
    }
    for (int role = 0; role < RoleCount; ++role)
    {
        // An unbound peak is placed where a full level would be: with h 200 and p 20 that is 190,
        // half a handle below the top edge.
        if (IsBound(role))
            UpdateRoleValue(role);
        else
            roleValues[static_cast<size_t>(role)] =
                role == Peak ? h - static_cast<float>(p) * 0.5f : (settings.bipolar ? h * 0.5f : 0.0f);
        // Called whether or not the value changed, because the handles have just been resized. A
        // time placed while an earlier one is still out of date is corrected when that earlier
        // role cascades.
        ApplyRole(role, false);
    }
    // ApplyRole sets just the y of the start handle; its x is pinned to the left edge here.
    points[0]->SetCentre(0.0f, static_cast<float>(Cy(0)));
    verticesDirty = true;
    repaint();
}

// Status 3 is the editable state, 2 uses the highlight colour, 1 a faded line, and other values
// the default colour without a fill. The field must be set first, because the calls below read it.
void ADSREnvelope::SetStatus(int32_t s)
{
    status = s;
    if (s == 0)
        toBack();
    else if (s >= 1 && s <= 3)
        toFront(false);
    if (s == 3)
        SendLastPointPosition();
    ShowPoints();
    repaint();
}

// The right edge of the last handle as a fraction of the parent's width: x 380 plus width 20 in a
// parent of 800 gives 0.5. It returns 0 when the editor is hidden, is not in status 2 or 3, or has
// nothing to measure against.
float ADSREnvelope::GetLastPointPosition()
{
    const juce::Component* parent = getParentComponent();
    if ((status != 2 && status != 3) || !isVisible() || parent == nullptr || parent->getWidth() <= 0 ||
        points[4]->getX() <= 0)
        return 0.0f;
    return static_cast<float>(points[4]->getX() + points[4]->getWidth()) / static_cast<float>(parent->getWidth());
}

// Emits the same fraction as GetLastPointPosition, with other fallbacks: 0.3 while the last
// handle's x is not above 0, and 0 for a parent that is missing or has no width. Hidden editors
// and other statuses send nothing.
void ADSREnvelope::SendLastPointPosition()
{
    if ((status != 2 && status != 3) || !isVisible())
        return;
    const juce::Component* parent = getParentComponent();
    double value = 0.3;
    if (points[4]->getX() > 0)
        value = parent != nullptr && parent->getWidth() > 0
                    ? static_cast<double>(points[4]->getX() + points[4]->getWidth()) / parent->getWidth()
                    : 0.0;
    m_signals->lastPointPosition(value);
}

const AttributeTable& ADSREnvelope::GetAttributeDescriptors() const
{
    // Built once, by the first instance that asks, and shared by all of them, so entries must not
    // depend on the state of one object. The captured this serves just to reach the base class
    // table.
    static const AttributeTable table = [this] {
        AttributeTable t(SmartComponent::GetAttributeDescriptors(), "adsrenvelope");
        t.AddAccessors<ADSREnvelope>("index", int32_t{-1}, &ADSREnvelope::GetIndex, &ADSREnvelope::SetIndex);
        t.AddAccessors<ADSREnvelope>("sustain-style", int32_t{0}, &ADSREnvelope::GetSustainStyle,
                                     &ADSREnvelope::SetSustainStyle);
        t.AddAccessors<ADSREnvelope>("sustain-size", 1.0f, &ADSREnvelope::GetSustainSize,
                                     &ADSREnvelope::SetSustainSize);
        t.AddAccessors<ADSREnvelope>("using-rates", false, &ADSREnvelope::GetUsingRates, &ADSREnvelope::SetUsingRates);
        t.AddAccessors<ADSREnvelope>("linear-time", true, &ADSREnvelope::GetLinearTime, &ADSREnvelope::SetLinearTime);
        t.AddAccessors<ADSREnvelope>("default-color", Settings{}.defaultColour, &ADSREnvelope::GetDefaultColour,
                                     &ADSREnvelope::SetDefaultColour);
        t.AddAccessors<ADSREnvelope>("hl-color", juce::Colour(0x0000A8FFu), &ADSREnvelope::GetHlColour,
                                     &ADSREnvelope::SetHlColour);
        t.AddAccessors<ADSREnvelope>("draw-glow", true, &ADSREnvelope::GetDrawGlow, &ADSREnvelope::SetDrawGlow);
        t.AddAccessors<ADSREnvelope>("shift-drag-enable", false, &ADSREnvelope::GetShiftDragEnable,
                                     &ADSREnvelope::SetShiftDragEnable);
        return t;
    }();
    return table;
}

// Accepts the mouse over handles and bend handles alone, so clicks elsewhere can reach components
// behind this one, such as another overlapping editor. Outside status 3 the whole editor lets the
// mouse through.
bool ADSREnvelope::hitTest(int x, int y)
{
    if (status != 3)
        return false;
    for (const auto& point : points)
        if (point->getBounds().contains(x, y))
            return true;
    if (settings.allowCurveEdition)
        for (const auto& segment : segments)
            if (segment != nullptr && segment->getBounds().contains(x, y))
                return true;
    return false;
}

bool ADSREnvelope::RegisterSlotImpl(const std::string& name)
{
    // The slot is registered when its name is first asked for. It walks the segments when it runs,
    // so those created after registration are recoloured too. Other names go to the base class.
    if (name == "SetSegmentPointColor")
    {
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& text) {
            const juce::Colour colour = ColourFromHexText(text);
            for (auto& segment : segments)
                if (segment != nullptr)
                {
                    segment->colour = colour;
                    segment->repaint();
                }
            repaint();
        });
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

// ---- Points and handles ---------------------------------------------------------------------

void ADSREnvelope::OnPointMouseDown(DraggablePoint*, int i, juce::Point<int>, const juce::MouseEvent&)
{
    if (i == 0 && !hasStartPoint)
        return;
    if (IsBound(EditedPoint))
    {
        // Without a start handle the numbering begins at handle 1: pressing handle 3 reports 2, or
        // 3 when the start handle exists.
        const int e = hasStartPoint ? i : i - 1;
        SetParamValue(RoleId(EditedPoint), static_cast<float>(e) * Slot(), false);
        EmitDiscreteParameterValueChanged(e);
    }
    // The time being dragged is measured from the previous handle's centre as it was at the press,
    // and this stays fixed for the whole drag.
    if (i > 0)
        m_dragOrigin = static_cast<float>(Cx(i - 1));
}

void ADSREnvelope::WriteRole(int role, float value, bool notify)
{
    if (IsBound(role))
        SetParamValue(RoleId(role), value, notify);
}

// The inverse of the time conversion in UpdateRoleValue. With linearTime a fraction of 0.25 and a
// top value of 8 becomes the normalized position of 2; otherwise the fraction is already the
// normalized value. For rates the caller has flipped the fraction beforehand.
float ADSREnvelope::TimeValue(int role, float fraction) const
{
    if (!settings.linearTime)
        return fraction;
    const IParameterController* controller = RoleController(role);
    if (controller == nullptr)
        return fraction;
    const auto& mapping = controller->GetMapping();
    return mapping.ToNormalized(mapping.FromNormalized(1.0f) * fraction);
}

// Limits a dragged centre to the range its times can express. A plain drag is bounded by the
// previous handle and the right edge. With shift the next handle stays where it is, so handles 1
// to 3 are bounded by it as well.
int ADSREnvelope::ConstrainDragX(int i, int x, bool shift)
{
    if (i == 0)
        return 0;
    const int w = getWidth();
    const int upper = shift && i <= 3 ? Cx(i + 1) : w;
    const int lower = Cx(i - 1);
    int result = x;
    if (x >= upper)
        result = upper;
    else if (x <= lower)
        result = lower;
    if (!shift)
        return result;
    // m is the widest a single stage can be drawn. The limits keep the stages on both sides of the
    // handle within it: with m 100, handle 1 at 50 and handle 3 at 180, handle 2 may move between
    // 80 and 150.
    const int m = static_cast<int>((static_cast<float>(w) - sustainWidth) / KFactor());
    int lo = 0, hi = 0;
    switch (i)
    {
    case 1:
        lo = Cx(2) - m;
        hi = m;
        break;
    case 2:
        lo = Cx(3) - m;
        hi = Cx(1) + m;
        break;
    case 3:
        lo = Cx(4) - m;
        hi = Cx(2) + m;
        break;
    case 4:
        lo = Cx(3);
        hi = Cx(3) + m;
        break;
    default:
        break;
    }
    // Neighbours near an edge can push the limits outside the editor, so they are brought back
    // before use.
    lo = std::clamp(lo, 0, w);
    hi = std::clamp(hi, 0, w);
    if (result >= hi)
        return hi;
    if (result <= lo)
        return lo;
    return result;
}

void ADSREnvelope::OnPointDragged(DraggablePoint* point, int i, juce::Point<int> centre, const juce::MouseEvent& e)
{
    if (i == 0 && !hasStartPoint)
        return;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const bool shift = settings.shiftDragEnable && e.mods.isShiftDown();
    const int x = ConstrainDragX(i, centre.x, shift);
    // For the last handle the flat sustain part lies inside the measured distance and must not
    // count as release time.
    const float d = i == 4 && settings.sustainStyle == 2 ? sustainWidth : 0.0f;
    const float span = (w - sustainWidth) * Slot();
    // f1 is the stage ending at this handle and f2 the one after it, as fractions of the span.
    // With the origin at 100, x at 150 and a span of 200, f1 is 0.25. An empty span gives 0
    // instead of a division by zero.
    float f1 = span > 0.0f ? std::clamp((static_cast<float>(x) - m_dragOrigin - d) / span, 0.0f, 1.0f) : 0.0f;
    const float next = i < 4 ? static_cast<float>(Cx(i + 1)) : w;
    float f2 = span > 0.0f ? std::clamp((next - static_cast<float>(x) - d) / span, 0.0f, 1.0f) : 0.0f;
    // Needs f1 as a width, so it has to run before the fractions are flipped for rates.
    UpdateMousePosition(static_cast<int>(w * 0.25f * f1 + static_cast<float>(i > 0 ? Cx(i - 1) : 0)), i, e);
    if (settings.usingRates)
    {
        f1 = 1.0f - f1;
        f2 = 1.0f - f2;
    }
    const float ph = static_cast<float>(point->getHeight());
    const float level = static_cast<float>(centre.y);
    // Inverts the level formulas of UpdateRoleValue. With h 200 and a handle of 20, a centre at y
    // 100 gives 0.5 when bipolar, and a centre at y 10 gives 1 in both modes.
    const float b = settings.bipolar ? std::clamp(((h - level) - ph / 2.0f) / (h - ph), 0.0f, 1.0f)
                                     : std::clamp((h - level) / (h - ph / 2.0f), 0.0f, 1.0f);
    // The changes are collected and emitted after all writes of this drag step, so a listener
    // reacting to the first one finds the others already written.
    std::vector<std::pair<int32_t, float>> emitted;
    const auto write = [&](int role, float value, bool notify) {
        if (!IsBound(role))
            return;
        WriteRole(role, value, notify);
        emitted.emplace_back(RoleId(role), value);
    };
    // The point's own time role first, then the next one, then its level.
    const auto timePair = [&](int first, int second, int moved, int previous, int segment) {
        const float v1 = TimeValue(first, f1);
        std::optional<float> v2;
        if (shift && second >= 0)
        {
            // With shift the following stage gives up or gains what this one takes. It is written
            // first and without notification, so that the pair changes before anything is
            // announced.
            v2 = TimeValue(second, f2);
            WriteRole(second, *v2, false);
            UpdateRoleValue(second);
        }
        WriteRole(first, v1, !shift);
        if (IsBound(first))
            emitted.emplace_back(RoleId(first), v1);
        if (v2 && IsBound(second))
            emitted.emplace_back(RoleId(second), *v2);
        if (shift)
        {
            // Places this handle directly instead of through ApplyRole, whose cascade would push
            // the later handles along. As roleValues is already up to date, a following
            // UpdateViewFromModel with the same value finds no change and leaves them in place
            // too.
            UpdateRoleValue(first);
            points[static_cast<size_t>(moved)]->SetCentreX((previous >= 0 ? Cx(previous) : 0) +
                                                           static_cast<int>(roleValues[static_cast<size_t>(first)]));
            UpdateSegment(segment);
            if (settings.allowCurveEdition)
            {
                UpdateSegment(segment);
                // The moved handle is also the start of the next segment, so that bend handle has
                // to follow; segment 2 is the last.
                if (segment + 1 <= 2)
                    UpdateSegment(segment + 1);
            }
            repaint();
        }
    };
    switch (i)
    {
    case 0:
        write(AmplitudeStart, b, true);
        break;
    case 1:
        // Handle 1 can exist for the initial peak alone, in which case there is no delay to write.
        // The -1 makes the delay count from the left edge.
        if (IsBound(Delay))
            timePair(Delay, Attack, 1, -1, 0);
        write(InitialPeak, b, true);
        break;
    case 2:
        timePair(Attack, Decay, 2, 1, 0);
        write(Peak, b, true);
        break;
    case 3:
        timePair(Decay, Release, 3, 2, 1);
        write(Sustain, b, true);
        break;
    case 4:
        // No stage follows the release, so shift has no partner to adjust and the write is a plain
        // one.
        write(Release, TimeValue(Release, f1), true);
        write(ReleaseLevel, b, true);
        break;
    default:
        break;
    }
    for (const auto& [id, value] : emitted)
        EmitParameterValueChangedWithParamId(id, value);
    ForEachListener([&](ISmartComponentListener* listener) { listener->onSmartComponentMouseDrag(this, e); });
}

void ADSREnvelope::OnPointMouseUp(DraggablePoint*, int i, juce::Point<int>, const juce::MouseEvent& e)
{
    if (i == 0)
        return;
    ForEachListener([&](ISmartComponentListener* listener) { listener->onSmartComponentMouseUp(this, e); });
}

DraggablePoint* ADSREnvelope::GetDraggedPoint(int index)
{
    // The start handle is not offered: index 0 gives null, as does any index outside 1 to 4.
    return index >= 1 && index <= 4 ? points[static_cast<size_t>(index)].get() : nullptr;
}

int ADSREnvelope::GetPointY(int i)
{
    // Takes a segment index and gives the y of the handle where that segment starts: 0 is handle 1
    // and 2 is handle 3. Other indexes give the bottom edge.
    return i >= 0 && i <= 2 ? Cy(i + 1) : getHeight();
}

void ADSREnvelope::ApplyCurvature(int i)
{
    if (i < 0 || i > 2 || segments[static_cast<size_t>(i)] == nullptr)
        return;
    const IParameterController* controller = RoleController(AttackCurve + i);
    if (controller == nullptr)
        return;
    // The segment holds a raw curvature, while parameters are written in normalized form.
    SetParamValue(RoleId(AttackCurve + i),
                  controller->GetMapping().ToNormalized(segments[static_cast<size_t>(i)]->curvature), true);
}

void ADSREnvelope::UpdateSegment(int i)
{
    if (i < 0 || i > 2 || segments[static_cast<size_t>(i)] == nullptr)
        return;
    // Segment i runs from handle i + 1 to handle i + 2. The curvature must be set before the
    // position is computed, because the interpolation reads it back from the segment.
    BendableSegment& segment = *segments[static_cast<size_t>(i)];
    const float value = roleValues[static_cast<size_t>(AttackCurve + i)];
    segment.SetCurvature(value == kUnset ? 0.0f : value);
    const int x1 = Cx(i + 1), y1 = Cy(i + 1), x2 = Cx(i + 2), y2 = Cy(i + 2);
    const int xm = x1 + (x2 - x1) / 2;
    // The bend handle sits on the curve itself, halfway along in x, so it rises and falls as the
    // curvature changes.
    const int ym =
        static_cast<int>(InterpolateCurve(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                                          static_cast<float>(y2), static_cast<float>(xm), segment.curvature));
    segment.setCentrePosition(xm, ym);
    segment.repaint();
}

float ADSREnvelope::GetMaxCurvature()
{
    // The first bound curve in the order attack, decay, release sets the limit for all segments;
    // 0.95 applies when none is bound.
    for (int role : {AttackCurve, DecayCurve, ReleaseCurve})
        if (const IParameterController* controller = RoleController(role))
            return controller->GetMapping().max;
    return 0.95f;
}

void ADSREnvelope::OnSegmentDragged(BendableSegment* segment, int index, juce::Point<int>, const juce::MouseEvent& e)
{
    // Passes the whole vertical travel since the press, not the step since the last event. The
    // flag is set by Ctrl or the right button. Bend changes the segment, and ApplyCurvature then
    // writes its result to the parameter.
    segment->Bend(static_cast<float>(juce::roundToInt(e.position.y - e.mouseDownPosition.y)),
                  e.mods.isCtrlDown() || e.mods.isRightButtonDown());
    ApplyCurvature(index);
}

// ---- Painting -------------------------------------------------------------------------------

float ADSREnvelope::SegmentCurvature(int j) const
{
    // j is the number of the handle where the stretch ends. The delay, j 1, is always straight.
    // Curves without a parameter use the fixed bends from the settings.
    const auto v = [this](int r) { return roleValues[static_cast<size_t>(r)]; };
    switch (j)
    {
    case 2:
        return IsBound(AttackCurve) ? v(AttackCurve) : 0.0f;
    case 3:
        return IsBound(DecayCurve) ? v(DecayCurve) : static_cast<float>(settings.fakeDecayReleaseCurve);
    case 4:
        if (IsBound(ReleaseCurve))
            return v(ReleaseCurve);
        // A fake release curve of 0 counts as not given, so the shared decay and release bend
        // takes over.
        return static_cast<float>(settings.fakeReleaseCurve != 0.0 ? settings.fakeReleaseCurve
                                                                   : settings.fakeDecayReleaseCurve);
    default:
        return 0.0f;
    }
}

std::pair<int, int> ADSREnvelope::PhaseSegment(int e) const
{
    // Gives the start and end handles of a phase: 1 is {0, 1}, 2 is {1, 2}, 3 is {2, 3}, 4, the
    // sustain, is {3, 3}, and 5 is {3, 4}. Phase 0 yields {-1, 0}, whose start is no handle, so
    // callers must check the range before using it.
    if (e <= 3)
        return {e - 1, e};
    if (e == 4)
        return {3, 3};
    return {e - 2, e - 1};
}

// Builds the outline through the five handles, stepping through curved parts one pixel at a time.
// On the way it finds dotX, the x where the active curved part crosses the feedback value, which
// FeedbackDot needs; without a crossing dotX stays at the end handle.
juce::Path ADSREnvelope::BuildPath(float& dotX) const
{
    const float h = static_cast<float>(getHeight());
    const int e = static_cast<int>(roleValues[FeedbackPhase] == kUnset ? 0.0f : roleValues[FeedbackPhase]);
    const auto [segStart, segEnd] = PhaseSegment(e);
    (void)segStart;
    dotX = segEnd >= 0 && segEnd <= 4 ? static_cast<float>(Cx(segEnd)) : 0.0f;
    juce::Path path;
    path.startNewSubPath(static_cast<float>(Cx(0)), static_cast<float>(Cy(0)));
    for (int j = 1; j <= 4; ++j)
    {
        const float k = SegmentCurvature(j);
        // Draws the flat sustain part first, so that the release curve starts at its far end.
        if (j == 4 && settings.sustainStyle == 2)
            path.lineTo(static_cast<float>(Cx(3)) + sustainWidth, static_cast<float>(Cy(3)));
        const juce::Point<float> target(static_cast<float>(Cx(j)), static_cast<float>(Cy(j)));
        if (k == 0.0f)
        {
            path.lineTo(target);
            continue;
        }
        const juce::Point<float> start = path.getCurrentPosition();
        const float dx = target.x - start.x;
        // Handles on the same x, or in reverse order, leave no pixels to step through and would
        // make dx a bad divisor, so a straight line joins them.
        if (dx <= 0.0f)
        {
            path.lineTo(target);
            continue;
        }
        const float value = roleValues[FeedbackValue] == kUnset ? 0.0f : roleValues[FeedbackValue];
        // Keeps the feedback level within the heights this part covers, so a value slightly
        // outside still meets the curve near one of its ends.
        const float f = std::clamp(h - value, std::min(start.y, target.y), std::max(start.y, target.y));
        bool above = f - start.y >= 0.0f;
        const int steps = static_cast<int>(dx);
        for (int s = 1; s <= steps; ++s)
        {
            // The expm1 ratio runs from 0 to 1 along the part and k bends it: halfway along, k 2
            // has covered about 27 percent of the height and k -2 about 73 percent. The end points
            // are the same for any k.
            const float y = start.y + std::expm1(k * static_cast<float>(s) / dx) / std::expm1(k) * (target.y - start.y);
            path.lineTo(start.x + static_cast<float>(s), y);
            if (j == segEnd)
            {
                const bool nowAbove = f - y >= 0.0f;
                // A change of side between two steps marks the crossing; if there are several, the
                // last one wins.
                if (nowAbove != above)
                    dotX = start.x + static_cast<float>(s);
                above = nowAbove;
            }
        }
    }
    // During sustain the dot stays above handle 3. This has to come after the loop, which treats
    // the decay as the active part for this phase and may have moved dotX.
    if (e == 4)
        dotX = static_cast<float>(Cx(3));
    return path;
}

bool ADSREnvelope::DisabledColour(juce::Colour& colour) const
{
    // A fully transparent disable colour means that none is wanted. When the result is false,
    // colour is left as it was.
    if (isEnabled() || GetDisableColour().getAlpha() == 0)
        return false;
    colour = GetDisableColour();
    return true;
}

// The disabled colour takes precedence over the status. The alphas 76 and 153 are about 30 and 60
// percent.
juce::Colour ADSREnvelope::CurveColour() const
{
    juce::Colour colour;
    if (DisabledColour(colour))
        return colour;
    const juce::Colour fg = const_cast<ADSREnvelope*>(this)->GetCurrentDrawable().GetForeground().GetColour();
    switch (status)
    {
    case 1:
        return fg.withAlpha(static_cast<juce::uint8>(76));
    case 2:
        return settings.hlColour.withAlpha(static_cast<juce::uint8>(153));
    case 3:
        return fg;
    default:
        return settings.defaultColour;
    }
}

juce::Colour ADSREnvelope::GridColumnColour(int c) const
{
    const int n = settings.horizontalGrid;
    float factor = 1.0f;
    if (n == 12)
        factor = c % 3 == 0 ? 1.0f : 0.35f;
    else if (n == 16)
        factor = c % 4 == 0 ? 1.0f : 0.35f;
    else if (n == 32)
        factor = c % 8 == 0 ? 1.0f : (c % 4 == 0 ? 0.675f : 0.35f);
    else if (n > 12)
        factor = c % 8 == 0 ? 1.0f : 0.35f;
    return ADSREnvelopeScaledAlpha(settings.gridColour, factor);
}

// Finds where the feedback dot lies on the curve, in component coordinates, or nothing when no
// phase is active.
std::optional<juce::Point<float>> ADSREnvelope::FeedbackDot() const
{
    const int e = static_cast<int>(roleValues[FeedbackPhase] == kUnset ? 0.0f : roleValues[FeedbackPhase]);
    const auto [segStart, segEnd] = PhaseSegment(e);
    if (e < 1 || e > 5 || segStart < 0 || segStart > 4 || segEnd > 4)
        return std::nullopt;
    // The path itself is not needed; the call is made for the crossing in dotX.
    float dotX = 0.0f;
    (void)BuildPath(dotX);
    const float h = static_cast<float>(getHeight());
    const float k = segEnd >= 2 ? SegmentCurvature(segEnd) : 0.0f;
    const float x0 = static_cast<float>(Cx(segStart)), y0 = static_cast<float>(Cy(segStart));
    const float x1 = static_cast<float>(Cx(segEnd)), y1 = static_cast<float>(Cy(segEnd));
    const float extra = segEnd == 4 && settings.sustainStyle == 2 ? sustainWidth : 0.0f;
    // The flat sustain part is left out, so progress through the release is measured along its
    // curve alone.
    const float length = x1 - x0 - extra;
    if (!IsBound(FeedbackValue))
    {
        // The position is a fraction of the active part, and the same expm1 shape as in BuildPath
        // keeps the dot on the line. From x 100 to 200, a position of 0.25 gives x 125.
        const float u = roleValues[FeedbackPosition] == kUnset ? 0.0f : roleValues[FeedbackPosition];
        const float x = length * u + x0 + extra;
        const float y = k != 0.0f ? y0 + std::expm1(u * k) * (y1 - y0) / std::expm1(k) : y0 + (y1 - y0) * u;
        return juce::Point<float>(x, y);
    }
    const float y = h - roleValues[FeedbackValue];
    if (e == 4)
        return juce::Point<float>(static_cast<float>(Cx(3)), y);
    // With a feedback value the height is known and x is looked up: by proportion on a straight
    // part, at its beginning when the part is level, and from the crossing found by BuildPath on a
    // curved one.
    const float x = k == 0.0f ? (y1 != y0 ? (y - y0) / (y1 - y0) * length + x0 + extra : x0 + extra) : dotX;
    return juce::Point<float>(x, y);
}

void ADSREnvelope::PaintDrawables(juce::Graphics& g)
{
    // With a feedback type set, RenderOpenGLContent does the drawing.
    if (settings.feedbackType.has_value())
        return;
    const int w = getWidth();
    const int h = getHeight();
    g.setColour(GetCurrentDrawable().GetBackground().GetColour());
    g.fillRect(getLocalBounds());

    const int n = settings.horizontalGrid;
    for (int c = 0; c <= n; ++c)
    {
        g.setColour(GridColumnColour(c));
        g.drawRect(juce::Rectangle<int>(static_cast<int>(static_cast<int64_t>(c) * (w - 2) / n) + 1, 1, 2, h - 2), 1);
    }
    const int m = settings.verticalGrid;
    g.setColour(ADSREnvelopeScaledAlpha(settings.gridColour, 0.35f));
    for (int r = 1; r <= m - 1; ++r)
        g.drawRect(juce::Rectangle<int>(1, static_cast<int>(static_cast<int64_t>(r) * (h - 2) / m) + 1, w - 2, 2), 1);

    const juce::Colour colour = CurveColour();
    float dotX = 0.0f;
    const juce::Path path = BuildPath(dotX);
    if (settings.fillBelow && status >= 1 && status <= 3)
    {
        // Works on a copy, because the lines down to the bottom corners must not become part of
        // the stroked outline.
        juce::Path fill(path);
        fill.lineTo(static_cast<float>(Cx(4)), static_cast<float>(h));
        fill.lineTo(0.0f, static_cast<float>(h));
        fill.closeSubPath();
        const float a = settings.prettyAlpha ? settings.prettyAlphaAmount : (status == 3 ? 0.1f : 0.2f);
        const juce::Colour base = (status == 2 ? settings.hlColour : GetCurrentDrawable().GetForeground().GetColour())
                                      .withAlpha(ADSREnvelopeAlphaOf(a));
        if (settings.prettyAlpha)
            g.setGradientFill(juce::ColourGradient(base, 0.0f, 0.0f, base.withAlpha(juce::uint8{0}), 0.0f,
                                                   0.9f * static_cast<float>(h), false));
        else
            g.setColour(base);
        g.fillPath(fill);
    }
    // Keeps the line, glow and dot in proportion when the editor is shown at another height than
    // it was loaded with.
    const float z = static_cast<float>(h) / static_cast<float>(std::max(referenceHeight, 1));
    if (status == 3 && settings.drawGlow)
        TLookAndFeel::GetInstance()->StrokePathWithGlow(g, path, z * settings.lineThickness, z * 32.0f, colour);
    else
    {
        g.setColour(colour);
        g.strokePath(path, juce::PathStrokeType(z * settings.lineThickness, juce::PathStrokeType::mitered,
                                                juce::PathStrokeType::butt));
    }
    if (const std::optional<juce::Point<float>> dot = FeedbackDot())
    {
        juce::Colour dotColour = status == 2 ? settings.hlColour : GetCurrentDrawable().GetForeground().GetColour();
        if (status != 3)
            dotColour = ADSREnvelopeScaledAlpha(dotColour, 0.4f);
        const float size = z * settings.feedbackPointSize;
        g.setColour(dotColour);
        g.fillEllipse(dot->x - size / 2.0f, dot->y - size / 2.0f, size, size);
    }
}

// Follows the same steps as BuildPath, but makes points for the shader: y counts from the bottom
// and the line is shifted right by half its thickness. feedbackDot stays in component coordinates,
// with y counting down. Changes to the curve's shape have to be made in both methods.
void ADSREnvelope::BuildVertices()
{
    feedbackDot = {};
    vertices.clear();
    const float h = static_cast<float>(getHeight());
    const float half = GetRenderScale() * settings.lineThickness * 0.5f;
    vertices.emplace_back(static_cast<float>(Cx(0)) + half, h - static_cast<float>(Cy(0)));
    const int e = static_cast<int>(roleValues[FeedbackPhase] == kUnset ? 0.0f : roleValues[FeedbackPhase]);
    const auto [segStart, segEnd] = PhaseSegment(e);
    (void)segStart;
    if (segEnd >= 0 && segEnd <= 4)
        feedbackDot = {static_cast<float>(Cx(segEnd)), static_cast<float>(Cy(segEnd))};
    for (int j = 1; j <= 4; ++j)
    {
        const float k = SegmentCurvature(j);
        if (j == 4 && settings.sustainStyle == 2)
            vertices.emplace_back(static_cast<float>(Cx(3)) + sustainWidth + half, h - static_cast<float>(Cy(3)));
        const juce::Point<float> straight(static_cast<float>(Cx(j)) + half, h - static_cast<float>(Cy(j)));
        if (k == 0.0f)
        {
            vertices.push_back(straight);
            continue;
        }
        const juce::Point<float> last = vertices.back();
        // Turns the last point's y back to counting down, so that the interpolation and the
        // feedback comparison match BuildPath.
        const float y0 = h - last.y;
        const float dx = static_cast<float>(Cx(j)) - last.x;
        if (dx <= 0.0f)
        {
            vertices.push_back(straight);
            continue;
        }
        const float value = roleValues[FeedbackValue] == kUnset ? 0.0f : roleValues[FeedbackValue];
        const float target = static_cast<float>(Cy(j));
        const float f = std::clamp(h - value, std::min(y0, target), std::max(y0, target));
        bool above = f - y0 >= 0.0f;
        for (int s = 1; s <= static_cast<int>(dx); ++s)
        {
            const float y = y0 + std::expm1(k * static_cast<float>(s) / dx) / std::expm1(k) * (target - y0);
            vertices.emplace_back(last.x + half + static_cast<float>(s), h - y);
            if (j == segEnd)
            {
                const bool nowAbove = f - y >= 0.0f;
                if (nowAbove != above)
                    feedbackDot = {last.x + static_cast<float>(s), y};
                above = nowAbove;
            }
        }
    }
    // In an active phase the exact dot replaces the estimate made while stepping through the
    // curve.
    if (const std::optional<juce::Point<float>> dot = e >= 1 && e <= 5 ? FeedbackDot() : std::nullopt)
        feedbackDot = *dot;
    // Counted before the zero points are appended, so the padding does not become part of the
    // curve.
    vertexCount = static_cast<int>(vertices.size());
    vertices.resize(vertices.size() + 64, juce::Point<float>());
    verticesDirty = false;
}

void ADSREnvelope::RenderOpenGLContent()
{
    using namespace juce::gl;
    if (!settings.feedbackType.has_value())
        return;
    // Without a render context and a current GL context no GL call may be made, so the frame is
    // skipped and the vertices stay marked as stale.
    OpenGLRenderContext* context = GetRenderContext();
    if (context == nullptr || juce::OpenGLContext::getCurrentContext() == nullptr)
        return;
    // The vertices are reused from frame to frame until a parameter update or a layout marks them
    // stale.
    if (verticesDirty)
        BuildVertices();
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    juce::Colour colour;
    if (!DisabledColour(colour))
        colour = GetCurrentDrawable().GetForeground().GetColour();
    const float thickness = GetRenderScale() * settings.lineThickness;

    const ScopedOrthoBlend projection(w, h, -10.0, 10.0);
    const juce::Colour background = GetCurrentDrawable().GetBackground().GetColour();
    glColor4f(background.getFloatRed(), background.getFloatGreen(), background.getFloatBlue(),
              background.getFloatAlpha());
    glRectf(0.0f, 0.0f, w, h);
    if (settings.gridColour.getAlpha() != 0)
    {
        const int n = settings.horizontalGrid;
        for (int c = 0; c <= n; ++c)
        {
            const juce::Colour line = GridColumnColour(c);
            glColor4f(line.getFloatRed(), line.getFloatGreen(), line.getFloatBlue(), line.getFloatAlpha());
            const float x = static_cast<float>(c) * w / static_cast<float>(n);
            glRectf(x, 0.0f, x + 2.0f, h);
        }
        const juce::Colour row = ADSREnvelopeScaledAlpha(settings.gridColour, 0.35f);
        glColor4f(row.getFloatRed(), row.getFloatGreen(), row.getFloatBlue(), row.getFloatAlpha());
        const int m = settings.verticalGrid;
        for (int r = 1; r <= m - 1; ++r)
        {
            const float y = static_cast<float>(r) * h / static_cast<float>(m);
            glRectf(0.0f, y, w, y + 2.0f);
        }
    }

    context->UseShaderProgram("common/FunctionTracer");
    const int64_t now = m_clock();
    // Whole microseconds are converted to seconds: 16,667,000 ns adds about 0.016667.
    shaderTime += static_cast<float>((now - lastClock) / 1000) * 0.000001f;
    lastClock = now;
    const float feedbackWidth = settings.feedbackWidth < 0.0f ? w * 0.25f : GetRenderScale() * settings.feedbackWidth;
    const float glow = settings.drawGlow ? GetRenderScale() * 10.0f * 0.6f : 0.0f;
    // Leaves room for whichever reaches further from the curve: a glow of 6 and a thickness of 8
    // give a margin of 8.
    const float margin = std::ceil(std::max(glow, thickness));
    const auto found = context->programs.find("common/FunctionTracer");
    // If the shader is not available, the background and grid remain on screen without the curve.
    if (found != context->programs.end() && found->second != nullptr)
    {
        const juce::Colour feedback = settings.feedbackColour;
        const int type = *settings.feedbackType;
        LayoutSegments(
            vertices.data(), vertexCount, margin, {0.0f, 0.0f, w, h},
            [&](juce::OpenGLShaderProgram& program) {
                SetUniform(program, "time", shaderTime);
                SetUniform(program, "looped", 0);
                SetUniform(program, "thickness", thickness);
                SetUniform(program, "glow_size", glow);
                SetUniform(program, "fill_under_curve", 1);
                SetUniform(program, "alpha_fill", 1);
                SetUniform(program, "bipolar", 0);
                program.setUniform("color", colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(),
                                   colour.getFloatAlpha());
                SetUniform(program, "curve_feedback", 1);
                SetUniform(program, "fill_feedback", 1);
                SetUniform(program, "feedback_width", feedbackWidth);
                // Both feedback ends get the same x, as there is a single dot to show.
                SetUniform(program, "feedback_x0", feedbackDot.x);
                SetUniform(program, "feedback_x1", feedbackDot.x);
                program.setUniform("feedback_color", feedback.getFloatRed(), feedback.getFloatGreen(),
                                   feedback.getFloatBlue(), feedback.getFloatAlpha());
                SetUniform(program, "feedback_type", type);
                SetUniform(program, "stereo", 0);
                SetUniform(program, "margin_bottom", 1);
            },
            *found->second);
    }
    // Puts the default program back, whether or not the curve was drawn, so that later drawing
    // does not run through the tracer.
    context->UseShaderProgram("common/Default");
}

} // namespace Tarvel::JuceTarvelLib
