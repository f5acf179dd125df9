/*
 * Paints small parameter-bound pictures, a clickable row of steps, a file list and a block of
 * wrapped text. A bound screen reads its controllers in UpdateViewFromModel and asks for a
 * repaint; painting then works from the cached members, except in the step row, which reads the
 * controllers again. Edits go the other way: a click on a step or a file row writes to the
 * parameter between BeginGesture and EndGesture. The plain file list reports a pick through the
 * virtual Picked, which the bound list overrides with that write.
 */
#include "rest/widgets/displays/SynthScreens.h"
#include "JuceText.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <cmath>
#include <utility>

#include "core/graphics/TDrawable.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

ParameterCurveScreen::ParameterCurveScreen(const std::string& name, IParameterControllerGenerator* generator,
                                           const std::vector<int32_t>& paramIds)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
{
    setRepaintsOnMouseActivity(false);
    // The call resolves to this class's own update, since the derived part does not exist yet.
    // That update must not reach CurveAt, which is still pure virtual here.
    UpdateViewFromModel(-1);
}

float ParameterCurveScreen::ValueAt(const std::vector<float>& values, size_t index)
{
    // An index past the end gives 0.5, so a curve can ask for more parameters than were bound.
    return index < values.size() ? std::clamp(values[index], 0.0f, 1.0f) : 0.5f;
}

void ParameterCurveScreen::UpdateViewFromModel(int32_t)
{
    // The whole list is read again whichever id changed. A slot with id -1 still pushes a value,
    // so the later ones keep their index.
    m_values.clear();
    for (size_t i = 0; i < GetParamCount(); ++i)
    {
        const int32_t id = GetParamIdFromIdx(i);
        m_values.push_back(id != -1 ? GetParameterController(id).GetNormalizedValue() : 0.5f);
    }
    repaint();
}

juce::Path ParameterCurveScreen::CurvePath() const
{
    juce::Path path;
    const int width = getWidth();
    const float h = static_cast<float>(getHeight());
    // The loop divides by width - 1, which a width of 1 would make zero. Such a screen gets an
    // empty path, and PaintDrawables then stops after the background.
    if (width <= 1 || h <= 0.0f)
        return path;
    const float margin = lineThickness;
    for (int i = 0; i < width; ++i)
    {
        const float x = static_cast<float>(i) / static_cast<float>(width - 1);
        // The curve is inset by one line thickness at top and bottom to leave room for the stroke,
        // and turned over because y grows downward. At height 100 and thickness 2, level 1 gives y
        // = 2, level 0.5 gives 50 and level 0 gives 98.
        const float y = margin + (1.0f - std::clamp(CurveAt(x, m_values), 0.0f, 1.0f)) * (h - 2.0f * margin);
        if (i == 0)
            path.startNewSubPath(static_cast<float>(i), y);
        else
            path.lineTo(static_cast<float>(i), y);
    }
    return path;
}

void ParameterCurveScreen::PaintDrawables(juce::Graphics& g)
{
    TDrawable& drawable = GetCurrentDrawable();
    g.setColour(drawable.GetBackground().GetColour());
    g.fillRect(getLocalBounds());
    const juce::Path curve = CurvePath();
    if (curve.isEmpty())
        return;
    g.setColour(drawable.GetForeground().GetColour());
    g.strokePath(curve, juce::PathStrokeType(lineThickness));
}

float DispersionPanel::CurveAt(float x, const std::vector<float>& values) const
{
    const float amount = ValueAt(values, 0), centre = ValueAt(values, 1);
    // The factor 6 sets how narrow the hump is: it falls to half where d is 1, a sixth of the
    // width from the centre. With amount 1 and centre 0.5, x = 0.5 gives 0.9, while x = 0 gives d
    // = -3 and 0.1 + 0.8 / 10 = 0.18. Amount 0 leaves a flat line at 0.1.
    const float d = (x - centre) * 6.0f;
    return 0.1f + 0.8f * amount / (1.0f + d * d);
}

Cursor::Cursor(const std::string& name, IParameterControllerGenerator* generator, int32_t paramId)
    : SmartComponent(name)
    , IViewControlled(generator, paramId, this)
{
    setRepaintsOnMouseActivity(false);
    // Clicks pass through to the component beneath, so the line can lie over a control.
    setInterceptsMouseClicks(false, false);
    UpdateViewFromModel(paramId);
}

int Cursor::LineX() const
{
    // The travel is the width less the line, which keeps the whole line inside at position 1.
    // Width 101 with a 2 pixel line gives a span of 99, and position 0.5 rounds 49.5 to 50.
    const float span = std::max(0.0f, static_cast<float>(getWidth()) - lineWidth);
    return static_cast<int>(std::lround(std::clamp(position, 0.0f, 1.0f) * span));
}

void Cursor::UpdateViewFromModel(int32_t)
{
    // Without a bound parameter the public position field keeps what was set on it.
    if (CurrentParamId() != -1)
        position = GetParameterController(CurrentParamId()).GetNormalizedValue();
    repaint();
}

void Cursor::PaintDrawables(juce::Graphics& g)
{
    g.setColour(GetCurrentDrawable().GetForeground().GetColour());
    g.fillRect(juce::Rectangle<float>(static_cast<float>(LineX()), 0.0f, lineWidth, static_cast<float>(getHeight())));
}

// The length is raised to at least 2 because a segment needs two points. The first point is taken
// at once, so the trail starts from the current position.
JoystickPath::JoystickPath(const std::string& name, IParameterControllerGenerator* generator,
                           const std::vector<int32_t>& paramIds, size_t length)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , m_length(std::max<size_t>(length, 2))
{
    setRepaintsOnMouseActivity(false);
    UpdateViewFromModel(-1);
}

void JoystickPath::UpdateViewFromModel(int32_t)
{
    const auto value = [this](size_t index) {
        const int32_t id = GetParamIdFromIdx(index);
        return id != -1 ? GetParameterController(id).GetNormalizedValue() : 0.5f;
    };
    const juce::Point<float> point(value(0), value(1));
    // An update that leaves the point where it was adds nothing, so repeats do not push older
    // positions out of the trail.
    if (m_points.empty() || m_points.back() != point)
        m_points.push_back(point);
    // The oldest points sit at the front and go first: with a length of 64, the 65th point drops
    // one.
    if (m_points.size() > m_length)
        m_points.erase(m_points.begin(), m_points.begin() + static_cast<std::ptrdiff_t>(m_points.size() - m_length));
    repaint();
}

void JoystickPath::PaintDrawables(juce::Graphics& g)
{
    TDrawable& drawable = GetCurrentDrawable();
    g.setColour(drawable.GetBackground().GetColour());
    g.fillRect(getLocalBounds());
    const float w = static_cast<float>(getWidth()) - 1.0f, h = static_cast<float>(getHeight()) - 1.0f;
    const juce::Colour line = drawable.GetForeground().GetColour();
    const auto at = [&](const juce::Point<float>& p) { return juce::Point<float>(p.x * w, (1.0f - p.y) * h); };
    // Starting at 1 means a lone point draws nothing, and the division by size - 1 does not meet
    // zero. With five points the ages are 0.25, 0.5, 0.75 and 1, so the alpha factor climbs from
    // about 0.36 to 1.
    for (size_t k = 1; k < m_points.size(); ++k)
    {
        // The newest segment opaque, the oldest nearly gone.
        const float age = static_cast<float>(k) / static_cast<float>(m_points.size() - 1);
        g.setColour(line.withMultipliedAlpha(0.15f + 0.85f * age));
        g.drawLine(juce::Line<float>(at(m_points[k - 1]), at(m_points[k])), 2.0f);
    }
}

RhythmicPatternEditor::RhythmicPatternEditor(const std::string& name, IParameterControllerGenerator* generator,
                                             const std::vector<int32_t>& paramIds)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
{
    // No first update is needed, as no step state is cached.
    setRepaintsOnMouseActivity(false);
}

int RhythmicPatternEditor::StepAt(int x) const
{
    const int count = static_cast<int>(GetParamCount());
    if (count == 0 || x < 0 || x >= getWidth())
        return -1;
    // One gap is added to the width because the last step has none after it. Four steps in 98
    // pixels with a gap of 2 give a pitch of 25: the first step covers x 0 to 22, and 23 and 24
    // are its gap. PaintDrawables has to use the same pitch, or clicks would miss the drawn steps.
    const float pitch = static_cast<float>(getWidth() + stepGap) / static_cast<float>(count);
    const int step = static_cast<int>(static_cast<float>(x) / pitch);
    if (step >= count || static_cast<float>(x) >= static_cast<float>(step + 1) * pitch - static_cast<float>(stepGap))
        return -1;
    return step;
}

bool RhythmicPatternEditor::IsOn(size_t step)
{
    const int32_t id = GetParamIdFromIdx(step);
    // A slot without a parameter counts as off.
    return id != -1 && GetParameterController(id).GetNormalizedValue() >= 0.5f;
}

void RhythmicPatternEditor::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    const int step = StepAt(e.getPosition().x);
    if (step < 0)
        return;
    const int32_t id = GetParamIdFromIdx(static_cast<size_t>(step));
    if (id == -1)
        return;
    IParameterController& controller = GetParameterController(id);
    // A click is a complete gesture, with no drag to follow. The new state is written as a plain 0
    // or 1, so a step held at 0.7 goes to 0.
    controller.BeginGesture();
    controller.SetNormalizedValue(IsOn(static_cast<size_t>(step)) ? 0.0f : 1.0f, true);
    controller.EndGesture();
}

void RhythmicPatternEditor::UpdateViewFromModel(int32_t)
{
    repaint();
}

void RhythmicPatternEditor::PaintDrawables(juce::Graphics& g)
{
    TDrawable& drawable = GetCurrentDrawable();
    const size_t count = GetParamCount();
    if (count == 0)
        return;
    const float pitch = static_cast<float>(getWidth() + stepGap) / static_cast<float>(count);
    for (size_t step = 0; step < count; ++step)
    {
        g.setColour(IsOn(step) ? drawable.GetForeground().GetColour() : drawable.GetBackground().GetColour());
        g.fillRect(juce::Rectangle<float>(static_cast<float>(step) * pitch, 0.0f, pitch - static_cast<float>(stepGap),
                                          static_cast<float>(getHeight())));
    }
}

// The row height is held to at least 8, which also keeps the divisions by it in mouseDown and
// PaintDrawables away from zero.
MiniFileBrowser::MiniFileBrowser(const std::string& name, std::string folder, std::vector<std::string> extensions,
                                 int rowHeight, juce::Colour textColour, juce::Colour selectedColour)
    : SmartComponent(name)
    , m_folder(std::move(folder))
    , m_extensions(std::move(extensions))
    , m_rowHeight(std::max(rowHeight, 8))
    , m_textColour(textColour)
    , m_selectedColour(selectedColour)
{
    setRepaintsOnMouseActivity(false);
    Refresh();
}

void MiniFileBrowser::Refresh()
{
    namespace fs = std::filesystem;
    m_files.clear();
    std::error_code error;
    // Errors are collected in the error code: a missing folder gives an empty list, and a failed
    // step ends the loop with the files found so far. Subfolders are not entered.
    for (fs::directory_iterator it(fs::u8path(m_folder), error), end; !error && it != end; it.increment(error))
    {
        if (!it->is_regular_file(error))
            continue;
        // The extension keeps its dot and is lowered before the comparison, so entries of
        // m_extensions match in the form ".wav"; a file KICK.WAV is then listed.
        std::string extension = it->path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (std::find(m_extensions.begin(), m_extensions.end(), extension) != m_extensions.end())
            m_files.push_back(it->path().string());
    }
    // Directory order is unspecified, so the rows get their order here. The selection is an index
    // into the old list and has to be dropped with it.
    std::sort(m_files.begin(), m_files.end());
    m_selected = -1;
    repaint();
}

void MiniFileBrowser::Select(int row)
{
    // A row outside the list, such as a click below the last file, clears the selection and
    // reports nothing. Picking the selected row again reports it again.
    m_selected = row >= 0 && row < static_cast<int>(m_files.size()) ? row : -1;
    repaint();
    if (m_selected >= 0)
        Picked(m_files[static_cast<size_t>(m_selected)]);
}

// Selects without calling Picked, so showing the parameter's path does not write it back. The path
// has to equal a stored one exactly, or no row is selected.
void MiniFileBrowser::SelectPath(std::string_view path)
{
    const auto found = std::find(m_files.begin(), m_files.end(), path);
    m_selected = found != m_files.end() ? static_cast<int>(found - m_files.begin()) : -1;
    repaint();
}

void MiniFileBrowser::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    Select(e.getPosition().y / m_rowHeight);
}

void MiniFileBrowser::PaintDrawables(juce::Graphics& g)
{
    g.setColour(GetCurrentDrawable().GetBackground().GetColour());
    g.fillRect(getLocalBounds());
    g.setFont(juce::Font(static_cast<float>(m_rowHeight) * 0.65f));
    // Only the rows the paint reaches: a long folder shows a few of its files, and a paint of
    // every row made each one's name, whatever the list showed.
    const juce::Rectangle<int> clip = g.getClipBounds();
    // With 20 pixel rows and a clip from y 30 to 70, first is 1 and last is 69 / 20 + 1 = 4, so
    // rows 1 to 3 are drawn. If the clip lies below the last file, first is not less than last and
    // the loop does not run.
    const size_t first = static_cast<size_t>(std::max(0, clip.getY() / m_rowHeight));
    const size_t last =
        std::min(m_files.size(), static_cast<size_t>(std::max(0, clip.getBottom() - 1) / m_rowHeight) + 1);
    for (size_t row = first; row < last; ++row)
    {
        const juce::Rectangle<int> bounds(0, static_cast<int>(row) * m_rowHeight, getWidth(), m_rowHeight);
        if (static_cast<int>(row) == m_selected)
        {
            g.setColour(m_selectedColour);
            g.fillRect(bounds);
        }
        g.setColour(m_textColour);
        // The row shows the name without folder or extension, so kick.wav and kick.flac look
        // alike.
        const std::string file = std::filesystem::u8path(m_files[row]).stem().string();
        g.drawText(Tarvel::ToJuceString(file), bounds.reduced(6, 0), juce::Justification::centredLeft);
    }
}

MiniFileBrowserControlled::MiniFileBrowserControlled(const std::string& name, IParameterControllerGenerator* generator,
                                                     int32_t paramId, std::string folder,
                                                     std::vector<std::string> extensions, int rowHeight,
                                                     juce::Colour textColour, juce::Colour selectedColour)
    : MiniFileBrowser(name, std::move(folder), std::move(extensions), rowHeight, textColour, selectedColour)
    , IViewControlled(generator, paramId, this)
{
    // The base constructor has already read the folder, so the parameter's path can be matched
    // now.
    UpdateViewFromModel(paramId);
}

void MiniFileBrowserControlled::UpdateViewFromModel(int32_t)
{
    if (CurrentParamId() == -1)
        return;
    const std::string_view text = GetParameterController(CurrentParamId()).GetTextValue();
    // The text is cut at its first zero character, which would otherwise spoil the comparison. If
    // there is none, find returns npos and substr keeps it all.
    SelectPath(text.substr(0, text.find('\0')));
}

void MiniFileBrowserControlled::Picked(const std::string& path)
{
    if (CurrentParamId() == -1)
        return;
    IParameterController& controller = GetParameterController(CurrentParamId());
    controller.BeginGesture();
    controller.SetValueText(path, true);
    controller.EndGesture();
}

TextLayout::TextLayout(const std::string& name, std::string laidText, juce::Colour textColour, float size)
    : SmartComponent(name)
    , text(std::move(laidText))
    , colour(textColour)
    , fontSize(size)
{
    setRepaintsOnMouseActivity(false);
}

// Font and wrapping have to match PaintDrawables, or the count would differ from the lines drawn.
// A width of 0 is laid out as 1.
int TextLayout::LineCount() const
{
    juce::AttributedString attributed(Tarvel::ToJuceString(text));
    attributed.setFont(juce::Font(fontSize));
    attributed.setWordWrap(juce::AttributedString::byWord);
    juce::TextLayout layout;
    layout.createLayout(attributed, static_cast<float>(std::max(getWidth(), 1)));
    return layout.getNumLines();
}

// The public text, colour and fontSize are read on each paint, so code that changes one has to ask
// for the repaint itself.
void TextLayout::PaintDrawables(juce::Graphics& g)
{
    juce::AttributedString attributed(Tarvel::ToJuceString(text));
    attributed.setFont(juce::Font(fontSize));
    attributed.setColour(colour);
    attributed.setWordWrap(juce::AttributedString::byWord);
    attributed.draw(g, getLocalBounds().toFloat());
}

} // namespace Tarvel::JuceTarvelLib
