/*
 * Adds regeneration, column drawing and range erasing to an envelope editor T by taking the
 * parameter updates and mouse events they need and passing the others on. pointCentres mirrors the
 * pixel centre of each point: the listener callbacks edit it, and drawing and erasing rebuild it
 * when its length differs from numPoints. In a gesture, the press resets the band, drags reshape a
 * column or widen the band, and the release erases and forgets the column. InitFromXML must come
 * first, since it finds the parameter positions that UpdateViewFromModel matches against.
 */
#include "rest/widgets/envelopes/MsegRegenDrawingFeature.h"

#include <algorithm>
#include <cmath>

#include "core/binding/ParametersAttributes.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TLookAndFeel.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/ParamTooltipManager.h"
#include "rest/widgets/envelopes/BasicMultiPointEnvelopEditor.h"
#include "rest/widgets/envelopes/InterpolateCurve.h"
#include "rest/widgets/envelopes/LoopableMultipointEnvelopEditor.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// A 30 x 30 cursor showing one glyph of the icon font, its hot spot at the lower-left corner.
juce::MouseCursor GlyphCursor(juce::juce_wchar glyph, juce::Colour colour, juce::Image& image)
{
    image = juce::Image(juce::Image::ARGB, 30, 30, true);
    {
        // The inner scope ends the Graphics, and with it the drawing, before the cursor is built
        // from the image.
        juce::Graphics g(image);
        g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
        g.setColour(colour);
        g.setFont(TLookAndFeel::GetInstance()->GetIconFont().withPointHeight(30.0f));
        g.drawSingleLineText(juce::String::charToString(glyph), 0, 30, juce::Justification::left);
    }
    return juce::MouseCursor(image, 0, 29);
}
} // namespace

template <class T>
MsegRegenDrawingFeature<T>::MsegRegenDrawingFeature(const std::string& name, IParameterControllerGenerator* generator,
                                                    const std::vector<int32_t>& paramIds)
    : T(name, generator, paramIds)
    , regenRandom(std::mt19937::default_seed)
{
}

template <class T>
MsegRegenDrawingFeature<T>::~MsegRegenDrawingFeature()
{
    // Pairs with AddEnvelopeListener in InitFromXML: the object is its own listener, so the
    // registration must not outlive it.
    this->RemoveEnvelopeListener(this);
}

template <class T>
std::unique_ptr<MsegRegenDrawingFeature<T>>
MsegRegenDrawingFeature<T>::Create(const rapidxml::xml_node<>& node, const std::string& name, SShared& context,
                                   IParameterControllerGenerator* generator)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    // The unique_ptr owns the editor from here on, so an exception in InitFromXML frees it.
    auto editor = std::make_unique<MsegRegenDrawingFeature<T>>(name, generator, parameters.paramIds);
    editor->InitFromXML(parameters, node, context);
    RegisterParamTooltip(editor.get(), *editor, context.paramTooltipManager, parameters);
    return editor;
}

template <class T>
void MsegRegenDrawingFeature<T>::InitFromXML(const ParametersAttributes& parameters, const rapidxml::xml_node<>& node,
                                             SShared& context)
{
    T::InitFromXML(parameters, node, context);
    const auto& entries = this->GetEntries();
    for (size_t p = 0; p < entries.size(); ++p)
    {
        // Without a controller there is no name to test. A parameter that is not found keeps
        // position -1, which UpdateViewFromModel does not match.
        if (entries[p].controller == nullptr)
            continue;
        const std::string& paramName = entries[p].controller->GetParameterName();
        if (paramName == "Regen On")
            regenOnParam = static_cast<int32_t>(p);
        else if (paramName.find("Regen Amount") != std::string::npos)
            regenAmountParam = static_cast<int32_t>(p);
        else if (paramName == "Drawing Tool")
            drawingToolParam = static_cast<int32_t>(p);
    }
    cursorColour = TColour::GetColourAttributeOrDefault("cursor-color", &node, context.GetNodeStyle(&node),
                                                        juce::Colour(0xFFFFFFFFu), context);
    this->AddEnvelopeListener(this);
}

template <class T>
juce::Point<int> MsegRegenDrawingFeature<T>::CentreOf(int index) const
{
    // A missing point yields (-1, -1), which holds its place so that list indices still equal
    // point indices.
    const DraggablePoint* point = index < this->numPoints ? this->GetPoint(index) : nullptr;
    return point != nullptr ? point->GetCentre() : juce::Point<int>(-1, -1);
}

template <class T>
void MsegRegenDrawingFeature<T>::RebuildCentres()
{
    pointCentres.clear();
    for (int i = 0; i < this->numPoints; ++i)
        pointCentres.push_back(CentreOf(i));
}

template <class T>
void MsegRegenDrawingFeature<T>::OnEnvelopePointAdded(int index)
{
    // A negative index counts as 0, and one at or past the end appends, so the insert position
    // stays in range. Inserting at 1 among three centres shifts the old 1 and 2 to 2 and 3.
    const auto at = static_cast<size_t>(std::max(index, 0));
    if (at >= pointCentres.size())
        pointCentres.push_back(CentreOf(index));
    else
        pointCentres.insert(pointCentres.begin() + static_cast<std::ptrdiff_t>(at), CentreOf(index));
}

template <class T>
bool MsegRegenDrawingFeature<T>::OnEnvelopePointRemoving(int index)
{
    // An index the list does not hold changes nothing. Otherwise the later centres move down by
    // one, as the point numbers do.
    if (index < 0 || static_cast<size_t>(index) >= pointCentres.size())
        return false;
    pointCentres.erase(pointCentres.begin() + index);
    return true;
}

template <class T>
void MsegRegenDrawingFeature<T>::OnEnvelopePointMoved(DraggablePoint*, int index)
{
    if (index >= 0 && static_cast<size_t>(index) < pointCentres.size())
        pointCentres[static_cast<size_t>(index)] = CentreOf(index);
}

template <class T>
void MsegRegenDrawingFeature<T>::UpdateAfterChildrenLoading()
{
    // T goes first so that the centres are read from the points it leaves. The glyph cursors need
    // cursorColour, which InitFromXML has read by then.
    T::UpdateAfterChildrenLoading();
    RebuildCentres();
    drawCursor = GlyphCursor(0xE9FE, cursorColour, drawCursorImage);
    selectCursor = GlyphCursor(0xE9F1, cursorColour, selectCursorImage);
}

template <class T>
void MsegRegenDrawingFeature<T>::UpdateCursor()
{
    if (drawingTool != 0)
        this->setMouseCursor(drawCursor);
    else
        this->setMouseCursor(juce::MouseCursor::CrosshairCursor);
}

template <class T>
void MsegRegenDrawingFeature<T>::RegenStart()
{
    const size_t n = static_cast<size_t>(std::max(this->numPoints, 0));
    regenStart.resize(n, 0.0f);
    regenTarget.resize(n, 0.0f);
    // The offset lies between -1 and 1 and the sum is not limited here: level 0.4 with offset 0.8
    // gives target 1.2. The morph clamps later, so this point already reaches 1 at an amount of
    // 0.75.
    std::uniform_real_distribution<float> spread(-1.0f, 1.0f);
    for (size_t i = 0; i < n; ++i)
    {
        regenStart[i] = this->y[i];
        // In a linked curve the last point shares the first one's level, so it draws no random
        // number. The test n > 1 keeps a single point from being treated as the last of a pair.
        if (this->linked && i == n - 1 && n > 1)
            regenTarget[i] = regenStart[0];
        else
            regenTarget[i] = this->y[i] + spread(regenRandom);
    }
}

template <class T>
void MsegRegenDrawingFeature<T>::UpdateViewFromModel(int32_t a)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto& entries = this->GetEntries();
    // True when the changed id belongs to the cached position; -1 on either side gives false.
    const auto is = [&entries, a](int32_t position) {
        return a != -1 && position >= 0 && static_cast<size_t>(position) < entries.size() &&
               entries[static_cast<size_t>(position)].paramId == a;
    };
    if (is(regenOnParam) && this->isVisible())
    {
        const bool on = this->ValueAt(regenOnParam) > 0.5f;
        // Only the change from off to on captures. A repeated "on" keeps the targets, so the morph
        // does not jump to a new shape.
        if (on && !regenActive)
            RegenStart();
        regenActive = on;
        return;
    }
    if (is(regenAmountParam) && regenActive && this->isVisible())
    {
        const float d = this->ValueAt(regenAmountParam);
        if (d != appliedRegenAmount)
        {
            typename T::PathBatch batch(*this);
            // Points added since the rise have no captured level: they keep theirs.
            const int levelled = std::min(this->numPoints, static_cast<int>(regenStart.size()));
            const int last = this->numPoints - 1;
            for (int i = 0; i < levelled; ++i)
            {
                const size_t u = static_cast<size_t>(i);
                // Captured level 0.2 and target 0.8 give 0.5 at an amount of 0.5. The morph starts
                // from the captured level, not the current one, so repeated changes do not add up
                // and amount 0 brings the old shape back.
                float morphed = std::clamp(regenStart[u] + (regenTarget[u] - regenStart[u]) * d, 0.0f, 1.0f);
                // The loop runs upward, so y[0] already has its new level when the last point
                // copies it.
                if (this->linked && i == last && i > 0)
                    morphed = this->y[0];
                this->y[u] = morphed;
                this->SendPoint(i);
            }
            // Points are updated before the segments that join them.
            for (int i = 0; i < this->numPoints; ++i)
                this->UpdatePoint(i);
            this->UpdateSegmentsFrom(0);
        }
        appliedRegenAmount = d;
        return;
    }
    if (is(drawingToolParam))
    {
        drawingTool = this->IndexAt(drawingToolParam);
        UpdateCursor();
        return;
    }
    T::UpdateViewFromModel(a);
}

template <class T>
void MsegRegenDrawingFeature<T>::DrawColumn(const juce::MouseEvent& e)
{
    const int n = this->gridX;
    const int width = this->getWidth();
    const int height = this->getHeight();
    if (n < 1 || width <= 0)
        return; // no grid, no columns
    // The search below pairs centre i with segment i, so a list of another length would mix up
    // points and segments.
    if (pointCentres.size() != static_cast<size_t>(this->numPoints))
        RebuildCentres();
    // One drag step moves up to four points: the curve is rebuilt once, after the last.
    typename T::PathBatch batch(*this);
    const float w = static_cast<float>(width);
    const float cells = static_cast<float>(n);
    const int mx = e.x;
    const int my = e.y;
    // With width 400 and 8 columns, mx = 130 gives 2.6, so m = 2 with edges t = 100 and u = 150.
    // The clamp keeps a drag beyond the border in the first or last column.
    const int m = std::clamp(static_cast<int>(std::floor(static_cast<float>(mx) / w * cells)), 0, n - 1);
    const int t = static_cast<int>((1.0f / cells) * static_cast<float>(m) * w);
    const int u = static_cast<int>(static_cast<float>(m + 1) * (1.0f / cells) * w);
    // Points up to r pixels outside the edges still belong to the column, which allows for
    // rounding in their positions.
    const int r = static_cast<int>(4.0f * this->GetRenderScale());
    const auto move = [this](int px, int py, size_t slot) {
        if (slot < columnPoints.size())
            this->MovePoint(px, py, static_cast<int>(columnPoints[slot]), true, false);
    };
    // Gathering runs once on entering a column; further events inside it move only slots 1 and 2.
    if (m != lastColumn)
    {
        lastColumn = m;
        columnPoints.clear();
        // g and h take the height of the existing curve at the left and right edges, read before a
        // point is moved. b is the point just left of the column, after which new points are
        // numbered if the column holds none.
        float g = 0.0f, h = 0.0f;
        int b = 0;
        for (size_t i = 0; i < pointCentres.size(); ++i)
        {
            const juce::Point<int> c = pointCentres[i];
            if (t - r <= c.x && c.x <= u + r)
                columnPoints.push_back(static_cast<int64_t>(i));
            if (i + 1 < pointCentres.size())
            {
                const juce::Point<int> next = pointCentres[i + 1];
                const auto* segment = this->GetSegment(static_cast<int>(i));
                const float curvature = segment != nullptr ? segment->curvature : 0.0f;
                const auto curveAt = [&](int at) {
                    return InterpolateCurve(static_cast<float>(c.x), static_cast<float>(c.y),
                                            static_cast<float>(next.x), static_cast<float>(next.y),
                                            static_cast<float>(at), curvature);
                };
                // With centres in ascending x, these half-open tests pick at most one segment for
                // each bound.
                if (c.x < t - r && t - r <= next.x)
                {
                    g = curveAt(t);
                    b = static_cast<int>(i);
                }
                if (c.x <= u + r && u + r < next.x)
                    h = curveAt(u);
            }
        }
        const int k = static_cast<int>(columnPoints.size());
        if (k < 4)
        {
            // With k = 2 and indices 3 and 4, two points are added and the list becomes 3, 4, 5,
            // 6. The second limit stops at maxPoints.
            const int adds = std::min(4 - k, this->maxPoints - this->numPoints);
            for (int j = 0; j < adds; ++j)
            {
                this->AddPoint(t, 0, 0.5f, 0.5f, true);
                columnPoints.push_back((columnPoints.empty() ? b : columnPoints.back()) + 1);
            }
        }
        else
            for (int j = 0; j < k - 4; ++j)
            {
                // Removes the point before the last, then drops the highest index, because the
                // last point has moved down by one. Indices 3 to 8 end as 3 to 6, with the old
                // point 8 now at 6, so the outer point survives.
                this->RemovePoint(static_cast<int>(columnPoints.back()) - 1, true);
                columnPoints.pop_back();
            }
        // Fewer than four points (the editor is full): the missing ones are not moved.
        move(t, m == 0 ? height : static_cast<int>(g), 0);
        // Slots 0 and 3 tie the column to the curve beside it. The last column has no neighbour on
        // its right, so slot 3 is not moved there.
        if (m != n - 1 && columnPoints.size() >= 4)
            move(u, static_cast<int>(h), 3);
    }
    // Pixel y grows downward, so height is the bottom. With height 200 and my = 50, tool 1 gives
    // 50 and 50, tool 2 gives 200 and 50, tool 3 gives 50 and 200.
    int left = height, right = height;
    if (drawingTool == 1)
        left = right = my;
    else if (drawingTool == 2)
        right = my;
    else if (drawingTool == 3)
        left = my;
    move(t, left, 1);
    move(u, right, 2);
}

template <class T>
void MsegRegenDrawingFeature<T>::mouseDown(const juce::MouseEvent& e)
{
    // Width 0 means no band; PaintOver and mouseUp test for it.
    selection = {juce::roundToInt(e.mouseDownPosition.x), 0, 0, this->getHeight()};
    if (e.mods.isRightButtonDown())
    {
        this->setMouseCursor(selectCursor);
        return;
    }
    T::mouseDown(e);
    if (drawingTool != 0)
        DrawColumn(e);
}

template <class T>
void MsegRegenDrawingFeature<T>::mouseDrag(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        const int d = juce::roundToInt(e.mouseDownPosition.x);
        // The left edge is the smaller x and the width is absolute, so a press at 120 dragged to
        // 80 gives a band from 80 to 120.
        selection = {std::min(d, e.x), 0, std::abs(juce::roundToInt(e.position.x - e.mouseDownPosition.x)),
                     this->getHeight()};
        this->repaint();
        return;
    }
    if (drawingTool != 0)
        DrawColumn(e);
    else
        T::mouseDrag(e);
}

template <class T>
void MsegRegenDrawingFeature<T>::mouseUp(const juce::MouseEvent& e)
{
    if (selection.getWidth() > 0)
    {
        if (pointCentres.size() != static_cast<size_t>(this->numPoints))
            RebuildCentres();
        // Indices are collected before the first removal, because OnEnvelopePointRemoving erases
        // from pointCentres.
        std::vector<int> inside;
        for (size_t i = 0; i < pointCentres.size(); ++i)
            if (pointCentres[i].x >= selection.getX() && pointCentres[i].x <= selection.getRight())
                inside.push_back(static_cast<int>(i));
        std::sort(inside.begin(), inside.end());
        // The highest index goes first, so removing 5 leaves 3 and 2 valid. Point 0 is skipped and
        // keeps the start of the curve.
        for (auto it = inside.rbegin(); it != inside.rend(); ++it)
            if (*it != 0)
                this->RemovePoint(*it, true);
        selection = {};
        this->repaint();
    }
    else
        T::mouseUp(e);
    // The next press must gather its points anew, even in the same column, as the curve may have
    // changed in between.
    lastColumn = -1;
    UpdateCursor();
}

template <class T>
void MsegRegenDrawingFeature<T>::PaintOver(juce::Graphics& g)
{
    T::PaintOver(g);
    if (selection.getWidth() >= 1)
    {
        // Alpha 38 of 255 is about 15 percent, so the curve painted before stays visible through
        // the band.
        g.setColour(cursorColour.withAlpha(static_cast<juce::uint8>(38)));
        g.fillRect(selection);
    }
}

// The member definitions live in this .cpp, so each T needs a line here; another base would fail
// to link without one.
template class MsegRegenDrawingFeature<BasicMultiPointEnvelopEditor>;
template class MsegRegenDrawingFeature<LoopableMultipointEnvelopEditor>;

} // namespace Tarvel::JuceTarvelLib
