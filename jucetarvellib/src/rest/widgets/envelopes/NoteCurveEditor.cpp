/*
 * Edits one curve across 128 notes and exchanges it with the parameters as packed bytes. On input,
 * UpdateViewFromModel passes the bytes to ConsumeGuiData, which checks them, stores them in block
 * and rebuilds the points; the getters read block. On output, a drag makes SendFrom pack the live
 * x, y and tension arrays and, if sendToProcessor is set, a table with one level per note.
 * Separately, nonzero note values light bars, which the timer fades and PaintDrawables draws under
 * the curve.
 */
#include "rest/widgets/envelopes/NoteCurveEditor.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "CException.h"
#include "CLog.h"
#include "core/binding/IParameterData.h"
#include "core/binding/ParametersAttributes.h"
#include "core/graphics/TextDrawable.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/ParamTooltipManager.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// These are positions in the parameter list, not ids. Positions 0 to 127 are the notes, so the
// order of the list matters.
constexpr size_t kCurvePosition = 128;
constexpr size_t kTablePosition = 129;

// Stores the lowest byte first whatever the machine's own order: 0x01020304 becomes 04 03 02 01.
// The vector must already hold at + 4 bytes.
void PutWord(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (size_t b = 0; b < 4; ++b)
        out[at + b] = static_cast<uint8_t>(v >> (8 * b));
}

// Inverse of PutWord. It does not check the length, so the caller must.
uint32_t GetWord(std::span<const uint8_t> in, size_t at)
{
    uint32_t v = 0;
    for (size_t b = 0; b < 4; ++b)
        v |= static_cast<uint32_t>(in[at + b]) << (8 * b);
    return v;
}

// The early returns keep values outside 0 to 1 from reaching the cast, where they would not fit a
// byte. 0.25 gives 63.75, rounded to 64.
juce::uint8 NoteCurveEditorAlphaByte(float a)
{
    if (a <= 0.0f)
        return 0;
    if (a >= 1.0f)
        return 255;
    return static_cast<juce::uint8>(std::nearbyint(a * 255.0f));
}
} // namespace

// The count is at byte 0, x starts at 4, y at 132 and curvature at 260, with 4 bytes per value: 4
// + 32 * 4 = 132. Floats are stored as bit patterns, so a round trip is exact. Unpack uses the
// same offsets, and both must change together.
std::vector<uint8_t> NoteCurveBlock::Pack() const
{
    std::vector<uint8_t> bytes(kBytes, 0);
    PutWord(bytes, 0, static_cast<uint32_t>(count));
    for (size_t i = 0; i < x.size(); ++i)
        PutWord(bytes, 4 + 4 * i, std::bit_cast<uint32_t>(x[i]));
    for (size_t i = 0; i < y.size(); ++i)
        PutWord(bytes, 132 + 4 * i, std::bit_cast<uint32_t>(y[i]));
    for (size_t i = 0; i < curvature.size(); ++i)
        PutWord(bytes, 260 + 4 * i, std::bit_cast<uint32_t>(curvature[i]));
    return bytes;
}

// The length is checked before a field is touched, so a wrong size leaves the block as it was.
// count is taken as read, even if negative or too large; limiting it is left to the callers.
bool NoteCurveBlock::Unpack(std::span<const uint8_t> bytes)
{
    if (bytes.size() != kBytes)
        return false;
    count = static_cast<int32_t>(GetWord(bytes, 0));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::bit_cast<float>(GetWord(bytes, 4 + 4 * i));
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = std::bit_cast<float>(GetWord(bytes, 132 + 4 * i));
    for (size_t i = 0; i < curvature.size(); ++i)
        curvature[i] = std::bit_cast<float>(GetWord(bytes, 260 + 4 * i));
    return true;
}

NoteCurveEditor::NoteCurveEditor(const std::string& name, IParameterControllerGenerator* generator,
                                 const std::vector<int32_t>& paramIds)
    : IMultiPointEnvelopeEditor(name)
    , IViewControlled(generator, paramIds, this)
{
    bipolar = true;
    constrainedLastPoint = true;
    setMouseCursor(juce::MouseCursor::CrosshairCursor);
    // Keeps at most the first kNotes ids; the minimum stops a short list from being read past its
    // end. InitFromXML rejects such a list later.
    noteParams.assign(paramIds.begin(),
                      paramIds.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(paramIds.size(), kNotes)));
}

NoteCurveEditor::~NoteCurveEditor()
{
    // Ticks stop before the children are deleted.
    stopTimer();
    DeleteChildren();
}

std::unique_ptr<NoteCurveEditor> NoteCurveEditor::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                         SShared& context, IParameterControllerGenerator* generator)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    auto editor = std::make_unique<NoteCurveEditor>(name, generator, parameters.paramIds);
    editor->InitFromXML(parameters, node, context);
    RegisterParamTooltip(editor.get(), *editor, context.paramTooltipManager, parameters);
    return editor;
}

// Gives null for a position past the end, an id of -1 or an entry without a controller, so one
// null test covers all three.
IParameterController* NoteCurveEditor::ControllerAt(size_t position) const
{
    const auto& entries = GetEntries();
    return position < entries.size() && entries[position].paramId != -1 ? entries[position].controller.get() : nullptr;
}

void NoteCurveEditor::InitFromXML(const ParametersAttributes& parameters, const rapidxml::xml_node<>& node,
                                  SShared& context)
{
    IMultiPointEnvelopeEditor::InitFromXML(parameters, node, context);
    // The block holds 32 points at most: more could be added but never stored.
    if (maxPoints > NoteCurveBlock::kMaxPoints)
    {
        maxPoints = NoteCurveBlock::kMaxPoints;
        ResizeModel();
    }
    const XmlNode* style = context.GetNodeStyle(&node);
    // Without the attribute sendToProcessor keeps its default; with it, a value above 0 turns the
    // table on.
    if (GetAttribute("send-to-processor", &node, style) != nullptr)
        sendToProcessor =
            GetDoubleAttribute("send-to-processor", &node, style, 1.0, context.doubleConstants, 1e300) > 0.0;
    // 128 notes and the curve make 129 parameters; the table needs one more.
    if (GetParamCount() < (sendToProcessor ? 130u : 129u))
        THROW_TARVEL_EXCEPTION("Note curve editor - Wrong number of parameters");
    if (const IParameterController* curve = ControllerAt(kCurvePosition))
    {
        // A fresh parameter holds no points yet: the editor shows two until the first write.
        NoteCurveBlock stored;
        // stored is a trial copy: block is replaced only if both length and count pass, so bad
        // data leaves the default curve.
        if (stored.Unpack(GetParameterData(*curve)) && stored.count <= std::min(NoteCurveBlock::kMaxPoints, maxPoints))
            block = stored;
        else
            TLOG("preset", CLog::Error, "Note curve editor : corrupted preset data");
    }
}

// A false result does not always mean that the curve is unchanged. A wrong length or too many
// points drops the data, but a count of 0 or 1 is raised to 2 and the block is still taken.
bool NoteCurveEditor::ConsumeGuiData(std::span<const uint8_t> bytes)
{
    NoteCurveBlock received;
    const bool read = received.Unpack(bytes);
    const int limit = std::min(NoteCurveBlock::kMaxPoints, std::max(maxPoints, 2));
    if (!read || received.count > limit)
    {
        // Copying such a block would read past the points the editor has: the curve stays.
        TLOG("preset", CLog::Error, "Note curve editor : corrupted preset data");
        return false;
    }
    bool intact = true;
    if (received.count <= 1)
    {
        TLOG("preset", CLog::Error, "Note curve editor : corrupted preset data");
        received.count = 2;
        intact = false;
    }
    // block is set before the rebuild because the getters read from it. With no points and no
    // reference height yet, the data just waits in block.
    block = received;
    if (!points.empty() || referenceHeight > 0)
        RebuildPoints(false);
    return intact;
}

int NoteCurveEditor::GetNumPoints()
{
    // An empty block reports 2, the fewest points that form a curve, and the upper bound keeps
    // indices inside the arrays.
    return std::clamp<int>(block.count, 2, NoteCurveBlock::kMaxPoints);
}

float NoteCurveEditor::GetPointX(int i)
{
    return i >= 0 && i < NoteCurveBlock::kMaxPoints ? block.x[static_cast<size_t>(i)] : 0.0f;
}

float NoteCurveEditor::GetPointY(int i)
{
    return i >= 0 && i < NoteCurveBlock::kMaxPoints ? block.y[static_cast<size_t>(i)] : 0.0f;
}

float NoteCurveEditor::GetSegmentTension(int i)
{
    // 32 points have 31 segments, so the last valid index is 30. The block stores curvature while
    // the editor works with tension; SendFrom converts back with the same maxTension.
    const float c = i >= 0 && i < NoteCurveBlock::kMaxPoints - 1 ? block.curvature[static_cast<size_t>(i)] : 0.0f;
    return TensionOfCurvature(c, maxTension);
}

float NoteCurveEditor::PixelToX(int px, int)
{
    return getWidth() > 0 ? static_cast<float>(px) / static_cast<float>(getWidth()) : 0.0f;
}

// The usable height is reduced by the point size, half at each end, so a point at 0 or 1 stays
// fully visible. With height 216 and point size 16, py = 58 gives (58 - 8) / 200 = 0.25. The
// result is not clamped.
float NoteCurveEditor::PixelToY(int py)
{
    const int p = GetPointSize();
    const int span = getHeight() - p;
    return span != 0 ? static_cast<float>(py - p / 2) / static_cast<float>(span) : 0.0f;
}

int NoteCurveEditor::XToPixel(int i)
{
    if (i < 0 || i >= numPoints || i >= static_cast<int>(x.size()))
        return 0;
    return static_cast<int>(static_cast<float>(getWidth()) * x[static_cast<size_t>(i)]);
}

int NoteCurveEditor::YToPixel(int i)
{
    if (i < 0 || i >= numPoints || i >= static_cast<int>(y.size()))
        return 0;
    // Inverse of PixelToY: 0.25 gives 8 + 200 * 0.25 = 58. Fractions are cut off.
    const int p = GetPointSize();
    return static_cast<int>(static_cast<float>(p / 2) +
                            static_cast<float>(getHeight() - p) * y[static_cast<size_t>(i)]);
}

void NoteCurveEditor::NotifyPointMoved(int i)
{
    if (i < 0 || i >= numPoints)
        return;
    // Point i ends segment i - 1 and starts segment i, so the update begins one to the left,
    // except at point 0.
    UpdateSegmentsFrom(std::max(i - 1, 0));
    EmitPointMoved(i);
}

void NoteCurveEditor::OnPointDragged(DraggablePoint* point, int index, juce::Point<int> centre,
                                     const juce::MouseEvent& e)
{
    // The base handles the drag first, so that SendFrom packs the state it leaves.
    IMultiPointEnvelopeEditor::OnPointDragged(point, index, centre, e);
    SendFrom(0);
}

// The index is ignored: the curve is a single parameter value, so it is written whole each time.
void NoteCurveEditor::SendFrom(int)
{
    NoteCurveBlock out;
    out.count = numPoints;
    for (int i = 0; i < std::min(numPoints, NoteCurveBlock::kMaxPoints); ++i)
    {
        const size_t u = static_cast<size_t>(i);
        out.x[u] = x[u];
        out.y[u] = y[u];
    }
    for (int i = 0; i < std::min(numPoints - 1, NoteCurveBlock::kMaxPoints - 1); ++i)
        out.curvature[static_cast<size_t>(i)] = CurvatureOfTension(tension[static_cast<size_t>(i)], maxTension);
    if (IParameterController* curve = ControllerAt(kCurvePosition))
    {
        const std::vector<uint8_t> bytes = out.Pack();
        // The length is passed explicitly because the packed bytes can contain zeros, which would
        // end a plain C string.
        curve->SetValueText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), false);
    }
    if (numPoints < 2 || !sendToProcessor)
        return;
    std::array<float, kNotes> table{};
    ComputeNoteTable(table);
    if (IParameterController* target = ControllerAt(kTablePosition))
    {
        std::vector<uint8_t> bytes(kNotes * 4, 0);
        for (size_t i = 0; i < table.size(); ++i)
            PutWord(bytes, 4 * i, std::bit_cast<uint32_t>(table[i]));
        target->SetValueText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), false);
    }
}

// Samples the drawn curve in pixels, using the positions of the point components, and turns each
// height into a level. Points must be in ascending x, since the search only moves forward.
void NoteCurveEditor::ComputeNoteTable(std::array<float, kNotes>& table)
{
    const int w = getWidth();
    const int h = getHeight();
    const float b = h > 0 ? 1.0f / static_cast<float>(h) : 0.0f;
    std::vector<juce::Point<float>> at;
    for (int i = 0; i < numPoints; ++i)
        if (const DraggablePoint* point = GetPoint(i))
            at.push_back(point->getPosition().toFloat() + juce::Point<float>(16.0f, 16.0f));
    int passed = -1;
    for (int i = 0; i < kNotes; ++i)
    {
        // Spreads notes 0 to 127 over the full width: at width 254, note 60 falls on pixel 120.
        // The 64-bit product cannot overflow.
        const int d = static_cast<int>(static_cast<int64_t>(w) * i / 127);
        // Advances to the last point at or left of d. Points with equal x are all passed, so the
        // next point lies strictly to the right and the division below is never by zero.
        while (passed + 1 < static_cast<int>(at.size()) &&
               at[static_cast<size_t>(passed + 1)].x <= static_cast<float>(d))
            ++passed;
        // Left of the first point the height stays 0, which gives level 1.
        float height = 0.0f;
        if (passed >= 0 && passed + 1 < static_cast<int>(at.size()))
        {
            const juce::Point<float> a = at[static_cast<size_t>(passed)];
            const juce::Point<float> c = at[static_cast<size_t>(passed) + 1];
            const BendableSegment* segment = GetSegment(passed);
            const float k = segment != nullptr ? segment->curvature : 0.0f;
            const float p = (static_cast<float>(d) - a.x) / (c.x - a.x);
            // Zero curvature needs the straight formula, as the other would divide 0 by 0. From
            // 100 to 200 with k = 2, halfway gives 100 + 100 * 1.718 / 6.389, about 127, instead
            // of 150.
            height = k == 0.0f ? a.y + (c.y - a.y) * p : a.y + (c.y - a.y) * std::expm1(k * p) / std::expm1(k);
        }
        else if (passed >= 0)
            height = at[static_cast<size_t>(passed)].y; // past the last point: its level
        // Pixel y grows downward, so the level is flipped: height 50 of 200 gives 0.75.
        table[static_cast<size_t>(i)] = 1.0f - height * b;
    }
}

void NoteCurveEditor::UpdateViewFromModel(int32_t a)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (a == -1)
        return;
    const auto& entries = GetEntries();
    if (kCurvePosition < entries.size() && entries[kCurvePosition].paramId == a)
    {
        if (const IParameterController* curve = ControllerAt(kCurvePosition))
            ConsumeGuiData(GetParameterData(*curve));
        return;
    }
    // The table is this editor's own output and is not shown, so a change to it needs no redraw.
    if (kTablePosition < entries.size() && entries[kTablePosition].paramId == a)
        return;
    for (size_t e = 0; e < noteParams.size(); ++e)
        if (noteParams[e] == a)
        {
            const IParameterController* note = ControllerAt(e);
            const float v = note != nullptr ? note->GetNormalizedValue() : 0.0f;
            // A value of 0 does not clear a bar that is already lit; it goes on fading.
            if (v == 0.0f)
                return;
            barHeight[e] = static_cast<int32_t>(v) * getHeight();
            // A new hit restarts the fade at 20 ticks. The timer is started only when idle, so
            // frequent notes do not keep delaying its next tick.
            activity[e] = 20;
            if (!isTimerRunning())
                startTimer(kTickMs);
            repaint();
            return;
        }
}

void NoteCurveEditor::timerCallback()
{
    bool any = false;
    for (int32_t& counter : activity)
    {
        if (counter >= 1 && counter <= 20)
            --counter;
        any = any || counter > 0;
    }
    // The repaint below still runs on the last tick, so that bars whose counter has just reached 0
    // disappear.
    if (!any)
        stopTimer();
    RepaintPaintBounds();
}

void NoteCurveEditor::PaintDrawables(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    const juce::Colour half = segmentColour.withAlpha(
        static_cast<juce::uint8>(std::min(255, juce::roundToInt(segmentColour.getAlpha() * 0.5f))));
    const TextDrawable& text = GetTextDrawable();
    const juce::Colour textColour = text.GetColour();
    const juce::Font font = text.GetFont().withHeight(0.05f * fh);
    // One mark every 12 notes, so note 0 is C-2, note 60 is C3 and note 120 is C8. The first has a
    // label but no line, as it lies on the left border.
    for (int k = 0, octave = -2; k <= 120; k += 12, ++octave)
    {
        const float mark = std::floor(fw * static_cast<float>(k) / 127.0f);
        if (k != 0)
        {
            g.setColour(half);
            const float dashes[] = {2.0f, 2.0f};
            g.drawDashedLine(juce::Line<float>(mark, 0.0f, mark, fh), dashes, 2, 1.0f);
        }
        g.setColour(textColour);
        g.setFont(font);
        const int side = static_cast<int>(0.083f * fh);
        g.drawText("C" + juce::String(octave),
                   juce::Rectangle<int>(static_cast<int>(fw * 0.01f + mark), static_cast<int>(0.87f * fh), side, side),
                   juce::Justification::bottomLeft, false);
    }
    for (int j = 0; j < kNotes; ++j)
    {
        const int counter = activity[static_cast<size_t>(j)];
        if (counter <= 0)
            continue;
        // Same mapping as in ComputeNoteTable, so a bar stands at the pixel where its note is
        // sampled.
        const int centre = static_cast<int>(static_cast<int64_t>(w) * j / 127);
        const float o = fh - static_cast<float>(barHeight[static_cast<size_t>(j)]) + 0.5f;
        for (int px = centre - 4; px <= centre + 4; ++px)
        {
            const int k = px - centre;
            // Alpha falls with the square of both distance and age. At the centre a fresh bar has
            // (5 * 20)^2 / 10000 = 1, four pixels away 0.04, and after ten ticks the centre has
            // 0.25.
            const float root = static_cast<float>((5 - std::abs(k)) * counter);
            const juce::Colour colour = segmentColour.withAlpha(NoteCurveEditorAlphaByte(root * root * 0.0001f));
            // A bar height of 0 puts o half a pixel below the editor, so the solid part is
            // skipped.
            if (o < fh)
            {
                g.setColour(colour);
                g.fillRect(juce::Rectangle<float>(static_cast<float>(px), o, 1.0f, fh - o));
            }
            // Above the bar's top the colour fades out towards the upper edge.
            if (o > 0.0f)
            {
                g.setGradientFill(juce::ColourGradient(colour, static_cast<float>(px), o,
                                                       colour.withAlpha(juce::uint8{0}), static_cast<float>(px), 0.0f,
                                                       false));
                g.fillRect(juce::Rectangle<float>(static_cast<float>(px), 0.0f, 1.0f, o));
            }
        }
    }
    // The base paints last, so the curve lies over the grid and the bars.
    IMultiPointEnvelopeEditor::PaintDrawables(g);
}

} // namespace Tarvel::JuceTarvelLib
