/*
 * Turns a block of raw float samples held by a parameter into paths, first for a display and then,
 * in a derived class, for an editor with drawing tools and undo. Loading fixes the number of
 * points, and later updates check the block against it before indexing samples. Model updates
 * rebuild paths in pixel coordinates, and painting only strokes, fills or copies what was
 * prepared. In the editor a press copies the stored curve, drags change that copy or a preview
 * buffer, and the release writes the result back through the parameter and records a snapshot. The
 * sample range touched by the current tool is shared by the tools, the path building and the
 * release.
 */
#include "rest/widgets/curves/CurveViews.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CException.h"
#include "CLog.h"
#include "core/binding/IParameterController.h"
#include "core/binding/IParameterData.h"
#include "core/binding/ParametersAttributes.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TLookAndFeel.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "language/signals/Signals.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

namespace
{

// Transparent pixels kept around what an image holds, so that a scaled or shifted copy samples
// the same neighbours as a copy of the whole image.
constexpr int kCurveViewsDrawnMargin = 4;

// For every band of columns of the image, the rows that hold a pixel that is not transparent
// (with the margin); an empty list for a transparent image.
juce::RectangleList<int> CurveViewsDrawnBands(const juce::Image& image, int bandWidth)
{
    juce::RectangleList<int> drawn;
    const int w = image.getWidth(), h = image.getHeight();
    if (w <= 0 || h <= 0)
        return drawn;
    // Rounded up so that a partial last band counts too: 70 columns in bands of 32 give (70 + 31)
    // / 32 = 3 bands.
    const int bands = (w + bandWidth - 1) / bandWidth;
    // The extremes start inverted, so a band that meets no visible pixel keeps bottom at -1 and is
    // skipped below.
    std::vector<int> top(static_cast<size_t>(bands), h), bottom(static_cast<size_t>(bands), -1);
    std::vector<int> left(static_cast<size_t>(bands), w), right(static_cast<size_t>(bands), -1);
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < h; ++y)
    {
        const juce::uint8* line = data.getLinePointer(y);
        for (int x = 0; x < w; ++x)
        {
            if (reinterpret_cast<const juce::PixelARGB*>(line + x * data.pixelStride)->getAlpha() == 0)
                continue;
            const auto band = static_cast<size_t>(x / bandWidth);
            top[band] = std::min(top[band], y);
            // Rows are visited from top to bottom, so the latest hit is the lowest one and needs
            // no comparison.
            bottom[band] = y;
            left[band] = std::min(left[band], x);
            right[band] = std::max(right[band], x);
        }
    }
    const juce::Rectangle<int> whole = image.getBounds();
    // The margin makes neighbouring bands overlap, but RectangleList::add clips a new rectangle
    // against those already listed. No pixel therefore lies in two rectangles, which matters
    // because drawing a translucent pixel twice would darken or brighten it.
    for (size_t band = 0; band < top.size(); ++band)
        if (bottom[band] >= 0)
            drawn.add(juce::Rectangle<int>::leftTopRightBottom(left[band], top[band], right[band] + 1, bottom[band] + 1)
                          .expanded(kCurveViewsDrawnMargin)
                          .getIntersection(whole));
    drawn.consolidate();
    return drawn;
}

std::vector<int32_t> IdsOf(const CurveParamList& params)
{
    std::vector<int32_t> ids;
    for (const auto& [id, name] : params)
        ids.push_back(id);
    return ids;
}

// Halves move away from zero: 63.5 gives 64 and -2.5 gives -3.
int RoundHalfAway(float value)
{
    return static_cast<int>(std::lround(value));
}

// Shrinks each channel's distance from 255 to about 71 percent, cutting off the fraction: 0
// becomes 72 and 255 stays 255. Alpha is left alone.
juce::Colour Lighter(juce::Colour colour)
{
    const auto lift = [](juce::uint8 c) {
        return static_cast<juce::uint8>(static_cast<int>(255.0f - (255.0f - static_cast<float>(c)) * 0.71428573f));
    };
    return juce::Colour::fromRGBA(lift(colour.getRed()), lift(colour.getGreen()), lift(colour.getBlue()),
                                  colour.getAlpha());
}

// An absent attribute, text without a leading number and a number outside the float range all give
// the fallback. Text after a leading number is ignored by std::stof, so "0.5x" reads as 0.5.
float ReadDecimal(const XmlNode& node, const XmlNode* style, const char* name, float fallback)
{
    const XmlAttribute* attribute = GetAttribute(name, &node, style);
    if (attribute == nullptr)
        return fallback;
    try
    {
        return std::stof(std::string(ValueOf(*attribute)));
    }
    catch (const std::exception&)
    {
        return fallback;
    }
}

} // namespace

// Pairs ids with role names by position. An id without a name gets an empty role, which the view's
// constructor logs and ignores. When the list is empty, a single id other than -1 is taken as the
// curve itself. The partition is stable, so the remaining roles keep their order.
CurveParamList CurveParamsFrom(const DeclarativeUI::ParametersAttributes& attributes)
{
    CurveParamList params;
    for (size_t i = 0; i < attributes.paramIds.size(); ++i)
        params.emplace_back(attributes.paramIds[i], i < attributes.paramNames.size() ? attributes.paramNames[i] : "");
    if (params.empty() && attributes.paramId != -1)
        params.emplace_back(attributes.paramId, "Curve");
    // The curve first: edits are written to the main parameter.
    std::stable_partition(params.begin(), params.end(), [](const auto& p) { return p.second == "Curve"; });
    return params;
}

// ---- CurveSmallView ----------------------------------------------------------------------------

CurveSmallView::CurveSmallView(const std::string& name, const CurveParamList& params, juce::Colour colour,
                               DeclarativeUI::IParameterControllerGenerator* generator)
    : SmartComponent(name)
    , IViewControlled(generator, IdsOf(params), this)
    , m_curveColour(colour)
    , m_lightColour(Lighter(colour))
{
    // Roles are matched by exact text, and a role given twice keeps the last id. Elsewhere in the
    // class an id of -1 means that the role is absent.
    for (const auto& [id, role] : params)
    {
        if (role == "Curve")
            m_curveParamId = id;
        else if (role == "Tracking")
            m_trackingParamId = id;
        else if (role == "Remanence")
            m_remanenceParamId = id;
        else if (role == "Quantization")
            m_quantizationParamId = id;
        else if (role == "Active")
            m_activeParamId = id;
        else
            DeclarativeUI::SignalsDetail::LogLocated("parameters", CLog::Error, __FILE__, __LINE__, __func__,
                                                     "Invalid param name for curve view");
    }
}

std::unique_ptr<CurveSmallView> CurveSmallView::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                       DeclarativeUI::SShared& context)
{
    const juce::Colour colour = TColour::GetColourAttributeOrDefault("color", &node, context.GetNodeStyle(&node),
                                                                     juce::Colour(0xFFFFFFFFu), context);
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, title, context, "param");
    return std::make_unique<CurveSmallView>(title, CurveParamsFrom(params), colour,
                                            context.parameterControllerGenerator);
}

// Prefers the controller's binary data and falls back to the bytes of its text value, the form in
// which WriteCurve hands samples over. The span owns nothing, so copy from it before the parameter
// can change. An absent role gives an empty span.
std::span<const uint8_t> CurveSmallView::BlockOf(int32_t id)
{
    if (id == -1)
        return {};
    IParameterController& controller = GetParameterController(id);
    if (std::span<const uint8_t> data = GetParameterData(controller); !data.empty())
        return data;
    const std::string_view text = controller.GetTextValue();
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

float CurveSmallView::ValueOf(int32_t id)
{
    return id == -1 ? 0.0f : GetParameterController(id).GetNormalizedValue();
}

// Copies the bytes with memcpy because the block carries no promise of float alignment. An
// incomplete last sample is dropped: 10 bytes give 2 samples.
std::vector<float> CurveSmallView::ReadCurve()
{
    const std::span<const uint8_t> block = BlockOf(m_curveParamId);
    std::vector<float> samples(block.size() / 4);
    if (!samples.empty())
        std::memcpy(samples.data(), block.data(), samples.size() * 4);
    return samples;
}

// Maps a sample to a row, with 1 at the top and -1 at the bottom. At height 100, 0.5 gives 25 and
// 0 gives 50; values beyond the range stick to the nearer edge.
int CurveSmallView::YOf(float value) const
{
    const int h = getHeight();
    const float y = (1.0f - value) * static_cast<float>(h) * 0.5f;
    // Compared before converting: a NaN or a huge sample must not reach the int conversion.
    if (!(y >= 1.0f))
        return 0;
    if (y > static_cast<float>(h))
        return h;
    return static_cast<int>(y);
}

// Holds one sample over each quantisation step by moving an index back to the step's start. With
// 16 steps x is 48 / 16 = 3, so index 7 becomes 7 / 3 * 3 = 6. With 0 steps x is 1 and the index
// is unchanged.
int CurveSmallView::QuantisedIndex(int i) const
{
    const float x = m_quantizationSteps != 0 ? 48.0f / static_cast<float>(m_quantizationSteps) : 1.0f;
    const int d = std::max(static_cast<int>(x), 1);
    return static_cast<int>(static_cast<float>(i / d) * x);
}

// Fades linearly from opaque at age 0 to transparent at age 100; age 20 gives 255 - 51 = 204.
juce::uint8 CurveSmallView::AgeAlpha(int age)
{
    const float a = static_cast<float>(age) * 0.01f;
    if (a >= 1.0f)
        return 0;
    if (a <= 0.0f)
        return 255;
    return static_cast<juce::uint8>(std::lround(255.0f - static_cast<float>(age) * 2.55f));
}

// The curve role is required and its absence throws; the other roles are optional. The point count
// taken here is what later validity checks compare with, so a block that changes length afterwards
// is refused until this runs again.
void CurveSmallView::UpdateAfterChildrenLoading()
{
    if (m_curveParamId == -1)
        throw CException("Not curve param id for curve-small-view " + getName().toStdString(), "CurveSmallView", 80);
    m_pointCount = static_cast<int>(BlockOf(m_curveParamId).size() / 4);
    // Used as (x + 1) * half span, this takes -1 ... 1 to 0 ... count - 1. For 128 points it is
    // 63.5, so x = 1 gives index 127.
    m_halfSpan = static_cast<float>(m_pointCount - 1) * 0.5f;
    // One depth step per 128 bytes: a block of 2560 bytes gives a depth of 20, the number of
    // values UpdateRemanence reads for each voice.
    if (m_remanenceParamId != -1)
        m_remanenceDepth = static_cast<int>(static_cast<double>(BlockOf(m_remanenceParamId).size()) * 0.0078125);
    if (m_trackingParamId != -1)
    {
        m_trackingAges.assign(static_cast<size_t>(std::max(m_pointCount, 0)), 0);
        m_trackingPosition = 0;
    }
    // Dots and strokes are sized for this height and later scaled by the current height divided by
    // it.
    m_referenceHeight = getHeight();
}

// Call before indexing samples by the point count. Success means at least one complete sample and
// exactly the count found at load, so element 0 exists and the loops up to that count stay inside
// the copied curve.
bool CurveSmallView::IsCurveParamDataValid()
{
    if (m_curveParamId == -1)
        return false;
    const std::span<const uint8_t> block = BlockOf(m_curveParamId);
    if (block.empty())
    {
        DeclarativeUI::SignalsDetail::LogLocated("parameters", CLog::Error, __FILE__, __LINE__, __func__,
                                                 "Data not found for parameter");
        return false;
    }
    if (block.size() < 4 || static_cast<int>(block.size() / 4) != m_pointCount)
    {
        DeclarativeUI::SignalsDetail::LogLocated("parameters", CLog::Error, __FILE__, __LINE__, __func__,
                                                 "Data number incorrect" +
                                                     GetParameterController(m_curveParamId).GetParameterName());
        return false;
    }
    return true;
}

void CurveSmallView::UpdateQuantization()
{
    if (m_quantizationParamId == -1)
        return;
    // Value index 1 selects 16 steps and index 7 selects 2. Index 0 or one outside the table
    // switches quantisation off. The non-zero entries divide 48 evenly, so QuantisedIndex lands on
    // whole samples.
    static constexpr int kSteps[] = {0, 16, 12, 8, 6, 4, 3, 2};
    const int index = GetParameterController(m_quantizationParamId).GetValueIndex();
    m_quantizationSteps = index >= 1 && index <= 7 ? kSteps[index] : 0;
}

void CurveSmallView::UpdateViewFromModel(int32_t)
{
    // Must come before any path is built, since QuantisedIndex reads the step count set here.
    UpdateQuantization();
    m_curvePath.clear();
    if (!IsCurveParamDataValid())
        return;
    const std::vector<float> v = ReadCurve();
    const int n = static_cast<int>(v.size());
    m_curvePath.startNewSubPath(0.0f, static_cast<float>(YOf(v[0])));
    for (int i = 0; i < n; ++i)
        m_curvePath.lineTo(static_cast<float>(i),
                           static_cast<float>(YOf(v[static_cast<size_t>(std::min(QuantisedIndex(i), n - 1))])));
    // The path is built with sample indices as x and pixel rows as y, so only x is stretched. With
    // 128 samples over 256 pixels, sample 127 ends at x = 254.
    m_curvePath.applyTransform(
        juce::AffineTransform::scale(static_cast<float>(getWidth()) / static_cast<float>(n), 1.0f));
    UpdateRemanence();
    UpdateTrackingGradient();
    RepaintPaintBounds();
}

// Reads the block as consecutive voices of equal depth. A voice's first value is the curve index
// of its dot, and the following values extend its trail. Segment l of every voice goes into path
// l, so segments of equal rank share one alpha when painted.
void CurveSmallView::UpdateRemanence()
{
    if (m_remanenceParamId == -1)
        return;
    // Cleared before the early returns below, so an unusable block leaves no old trails or dots on
    // screen.
    for (juce::Path& path : m_remanencePaths)
        path.clear();
    m_dotsPath.clear();
    m_dotCentres.clear();
    if (m_remanenceDepth == 0)
        return;
    const std::span<const uint8_t> block = BlockOf(m_remanenceParamId);
    if (block.empty())
    {
        DeclarativeUI::SignalsDetail::LogLocated("parameters", CLog::Error, __FILE__, __LINE__, __func__,
                                                 "Data not found for parameter");
        return;
    }
    std::vector<float> r(block.size() / 4);
    std::memcpy(r.data(), block.data(), r.size() * 4);
    const std::vector<float> curve = ReadCurve();
    const int n = m_pointCount;
    if (n <= 0 || static_cast<int>(curve.size()) != n)
        return;
    m_remanencePaths.resize(static_cast<size_t>(m_remanenceDepth));
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float m = m_referenceHeight > 0 ? h / static_cast<float>(m_referenceHeight) : 1.0f;
    // Takes the height from the quantised curve, so dots and trails lie on the line that is drawn.
    const auto y = [&](int index) {
        return static_cast<float>(
            std::min(YOf(curve[static_cast<size_t>(std::min(QuantisedIndex(index), n - 1))]), getHeight()));
    };
    const auto inCurve = [n](int index) { return index >= 0 && index < n; };
    for (int j = 0; j < kVoices; ++j)
    {
        // With a depth of 20, voice 2 starts at value 40.
        const size_t base = static_cast<size_t>(j) * static_cast<size_t>(m_remanenceDepth);
        // A block from a preset may be shorter than the voices it should hold.
        if (base >= r.size())
            break;
        // The conversion truncates, so a first value of 0.6 also counts as 0 and the voice is left
        // out.
        int k = static_cast<int>(r[base]);
        if (k == 0 || k == -1)
            continue;
        // Indices outside the curve come from another curve's length: the voice is skipped.
        if (!inCurve(k))
            continue;
        // Dots are placed in pixels at once, because a horizontal scale applied afterwards would
        // turn the circles into ellipses. The trails below stay in sample indices until the final
        // transform.
        m_dotsPath.addEllipse(static_cast<float>(k) * w / static_cast<float>(n) - 8.0f * m, y(k) - 8.0f * m, 16.0f * m,
                              16.0f * m);
        m_dotCentres.emplace_back(static_cast<float>(k) * w / static_cast<float>(n), y(k));
        m_dotDiameter = 16.0f * m;
        for (int l = 1; l < m_remanenceDepth && base + static_cast<size_t>(l) < r.size(); ++l)
        {
            // The first index outside the curve ends this voice's trail; segments already added
            // remain.
            const int next = static_cast<int>(r[base + static_cast<size_t>(l)]);
            if (!inCurve(next))
                break;
            juce::Path& path = m_remanencePaths[static_cast<size_t>(l)];
            // A higher next index is treated as a jump, so no line is drawn back across the curve.
            // Otherwise the segment follows the curve sample by sample: from 10 to 7 it visits 10,
            // 9, 8 and 7.
            if (next > k)
                path.startNewSubPath(static_cast<float>(next), y(next));
            else
            {
                path.startNewSubPath(static_cast<float>(k), y(k));
                for (int index = k; index >= next; --index)
                    path.lineTo(static_cast<float>(index), y(index));
            }
            k = next;
        }
    }
    for (juce::Path& path : m_remanencePaths)
        path.applyTransform(juce::AffineTransform::scale(w / static_cast<float>(n), 1.0f));
}

// Keeps one age per sample. A call makes every sample older by one, up to 100, then sets those
// passed since the previous position back to 0. The fade therefore advances with calls, not with
// time.
void CurveSmallView::UpdateTrackingAges()
{
    if (m_trackingParamId == -1 || m_trackingAges.empty())
        return;
    for (int& age : m_trackingAges)
        age = std::min(age + 1, 100);
    // The direction is encoded as an offset of 100 on a position in -1 ... 1. A value of 100.5
    // means position 0.5 moving right, and -100.5 means -0.5 moving left. Values from -50 to 50
    // carry no direction.
    float t = ValueOf(m_trackingParamId);
    if (t > 50.0f)
    {
        m_trackingDirection = 1;
        t -= 100.0f;
    }
    else if (t < -50.0f)
    {
        m_trackingDirection = -1;
        t += 100.0f;
    }
    else
        m_trackingDirection = 0;
    const int n = static_cast<int>(m_trackingAges.size());
    // A value between -50 and 50 but outside -1 ... 1 would put the position off the curve.
    const int p = std::clamp(RoundHalfAway((t + 1.0f) * m_halfSpan), 0, n - 1);
    const int q = std::clamp(m_trackingPosition, 0, n - 1);
    // Both ends are inclusive and clipped to the curve; a range whose start lies after its end
    // resets nothing.
    const auto reset = [&](int from, int to) {
        for (int i = std::max(from, 0); i <= std::min(to, n - 1); ++i)
            m_trackingAges[static_cast<size_t>(i)] = 0;
    };
    // Without a direction the whole curve is kept fresh, so no fade shows.
    if (m_trackingDirection == 0)
        reset(0, n - 1);
    else if (p == q)
        reset(q, q);
    else if (p > q)
    {
        if (m_trackingDirection == 1)
            reset(q, p);
        else
        {
            // Moving left yet ending further right means the position wrapped past the start. With
            // 128 samples, going from 5 to 120 resets 0 ... 4 and 120 ... 127.
            reset(0, q - 1);
            reset(p, n - 1);
        }
    }
    else
    {
        if (m_trackingDirection == -1)
            reset(p, q);
        else
        {
            // The mirrored wrap past the end: moving right from 120 to 5 resets 120 ... 127 and 0
            // ... 4.
            reset(q, n - 1);
            reset(0, p - 1);
        }
    }
    m_trackingPosition = p;
}

// Converts the ages into a horizontal gradient that strokes the curve path. While the active value
// is 0 or less it returns before the ages are advanced, so the fade stands still when hidden.
void CurveSmallView::UpdateTrackingGradient()
{
    if (m_trackingParamId == -1)
        return;
    if (m_activeParamId != -1)
    {
        m_showTracking = ValueOf(m_activeParamId) > 0.0f;
        if (!m_showTracking)
            return;
    }
    UpdateTrackingAges();
    const float w = static_cast<float>(getWidth());
    const int n = static_cast<int>(m_trackingAges.size());
    if (n == 0)
        return;
    const auto age = [&](int i) { return m_trackingAges[static_cast<size_t>(i)]; };
    const auto colourOf = [&](int a) { return m_curveColour.withAlpha(AgeAlpha(a)); };
    const auto at = [n](int i) { return static_cast<double>(i) / static_cast<double>(n); };
    m_trackingGradient = juce::ColourGradient(colourOf(age(0)), 0.0f, 0.0f, colourOf(age(n - 1)), w, 0.0f, false);
    // Moving right, the tail lies to the left of the position, so ages fall from left to right up
    // to it. Stops are added where a fall begins, after more than ten samples within it, and on
    // both sides of a rise, instead of at every sample.
    if (m_trackingDirection == 1)
    {
        int c = 0;
        bool falling = false;
        for (int i = 0; i <= n - 2; ++i)
        {
            if (!falling && age(i + 1) < age(i))
            {
                m_trackingGradient.addColour(at(i), colourOf(age(i)));
                falling = true;
                c = 0;
            }
            else if (c > 10 && age(i + 1) < age(i))
            {
                m_trackingGradient.addColour(at(i), colourOf(age(i + 1)));
                c = 0;
            }
            if (age(i + 1) > age(i))
            {
                // Two stops on neighbouring samples make a hard edge at the position. If the ages
                // are 0 and then 100, alpha drops from 255 to 0 within one sample.
                m_trackingGradient.addColour(at(i), colourOf(age(i)));
                m_trackingGradient.addColour(at(i + 1), colourOf(age(i + 1)));
                c = 0;
                falling = false;
            }
            ++c;
        }
    }
    else if (m_trackingDirection == -1)
    {
        int c = 0;
        bool falling = false;
        // The same scan from right to left, because the tail of a leftward movement lies to the
        // right of the position.
        for (int i = n - 2; i >= 0; --i)
        {
            if (!falling && age(i) < age(i + 1))
            {
                m_trackingGradient.addColour(at(i + 1), colourOf(age(i + 1)));
                falling = true;
                c = 0;
            }
            else if (c > 10 && age(i) < age(i + 1))
            {
                m_trackingGradient.addColour(at(i + 1), colourOf(age(i)));
                c = 0;
            }
            if (age(i + 1) < age(i))
            {
                m_trackingGradient.addColour(at(i + 1), colourOf(age(i + 1)));
                m_trackingGradient.addColour(at(i), colourOf(age(i)));
                c = 0;
                falling = false;
            }
            ++c;
        }
    }
    else
        m_trackingGradient = juce::ColourGradient(m_curveColour, 0.0f, 0.0f, m_curveColour, w, 0.0f, false);
}

void CurveSmallView::PaintDrawables(juce::Graphics& g)
{
    // Path 0 stays empty because segments start at 1, yet it still uses up the first alpha. The
    // first visible segments are drawn at 204 and the next at 163, each step being 0.8 of the one
    // before.
    if (m_remanenceParamId != -1)
    {
        int alpha = 255;
        const juce::PathStrokeType stroke(1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
        for (const juce::Path& path : m_remanencePaths)
        {
            g.setColour(m_lightColour.withAlpha(static_cast<juce::uint8>(alpha)));
            g.strokePath(path, stroke);
            alpha = std::min(static_cast<int>(std::lround(alpha * 0.8f)), 255);
        }
    }
    if (m_trackingParamId == -1)
    {
        g.setColour(m_curveColour);
        g.strokePath(m_curvePath, juce::PathStrokeType(1.0f));
        return;
    }
    // Hiding the tracking hides the curve line as well; only the trails painted above remain.
    if (!m_showTracking)
        return;
    g.setGradientFill(m_trackingGradient);
    g.strokePath(m_curvePath, juce::PathStrokeType(1.0f));
}

// ---- CurveEditor -------------------------------------------------------------------------------

CurveEditor::CurveEditor(const std::string& name, const CurveParamList& params, juce::Colour colour, float glowSize,
                         float alphaValue, DeclarativeUI::IParameterControllerGenerator* generator)
    : CurveSmallView(name, params, colour, generator)
    , IDrawableComponent(true)
    , m_glowSize(glowSize)
    , m_alphaValue(alphaValue)
{
    // The mode is stored without a range check; ApplyTool and Release deal with numbers that are
    // no known tool.
    RegisterSlot<void(int)>("SetActive", [this](int mode) { m_toolMode = mode; });
    RegisterSlot<void()>("Undo", [this] { Undo(); });
    RegisterSlot<void()>("Redo", [this] { Redo(); });
}

std::unique_ptr<CurveEditor> CurveEditor::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                 DeclarativeUI::SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, title, context, "param");
    const juce::Colour colour =
        TColour::GetColourAttributeOrDefault("color", &node, style, juce::Colour(0xFFFFFFFFu), context);
    return std::make_unique<CurveEditor>(
        title, CurveParamsFrom(params), colour, ReadDecimal(node, style, "glow-size", 1.0f),
        ReadDecimal(node, style, "alpha-value", 1.0f), context.parameterControllerGenerator);
}

// Converts to -1 ... 1 on both axes with y pointing up. In an area of 200 by 100, pixel (50, 25)
// becomes (-0.5, 0.5). Positions outside are clamped, and an empty area counts as one pixel to
// avoid dividing by zero.
juce::Point<float> CurveEditor::ToCurve(juce::Point<float> pixel) const
{
    const float w = static_cast<float>(std::max(getWidth(), 1));
    const float h = static_cast<float>(std::max(getHeight(), 1));
    return {std::clamp(2.0f * pixel.x / w - 1.0f, -1.0f, 1.0f), std::clamp(1.0f - 2.0f * pixel.y / h, -1.0f, 1.0f)};
}

// With 128 points, x = 0 gives 63.5 and so index 64. A range collapsed to x = 0 therefore sits on
// that sample. The result is not limited to the curve, so callers clamp it.
int CurveEditor::IndexOf(float curveX) const
{
    return RoundHalfAway((curveX + 1.0f) * m_halfSpan);
}

// Reads the stored curve again when the copy does not have the expected length, for instance after
// Release has cleared it.
std::vector<float>& CurveEditor::Working()
{
    if (static_cast<int>(m_working.size()) != m_pointCount)
        m_working = ReadCurve();
    return m_working;
}

// Passes the raw float bytes as a text view with an explicit length, since zero bytes may occur
// among them.
void CurveEditor::WriteCurve(const std::vector<float>& samples, bool notify)
{
    SetMainParamFromText(std::string_view(reinterpret_cast<const char*>(samples.data()), samples.size() * 4), notify);
}

void CurveEditor::UpdateAfterChildrenLoading()
{
    CurveSmallView::UpdateAfterChildrenLoading();
    m_childrenLoaded = true;
}

void CurveEditor::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    // Layout can run before loading has fixed the point count and half span, and the paths need
    // both.
    if (!m_childrenLoaded)
        return;
    UpdateQuantization();
    // The trails and paths hold pixel coordinates, so a new size makes them out of date.
    UpdateRemanence();
    RebuildPaths();
}

void CurveEditor::mouseDown(const juce::MouseEvent& e)
{
    Press(e.position);
    SmartComponent::mouseDown(e);
}

void CurveEditor::mouseDrag(const juce::MouseEvent& e)
{
    Drag(e.position);
    SmartComponent::mouseDrag(e);
}

void CurveEditor::mouseUp(const juce::MouseEvent& e)
{
    Release(e.position);
    SmartComponent::mouseUp(e);
}

void CurveEditor::Press(juce::Point<float> pixel)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const juce::Point<float> p = ToCurve(pixel);
    m_lastPoint = m_pressPoint = p;
    // Release leaves the mode at Curvature after an exponential stroke; a new press starts another
    // exponential one.
    if (m_toolMode == Curvature)
        m_toolMode = Exponential;
    // The tools work on a copy of the stored curve, written back through the parameter.
    m_working = ReadCurve();
    if (m_curveParamId != -1)
        GetParameterController(m_curveParamId).BeginGesture();
}

void CurveEditor::Drag(juce::Point<float> pixel)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!drawingEnabled || !IsCurveParamDataValid())
        return;
    const juce::Point<float> p = ToCurve(pixel);
    // Orders press and current point from left to right, so a drag to the left works too. Whole
    // points are swapped, which keeps each y with its own x.
    m_rangeStart = m_pressPoint;
    m_rangeEnd = p;
    if (!(m_pressPoint.x <= p.x))
        std::swap(m_rangeStart, m_rangeEnd);
    // The tool runs before the view update because the paths are built from the working copy and
    // the tool buffer it fills.
    ApplyTool(p);
    UpdateViewFromModel(-1);
    repaint();
}

// Pencil and Flatten draw straight into the working copy and collapse the range, so nothing is
// later taken from the buffer. The other tools fill the buffer between s and e and leave the
// samples alone, which lets each drag recompute the shape from the press point.
void CurveEditor::ApplyTool(juce::Point<float> p)
{
    std::vector<float>& data = Working();
    m_toolBuffer.resize(data.size());
    const int last = static_cast<int>(data.size()) - 1;
    const int s = std::clamp(IndexOf(m_rangeStart.x), 0, std::max(last, 0));
    const int e = std::clamp(IndexOf(m_rangeEnd.x), 0, std::max(last, 0));
    const float y = p.y;
    const auto buffer = [this](int i) -> float& { return m_toolBuffer[static_cast<size_t>(i)]; };
    switch (m_toolMode)
    {
    case Pencil:
        m_rangeStart.x = m_rangeEnd.x = 0.0f;
        // Joins the previous mouse position to the current one, so a fast movement leaves no
        // untouched samples between two events.
        DrawLine(data, m_lastPoint, p);
        m_lastPoint = p;
        WriteCurve(data, false);
        // Keeps UpdateViewFromModel from taking a snapshot at every drag; Release records the
        // finished stroke.
        m_drawingFreehand = true;
        break;
    case Line:
        m_toolActive = true;
        DrawLine(m_toolBuffer, m_rangeStart, m_rangeEnd);
        break;
    case Exponential:
        m_toolActive = true;
        DrawExponential(y);
        break;
    case Sine:
    {
        m_toolActive = true;
        if (e < s)
            break;
        // One full period over the range, with the pointer height as amplitude. From 10 to 50 the
        // step is about 0.157, so index 20 reaches the peak, y. A range of one sample uses step 0
        // instead of dividing by zero.
        const float step = e > s ? 6.2831855f / static_cast<float>(e - s) : 0.0f;
        float phase = 0.0f;
        for (int i = s; i <= e; ++i, phase += step)
            buffer(i) = std::sin(phase) * y;
        break;
    }
    case Noise:
        m_toolActive = true;
        for (int i = s; i <= e; ++i)
        {
            // The signed seed times 1e-10 lies within about -0.215 ... 0.215 and is scaled by y.
            // Noise is added to the unchanged working sample, so it does not pile up over drags,
            // though each drag draws new values.
            buffer(i) = data[static_cast<size_t>(i)] + static_cast<float>(m_noiseSeed) * 1e-10f * y;
            // Unsigned arithmetic wraps where signed overflow would be undefined.
            m_noiseSeed = static_cast<int32_t>(static_cast<uint32_t>(m_noiseSeed) * 196314165u + 907633515u);
        }
        break;
    case Square:
    {
        m_toolActive = true;
        const float d = static_cast<float>(e - s);
        // The first half gets -y and the second y: from 10 to 20, samples 10 ... 14 are negative
        // and 15 ... 20 positive.
        for (int i = s; i <= e; ++i)
            buffer(i) = static_cast<float>(s) + d * 0.5f <= static_cast<float>(i) ? y : -y;
        break;
    }
    case Flatten:
        m_rangeStart.x = m_rangeEnd.x = 0.0f;
        // Sets the samples between the last and the current position to 0 in the working copy;
        // they reach the parameter at Release.
        DrawLine(data, {m_lastPoint.x, 0.0f}, {p.x, 0.0f});
        m_lastPoint = p;
        break;
    case Curvature:
    {
        m_rangeStart.x = m_savedRange.first;
        m_rangeEnd.x = m_savedRange.second;
        // Takes the pointer height from -1 ... 1 to a steepness of 0 ... 25, with 12.5 in the
        // middle. Zero is replaced because DrawExponential divides by 1 - exp(-k), which would
        // then be 0.
        float k = (y + 1.0f) * 12.5f;
        if (!(k > 0.0f))
            k = 0.001f;
        m_curvature = k;
        DrawExponential(m_savedEndPoint.y);
        break;
    }
    default:
        // An unknown tool draws nothing, and its release commits nothing.
        break;
    }
}

// Writes a straight line over the samples between two points, both ends included. With a half span
// of 50, a line from (-1, 0) to (0, 1) covers indices 0 ... 50 in steps of 0.02, so index 25 gets
// 0.5. Points with equal x draw nothing, which also avoids a zero divisor.
void CurveEditor::DrawLine(std::vector<float>& target, juce::Point<float> from, juce::Point<float> to) const
{
    if (from.x == to.x || target.empty())
        return;
    const juce::Point<float> a = from.x < to.x ? from : to;
    const juce::Point<float> b = from.x < to.x ? to : from;
    const float f = (a.x + 1.0f) * m_halfSpan;
    const float g = (b.x + 1.0f) * m_halfSpan;
    const float step = (b.y - a.y) / (g - f);
    const int last = static_cast<int>(target.size()) - 1;
    float value = a.y;
    for (int i = std::max(RoundHalfAway(f), 0); i <= std::min(RoundHalfAway(g), last); ++i, value += step)
        target[static_cast<size_t>(i)] = value;
}

// Fills the range with a curve rising from 0 at its start to the end value at its end; dividing by
// norm makes it arrive there for any steepness. With a steepness of 5 the middle sample already
// has about 0.92 of the end value.
void CurveEditor::DrawExponential(float endValue)
{
    const int last = static_cast<int>(m_toolBuffer.size()) - 1;
    if (last < 0)
        return;
    const int s = std::clamp(IndexOf(m_rangeStart.x), 0, last);
    const int e = std::clamp(IndexOf(m_rangeEnd.x), 0, last);
    if (e <= s)
        return;
    const float k = m_curvature;
    const float norm = 1.0f - std::exp(-k);
    for (int i = s; i <= e; ++i)
        m_toolBuffer[static_cast<size_t>(i)] =
            endValue * (1.0f - std::exp(-k * static_cast<float>(i - s) / static_cast<float>(e - s))) / norm;
}

void CurveEditor::Release(juce::Point<float> pixel)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!drawingEnabled || !IsCurveParamDataValid())
        return;
    // Saved before the range is reset below, since the Curvature tool takes its range and end
    // value from here.
    m_savedRange = {m_rangeStart.x, m_rangeEnd.x};
    m_savedEndPoint = ToCurve(pixel);
    std::vector<float>& data = Working();
    const int last = static_cast<int>(data.size()) - 1;
    const int s = std::clamp(IndexOf(m_rangeStart.x), 0, std::max(last, 0));
    const int e = std::clamp(IndexOf(m_rangeEnd.x), 0, std::max(last, 0));
    const bool knownTool = m_toolMode >= Pencil && m_toolMode <= Curvature;
    // Sample s keeps its stored value, as in RebuildPaths, where the tool's part begins at s + 1.
    // A range of 10 ... 20 changes 11 ... 20, and a collapsed range changes nothing.
    if (knownTool && m_toolBuffer.size() == data.size())
        for (int i = s + 1; i <= e; ++i)
            data[static_cast<size_t>(i)] = m_toolBuffer[static_cast<size_t>(i)];
    if (m_toolMode == Exponential)
        m_toolMode = Curvature;
    // Done only after the copy, which needs the range. With it collapsed and the tool inactive,
    // RebuildPaths draws the samples alone.
    m_rangeStart.x = m_rangeEnd.x = 0.0f;
    m_pressPoint = {};
    m_toolActive = false;
    if (knownTool)
        WriteCurve(data, false);
    // Follows the write, because the snapshot is read back from the parameter and not from the
    // working copy.
    PushUndoSnapshot();
    m_drawingFreehand = false;
    m_working.clear();
    if (m_curveParamId != -1)
        GetParameterController(m_curveParamId).EndGesture();
}

// Records the stored curve only if it differs from the newest entry, so repeated updates of an
// unchanged curve add nothing. Earlier redo entries are dropped, and the redo list then holds just
// the new curve.
void CurveEditor::PushUndoSnapshot()
{
    if (!IsCurveParamDataValid())
        return;
    std::vector<float> copy = ReadCurve();
    if (!m_undoHistory.empty() && m_undoHistory.back() == copy)
        return;
    m_undoHistory.push_back(copy);
    m_redoHistory.clear();
    m_redoHistory.push_back(std::move(copy));
}

void CurveEditor::Undo()
{
    // The newest entry is the current state, so a step back needs another one beneath it. With A,
    // B and C recorded, Undo moves C to the redo list and writes B.
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_undoHistory.size() < 2)
        return;
    m_restoringHistory = true;
    std::vector<float> removed = std::move(m_undoHistory.back());
    m_undoHistory.pop_back();
    std::vector<float> data = ReadCurve();
    // A snapshot of another length (the curve changed size) fills no more than what is there.
    std::copy_n(m_undoHistory.back().begin(), std::min(data.size(), m_undoHistory.back().size()), data.begin());
    m_redoHistory.push_back(std::move(removed));
    WriteCurve(data, true);
}

void CurveEditor::Redo()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_redoHistory.empty())
        return;
    m_restoringHistory = true;
    std::vector<float> entry = std::move(m_redoHistory.back());
    m_redoHistory.pop_back();
    std::vector<float> data = ReadCurve();
    std::copy_n(entry.begin(), std::min(data.size(), entry.size()), data.begin());
    // The restored curve becomes the newest undo entry again, so the next Undo steps back from it.
    m_undoHistory.push_back(std::move(entry));
    WriteCurve(data, true);
}

// Replaces the base version and does not update the tracking. Changes that arrive from outside a
// freehand stroke are recorded too, so they can be undone. The restoring flag suppresses one
// snapshot and is then cleared.
void CurveEditor::UpdateViewFromModel(int32_t)
{
    UpdateQuantization();
    if (m_curveParamId != -1)
        RebuildPaths();
    UpdateRemanence();
    if (!m_drawingFreehand && !m_restoringHistory)
        PushUndoSnapshot();
    m_restoringHistory = false;
    repaint();
}

// Draws stored samples up to s, tool samples from s + 1 to e, and stored samples after e. The
// curve path is split around the tool's part, which has its own path and colour, while the area
// path runs through all three without a break.
void CurveEditor::RebuildPaths()
{
    m_curvePath.clear();
    m_areaPath.clear();
    m_toolPath.clear();
    if (!IsCurveParamDataValid())
        return;
    // During a stroke the working copy is what the user sees.
    const std::vector<float> data = m_working.size() == static_cast<size_t>(m_pointCount) ? m_working : ReadCurve();
    const int n = m_pointCount;
    m_toolBuffer.resize(static_cast<size_t>(n));
    const int h = getHeight();
    const float o = static_cast<float>(getWidth()) / static_cast<float>(n);
    const auto q = [&](float v) { return static_cast<float>(std::min(YOf(v), h)); };
    const auto sample = [&](const std::vector<float>& from, int i) {
        // Quantisation applies to the tool buffer as well, so the preview shows the same steps as
        // the stored curve.
        return from[static_cast<size_t>(std::clamp(QuantisedIndex(i), 0, n - 1))];
    };
    const int s = std::clamp(IndexOf(m_rangeStart.x), 0, n - 1);
    const int e = std::clamp(IndexOf(m_rangeEnd.x), 0, n - 1);
    m_curvePath.startNewSubPath(0.0f, q(data[0]));
    // The area starts and ends at half height, the row of value 0, so the fill lies between the
    // curve and that line.
    m_areaPath.startNewSubPath(0.0f, static_cast<float>(h / 2));
    float m = q(data[0]);
    for (int j = 0; j <= s && j < n; ++j)
    {
        m = q(sample(data, j));
        m_curvePath.lineTo(static_cast<float>(j) * o, m);
        m_areaPath.lineTo(static_cast<float>(j) * o, m);
    }
    m_toolPath.startNewSubPath(static_cast<float>(s) * o, m);
    if (m_toolActive || m_toolMode == Curvature)
        for (int i = s + 1; i <= e && i < n; ++i)
        {
            m = q(sample(m_toolBuffer, i));
            m_toolPath.lineTo(static_cast<float>(i) * o, m);
            m_areaPath.lineTo(static_cast<float>(i) * o, m);
        }
    // Starts at the height where the tool's part ended, so the two parts of the line join.
    m_curvePath.startNewSubPath(static_cast<float>(e) * o, m);
    for (int j = e + 1; j < n; ++j)
    {
        m = q(sample(data, j));
        m_curvePath.lineTo(static_cast<float>(j) * o, m);
        m_areaPath.lineTo(static_cast<float>(j) * o, m);
    }
    m_areaPath.lineTo(static_cast<float>(getWidth()), static_cast<float>(h / 2));
}

void CurveEditor::PaintDrawables(juce::Graphics& g)
{
    const float a =
        m_referenceHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(m_referenceHeight) : 1.0f;
    const juce::PathStrokeType wide(6.0f * a, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    // A disabled editor shows just a faint line and fill, without glow, dots or trails.
    if (!isEnabled())
    {
        const juce::Colour faint = m_curveColour.withAlpha(static_cast<juce::uint8>(13));
        g.setColour(faint);
        g.strokePath(m_curvePath, wide);
        g.fillPath(m_areaPath);
        return;
    }
    const float glow = m_glowSize * 50.0f * a;
    PaintCurveLayer(g, a, glow);
    // A path holding only its start point counts as empty, so nothing is stroked when no tool part
    // was added.
    if (!m_toolPath.isEmpty())
        TLookAndFeel::GetInstance()->StrokePathWithGlow(g, m_toolPath, 3.0f * a, glow, m_toolColour);
    PaintDots(g, a, glow);
    int alpha = 255;
    for (const juce::Path& path : m_remanencePaths)
    {
        g.setColour(m_lightColour.withAlpha(static_cast<juce::uint8>(alpha)));
        g.strokePath(path, wide);
        alpha = std::min(static_cast<int>(std::lround(alpha * 0.8f)), 255);
    }
}

// Renders the glow and the fill into an image and reuses it until the size, the pixel scale or
// either path changes. Whatever else comes to affect this layer has to join the comparison, or an
// old image stays on screen.
void CurveEditor::PaintCurveLayer(juce::Graphics& g, float a, float glow)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    GlowCache& cache = m_curveLayer;
    if (cache.image.isNull() || cache.size != getLocalBounds() || cache.scale != scale ||
        !(cache.curve == m_curvePath) || !(cache.area == m_areaPath))
    {
        cache.size = getLocalBounds();
        cache.scale = scale;
        cache.curve = m_curvePath;
        cache.area = m_areaPath;
        // The image is made in physical pixels: an area of 200 by 100 at scale 2 needs 400 by 200.
        // The transform on the layer lets the drawing below keep using component units.
        const int w = std::max(1, juce::roundToInt(static_cast<float>(getWidth()) * scale));
        const int h = std::max(1, juce::roundToInt(static_cast<float>(getHeight()) * scale));
        cache.image = juce::Image(juce::Image::ARGB, w, h, true);
        juce::Graphics layer(cache.image);
        layer.addTransform(juce::AffineTransform::scale(scale));
        TLookAndFeel& look = *TLookAndFeel::GetInstance();
        look.StrokePathWithGlow(layer, m_curvePath, 3.0f * a, glow, m_curveColour);
        // The fill has 0.3 of the configured alpha, limited to a byte: a value of 0.5 gives 0.15 *
        // 255, so 38.
        const float area = m_alphaValue * 0.3f;
        const juce::uint8 areaAlpha =
            area <= 0.0f ? 0 : (area >= 1.0f ? 255 : static_cast<juce::uint8>(std::lround(area * 255.0f)));
        layer.setColour(m_curveColour.withAlpha(areaAlpha));
        layer.fillPath(m_areaPath);
        cache.drawn = CurveViewsDrawnBands(cache.image, 32);
    }
    const juce::Rectangle<float> bounds = getLocalBounds().toFloat();
    // Copied band by band only where a pixel of the image is a pixel of the component: a scaled
    // copy would blend the bands' edges twice.
    if (scale != 1.0f || cache.image.getBounds() != getLocalBounds())
    {
        g.drawImage(cache.image, bounds);
        return;
    }
    // Copies only the rectangles that hold visible pixels and skips blending the transparent rest.
    for (const juce::Rectangle<int>& band : cache.drawn)
        g.drawImageAt(cache.image.getClippedImage(band), band.getX(), band.getY());
}

// Renders one dot with its glow and stamps it at each centre, so the glow is computed again only
// when diameter, glow or pixel scale changes.
void CurveEditor::PaintDots(juce::Graphics& g, float a, float glow)
{
    if (m_dotCentres.empty())
        return;
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    DotSprite& sprite = m_dotSprite;
    // The glow needs room on both sides: a diameter of 16 with a glow of 50 gives a square of 116,
    // or 232 pixels at scale 2.
    const float extent = m_dotDiameter + 2.0f * glow;
    if (sprite.image.isNull() || sprite.diameter != m_dotDiameter || sprite.glow != glow || sprite.scale != scale)
    {
        sprite.diameter = m_dotDiameter;
        sprite.glow = glow;
        sprite.scale = scale;
        const int side = std::max(1, static_cast<int>(std::ceil(extent * scale)));
        sprite.image = juce::Image(juce::Image::ARGB, side, side, true);
        juce::Graphics layer(sprite.image);
        layer.addTransform(juce::AffineTransform::scale(scale));
        juce::Path dot;
        dot.addEllipse(glow, glow, m_dotDiameter, m_dotDiameter);
        layer.setColour(m_lightColour);
        layer.fillPath(dot);
        TLookAndFeel::GetInstance()->StrokePathWithGlow(layer, dot, 3.0f * a, glow, m_lightColour);
        // A band as wide as the sprite leaves a single rectangle around the visible pixels.
        sprite.drawn = CurveViewsDrawnBands(sprite.image, sprite.image.getWidth()).getBounds();
    }
    if (sprite.drawn.isEmpty())
        return;
    // The part that holds pixels, placed where it lies in the whole sprite.
    const juce::Image part = sprite.image.getClippedImage(sprite.drawn);
    const juce::RectanglePlacement fit(juce::RectanglePlacement::stretchToFit);
    const juce::AffineTransform offset = juce::AffineTransform::translation(static_cast<float>(sprite.drawn.getX()),
                                                                            static_cast<float>(sprite.drawn.getY()));
    // The translation puts the cut-out part back at its place in the sprite, and the fit then maps
    // the whole sprite onto the square around the centre. Fitting the part alone would stretch it
    // and shift the dot.
    for (const juce::Point<float>& centre : m_dotCentres)
        g.drawImageTransformed(part, offset.followedBy(fit.getTransformToFit(
                                         sprite.image.getBounds().toFloat(),
                                         {centre.x - extent / 2.0f, centre.y - extent / 2.0f, extent, extent})));
}

} // namespace Tarvel::JuceTarvelLib
