/*
 * Keeps two point indices, loopStart and loopEnd, in step with the parameters that store them and
 * with the points on screen. Parameter changes arrive through UpdateViewFromModel, which reads the
 * indices, corrects an order the loop can't have and writes the correction back. Pin drags, double
 * clicks and point edits go the other way: they change the indices here and write them out. Both
 * indices are bounded by numPoints, so the base class adds or removes a point before they are
 * shifted.
 */
#include "rest/widgets/envelopes/LoopableMultipointEnvelopEditor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "CLog.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "core/widgets/ParamTooltipManager.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// Marks a point whose colour has not been set; points found with it are given statusColour.
const juce::Colour kLoopableMultipointEnvelopEditorUnsetWhite{0x00FFFFFFu};
}

LoopableMultipointEnvelopEditor::LoopableMultipointEnvelopEditor(const std::string& name,
                                                                 IParameterControllerGenerator* generator,
                                                                 const std::vector<int32_t>& paramIds)
    : BasicMultiPointEnvelopEditor(name, generator, paramIds)
{
    // The slot in the array is also the pin's own index, 0 for the start and 1 for the end, and
    // comes back in the pin callbacks. The pins become children only in
    // UpdateAfterChildrenLoading.
    pins[0] = std::make_unique<LooperPin>(name + "StartPin", 0, this);
    pins[1] = std::make_unique<LooperPin>(name + "EndPin", 1, this);
}

LoopableMultipointEnvelopEditor::~LoopableMultipointEnvelopEditor()
{
    // Detaches the pins before the array that owns them destroys them; for a pin that was never
    // added this does nothing.
    for (auto& pin : pins)
        removeChildComponent(pin.get());
}

std::unique_ptr<LoopableMultipointEnvelopEditor>
LoopableMultipointEnvelopEditor::Create(const rapidxml::xml_node<>& node, const std::string& name, SShared& context,
                                        IParameterControllerGenerator* generator)
{
    // The parameter ids are read first because the constructor takes them. The other attributes
    // follow in InitFromXML, once the object is complete.
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    auto editor = std::make_unique<LoopableMultipointEnvelopEditor>(name, generator, parameters.paramIds);
    editor->InitFromXML(parameters, node, context);
    RegisterParamTooltip(editor.get(), *editor, context.paramTooltipManager, parameters);
    return editor;
}

void LoopableMultipointEnvelopEditor::InitFromXML(const ParametersAttributes& parameters,
                                                  const rapidxml::xml_node<>& node, SShared& context)
{
    BasicMultiPointEnvelopEditor::InitFromXML(parameters, node, context);
    // The parameters are recognised by a part of their name. If several names match, the last one
    // wins, and a role without a match keeps the id -1, which the helpers below take as "no
    // parameter".
    for (const ParamEntry& entry : GetEntries())
    {
        if (entry.controller == nullptr || entry.paramId == -1)
            continue;
        const std::string& paramName = entry.controller->GetParameterName();
        if (paramName.find("Sustain Point") != std::string::npos)
            sustainParam = entry.paramId;
        else if (paramName.find("Loop Start") != std::string::npos)
            loopStartParam = entry.paramId;
        else if (paramName.find("Display Sust Point") != std::string::npos)
            loopModeParam = entry.paramId;
    }
    LooperPinAttributes::InitFromXML(node, context);
}

// ---- Parameters by id -----------------------------------------------------------------------

int LoopableMultipointEnvelopEditor::IndexOf(int32_t id)
{
    // A parameter that is absent or has no entry reads as index 0.
    const int32_t position = id == -1 ? -1 : GetParamIdxFromId(id);
    return position >= 0 && HasParamAt(position) ? IndexAt(position) : 0;
}

float LoopableMultipointEnvelopEditor::ValueOf(int32_t id)
{
    const int32_t position = id == -1 ? -1 : GetParamIdxFromId(id);
    return position >= 0 ? ValueAt(position) : 0.0f;
}

void LoopableMultipointEnvelopEditor::WriteIndex(int32_t id, int index)
{
    if (id == -1)
        return;
    // Spreads the indices evenly over 0 to 1: with maxPoints 9, index 2 is written as 2 / 8 =
    // 0.25. A single point would divide by zero, hence the separate case.
    const float value = maxPoints == 1 ? 0.0f : static_cast<float>(index) / static_cast<float>(maxPoints - 1);
    WriteAt(GetParamIdxFromId(id), value);
}

int LoopableMultipointEnvelopEditor::AllowedEnd() const
{
    // With 5 points the end may go up to index 4 when the last point is allowed, otherwise up to
    // 3.
    return loopOnLastPoint ? numPoints - 1 : numPoints - 2;
}

// ---- Pins -----------------------------------------------------------------------------------

void LoopableMultipointEnvelopEditor::PlaceStartPin()
{
    // The pins are square and sized as a fraction of the height: pinSize 0.1 in a height of 200
    // gives 20 pixels. The start pin's left edge stands on the point's centre.
    const int size = static_cast<int>(static_cast<float>(getHeight()) * pinSize);
    const DraggablePoint* point = loopStart >= 0 && loopStart < numPoints ? GetPoint(loopStart) : nullptr;
    pins[0]->setBounds(point != nullptr ? point->GetCentre().x : -1, 0, size, size);
}

void LoopableMultipointEnvelopEditor::PlaceEndPin()
{
    const int size = static_cast<int>(static_cast<float>(getHeight()) * pinSize);
    const DraggablePoint* point = loopEnd >= 0 && loopEnd < numPoints ? GetPoint(loopEnd) : nullptr;
    // The end pin extends to the left, so that its right edge stands on the point: a centre at 300
    // and a size of 20 put it at x 280.
    pins[1]->setBounds((point != nullptr ? point->GetCentre().x : -1) - size, 0, size, size);
}

void LoopableMultipointEnvelopEditor::PlacePins()
{
    PlaceStartPin();
    PlaceEndPin();
}

void LoopableMultipointEnvelopEditor::ShowSustainImage()
{
    // Goes through every slot so that the former sustain point loses the image as the new one gets
    // it.
    for (int i = 0; i < static_cast<int>(points.size()); ++i)
        points[static_cast<size_t>(i)]->SetDisplayImage(i == loopEnd);
}

void LoopableMultipointEnvelopEditor::OnPinPressed(int pin)
{
    // The first pin pressed holds the drag until its own release; a press on the other pin
    // meanwhile is ignored.
    if (draggedPin == -1)
        draggedPin = pin;
}

int LoopableMultipointEnvelopEditor::OnPinReleased(int pin)
{
    // Returns the pin that held the drag before this release, or -1 for none, so a caller can tell
    // whether its own pin was the one dragged.
    const int dragged = draggedPin;
    if (dragged == pin)
        draggedPin = -1;
    return dragged;
}

void LoopableMultipointEnvelopEditor::OnPinDragged(int pin, juce::Point<int> position)
{
    if (pin != draggedPin)
        return;
    int nearest = -1;
    int best = std::numeric_limits<int>::max();
    // Only the horizontal distance counts. On a tie the strict comparison keeps the lower index.
    for (int i = 0; i < numPoints; ++i)
        if (const DraggablePoint* point = GetPoint(i))
        {
            const int distance = std::abs(point->GetCentre().x - position.x);
            if (distance < best)
            {
                best = distance;
                nearest = i;
            }
        }
    // A drag that stays nearest to the same point writes nothing to the parameter.
    if (nearest < 0 || nearest == (pin == 0 ? loopStart : loopEnd))
        return;
    const int gap = supportEmptyLoop ? 0 : 1;
    if (pin == 0)
    {
        // The start stops short of the end instead of pushing it: with loopEnd 3 and a gap of 1,
        // dragging to point 5 leaves the start at 2.
        loopStart = std::min(nearest, loopEnd - gap);
        WriteIndex(loopStartParam, loopStart);
        PlaceStartPin();
    }
    else
    {
        // The distance from the start is applied first and the upper limit last, so the limit wins
        // if the two conflict.
        loopEnd = std::min(std::max(nearest, loopStart + gap), AllowedEnd());
        WriteIndex(sustainParam, loopEnd);
        PlaceEndPin();
    }
    repaint();
}

// ---- Sustain and loop -----------------------------------------------------------------------

void LoopableMultipointEnvelopEditor::SetSustainPoint(int i, bool send)
{
    // The first point can't be the sustain point. An index outside the range leaves everything as
    // it was.
    if (i < 1 || i > AllowedEnd())
        return;
    // Keeps the start before the new end: with i = 2 and loopStart 3, the start goes to 1.
    if (loopStart >= i && loopStart > 0)
    {
        loopStart = i - 1;
        WriteIndex(loopStartParam, loopStart);
    }
    loopEnd = i;
    if (!loopMode)
        ShowSustainImage();
    // Callers pass false when the parameter already holds this index, as AddPoint does after
    // writing it itself.
    if (send)
        WriteIndex(sustainParam, loopEnd);
    repaint();
}

void LoopableMultipointEnvelopEditor::LoopEndChanged()
{
    // Both indices are read again because the checks below compare the new end with the start.
    loopStart = IndexOf(loopStartParam);
    const int a = IndexOf(sustainParam);
    const int b = numPoints - 1;
    if (!loopMode)
    {
        // A sustain value naming the last point steps back by one when that point isn't allowed,
        // and only then is it written back: with 5 points, 4 becomes 3.
        const bool onLast = !loopOnLastPoint && a == b;
        SetSustainPoint(a - (onLast ? 1 : 0), onLast);
    }
    else if (a != loopEnd)
    {
        const int gap = supportEmptyLoop ? 0 : 1;
        if (loopStart >= a && loopStart >= 0)
        {
            // With the start at 0 there is no room to move it back, so the end is moved instead:
            // start 0 and end 0 become 0 and 1.
            if (loopStart < 1 && !supportEmptyLoop)
            {
                loopEnd = loopStart + 1;
                WriteIndex(sustainParam, loopEnd);
            }
            else
            {
                // Here the end is accepted and the start gives way: start 3 with a new end of 2
                // becomes 1, or 2 when empty loops are supported.
                loopEnd = a;
                loopStart = a - gap;
                WriteIndex(loopStartParam, loopStart);
                PlaceStartPin();
            }
        }
        else if (loopOnLastPoint ? a > b : a >= b)
        {
            // The value lies beyond the last index the end may take, so it is cut to that index
            // and written back.
            loopEnd = b - (loopOnLastPoint ? 0 : 1);
            WriteIndex(sustainParam, loopEnd);
            TLOG("gui", CLog::Warning, "[MSEG] Pt " << loopEnd);
        }
        else
            loopEnd = a;
    }
    PlaceEndPin();
    repaint();
}

void LoopableMultipointEnvelopEditor::SetLoopMode(bool on)
{
    loopMode = on;
    DraggablePoint* sustain = GetPoint(loopEnd);
    if (on)
    {
        // The point image and the pins are switched on only in status 3. In any other status the
        // mode is just remembered, and SetStatus(3) calls this method again to apply it.
        if (status == 3 && sustain != nullptr)
            sustain->SetDisplayImage(false);
        // Placed before they are shown, so that the pins appear at the current loop.
        PlacePins();
        for (auto& pin : pins)
            if (status == 3)
            {
                pin->toFront(false);
                pin->setVisible(true);
                pin->setEnabled(true);
                pin->setInterceptsMouseClicks(true, true);
            }
    }
    else
    {
        if (status == 3 && sustain != nullptr)
            sustain->SetDisplayImage(true);
        // Hiding doesn't depend on the status. The pins are also disabled and closed to clicks,
        // which leaves the mouse to the points and the background.
        for (auto& pin : pins)
        {
            pin->toBack();
            pin->setVisible(false);
            pin->setEnabled(false);
            pin->setInterceptsMouseClicks(false, false);
        }
    }
    RepaintPaintBounds();
}

void LoopableMultipointEnvelopEditor::SetStatus(int s)
{
    BasicMultiPointEnvelopEditor::SetStatus(s);
    if (pins[0] == nullptr)
        return; // the base constructor's call, before the pins exist
    if (s == 3)
    {
        // Applies the remembered mode, since SetLoopMode doesn't show the pins in other statuses.
        SetLoopMode(loopMode);
        SendLastPointPosition();
    }
    else
        for (auto& pin : pins)
        {
            pin->setEnabled(false);
            pin->setVisible(false);
            pin->setInterceptsMouseClicks(false, false);
        }
}

// ---- Points ---------------------------------------------------------------------------------

int LoopableMultipointEnvelopEditor::AddPoint(int px, int py, float leftTension, float rightTension, bool notify)
{
    // The base inserts first: from here numPoints includes the new point, and k is its index or -1
    // if none was added.
    const int k = BasicMultiPointEnvelopEditor::AddPoint(px, py, leftTension, rightTension, notify);
    const int last = numPoints - 1;
    // Holds the last point at 0 after an insertion while the editor is on screen. The silent
    // additions of SetNumPoints skip this.
    if (yEditable && zeroLastY && isShowing() && notify && last >= 0)
    {
        y[static_cast<size_t>(last)] = 0.0f;
        WriteY(last);
        UpdatePoint(last);
    }
    if (!points.empty() && points.back()->GetStyle().colour == kLoopableMultipointEnvelopEditorUnsetWhite)
        points.back()->SetColour(statusColour);
    SetPointsInteractive(status == 3);
    if (k >= 0 && notify)
    {
        // The points from k onwards have moved up by one, so an index at or after k has to follow
        // to keep naming the same point: with a new point at 2, an end at 3 becomes 4. The end is
        // shifted before the start, which keeps the two in order in between.
        if (loopEnd >= k)
        {
            WriteIndex(sustainParam, loopEnd + 1);
            if (loopMode)
            {
                ++loopEnd;
                PlaceEndPin();
            }
            else
                SetSustainPoint(loopEnd + 1, false);
        }
        if (loopStart >= k)
        {
            ++loopStart;
            WriteIndex(loopStartParam, loopStart);
            PlaceStartPin();
        }
    }
    return k;
}

void LoopableMultipointEnvelopEditor::RemovePoint(int i, bool notify)
{
    // The count shows whether the base really removed the point, as a removal can be refused; the
    // indices must not shift then.
    const int before = numPoints;
    BasicMultiPointEnvelopEditor::RemovePoint(i, notify);
    if (i <= 0 || !notify || numPoints == before)
        return;
    // If the start point itself was removed, the start falls back to the point before it.
    if (loopStart >= i)
    {
        --loopStart;
        WriteIndex(loopStartParam, loopStart);
        PlaceStartPin();
    }
    if (loopEnd >= i)
    {
        // The comparison uses the start as already shifted. With start 1 and end 3, removing point
        // 2 brings the end down to 2. With start 2 and end 3, removing point 3 would make them
        // meet, so the end keeps index 3 and takes the point that followed.
        if (loopEnd != loopStart + 1)
        {
            WriteIndex(sustainParam, loopEnd - 1);
            if (loopMode)
            {
                --loopEnd;
                PlaceEndPin();
            }
            else
                SetSustainPoint(loopEnd - 1, false);
        }
        else
        {
            // No allowed point follows the removed end, so both step back: start 2 and end 3 with
            // 4 points left become 1 and 2.
            if (loopMode && loopEnd >= numPoints - 1)
            {
                loopEnd = loopStart;
                --loopStart;
                PlacePins();
                WriteIndex(sustainParam, loopEnd);
            }
            WriteIndex(loopStartParam, loopStart);
        }
    }
}

void LoopableMultipointEnvelopEditor::SetNumPoints(int n)
{
    if (n == numPoints)
        return;
    // Holds the path rebuilds until the batch ends, so that many additions or removals cost one
    // rebuild.
    PathBatch batch(*this);
    if (n > numPoints)
    {
        const DraggablePoint* last = GetPoint(numPoints - 1);
        const juce::Point<int> centre = last != nullptr ? last->GetCentre() : juce::Point<int>();
        const int adds = n - numPoints;
        // The new points are stacked on the last one with straight segments. Without notify the
        // loop indices and their parameters stay as they are, as they do for the removals below.
        for (int j = 0; j < adds; ++j)
            AddPoint(centre.x, centre.y, 0.5f, 0.5f, false);
        // The last point's x comes from the model, not from the place where it was stacked.
        const int lastIndex = numPoints - 1;
        x[static_cast<size_t>(lastIndex)] = GetPointX(lastIndex);
        UpdatePoint(lastIndex);
    }
    else
    {
        const int removals = numPoints - n;
        for (int j = 1; j <= removals; ++j)
        {
            // The last slot stays and the one before it is removed, after handing its values over.
            // Going from 5 points to 3, the last slot takes the values of point 3, then of point
            // 2, so the curve ends as if cut after point 2. A relative x isn't handed over but set
            // to 0, or to 1 with rates.
            const int k = numPoints - 1 - 1;
            if (k < 0)
                break;
            const size_t u = static_cast<size_t>(k);
            x[u + 1] = xRelative ? (usingRates ? 1.0f : 0.0f) : x[u];
            y[u + 1] = y[u];
            RemovePoint(numPoints - 2, false);
        }
    }
}

void LoopableMultipointEnvelopEditor::NotifyPointMoved(int i)
{
    if (i < 0 || i >= numPoints)
        return;
    // The pins stand on point centres, so a moved point takes its pin along, or both pins when
    // start and end coincide.
    EmitPointMoved(i);
    if (i == loopStart)
        PlaceStartPin();
    if (i == loopEnd)
        PlaceEndPin();
    repaint();
}

void LoopableMultipointEnvelopEditor::OnPointDoubleClicked(DraggablePoint*, int index, const juce::MouseEvent&)
{
    // In loop mode the end is set with its pin, so a double click does nothing.
    if (loopMode)
        return;
    SetSustainPoint(index, true);
    repaint();
}

// ---- Layout and painting --------------------------------------------------------------------

void LoopableMultipointEnvelopEditor::UpdateAfterChildrenLoading()
{
    BasicMultiPointEnvelopEditor::UpdateAfterChildrenLoading();
    for (auto& point : points)
        if (point->GetStyle().colour == kLoopableMultipointEnvelopEditorUnsetWhite)
            point->SetColour(statusColour);
    // This also makes the pins visible; SetLoopMode, reached below through the mode parameter or
    // directly, hides them again if the mode is off.
    for (auto& pin : pins)
    {
        addAndMakeVisible(pin.get());
    }
    PlacePins();
    // The mode goes first, so the sustain point and the start are then handled under the right
    // rules.
    for (const int32_t id : {loopModeParam, sustainParam, loopStartParam})
        if (id != -1)
            UpdateViewFromModel(id);
    // Without a mode parameter the loop above never reaches SetLoopMode, and the pins would stay
    // visible.
    if (loopModeParam == -1)
        SetLoopMode(loopMode);
}

void LoopableMultipointEnvelopEditor::UpdateChildrenLayout()
{
    BasicMultiPointEnvelopEditor::UpdateChildrenLayout();
    if (pins[0] != nullptr)
        PlacePins();
    repaint();
}

void LoopableMultipointEnvelopEditor::PaintOver(juce::Graphics& g)
{
    BasicMultiPointEnvelopEditor::PaintOver(g);
    // Painted after the base, so the band and lines lie over what it draws. The pins' visibility
    // also keeps the loop hidden outside status 3.
    if (loopMode && pins[0]->isVisible() && pins[1]->isVisible())
        DrawLoop(g, *pins[0], *pins[1], getHeight(), 0);
}

void LoopableMultipointEnvelopEditor::UpdateViewFromModel(int32_t a)
{
    if (a == -1)
        return;
    if (a == sustainParam)
    {
        LoopEndChanged();
        return;
    }
    if (a == loopStartParam)
    {
        const int d = IndexOf(loopStartParam);
        const int e = IndexOf(sustainParam);
        // The end is taken over even when the start hasn't changed and the method returns early.
        loopEnd = e;
        if (d == loopStart)
            return;
        const int gap = supportEmptyLoop ? 0 : 1;
        const bool endAllowed = e <= AllowedEnd();
        if ((supportEmptyLoop ? d <= e : d < e) && endAllowed)
            loopStart = d;
        else if (endAllowed)
        {
            // The new start has reached or passed the end, so the end is pushed along: start 3
            // with end 2 and a gap of 1 gives an end of 4.
            loopStart = d;
            loopEnd = d + gap;
            WriteIndex(sustainParam, loopEnd);
            PlaceEndPin();
        }
        else
        {
            loopStart = e - gap;
            WriteIndex(loopStartParam, loopStart);
        }
        PlaceStartPin();
        repaint();
        return;
    }
    if (a == loopModeParam)
    {
        // Any value above 0 switches the mode on.
        SetLoopMode(ValueOf(loopModeParam) > 0.0f);
        return;
    }
    BasicMultiPointEnvelopEditor::UpdateViewFromModel(a);
}

} // namespace Tarvel::JuceTarvelLib
