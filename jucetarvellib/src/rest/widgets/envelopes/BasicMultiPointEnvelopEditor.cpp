/*
 * Binds an envelope of movable points to a flat list of parameters and keeps three things in step:
 * the parameters, the normalised arrays such as x, y and tension, and the child components on
 * screen. Edits made in the view are stored in the arrays and written out through the Send
 * methods, while UpdateViewFromModel brings a changed parameter back into the arrays and moves the
 * components. Parameters are addressed by position in the list, and a negative position means that
 * the role is absent. InitFromXML has to run after construction and before use, because it finds
 * those positions and builds the index tables the other methods rely on.
 */
#include "rest/widgets/envelopes/BasicMultiPointEnvelopEditor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "core/binding/ParametersAttributes.h"
#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/ParamTooltipManager.h"
#include "rest/widgets/envelopes/InterpolateCurve.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

// Held through a pointer, so the signals keep one address for the editor's life; RegisterSignal is
// given those addresses.
struct BasicMultiPointEnvelopEditor::EditorSignals
{
    boost::signals2::signal<void(double)> lastPointPosition;
    boost::signals2::signal<void(int)> firstPointSelected;
    boost::signals2::signal<void(int)> lastPointSelected;
};

namespace
{
// Clamps before the cast, since converting a float outside 0 to 255 to an 8-bit integer is
// undefined. In the default rounding mode nearbyint sends halves to the even neighbour: 2.5 gives
// 2 and 3.5 gives 4.
juce::uint8 RoundedAlpha(float value)
{
    return static_cast<juce::uint8>(std::min(255.0f, std::max(0.0f, std::nearbyint(value))));
}

// The number k of a "RandX<k>" name, or 0.
int NumberAfter(const std::string& name, std::string_view prefix)
{
    if (name.compare(0, prefix.size(), prefix) != 0)
        return 0;
    int k = 0;
    const char* begin = name.data() + prefix.size();
    // Parsing stops at the first character that is not a digit, so "RandX12 Amount" yields 12. A
    // name with no digits or with a number too large for int yields 0. A minus sign is accepted,
    // so callers must still check the range, as InitFromXML does with k >= 1.
    const auto [end, error] = std::from_chars(begin, name.data() + name.size(), k);
    return error == std::errc() && end != begin ? k : 0;
}
} // namespace

BasicMultiPointEnvelopEditor::NotBendableSegment::NotBendableSegment(const std::string& name,
                                                                     IMultiPointEnvelopeEditor* owner, int segmentIndex)
    : BendableSegment(name, owner, segmentIndex)
{
    // Neither the segment nor its children take the mouse, so a click on it goes to whatever lies
    // beneath.
    setInterceptsMouseClicks(false, false);
}

BasicMultiPointEnvelopEditor::NotBendableSegment::~NotBendableSegment() = default;

BasicMultiPointEnvelopEditor::BasicMultiPointEnvelopEditor(const std::string& name,
                                                           IParameterControllerGenerator* generator,
                                                           const std::vector<int32_t>& paramIds)
    : IMultiPointEnvelopeEditor(name)
    , IViewControlled(generator, paramIds, this)
    , m_editorSignals(std::make_unique<EditorSignals>())
{
    setMouseCursor(juce::MouseCursor::CrosshairCursor);
    RegisterSignal("SendLastPtPosition", &m_editorSignals->lastPointPosition);
    RegisterSignal("IsFirstPointSelected", &m_editorSignals->firstPointSelected);
    RegisterSignal("IsLastPointSelected", &m_editorSignals->lastPointSelected);
    RegisterSlot<void(int)>("ShowRandom", [this](int v) {
        // Compared as booleans: going from 1 to 2 changes nothing and does not rebuild the points.
        if ((v != 0) != showRandom)
        {
            showRandom = v != 0;
            RebuildPoints(false);
        }
    });
    RegisterSlot<void()>("LastPtPositionAsked", [this] { SendLastPointPosition(); });
    RegisterSlot<void(int, int)>("Status", [this](int block, int s) {
        // The signal counts blocks from 0 and blockIndex from 1, so block 0 addresses the editor
        // whose "index" is 1, the default.
        if (blockIndex == block + 1)
            SetStatus(s);
    });
    // Only the columns can be changed at run time; the second size is ignored and gridY keeps the
    // value read by InitFromXML.
    RegisterSlot<void(double, double)>("SetGridSize", [this](double gx, double) { SetGridSize(gx); });
    RegisterSlot<void()>("ResetEditedPoint", [this] { SetEditedPoint(0, true); });
    RegisterSlot<void(int)>("SetEditedPoint", [this](int i) { SetEditedPoint(i, true); });
    // While this is set, a changed point is not copied to the "Edited X" and "Edited Y"
    // parameters; see the end of the point branch in UpdateViewFromModel.
    RegisterSlot<void(int)>("UpdatingParamBlock", [this](int v) { updatingParamBlock = v > 0; });
    // Runs before the description is read, so the colours and fill set here come from the members'
    // defaults. InitFromXML settles both again.
    SetStatus(3);
}

BasicMultiPointEnvelopEditor::~BasicMultiPointEnvelopEditor()
{
    // The children go before the bindings they call.
    DeleteChildren();
}

std::unique_ptr<BasicMultiPointEnvelopEditor>
BasicMultiPointEnvelopEditor::Create(const rapidxml::xml_node<>& node, const std::string& name, SShared& context,
                                     IParameterControllerGenerator* generator)
{
    // The ids are needed by the constructor, and their order fixes the positions that every table
    // of this class refers to.
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    auto editor = std::make_unique<BasicMultiPointEnvelopEditor>(name, generator, parameters.paramIds);
    editor->InitFromXML(parameters, node, context);
    RegisterParamTooltip(editor.get(), *editor, context.paramTooltipManager, parameters);
    return editor;
}

// ---- Parameter access -----------------------------------------------------------------------

bool BasicMultiPointEnvelopEditor::HasParamAt(int32_t position) const
{
    const auto& entries = GetEntries();
    return position >= 0 && static_cast<size_t>(position) < entries.size() &&
           entries[static_cast<size_t>(position)].controller != nullptr &&
           entries[static_cast<size_t>(position)].paramId != -1;
}

// A negative position answers -1 without asking the list, so absent roles are not treated as
// lookup errors.
int32_t BasicMultiPointEnvelopEditor::IdAt(int32_t position) const
{
    return position < 0 ? -1 : GetParamIdFromIdx(position);
}

// Normalised value of the parameter at a position. The fallback lets callers read optional roles
// without testing for them first.
float BasicMultiPointEnvelopEditor::ValueAt(int32_t position, float fallback)
{
    if (!HasParamAt(position))
    {
        (void)IdAt(position); // reports a position outside the list
        return fallback;
    }
    return GetEntries()[static_cast<size_t>(position)].controller->GetNormalizedValue();
}

// The discrete index rather than the normalised value. An absent parameter reads as 0, so an
// editor without a count parameter ends up with minPoints points.
int32_t BasicMultiPointEnvelopEditor::IndexAt(int32_t position)
{
    return HasParamAt(position) ? GetEntries()[static_cast<size_t>(position)].controller->GetValueIndex() : 0;
}

// The one way this class writes a parameter. An absent role is skipped silently, which is why
// callers write optional ones such as "Edited X" unconditionally.
void BasicMultiPointEnvelopEditor::WriteAt(int32_t position, float value)
{
    if (position < 0)
        return;
    const int32_t id = IdAt(position);
    if (id == -1 || !HasParamAt(position))
        return;
    SetParamValue(id, value, false);
}

void BasicMultiPointEnvelopEditor::WriteY(int i)
{
    // With an editable y the coordinates alternate, x at 2i and y at 2i + 1, so point 3 has its y
    // in slot 7. Without one there is no y slot to write.
    if (yEditable && i >= 0 && 2 * i + 1 < static_cast<int>(pointParams.size()))
        WriteAt(pointParams[static_cast<size_t>(2 * i + 1)], y[static_cast<size_t>(i)]);
}

void BasicMultiPointEnvelopEditor::BeginPointGesture(int i)
{
    // Opens the gesture on both coordinates of a point: point 3 covers slots 6 and 7 when y is
    // editable, and slot 3 alone otherwise. EndPointGesture must be called with the same index, or
    // a parameter is left with its gesture open.
    const int first = yEditable ? 2 * i : i;
    for (int p = first; p <= (yEditable ? first + 1 : first); ++p)
        if (p >= 0 && p < static_cast<int>(pointParams.size()) && HasParamAt(pointParams[static_cast<size_t>(p)]))
            GetEntries()[static_cast<size_t>(pointParams[static_cast<size_t>(p)])].controller->BeginGesture();
}

void BasicMultiPointEnvelopEditor::EndPointGesture(int i)
{
    // Walks the same slots as BeginPointGesture; change the two together.
    const int first = yEditable ? 2 * i : i;
    for (int p = first; p <= (yEditable ? first + 1 : first); ++p)
        if (p >= 0 && p < static_cast<int>(pointParams.size()) && HasParamAt(pointParams[static_cast<size_t>(p)]))
            GetEntries()[static_cast<size_t>(pointParams[static_cast<size_t>(p)])].controller->EndGesture();
}

void BasicMultiPointEnvelopEditor::BeginSegmentGesture(int i)
{
    // A segment has a single parameter, its tension. Without tension support there is nothing to
    // open, and EndSegmentGesture applies the same test.
    if (hasTension && i >= 0 && i < static_cast<int>(tensionParams.size()) &&
        HasParamAt(tensionParams[static_cast<size_t>(i)]))
        GetEntries()[static_cast<size_t>(tensionParams[static_cast<size_t>(i)])].controller->BeginGesture();
}

void BasicMultiPointEnvelopEditor::EndSegmentGesture(int i)
{
    if (hasTension && i >= 0 && i < static_cast<int>(tensionParams.size()) &&
        HasParamAt(tensionParams[static_cast<size_t>(i)]))
        GetEntries()[static_cast<size_t>(tensionParams[static_cast<size_t>(i)])].controller->EndGesture();
}

// ---- Reading the description ----------------------------------------------------------------

void BasicMultiPointEnvelopEditor::InitFromXML(const ParametersAttributes& parameters, const rapidxml::xml_node<>& node,
                                               SShared& context)
{
    // The base reads its part first: the table size and the name matching below use maxPoints and
    // yEditable as it leaves them.
    IMultiPointEnvelopeEditor::InitFromXML(parameters, node, context);
    const int count = static_cast<int>(GetParamCount());
    // Slots for the random amounts, for instance 16 for 8 points with an editable y. The max keeps
    // a negative maxPoints from turning into a huge unsigned size.
    const size_t coordinates = static_cast<size_t>(std::max(maxPoints, 0)) * (yEditable ? 2u : 1u);
    for (int p = 0; p < count; ++p)
    {
        const auto& controller = GetEntries()[static_cast<size_t>(p)].controller;
        if (controller == nullptr)
            continue;
        const std::string& paramName = controller->GetParameterName();
        const auto has = [&paramName](std::string_view part) { return paramName.find(part) != std::string::npos; };
        // Roles are recognised by parameter name. Except for this exact match and the "Rand"
        // prefixes, a name only has to contain the text, and the first matching branch wins, so
        // the order of the branches matters. If two parameters match the same role, the later one
        // in the list replaces the earlier.
        if (paramName == "EnvelopLastActivePointIndex")
            countParam = p;
        else if (has("Edited Point"))
            editedPointParam = p;
        else if (has("Edited X"))
            editedXParam = p;
        else if (has("Edited Y"))
            editedYParam = p;
        else if (has("Feedback Current Phase"))
            phaseSegmentParam = p;
        else if (has("Current Phase Position"))
            phasePositionParam = p;
        else if (has("Bipolar"))
            bipolarParam = p;
        else if (has("Added Point"))
            addedPointParam = p;
        else if (has("Removed Point"))
            removedPointParam = p;
        else if (has("LinkFirstAndLast"))
            linkParam = p;
        else if (has("Scale"))
            scaleParam = p;
        else if (has("Snap To Grid"))
            snapParam = p;
        else if (const int k = NumberAfter(paramName, "RandX"); k >= 1 && k <= maxPoints)
        {
            // The table is sized when the first random parameter turns up and stays empty if there
            // is none; later calls leave its size alone. A slot of -1 marks a coordinate without a
            // random parameter. With an editable y, "RandX3" goes to slot 4 and "RandY3" to slot
            // 5.
            randomParams.resize(coordinates, -1);
            randomParams[static_cast<size_t>(yEditable ? 2 * (k - 1) : k - 1)] = p;
        }
        else if (const int ky = NumberAfter(paramName, "RandY"); yEditable && ky >= 1 && ky <= maxPoints)
        {
            randomParams.resize(coordinates, -1);
            randomParams[static_cast<size_t>(2 * (ky - 1) + 1)] = p;
        }
    }

    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& constants = context.doubleConstants;
    const float big = std::numeric_limits<float>::max();
    const auto flag = [&](const char* name, bool fallback) {
        return GetBoolAttributeOrDefault(name, &node, style, fallback, constants);
    };
    if (snapParam >= 0)
    {
        // A snap parameter makes the column count mandatory, while the row count may stay at -1.
        // Without a snap parameter both are -1, which the "> 0" tests elsewhere read as no grid.
        if (GetAttribute("grid-size", &node, style) == nullptr)
            ThrowRequiredAttribute("grid-size", {}, TARVEL_SOURCE_FILE_NAME, __LINE__);
        gridX = GetIntAttribute("grid-size", &node, style, -1, constants, std::numeric_limits<int32_t>::max());
        gridY = GetIntAttribute("grid-size-y", &node, style, -1, constants, std::numeric_limits<int32_t>::max());
    }
    else
        gridX = gridY = -1;
    blockIndex = TruncateToInt32(GetDoubleAttribute("index", &node, style, 1.0, constants, 1e18));
    hasTension = flag("has-tension", true);
    displayColour = TColour::GetColourAttributeOrDefault("display-color", &node, style, juce::Colour(0u), context);
    hlColour = TColour::GetColourAttributeOrDefault("hl-color", &node, style, juce::Colour(0u), context);
    linked = flag("link-first-last", false);
    zeroFirstLast = flag("zero-first-last", false);
    zeroLastY = flag("zero-last-y", false);
    showRandom = flag("show-random", false);
    displayGrid = flag("display-grid", true);
    // A value outside 0 to 0.5 is ignored and the member keeps what it had. The distance to the
    // nearest grid line is at most half a cell, so 0 never pulls a point and 0.5 pulls it from
    // everywhere but the exact middle.
    if (const double m = GetDoubleAttribute("magnetism", &node, style, 0.2, constants, 1e18); m >= 0.0 && m <= 0.5)
        magnetism = static_cast<float>(m);
    displayFeedbackLine = flag("display-feedback-line", false);
    gridAlpha = GetFloatAttribute("grid-color-alpha", &node, style, 0.08f, constants, big);
    gridAlphaSnapFactor = GetFloatAttribute("grid-color-alpha-snap-to-grid-factor", &node, style, 2.5f, constants, big);
    gridAlphaQuarterFactor =
        GetFloatAttribute("grid-color-alpha-quarter-line-factor", &node, style, 2.8f, constants, big);
    invertLinkParam = flag("invert-link-param", false);
    // Remembers the curve's own colour, because statuses 0 to 2 overwrite segmentColour;
    // SetStatus(3) restores it from here.
    statusColour = segmentColour;
    // The constructor's status already took the fill to a tenth: a fresh editor keeps it.
    if (status == 3)
        fillAlpha = alphaMultiplier * 0.1f;
    // Must come after hasTension has been read, since that decides whether tension slots exist.
    BuildParamIndexTables();
}

void BasicMultiPointEnvelopEditor::BuildParamIndexTables()
{
    // Lays out the fixed head of the parameter list. With 4 points and an editable y, positions 0
    // to 7 hold x and y in turns and positions 8 to 10 hold the tensions of the 3 segments. A
    // description that orders its parameters differently would bind the wrong ones, as these are
    // not looked up by name.
    pointParams.clear();
    for (int i = 0; i < maxPoints; ++i)
    {
        if (yEditable)
        {
            pointParams.push_back(2 * i);
            pointParams.push_back(2 * i + 1);
        }
        else
            pointParams.push_back(i);
    }
    if (maxPoints < 2)
        throw std::logic_error("BasicMultiPointEnvelopEditor needs at least 2 points");
    tensionParams.clear();
    if (hasTension)
        for (int j = 0; j <= maxPoints - 2; ++j)
            tensionParams.push_back(2 * maxPoints + j);
}

// ---- The model ------------------------------------------------------------------------------

int BasicMultiPointEnvelopEditor::GetNumPoints()
{
    // A count beyond the editor's slots would overrun the model.
    return std::clamp(IndexAt(countParam) + 1, minPoints, std::max(minPoints, maxPoints));
}

// Reads the parameter, not the array x, so it gives the model's value even when the view has not
// followed yet. An index outside the table gives 0.
float BasicMultiPointEnvelopEditor::GetPointX(int i)
{
    const int p = yEditable ? 2 * i : i;
    return p >= 0 && p < static_cast<int>(pointParams.size()) ? ValueAt(pointParams[static_cast<size_t>(p)]) : 0.0f;
}

float BasicMultiPointEnvelopEditor::GetPointY(int i)
{
    // Without an editable y all points sit at half height.
    if (!yEditable)
        return 0.5f;
    const int p = 2 * i + 1;
    return p >= 0 && p < static_cast<int>(pointParams.size()) ? ValueAt(pointParams[static_cast<size_t>(p)]) : 0.0f;
}

float BasicMultiPointEnvelopEditor::GetSegmentTension(int i)
{
    // 0.5 stands in wherever there is no tension to read: support switched off, an index out of
    // range or an unbound parameter.
    if (!hasTension)
        return 0.5f;
    return i >= 0 && i < static_cast<int>(tensionParams.size()) ? ValueAt(tensionParams[static_cast<size_t>(i)], 0.5f)
                                                                : 0.5f;
}

float BasicMultiPointEnvelopEditor::GetRandomX(int i)
{
    const int p = yEditable ? 2 * i : i;
    // The table can be empty or have gaps of -1; both mean that the point has no random amount,
    // which reads as 0.
    if (p < 0 || p >= static_cast<int>(randomParams.size()) || randomParams[static_cast<size_t>(p)] == -1)
        return 0.0f;
    return ValueAt(randomParams[static_cast<size_t>(p)]);
}

float BasicMultiPointEnvelopEditor::GetRandomY(int i)
{
    const int p = 2 * i + 1;
    if (!yEditable || p < 0 || p >= static_cast<int>(randomParams.size()) || randomParams[static_cast<size_t>(p)] == -1)
        return 0.0f;
    return ValueAt(randomParams[static_cast<size_t>(p)]);
}

int BasicMultiPointEnvelopEditor::RateStep() const
{
    // At least one pixel: a narrow editor would otherwise divide by zero.
    return std::max(1, getWidth() / std::max(1, maxPoints - 1));
}

float BasicMultiPointEnvelopEditor::Snap(int pixel, int extent, int cells) const
{
    // The result is in grid cells, not pixels or a 0 to 1 value, so callers divide by the cell
    // count. With 400 pixels, 16 cells and a magnetism of 0.2, pixel 103 is 4.12 cells and snaps
    // to 4, while pixel 110 is 4.4 cells and stays there. The callers make sure that the extent is
    // positive.
    const float d = static_cast<float>(pixel) / static_cast<float>(extent) * static_cast<float>(cells);
    const float r = std::round(d);
    return std::abs(r - d) < magnetism ? r : d;
}

float BasicMultiPointEnvelopEditor::PixelToX(int px, int previousIndex)
{
    const int width = getWidth();
    // Before the first layout the width is 0, and the divisions below need a positive one.
    if (width <= 0)
        return 0.0f;
    if (snapOn && gridX > 0)
        return Snap(px, width, gridX) / static_cast<float>(gridX);
    if (xRelative && usingRates)
    {
        // In this mode x is a distance from the previous point in units of RateStep. With a step
        // of 100 and the previous point at pixel 150, pixel 180 gives 0.3, or 0.7 with inverted
        // rates. A previous index of 0 counts as pixel 0. The clamp limits a point to one step
        // from its predecessor.
        const int b = previousIndex != 0 ? XToPixel(previousIndex) : 0;
        float d = static_cast<float>(px - b) / static_cast<float>(RateStep());
        if (invertedRates)
            d = 1.0f - d;
        return std::clamp(d, 0.0f, 1.0f);
    }
    return static_cast<float>(px) / static_cast<float>(width);
}

float BasicMultiPointEnvelopEditor::PixelToY(int py)
{
    // The usable height is inset by half a point at the top and bottom, so that a point at either
    // extreme is fully visible. With a height of 220 and a point size of 20, pixel 10 is 1, pixel
    // 110 is 0.5 and pixel 210 is 0. Pixels in the margins give values outside 0 to 1.
    const int p = GetPointSize();
    const int span = getHeight() - p;
    if (span == 0)
        return 0.0f;
    return 1.0f - static_cast<float>(py - p / 2) / static_cast<float>(span);
}

int BasicMultiPointEnvelopEditor::XToPixel(int i)
{
    if (i < 0 || i >= static_cast<int>(x.size()))
        return 0;
    const float v = x[static_cast<size_t>(i)];
    if (xRelative && usingRates)
    {
        if (i < 1 || i > numPoints - 1)
            return 0;
        // The base is where the previous component stands now, so in this mode points must be
        // placed from left to right, and moving one means placing all later ones again. With a
        // step of 100 and a base of 150, 0.3 lands at pixel 180.
        const DraggablePoint* previous = GetPoint(i - 1);
        const int base = previous != nullptr ? previous->GetCentre().x : 0;
        return base + static_cast<int>(static_cast<float>(RateStep()) * (invertedRates ? 1.0f - v : v));
    }
    return static_cast<int>(static_cast<float>(getWidth()) * v);
}

int BasicMultiPointEnvelopEditor::YToPixel(int i)
{
    if (i < 0 || i >= static_cast<int>(y.size()))
        return 0;
    // Inverse of PixelToY, apart from the truncation to whole pixels: with a height of 220 and a
    // point size of 20, 0.75 gives 10 + 0.25 * 200 = 60.
    const int p = GetPointSize();
    return static_cast<int>(static_cast<float>(p / 2) +
                            (1.0f - y[static_cast<size_t>(i)]) * static_cast<float>(getHeight() - p));
}

void BasicMultiPointEnvelopEditor::SendPoint(int i)
{
    // Slots beyond the active points are left alone, so their parameters keep their values.
    if (i < 0 || i >= numPoints || i >= maxPoints)
        return;
    const size_t u = static_cast<size_t>(i);
    const int p = yEditable ? 2 * i : i;
    if (p < static_cast<int>(pointParams.size()))
        WriteAt(pointParams[static_cast<size_t>(p)], x[u]);
    WriteY(i);
    // The "Edited" parameters mirror the selected point and have to follow whenever that point is
    // sent.
    if (i == editedPoint)
    {
        WriteAt(editedXParam, x[u]);
        WriteAt(editedYParam, y[u]);
    }
}

void BasicMultiPointEnvelopEditor::SendPointCount()
{
    // The parameter holds the index of the last active point, scaled to 0 to 1: 5 points out of 9
    // give 4 / 8 = 0.5. GetNumPoints adds the 1 back. A single slot would divide by zero and sends
    // 0 instead.
    WriteAt(countParam, maxPoints == 1 ? 0.0f : static_cast<float>(numPoints - 1) / static_cast<float>(maxPoints - 1));
}

void BasicMultiPointEnvelopEditor::SendTension(int i)
{
    const BendableSegment* segment = GetSegment(i);
    if (segment == nullptr || i >= numPoints - 1 || i >= static_cast<int>(tension.size()))
        return;
    // The component's curvature is the source here. The array is updated even without tension
    // support; only the write to the parameter depends on it.
    tension[static_cast<size_t>(i)] = TensionOfCurvature(segment->curvature, maxTension);
    if (hasTension && i < static_cast<int>(tensionParams.size()))
        WriteAt(tensionParams[static_cast<size_t>(i)], tension[static_cast<size_t>(i)]);
}

void BasicMultiPointEnvelopEditor::SendRandom(int i)
{
    if (i < 0 || i >= maxPoints)
        return;
    // Sends the cached amounts of both coordinates, so randomX and randomY must be current before
    // the call. Either parameter may be missing on its own.
    const int px = yEditable ? 2 * i : i;
    if (px < static_cast<int>(randomParams.size()) && randomParams[static_cast<size_t>(px)] != -1)
        WriteAt(randomParams[static_cast<size_t>(px)], randomX[static_cast<size_t>(i)]);
    if (yEditable && 2 * i + 1 < static_cast<int>(randomParams.size()) &&
        randomParams[static_cast<size_t>(2 * i + 1)] != -1)
        WriteAt(randomParams[static_cast<size_t>(2 * i + 1)], randomY[static_cast<size_t>(i)]);
}

void BasicMultiPointEnvelopEditor::SendAddedPoint(int i)
{
    // The point is numbered from 1 on this parameter: index 3 in an editor of 9 points goes out as
    // 4 / 8 = 0.5. SendRemovedPoint uses the same scale.
    if (maxPoints > 1)
        WriteAt(addedPointParam, static_cast<float>(i + 1) / static_cast<float>(maxPoints - 1));
}

void BasicMultiPointEnvelopEditor::SendRemovedPoint(int i)
{
    if (maxPoints > 1)
        WriteAt(removedPointParam, static_cast<float>(i + 1) / static_cast<float>(maxPoints - 1));
}

bool BasicMultiPointEnvelopEditor::CanRemoveLastPoint()
{
    // Each of these flags ties the last point to a rule of its own, such as a fixed x or a level
    // shared with the first point. Removing it would hand that rule to its neighbour.
    return !constrainedLastPoint && !linked && !zeroFirstLast && !zeroLastY;
}

void BasicMultiPointEnvelopEditor::MovePoint(int px, int py, int i, bool send, bool moveFollowing)
{
    const int last = numPoints - 1;
    // The ends are locked in this mode, so the move is dropped before the base can store or send
    // anything.
    if (zeroFirstLast && (i == 0 || i == last))
        return;
    IMultiPointEnvelopeEditor::MovePoint(px, py, i, send, moveFollowing);
    if (!yEditable || i < 0 || i > last)
        return;
    if (linked && (i == last || i == 0))
    {
        // The base has already stored the new level, so copying it here brings the opposite end
        // along. Only y is shared; the x of the two ends stays independent.
        const int other = i == last ? 0 : last;
        y[static_cast<size_t>(other)] = y[static_cast<size_t>(i)];
        WriteY(other);
        UpdatePoint(other);
    }
    if (zeroLastY && i == last)
    {
        y[static_cast<size_t>(i)] = 0.0f;
        WriteY(i);
        UpdatePoint(i);
    }
}

void BasicMultiPointEnvelopEditor::SetBipolar(bool on)
{
    IMultiPointEnvelopeEditor::SetBipolar(on);
    // With fixed ends, the resting level depends on the polarity: the middle, 0.5, when bipolar
    // and the bottom, 0, otherwise. Both ends are therefore stored, sent, placed and announced
    // again.
    if (!zeroFirstLast || numPoints < 1)
        return;
    for (const int i : {0, numPoints - 1})
    {
        y[static_cast<size_t>(i)] = on ? 0.5f : 0.0f;
        SendPoint(i);
        UpdatePoint(i);
        NotifyPointMoved(i);
    }
}

void BasicMultiPointEnvelopEditor::SetEditedPoint(int i, bool send)
{
    if (i >= 0 && i < numPoints)
        IMultiPointEnvelopeEditor::SetEditedPoint(i, send);
    // Both signals drop to 0 before one of them rises, so a listener never sees first and last set
    // together. In an envelope of one point index 0 is tested first and only the first is
    // reported.
    m_editorSignals->firstPointSelected(0);
    m_editorSignals->lastPointSelected(0);
    if (i == 0)
        m_editorSignals->firstPointSelected(1);
    else if (i == numPoints - 1)
        m_editorSignals->lastPointSelected(1);
    if (send)
        SendEditedPointIndex();
    // An editor that is not on screen keeps its hands off the "Edited" coordinates.
    // UpdateViewFromModel ignores them under the same condition, so both directions stay
    // consistent.
    if (isVisible() && isShowing() && editedPoint >= 0 && editedPoint < static_cast<int>(x.size()))
    {
        WriteAt(editedXParam, x[static_cast<size_t>(editedPoint)]);
        WriteAt(editedYParam, y[static_cast<size_t>(editedPoint)]);
    }
}

void BasicMultiPointEnvelopEditor::SendEditedPointIndex()
{
    if (!HasParamAt(editedPointParam))
        return;
    const IParameterController& controller = *GetEntries()[static_cast<size_t>(editedPointParam)].controller;
    const int n = controller.GetNumValues();
    // Scaled by the parameter's own number of values, not by the number of points: index 3 of a
    // parameter with 16 values is 3 / 15 = 0.2. An equal value is not written again, but the
    // change is emitted all the same.
    const float v = n <= 1 ? 0.0f : static_cast<float>(editedPoint) / static_cast<float>(n - 1);
    if (v != controller.GetNormalizedValue())
        WriteAt(editedPointParam, v);
    EmitDiscreteParameterValueChanged(editedPoint);
}

IMultiPointEnvelopeEditor::BendableSegment* BasicMultiPointEnvelopEditor::CreateSegment(const std::string& name, int i)
{
    // Without tension the segment is the kind that ignores the mouse, so it cannot be bent. The
    // base handles both through the same type.
    if (hasTension)
        return new BendableSegment(name, this, i);
    return new NotBendableSegment(name, this, i);
}

int BasicMultiPointEnvelopEditor::ClampPointX(int i, int px, bool limitToRoom)
{
    // Snapping comes before the base's limits, so those have the last word and can leave a point
    // off the grid. With a width of 400 and 16 columns, pixel 103 snaps to column 4 and becomes
    // 100.
    if (snapOn && gridX > 0 && getWidth() > 0)
        px = static_cast<int>(static_cast<float>(getWidth()) * Snap(px, getWidth(), gridX) / static_cast<float>(gridX));
    return IMultiPointEnvelopeEditor::ClampPointX(i, px, limitToRoom);
}

int BasicMultiPointEnvelopEditor::ClampPointY(int, int py)
{
    // Only snaps to the rows; without snapping or a row grid the pixel is returned unchanged.
    if (yEditable && snapOn && gridY > 0 && getHeight() > 0)
        return static_cast<int>(static_cast<float>(getHeight()) * Snap(py, getHeight(), gridY) /
                                static_cast<float>(gridY));
    return py;
}

void BasicMultiPointEnvelopEditor::OnSegmentBent(int i)
{
    IMultiPointEnvelopeEditor::OnSegmentBent(i);
    // Segment i starts at point i, so bending it selects the point at its left end.
    rememberedPoint = i;
    SetEditedPoint(i, true);
}

void BasicMultiPointEnvelopEditor::UpdatePoint(int i)
{
    IMultiPointEnvelopeEditor::UpdatePoint(i);
    if (numPoints < 2 || i < 0 || i >= numPoints)
        return;
    PathBatch batch(*this);
    // The ends count as neighbours. With 5 points the modulus is 4: point 2 refreshes segments 1
    // and 2, while points 0 and 4 both refresh segments 3 and 0. The modulus is added before the
    // second remainder because -1 % 4 is -1 in C++. Fewer than 2 points returned above, as the
    // modulus would be 0.
    const int modulus = numPoints - 1;
    UpdateSegmentHandle(((i - 1) % modulus + modulus) % modulus);
    UpdateSegmentHandle(i % modulus);
}

void BasicMultiPointEnvelopEditor::NotifyPointMoved(int i)
{
    // Slots beyond the active points can change too, but listeners hear only of points in use.
    if (i <= numPoints - 1)
        EmitPointMoved(i);
}

void BasicMultiPointEnvelopEditor::OnPointDoubleClicked(DraggablePoint* point, int index, const juce::MouseEvent& e)
{
    IMultiPointEnvelopeEditor::OnPointDoubleClicked(point, index, e);
    // Read after the base has handled the click, so a changed number of points is taken into
    // account. The rest carries the new level to the other end when the two are linked.
    const int last = numPoints - 1;
    if (!linked || (index != 0 && index != last) || last < 1)
        return;
    const int other = index == 0 ? last : 0;
    y[static_cast<size_t>(other)] = y[static_cast<size_t>(index)];
    SendPoint(other);
    UpdatePoint(other);
    NotifyPointMoved(other);
}

float BasicMultiPointEnvelopEditor::GetEditedXValue(int32_t id)
{
    const int32_t position = GetParamIdxFromId(id);
    return ValueAt(position);
}

float BasicMultiPointEnvelopEditor::GetEditedYValue(int32_t id)
{
    const int32_t position = GetParamIdxFromId(id);
    return ValueAt(position);
}

void BasicMultiPointEnvelopEditor::SetPointsInteractive(bool on)
{
    // Enabled state and visibility change together: outside the editable status the handles are
    // not merely inactive but hidden.
    for (auto& point : points)
    {
        point->setEnabled(on);
        point->setVisible(on);
    }
    for (auto& segment : segments)
    {
        segment->setEnabled(on);
        segment->setVisible(on);
    }
    for (auto& marker : markers)
    {
        marker->setEnabled(on);
        marker->setVisible(on);
    }
}

void BasicMultiPointEnvelopEditor::SetStatus(int s)
{
    // Status 3 is the editable one: only it shows the handles, accepts the mouse and adds points.
    // Status 0 goes behind its siblings and loses its fill, while 1 and 2 stay in front in the
    // display and highlight colours. Another value keeps the previous colours.
    status = s;
    if (s == 0)
        toBack();
    else
        toFront(false);
    canAddPoints = s == 3;
    SetPointsInteractive(s == 3);
    drawGlow = s == 3;
    drawAlpha = s != 0;
    switch (s)
    {
    case 0:
        // 51 of 255 is one fifth opacity. fillAlpha needs no value here because drawAlpha is off.
        segmentColour = hlColour.withAlpha(static_cast<juce::uint8>(51));
        break;
    case 1:
        segmentColour = displayColour;
        // Computed from alphaMultiplier and not from the current fill, so switching back and forth
        // does not fade it step by step.
        fillAlpha = alphaMultiplier * 0.2f;
        break;
    case 2:
        segmentColour = hlColour;
        fillAlpha = alphaMultiplier * 0.2f;
        break;
    case 3:
        segmentColour = statusColour;
        fillAlpha = alphaMultiplier * 0.1f;
        break;
    default:
        break;
    }
    // Children are covered as well, so with any other status clicks pass through to what lies
    // underneath.
    setInterceptsMouseClicks(s == 3, s == 3);
    repaint();
}

void BasicMultiPointEnvelopEditor::SendLastPointPosition()
{
    if ((status != 2 && status != 3) || !isVisible() || getWidth() <= 0)
        return;
    const DraggablePoint* last = GetPoint(numPoints - 1);
    if (last == nullptr)
        return;
    // The right edge of the component is sent, not its centre, as a fraction of the width. It can
    // pass 1: an edge at pixel 410 in a width of 400 gives 1.025. The width was checked above
    // because it is the divisor.
    m_editorSignals->lastPointPosition(static_cast<double>(last->getRight()) / static_cast<double>(getWidth()));
}

void BasicMultiPointEnvelopEditor::SetGridSize(double gx)
{
    // Splits 0 to 1 into three equal steps, with more columns for smaller values: 0.2 gives 128,
    // 0.5 gives 64. The clamp is needed for 1.0, which would otherwise select index 3.
    const int i = std::clamp(static_cast<int>(static_cast<float>(gx) * 3.0f), 0, 2);
    static constexpr int kColumns[] = {128, 64, 32};
    gridX = kColumns[i];
    repaint();
}

// ---- Following the parameters ---------------------------------------------------------------

void BasicMultiPointEnvelopEditor::UpdateViewFromModel(int32_t a)
{
    // Exactly one role handles a change: the single roles are tried first, then tensions, point
    // coordinates and random amounts, and each branch returns. An id of -1 is refused because
    // unbound entries carry it too.
    JUCE_ASSERT_MESSAGE_THREAD
    if (a == -1)
        return;
    const auto& entries = GetEntries();
    // An absent role has a negative position and never matches, so its branch is simply passed
    // over.
    const auto is = [&entries, a](int32_t position) {
        return position >= 0 && static_cast<size_t>(position) < entries.size() &&
               entries[static_cast<size_t>(position)].paramId == a;
    };
    const int last = numPoints - 1;
    if (is(countParam))
    {
        SetNumPoints(GetNumPoints());
        repaint();
        return;
    }
    if (is(editedPointParam))
    {
        const int v = IndexAt(editedPointParam);
        if (v >= 0 && v < numPoints)
        {
            SetEditedPoint(v, false);
            rememberedPoint = v;
        }
        else
        {
            // An index one past the end, such as 5 with 5 points, selects the last point, 4. The
            // selection is made without sending, and the index in force is then written back so
            // that the parameter agrees with the view.
            const int w = std::max(v - 1, 0);
            SetEditedPoint(w, false);
            rememberedPoint = w;
            SendEditedPointIndex();
        }
        return;
    }
    if (is(editedXParam))
    {
        if (!isShowing())
            return;
        const int f = editedPoint;
        if (f < 0 || f > last)
            return;
        const size_t u = static_cast<size_t>(f);
        float g = GetEditedXValue(a);
        // The first point always stays at 0 and a constrained last point at 1, whatever the
        // parameter asks for.
        if (f == 0)
            g = 0.0f;
        else if (constrainedLastPoint && f == last)
            g = 1.0f;
        else if (!(usingRates && xRelative))
        {
            // With absolute x a point must stay between its neighbours, or the curve would run
            // backwards. The index is at least 1 here, so x[u - 1] exists. Relative rates skip
            // this, as their values are distances and cannot cross.
            const float low = x[u - 1];
            const float high = f == last ? 1.0f : x[u + 1];
            // std::clamp needs its lower bound not to exceed the upper one; the max guarantees
            // that even if the neighbours are out of order.
            const float limited = std::clamp(g, low, std::max(low, high));
            if (limited != g)
            {
                WriteAt(editedXParam, x[u]);
                g = limited;
            }
        }
        x[u] = g;
        UpdatePoint(f);
        NotifyPointMoved(f);
        const int p = yEditable ? 2 * f : f;
        if (p < static_cast<int>(pointParams.size()))
            WriteAt(pointParams[static_cast<size_t>(p)], x[u]);
        // Later points hang on this one in relative mode and have to be placed again.
        if (usingRates && xRelative)
            UpdatePointsFrom(f);
        return;
    }
    if (is(editedYParam))
    {
        if (!isShowing())
            return;
        const int h = editedPoint;
        if (h < 0 || h > last)
            return;
        float i = GetEditedYValue(a);
        // Locked ends keep the same resting level as in SetBipolar.
        if (zeroFirstLast && (h == 0 || h == last))
            i = bipolar ? 0.5f : 0.0f;
        y[static_cast<size_t>(h)] = i;
        UpdatePoint(h);
        NotifyPointMoved(h);
        WriteY(h);
        return;
    }
    if (is(phaseSegmentParam))
    {
        // Repaints before and after the change: the first call covers the place the cursor leaves,
        // the second the place it moves to.
        RepaintPhaseCursor();
        phaseSegment = IndexAt(phaseSegmentParam);
        RepaintPhaseCursor();
        return;
    }
    if (is(phasePositionParam))
    {
        RepaintPhaseCursor();
        phasePosition = ValueAt(phasePositionParam);
        RepaintPhaseCursor();
        return;
    }
    if (is(bipolarParam))
    {
        SetBipolar(ValueAt(bipolarParam) > 0.0f);
        return;
    }
    if (is(linkParam))
    {
        const float value = ValueAt(linkParam);
        // With the inverted meaning a value of 0 switches the link on.
        const bool l = invertLinkParam ? value <= 0.0f : value > 0.0f;
        // Only the step from unlinked to linked copies anything, and the first point is the one
        // that wins: the last takes over its level and random amount. Unlinking leaves both as
        // they are.
        if (l && !linked && last >= 1)
        {
            const size_t e = static_cast<size_t>(last);
            if (randomY[e] != randomY[0])
            {
                randomY[e] = randomY[0];
                SendRandom(last);
            }
            if (y[e] != y[0])
            {
                y[e] = y[0];
                SendPoint(last);
                UpdatePoint(last);
                NotifyPointMoved(last);
            }
        }
        linked = l;
        return;
    }
    if (is(snapParam))
    {
        snapOn = ValueAt(snapParam) > 0.0f;
        repaint();
        return;
    }
    if (is(scaleParam))
    {
        // Maps 0 to 1 onto -1 to 1, so 0.75 becomes 0.5. An unchanged level skips the rebuilding
        // of all segments.
        const float l = 2.0f * ValueAt(scaleParam) - 1.0f;
        if (l != level)
        {
            level = l;
            PathBatch batch(*this);
            UpdateSegmentsFrom(0);
            UpdateCurvePath();
        }
        return;
    }
    for (size_t c = 0; c < tensionParams.size(); ++c)
        if (is(tensionParams[c]))
        {
            // The table covers all possible segments, but one between inactive points has nothing
            // to update.
            if (static_cast<int>(c) >= numPoints - 1)
                return;
            const float value = ValueAt(tensionParams[c], 0.5f);
            tension[c] = value;
            // The array keeps the raw value while the component gets a curvature limited to
            // maxTension in both directions.
            if (BendableSegment* segment = GetSegment(static_cast<int>(c)))
                segment->curvature = std::clamp(CurvatureOfTension(value, maxTension), -maxTension, maxTension);
            UpdateSegmentHandle(static_cast<int>(c));
            UpdateCurvePath();
            return;
        }
    for (size_t p = 0; p < pointParams.size(); ++p)
        if (is(pointParams[p]))
        {
            // Undoes the slot layout: with an editable y, slot 7 is the y of point 3, odd slots
            // being y.
            const int d = yEditable ? static_cast<int>(p / 2) : static_cast<int>(p);
            if (d >= numPoints)
                return;
            const size_t u = static_cast<size_t>(d);
            const bool yPosition = yEditable && p % 2 == 1;
            // Both coordinates are read again, whichever of them changed.
            x[u] = ValueAt(pointParams[yEditable ? 2 * u : u]);
            y[u] = GetPointY(d);
            // With absolute x a point may not fall behind its predecessor: with that one at 0.4,
            // an incoming 0.3 becomes 0.4 and is written back. The first and last points are
            // exempt.
            if (!xRelative && !usingRates && constrainedLastPoint && d > 0 && d < last && x[u - 1] > x[u])
            {
                x[u] = x[u - 1];
                WriteAt(pointParams[yEditable ? 2 * u : u], x[u]);
            }
            if (yEditable && zeroLastY && d == last && y[u] != 0.0f)
            {
                y[u] = 0.0f;
                WriteY(d);
            }
            if (linked && yPosition && (d == 0 || d == last) && last >= 1)
            {
                const int other = d == 0 ? last : 0;
                // The comparison ends the exchange between linked ends: when the value sent to the
                // other end comes back as a change, the levels already match.
                if (y[static_cast<size_t>(other)] != y[u])
                {
                    y[static_cast<size_t>(other)] = y[u];
                    SendPoint(other);
                    UpdatePoint(other);
                    NotifyPointMoved(other);
                }
            }
            UpdatePoint(d);
            NotifyPointMoved(d);
            if (usingRates || xRelative)
                UpdatePointsFrom(d);
            // Copies the change to the "Edited" parameters if it concerns the selected point. Only
            // the coordinate that changed is considered, and an equal value is not written again.
            if (!updatingParamBlock && d == editedPoint)
            {
                if (!yPosition && HasParamAt(editedXParam) && ValueAt(editedXParam) != x[u])
                    WriteAt(editedXParam, x[u]);
                if (yPosition && HasParamAt(editedYParam) && ValueAt(editedYParam) != y[u])
                    WriteAt(editedYParam, y[u]);
            }
            repaint();
            return;
        }
    for (size_t p = 0; p < randomParams.size(); ++p)
        if (randomParams[p] != -1 && is(randomParams[p]))
        {
            const int k = yEditable ? static_cast<int>(p / 2) : static_cast<int>(p);
            // Tested against maxPoints, not the active count: random amounts are kept for inactive
            // points too.
            if (k >= maxPoints)
                return;
            const size_t u = static_cast<size_t>(k);
            randomX[u] = GetRandomX(k);
            randomY[u] = GetRandomY(k);
            if (yEditable && p % 2 == 1)
            {
                // Linked ends share their vertical random amount just as they share their level,
                // with the same comparison to stop the exchange.
                if (linked && (k == 0 || k == last) && last >= 1)
                {
                    const int other = k == 0 ? last : 0;
                    if (randomY[static_cast<size_t>(other)] != randomY[u])
                    {
                        randomY[static_cast<size_t>(other)] = randomY[u];
                        SendRandom(other);
                        UpdatePoint(other);
                    }
                }
            }
            else if (k == 0 || (constrainedLastPoint && k == last))
            {
                // These points have a fixed x, so a horizontal random amount is refused and 0 is
                // sent back.
                randomX[u] = 0.0f;
                SendRandom(k);
            }
            UpdatePoint(k);
            return;
        }
}

// ---- Painting -------------------------------------------------------------------------------

juce::Rectangle<float> BasicMultiPointEnvelopEditor::PhaseCursorBounds() const
{
    // The running segment is numbered from 1: segment n lies between points n - 1 and n. 0 means
    // that nothing runs, and the empty rectangle makes RepaintPhaseCursor do nothing.
    if (phaseSegment <= 0 || phaseSegment >= numPoints)
        return {};
    const DraggablePoint* a = GetPoint(static_cast<int>(phaseSegment) - 1);
    const DraggablePoint* b = GetPoint(static_cast<int>(phaseSegment));
    if (a == nullptr || b == nullptr)
        return {};
    const float xa = static_cast<float>(a->GetCentre().x);
    const float xb = static_cast<float>(b->GetCentre().x);
    const float ya = DisplayY(static_cast<float>(a->GetCentre().y));
    const float yb = DisplayY(static_cast<float>(b->GetCentre().y));
    // The phase moves evenly along x: 0.25 between pixels 100 and 200 is 125. The level is then
    // read from the bent curve at that x.
    const float u = xa + (xb - xa) * phasePosition;
    float m = yb;
    // Both ends take their level directly from the points, and a vertical segment uses its end
    // level, so the interpolation only ever sees a position away from the ends of a segment that
    // has a width.
    if (xa != xb && u != xb)
    {
        if (u == xa)
            m = ya;
        else
        {
            const BendableSegment* segment = GetSegment(static_cast<int>(phaseSegment) - 1);
            const float c = segment != nullptr ? std::clamp(segment->curvature, -maxTension, maxTension) : 0.0f;
            m = InterpolateCurve(xa, ya, xb, yb, u, c);
        }
    }
    // The dot's diameter is 0.4 of a point's height, so points of 20 pixels give a dot of 8,
    // centred by the half below.
    const float v = 0.4f * static_cast<float>(GetPoint(0)->getHeight());
    const float w = v / 2.0f;
    if (displayFeedbackLine)
        return {u - w, m, 1.0f, static_cast<float>(getHeight())};
    return {u - w, m - w, v, v};
}

void BasicMultiPointEnvelopEditor::RepaintPhaseCursor()
{
    const juce::Rectangle<float> area = PhaseCursorBounds();
    // One extra pixel on each side takes in the smoothed edge of the dot, which would otherwise
    // leave traces.
    if (!area.isEmpty())
        repaint(area.getSmallestIntegerContainer().expanded(1));
}

// Paints from back to front: the grid, then the curve through the base, then the running position
// on top.
void BasicMultiPointEnvelopEditor::PaintDrawables(juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();
    const juce::Colour grid = GetCurrentDrawable().GetBorder().GetColour();
    const float factor = snapOn ? gridAlpha * gridAlphaSnapFactor : gridAlpha;
    // Rounded once here and again for each line. An opaque border colour with a factor of 0.08
    // gives 20.4, so 20, and with a quarter factor of 2.8 the stronger lines get 56. While
    // snapping, a factor of 2.5 raises the 20 to 51.
    const float a0 = static_cast<float>(RoundedAlpha(static_cast<float>(grid.getAlpha()) * factor));
    const auto lines = [&](int cells, bool columns) {
        for (int i = 1; i <= cells; ++i)
        {
            // Every fourth line is stronger, except the last, which falls on the outer edge.
            const float f = i % 4 == 0 && i != cells ? gridAlphaQuarterFactor : 1.0f;
            g.setColour(grid.withAlpha(RoundedAlpha(a0 * f)));
            if (columns && height > 0)
                g.fillRect(static_cast<int>(static_cast<int64_t>(i) * width / cells), 0, 1, height);
            else if (!columns)
                g.fillRect(0, static_cast<int>(static_cast<int64_t>(i) * height / cells), width, 1);
        }
    };
    if (gridX > 0 && displayGrid)
        lines(gridX, true);
    if (gridY > 0)
        lines(gridY, false);
    IMultiPointEnvelopeEditor::PaintDrawables(g);
    // The same range test as in PhaseCursorBounds, so nothing is drawn while no segment runs.
    if (phaseSegment > 0 && phaseSegment < numPoints)
    {
        const juce::Rectangle<float> phase = PhaseCursorBounds();
        g.setColour(segmentColour.withAlpha(static_cast<juce::uint8>(drawGlow ? 255 : 102)));
        if (displayFeedbackLine)
            g.fillRect(phase);
        else
            g.fillEllipse(phase);
    }
}

} // namespace Tarvel::JuceTarvelLib
