// The XY pad.
#include "core/widgets/knobs/Joystick.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "CException.h"
#include "CLog.h"
#include "XmlTools.h"
#include "core/binding/MidiAssignable.h"
#include "core/binding/ParametersAttributes.h"
#include "core/graphics/TColour.h"
#include "language/description/BuilderText.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "math/mapping/PotardMappingFactory.h"
#include "math/mapping/ValueFormatting.h"
#include "core/widgets/MappingTexts.h"
#include "core/widgets/ParamTooltipManager.h"
#include "core/widgets/knobs/SliderAttributes.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

// The turn of the frame grid; not exactly a quarter of pi, as stored descriptions expect.
constexpr double kRotation = 0.785379;

// An absent attribute gives nullopt, which callers can tell from an attribute that is present but
// empty.
std::optional<std::string> ReadText(const char* name, const XmlNode* node, const XmlNode* style)
{
    if (const XmlAttribute* attribute = GetAttribute(name, node, style))
        return std::string(ValueOf(*attribute));
    return std::nullopt;
}

} // namespace

// Collects the settings from the element or its style without touching a component. The number of
// pictures normally comes from the image name: "pad_64" gives 64.
JoystickAttributes ReadJoystickAttributes(const rapidxml::xml_node<>& xml, const DeclarativeUI::SShared& context)
{
    const XmlNode* node = &xml;
    const XmlNode* style = context.GetNodeStyle(node);
    JoystickAttributes a;
    if (const auto image = ReadText("image", node, style))
    {
        a.imageName = context.ExpandConstants(*image);
        // Without an underscore the whole name is tried as the number.
        const size_t underscore = a.imageName.rfind('_');
        const std::string suffix = underscore == std::string::npos ? a.imageName : a.imageName.substr(underscore + 1);
        try
        {
            a.imageCount = DeclarativeUI::StandardStoi(suffix);
        }
        catch (const std::logic_error&)
        {
            // Both conversion errors, no number and out of range, derive from std::logic_error and
            // lead here, so a name such as "pad_blue" makes "image-nb" compulsory. An error in
            // converting "image-nb" itself is not caught and reaches the caller.
            const auto count = ReadText("image-nb", node, style);
            if (!count)
                ThrowRequiredAttribute("image-nb", {}, TARVEL_SOURCE_FILE_NAME, __LINE__);
            a.imageCount = DeclarativeUI::StandardStoi(context.ExpandConstants(*count));
        }
    }
    const auto mappingName = ReadText("mapping", node, style);
    const auto mappingMin = ReadText("mapping-min", node, style);
    const auto mappingMax = ReadText("mapping-max", node, style);
    // Giving one of the three attributes makes both limits compulsory, while the name may be left
    // out and then falls back to the default mapping.
    if (mappingName || mappingMin || mappingMax)
    {
        if (!mappingMin)
            ThrowRequiredAttribute("mapping-min", {}, TARVEL_SOURCE_FILE_NAME, __LINE__);
        if (!mappingMax)
            ThrowRequiredAttribute("mapping-max", {}, TARVEL_SOURCE_FILE_NAME, __LINE__);
        a.xMapping.SetMapping(MappingTools::CreatePotardMappingFromName(mappingName.value_or(DefaultMappingName())));
        a.xMapping.min = LeadingFloat(*mappingMin);
        a.xMapping.max = LeadingFloat(*mappingMax);
        // One set of attributes serves both axes, so the description cannot give X and Y different
        // ranges.
        a.yMapping = a.xMapping;
        // The constructor checks this flag to decide whether the mappings read here replace those
        // of the controllers.
        a.mappingGiven = true;
    }
    if (const auto precision = ReadText("mapping-precision", node, style))
        a.displayPrecision = LeadingInt(*precision);
    if (const auto rotate = ReadText("rotate", node, style))
        a.rotate = GetBoolAttribute(*rotate, NameOf(xml), "rotate");
    return a;
}

// The settings are laid over each other in a fixed order: the controllers' mappings first, then a
// mapping from the description, then the display precision. The precision must come last, or a
// mapping assigned after it would overwrite it.
Joystick::Joystick(const std::string& name, const JoystickAttributes& a,
                   DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int32_t>& paramIds)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , m_imageCount(a.imageCount)
    , m_rotate(a.rotate)
{
    SetClickOnMouseDown(true);
    if (IParameterController* x = Axis(0))
    {
        m_xMapping = x->GetMapping();
        m_dragValueX = x->GetNormalizedValue();
    }
    if (IParameterController* y = Axis(1))
    {
        m_yMapping = y->GetMapping();
        m_dragValueY = y->GetNormalizedValue();
    }
    // The frame depends on normalised values alone, so it can be chosen before the mappings are
    // final.
    RefreshFrame();
    if (a.mappingGiven)
    {
        m_xMapping = a.xMapping;
        m_yMapping = a.yMapping;
    }
    if (a.displayPrecision != -1)
    {
        m_xMapping.precision = m_yMapping.precision = a.displayPrecision;
        m_xMapping.precisionFinetune = m_yMapping.precisionFinetune = 1;
    }
}

// Returns a borrowed pointer; the entry keeps ownership. With fewer than two ids an axis is null,
// and the handlers below give up unless both exist.
IParameterController* Joystick::Axis(size_t index)
{
    const auto& entries = GetEntries();
    return index < entries.size() ? entries[index].controller.get() : nullptr;
}

bool Joystick::LearnTakesMouse(size_t index)
{
    // The null test comes first because it also proves that the index lies inside the entry list.
    return Axis(index) != nullptr && GetEntries()[index].assignable.IsLearnCapturing();
}

// Splits the strip into n rows of n pictures, with n the whole root of the image count, and picks
// the cell under the two values. With 64 pictures n is 8; x = 0.5 and y = 1 unrotated give column
// 4, row 0 and so frame 5. Pictures beyond n * n are not reached, and a count below 1 gives frame
// 1.
int32_t Joystick::GetFrameIndex(float x, float y) const
{
    const int32_t n = static_cast<int32_t>(std::sqrt(static_cast<double>(std::max(m_imageCount, 0))));
    if (n < 1)
        return 1;
    const auto cell = [n](double value) {
        // The negated test also catches NaN, which would otherwise reach the integer conversion.
        if (!(value > 0.0))
            return 0;
        // Limiting the product before the cast keeps huge values out of the conversion, where they
        // would be undefined. The clamp then moves the value 1.0 from n to the last cell, n - 1.
        return std::clamp(static_cast<int32_t>(std::min(value * n, static_cast<double>(n))), 0, n - 1);
    };
    int32_t column = 0;
    int32_t row = 0;
    if (!m_rotate)
    {
        column = cell(x);
        row = cell(1.0 - y);
    }
    else
    {
        // The factor shrinks the turned square so that its corners still fall within 0 to 1. With
        // n = 8, x = y = 1 lands at about (1.0, 0.5), which is column 7, row 4 and frame 40; the
        // middle of the pad gives frame 37.
        const double a = -kRotation;
        const double k = 0.707107;
        const double dx = x - 0.5;
        const double dy = y - 0.5;
        column = cell(k * (dx * std::cos(a) - dy * std::sin(a)) + 0.5);
        row = cell(k * (dx * std::sin(a) + dy * std::cos(a)) + 0.5);
    }
    // Cells count from 0 but frames from 1, running along a row before going down to the next.
    return column + 1 + n * row;
}

// Works against the direction of GetFrameIndex, from picture space back to the values. The plain
// pad flips y because screen coordinates grow downwards; the rotated pad uses the opposite angle
// and the reciprocal factor, 1.41421 against 0.707107. A change to one of the two functions needs
// the matching change in the other.
void Joystick::TransformPoint(float& x, float& y) const
{
    if (!m_rotate)
    {
        y = 1.0f - y;
        return;
    }
    const double a = kRotation;
    const double k = 1.41421;
    const double dx = x - 0.5;
    const double dy = y - 0.5;
    x = static_cast<float>(k * (dx * std::cos(a) - dy * std::sin(a)) + 0.5);
    y = static_cast<float>(k * (dx * std::sin(a) + dy * std::cos(a)) + 0.5);
}

// Many value pairs share one cell, so a repaint is asked for only when the frame number changes.
void Joystick::RefreshFrame()
{
    IParameterController* x = Axis(0);
    IParameterController* y = Axis(1);
    if (x == nullptr || y == nullptr)
        return;
    const int32_t frame = GetFrameIndex(x->GetNormalizedValue(), y->GetNormalizedValue());
    if (frame != m_frameIndex && frame > 0)
    {
        m_frameIndex = frame;
        repaint();
    }
}

void Joystick::UpdateViewFromModel(int32_t)
{
    // The id is ignored because either parameter can change the cell, and RefreshFrame reads both
    // values anyway.
    RefreshFrame();
}

void Joystick::mouseDown(const juce::MouseEvent& e)
{
    JUCE_ASSERT_MESSAGE_THREAD
    IParameterController* x = Axis(0);
    IParameterController* y = Axis(1);
    if (!isEnabled() || x == nullptr || y == nullptr)
        return;
    // Both axes open a gesture, since a drag writes both parameters; mouseUp closes both under the
    // same conditions.
    x->BeginGesture();
    y->BeginGesture();
    // Shift chooses which axis is told about the button. The choice is kept, so mouseDrag asks the
    // same axis about MIDI learn even if Shift is released meanwhile.
    m_pressedAxis = e.mods.isShiftDown() ? 1 : 0;
    Axis(m_pressedAxis)->NotifyGestureButton(e.mods.isRightButtonDown(), false);
    // While learn captures the mouse, the press ends here with the gestures open; mouseUp makes no
    // learn check and still closes them.
    if (LearnTakesMouse(m_pressedAxis))
        return;
    // These are the values at the press. They stay fixed during the drag, because mouseDrag adds
    // the whole movement since the press to them.
    m_dragValueX = x->GetNormalizedValue();
    m_dragValueY = y->GetNormalizedValue();
    SmartComponent::mouseDown(e);
}

// Works from the total offset since the press rather than from steps, so rounding errors do not
// add up. On a plain pad, 50 pixels to the right from 0.5 give 0.5 + 50 / 250 = 0.7; with the
// right button or Ctrl the divisor is 4000 and the result 0.5125.
void Joystick::mouseDrag(const juce::MouseEvent& e)
{
    JUCE_ASSERT_MESSAGE_THREAD
    IParameterController* x = Axis(0);
    IParameterController* y = Axis(1);
    if (!isEnabled() || x == nullptr || y == nullptr || LearnTakesMouse(m_pressedAxis))
        return;
    const float s = e.mods.isRightButtonDown() || e.mods.isCtrlDown() ? 4000.0f : 250.0f;
    float dx = std::round(e.position.x - e.mouseDownPosition.x);
    float dy = std::round(e.position.y - e.mouseDownPosition.y);
    // TransformPoint changes its arguments in place, so the raw offsets are copied first for the
    // log lines.
    const float offsetX = dx;
    const float offsetY = dy;
    TransformPoint(dx, dy);
    const float valueX = std::clamp(m_dragValueX + dx / s, 0.0f, 1.0f);
    const float valueY = std::clamp(m_dragValueY + dy / s, 0.0f, 1.0f);
    SetParamValue(GetParamIdFromIdx(size_t{0}), valueX, true);
    SetParamValue(GetParamIdFromIdx(size_t{1}), valueY, true);
    CLog* log = CLog::GetInstance();
    // The level is asked before the texts are built, which spares the formatting on every mouse
    // move while logging is off.
    if (log->IsEnabled("gui_event", CLog::Notice))
    {
        std::ostringstream lineX;
        lineX << "Joystick::MouseDrag mGuiOldValueNormalizedX=" << m_dragValueX
              << " - mParamFloatValue=" << x->GetNormalizedValue() << "\n[LOG] ## sensitivity = " << s
              << "\n[LOG] ## mouseDiffX = " << dx / s << "\n[LOG] ## offsetX = " << offsetX;
        log->Write("gui_event", CLog::Notice, lineX);
        std::ostringstream lineY;
        lineY << "Joystick::MouseDrag mGuiOldValueNormalizedY=" << m_dragValueY
              << " - mParamFloatValue=" << y->GetNormalizedValue() << "\n[LOG] ## sensitivity = " << s
              << "\n[LOG] ## mouseDiffY = " << dy / s << "\n[LOG] ## offsetY = " << offsetY;
        log->Write("gui_event", CLog::Notice, lineY);
    }
    SmartComponent::mouseDrag(e);
}

void Joystick::mouseUp(const juce::MouseEvent& e)
{
    JUCE_ASSERT_MESSAGE_THREAD
    IParameterController* x = Axis(0);
    IParameterController* y = Axis(1);
    if (!isEnabled() || x == nullptr || y == nullptr)
        return;
    x->EndGesture();
    y->EndGesture();
    SmartComponent::mouseUp(e);
}

void Joystick::mouseDoubleClick(const juce::MouseEvent& e)
{
    JUCE_ASSERT_MESSAGE_THREAD
    IParameterController* x = Axis(0);
    IParameterController* y = Axis(1);
    if (!isEnabled() || x == nullptr || y == nullptr || LearnTakesMouse(0) || LearnTakesMouse(1))
        return;
    // A reset moves the pair or nothing: one axis that cannot be reset blocks the other too.
    if (!x->IsResettable() || !y->IsResettable())
        return;
    // With Ctrl each axis gets its own current value written back instead of the centre.
    if (e.mods.isCtrlDown())
    {
        x->SetNormalizedValue(x->GetNormalizedValue(), false);
        y->SetNormalizedValue(y->GetNormalizedValue(), false);
        return;
    }
    // The pad's centre, whatever the parameters' defaults.
    x->SetNormalizedValue(0.5f, true);
    y->SetNormalizedValue(0.5f, true);
}

void Joystick::PaintDrawables(juce::Graphics& g)
{
    if (m_imageCount <= 0)
        return;
    const juce::Image frame = GetImageStripFrame("image", m_frameIndex);
    if (!frame.isValid())
        return;
    const juce::Rectangle<float> area = getLocalBounds().toFloat();
    // JUCE draws images with the context's current opacity, so it is put back to full before the
    // frame is drawn.
    g.setOpacity(1.0f);
    g.drawImage(frame, area, juce::RectanglePlacement::stretchToFit);
    // The last argument makes JUCE use the frame as a mask and fill its shape with the colour that
    // g holds after the overlay call. The hover tint below works the same way, so transparent
    // parts of the picture stay clear.
    if (HasController() && GetMidiAssignable(-1).PaintMidiLearnOverlay(g))
        g.drawImage(frame, area, juce::RectanglePlacement::stretchToFit, true);
    if (isEnabled() && IsHovered() && GetRepaintOnMouseActivity())
    {
        const juce::Colour hover = GetHoverDrawable().GetBackground().GetColour();
        // A fully transparent colour would change nothing, so the second draw is skipped.
        if (hover.getAlpha() != 0)
        {
            g.setColour(hover);
            g.drawImage(frame, area, juce::RectanglePlacement::stretchToFit, true);
        }
    }
}

void Joystick::AutoSizeFromImage(const std::string& attributeName)
{
    const juce::Image frame = GetImageStripFrame(attributeName, m_frameIndex);
    if (!frame.isValid())
        return;
    // A width that is already set wins over the picture's.
    const int width = getWidth() > 0 ? getWidth() : frame.getWidth();
    int height = getHeight();
    if (height <= 0)
        height = m_imageCount < 2 ? frame.getHeight() : frame.getHeight() / m_imageCount;
    setSize(width, height);
}

void Joystick::SetImageCount(int32_t count)
{
    if (count == m_imageCount)
        return;
    m_imageCount = count;
    repaint();
}

void Joystick::SetRotate(bool on)
{
    if (on == m_rotate)
        return;
    m_rotate = on;
    repaint();
}

const AttributeTable& Joystick::GetAttributeDescriptors() const
{
    // The static table is built once, by the first joystick that asks, and shared by all later
    // ones, so nothing that belongs to a single instance may go into it. It extends the
    // SmartComponent table, whose attributes stay reachable.
    static const AttributeTable table = [this] {
        AttributeTable t(SmartComponent::GetAttributeDescriptors(), "joystick");
        t.AddAccessors<Joystick>("image-nb", int32_t{0}, &Joystick::GetImageCount, &Joystick::SetImageCount);
        t.AddAccessors<Joystick>("rotate", false, &Joystick::GetRotate, &Joystick::SetRotate);
        return t;
    }();
    return table;
}

void Joystick::AppendParameterInfo(std::vector<DeclarativeUI::ParamTooltipInfo>& list)
{
    // The list is replaced, not extended. Both axes share a single entry, filed under the X
    // parameter's id, with a text such as "X:0.500, Y:1.000".
    list.clear();
    IParameterController* x = Axis(0);
    IParameterController* y = Axis(1);
    if (x == nullptr || y == nullptr)
        return;
    DeclarativeUI::ParamTooltipInfo info;
    info.paramId = GetParamIdFromIdx(size_t{0});
    info.title = GetTooltipText(info.paramId);
    // snprintf never writes past this buffer: a longer text is cut to 29 characters and the
    // terminator.
    char text[30];
    std::snprintf(text, sizeof text, "X:%.3f, Y:%.3f",
                  static_cast<double>(m_xMapping.FromNormalized(x->GetNormalizedValue())),
                  static_cast<double>(m_yMapping.FromNormalized(y->GetNormalizedValue())));
    info.text = text;
    list.push_back(std::move(info));
}

std::string Joystick::GetViewValueText(int32_t selector)
{
    if (selector == 0 || selector == 1)
    {
        const MappingTools::PotardMappingHolder& mapping = selector == 0 ? m_xMapping : m_yMapping;
        IParameterController* axis = Axis(static_cast<size_t>(selector));
        // A missing axis reads as 0, still formatted with that axis's precision.
        const float value = axis != nullptr ? mapping.FromNormalized(axis->GetNormalizedValue()) : 0.0f;
        return MappingTools::FormatValueText(value, mapping.precision);
    }
    return MappingTools::FormatValueText(0.0, m_xMapping.precision);
}

std::unique_ptr<Joystick> Joystick::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                           DeclarativeUI::SShared& context, BasicMidiAssignmentManager* midiManager)
{
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, title, context, "param");
    const JoystickAttributes a = ReadJoystickAttributes(node, context);
    std::vector<int32_t> ids;
    // The single parameter goes first, so it becomes the X axis when a list is given as well. With
    // neither a name nor a list its id is added all the same, so the vector is never empty.
    if (!params.paramName.empty() || params.paramIds.empty())
        ids.push_back(params.paramId);
    ids.insert(ids.end(), params.paramIds.begin(), params.paramIds.end());
    auto joystick = std::make_unique<Joystick>(title, a, context.parameterControllerGenerator, ids);
    // A joystick without an image name is allowed and paints no picture, but a name that cannot be
    // loaded is an error.
    if (!a.imageName.empty() && !joystick->LoadImageStripAttribute("image", a.imageName))
        throw CException("Can't find image " + a.imageName + " for joystick " + title,
                         "Tarvel::JuceTarvelLib::Joystick::Create", __LINE__);
    // Sizing reads a frame of the strip, so it must follow the load.
    joystick->AutoSizeFromImage("image");
    MidiAssignable::Init(*joystick, midiManager, joystick.get());
    DeclarativeUI::RegisterParamTooltip(joystick.get(), *joystick, context.paramTooltipManager, params);
    return joystick;
}

} // namespace Tarvel::JuceTarvelLib
