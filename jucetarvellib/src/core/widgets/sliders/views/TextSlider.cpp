/*
 * Shows a parameter's value as text and lets the user type a new one, and adds two sliders that
 * draw the value as image digits or as a curve. A model change reaches UpdateViewFromModel, which
 * turns the value into text through ComputeValueText unless it is the value already shown. Typing
 * goes the other way: keys pressed on the focused slider are passed to a hidden editor, whose
 * first change opens it, and Return resolves the text to a normalized value. The flags mFocused
 * and mEditing steer this exchange, so the order in which OpenEditor and CloseEditor set them
 * matters. A global mouse listener, added on a press and removed on closing, reports presses
 * elsewhere, which is why the pointer handlers check whose event they got.
 */
#include "TextSlider.h"
#include "JuceText.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <sstream>

#include "CException.h"
#include "language/description/SShared.h"
#include "language/description/AttributeReadLog.h"
#include "language/description/XMLUtils.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TFont.h"
#include "core/widgets/sliders/SliderAttributeTable.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// Fixed notation, so large or small values never switch to an exponent: 0.5 with precision 3 gives
// "0.500". A negative precision counts as 0.
std::string Fixed(double value, int32_t precision)
{
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(std::max(precision, 0));
    out << value;
    return out.str();
}

// An absent attribute gives nullopt rather than an empty text, so callers can tell the two apart
// and choose their own fallback with value_or.
std::optional<std::string> ExpandedText(const XmlNode* node, const XmlNode* style, const SShared& context,
                                        const char* attribute)
{
    const XmlAttribute* a = GetAttribute(attribute, node, style);
    if (!a)
        return std::nullopt;
    return context.ExpandConstants(std::string(ValueOf(*a)));
}
} // namespace

TextSlider::TextSlider(const std::string& name, const ISliderAttribute& attributes,
                       IParameterControllerGenerator* generator, const std::vector<int32_t>& paramIds)
    : ISlider(name, attributes, generator, paramIds)
{
    // Added without being shown; OpenEditor makes it visible. It still takes keys from keyPressed
    // while hidden.
    addChildComponent(mEditor);
    mEditor.addListener(this);
    // keyPressed tests against the same character set, so a key passed on to the editor is one the
    // editor accepts.
    mEditor.setInputRestrictions(TextSliderValues::EditorMaxLength, TextSliderValues::EditorCharacters);
    // Needed for grabKeyboardFocus and for the focus and key callbacks below.
    setWantsKeyboardFocus(true);
}

TextSlider::~TextSlider()
{
    // The listener was added on the message loop; it must not outlive the slider.
    RemoveGlobalMouseListener();
    mEditor.removeListener(this);
}

// ---- loading ----

void TextSlider::LoadViewAttributes(const rapidxml::xml_node<>& xml, SShared& context)
{
    const XmlNode* node = &xml;
    const XmlNode* style = context.GetNodeStyle(node);
    const auto& c = context.doubleConstants;
    const std::string name = getName().toStdString();
    const auto b = [&](const char* attribute, bool defaultValue) {
        return GetBoolAttributeOrDefault(attribute, node, style, defaultValue, c);
    };
    // Kept beyond loading because the SetArrowsColor slot parses colours with it later; the
    // context has to stay alive as long as that slot can be called.
    mContext = &context;
    mDisplayMapping = b("display-mapping", mDisplayMapping);
    // Without display mapping the unit settings are not read and keep their values, since
    // ComputeValueText then shows the plain slider value.
    if (mDisplayMapping)
    {
        mDisplayUnit = b("display-unit", mDisplayUnit);
        // The unit text is taken over just when display-unit itself is present; otherwise mUnit
        // stays as it was.
        if (GetAttribute("display-unit", node, style))
            mUnit = ExpandedText(node, style, context, "unit").value_or(mUnit);
        mAdaptPrecision = b("adapt-precision", mAdaptPrecision);
    }
    mDisplayParamText = b("display-param-text", mDisplayParamText);
    mDisplayTooltip = b("display-tooltip", false);
    mPrecisionDisplayed = GetIntAttribute("precision-displayed", node, style, 3, c, INT_MAX);
    // This attribute may occur several times on one node, so all its occurrences are walked
    // through. They are read from the node and not from the style, and a repeated value replaces
    // the earlier text.
    for (const XmlAttribute* a = xml.first_attribute("text-for-value"); a; a = a->next_attribute("text-for-value"))
    {
        AttributeReadLog::Note(&xml, a);
        auto [key, text] = TextSliderValues::ParseTextForValue(std::string(ValueOf(*a)), context, name);
        mTextForValue[key] = text;
    }
    mSpanHeight = GetFloatAttribute("span-height", node, style, mSpanHeight, c, FLT_MAX);
    mRoundedSpan = b("rounded-span", false);
    mBipolarSpanEqualThickness = b("bipolar-span-equal-thickness", false);
    mValueMarker = b("value-marker", false);
    mFuzzyMarkerSpan = b("fuzzy-marker-span", mFuzzyMarkerSpan);
    mKbdEditable = b("kbd-editable", mKbdEditable);
    mDisplayArrows = b("display-arrows", false);
    // Switching the arrows on makes their colour mandatory; the other arrow attributes have
    // fallbacks.
    if (mDisplayArrows)
    {
        if (!GetAttribute("arrows-color", node, style))
            ThrowRequiredAttribute("arrows-color", {}, TARVEL_SOURCE_FILE_NAME, __LINE__);
        mArrowsColour = TColour::GetColourAttributeOrDefault("arrows-color", node, style, mArrowsColour, context);
        mArrowsHoverColour =
            TColour::GetColourAttributeOrDefault("arrows-hover-color", node, style, UnsetColour, context);
        // Hovering changes the picture just when there is a hover colour, so repaints on mouse
        // activity are requested in that case alone.
        if (mArrowsHoverColour != UnsetColour)
            SetRepaintOnMouseActivity(true);
        mArrowIcon = ExpandedText(node, style, context, "arrow-icon").value_or(mArrowIcon);
        // The fallback of -1 means as large as the slider is high; see ArrowBoxSize.
        mArrowsSize = GetFloatAttribute("arrows-size", node, style, -1.f, c, FLT_MAX);
        mArrowsFont =
            TFont::GetInstance()->GetFont(ExpandedText(node, style, context, "arrows-font").value_or("Tarvel.ttf"));
    }
    mTextPrefix = ExpandedText(node, style, context, "text-prefix").value_or("");
    mShowTextEditorOnClick = b("show-text-editor-on-click", false);
}

void TextSlider::UpdateAfterChildrenLoading()
{
    ISlider::UpdateAfterChildrenLoading();
    RegisterSlot<void(int)>("DisplayMapping", [this](int value) {
        mDisplayMapping = value > 0;
        // UpdateViewFromModel skips a value equal to the last one shown. The value has not changed
        // here but its text has, so the remembered one is replaced by -2 to force a new text.
        mLastTextValue = -2.f;
        UpdateViewFromModel(GetDisplayedParamId());
    });
    RegisterSlot<void(const std::string&)>("SetArrowsColor", [this](const std::string& text) {
        // Without a context the text can't be parsed, and the colour stays as it is.
        if (mContext)
            mArrowsColour = TColour::ParseColour(*mContext, text);
        repaint();
    });
    UpdateCursor();
    // Brings the editor, the drawn text and the flags into the closed state before the editor gets
    // its look.
    CloseEditor();
    const juce::Colour textColour = GetTextDrawable().GetColour();
    mEditor.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    mEditor.setColour(juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    mEditor.setColour(juce::TextEditor::textColourId, textColour);
    // Selected text is shown inverted: the text colour becomes the highlight, and the background
    // colour is used for the selected characters.
    mEditor.setColour(juce::TextEditor::highlightColourId, textColour);
    mEditor.setColour(juce::TextEditor::outlineColourId, textColour);
    mEditor.setColour(juce::TextEditor::focusedOutlineColourId, textColour);
    mEditor.setColour(juce::TextEditor::highlightedTextColourId, GetBackground().GetColour());
    mEditor.setJustification(juce::Justification(GetTextDrawable().GetJustification()));
    mEditor.setFont(GetTextDrawable().GetFont());
    DetectNumericNames();
    // With a marker the value text keeps the upper half, rounded up (11 of 21), and PaintMarker
    // writes into the lower half.
    if (mValueMarker)
    {
        auto bounds = GetTextDrawable().GetBounds();
        GetTextDrawable().SetBoundsInParent(bounds.withHeight(static_cast<float>((getHeight() + 1) / 2)));
    }
    // Ends the text half an arrow box before the right edge, so that it runs less far into the
    // arrows. Width 100, box 21 and left edge 5 give 100 - 10 - 5 = 85; a result below 0 becomes
    // 0.
    if (mDisplayArrows)
    {
        auto bounds = GetTextDrawable().GetBounds();
        const float width =
            std::max(static_cast<float>(getWidth()) - std::trunc(ArrowBoxSize() / 2.f) - bounds.getX(), 0.f);
        GetTextDrawable().SetBoundsInParent(bounds.withWidth(width));
    }
    mLastTextValue = -2.f;
    if (HasController())
        UpdateViewFromModel(GetDisplayedParamId());
}

// Another parameter may have other value names and, at the same slider value, another text. Both
// are therefore renewed, and the remembered value is reset so that the update isn't skipped.
void TextSlider::SetActiveParamIndex(size_t index)
{
    ISlider::SetActiveParamIndex(index);
    DetectNumericNames();
    mLastTextValue = -2.f;
    UpdateViewFromModel(GetDisplayedParamId());
}

// Prepares the names that textEditorReturnKeyPressed hands to ResolveTypedValue. Clearing first
// keeps a former parameter's names from being used for one that isn't discrete or has no
// controller.
void TextSlider::DetectNumericNames()
{
    mNumericNames = {};
    if (!HasController() || GetParamCount() == 0)
        return;
    IParameterController& controller = GetParameterController(GetDisplayedParamId());
    if (controller.IsDiscrete())
        mNumericNames = TextSliderValues::DetectNumericNames(controller.GetValueNames());
}

// ---- value text ----

std::string TextSlider::ComputeValueText(int32_t paramId)
{
    // Chooses the text by precedence: tooltip line, then, with mapping on, a fixed text for this
    // exact value, the controller's own text, and last the name or number with its unit. With
    // mapping off the plain slider value is written. The caller must make sure there is a
    // controller.
    const float s = GetSliderValue(paramId);
    std::string text;
    if (mDisplayTooltip)
    {
        std::vector<ParamTooltipInfo> lines;
        FillTooltip(lines);
        // The loop goes on after a match, so the last line for this parameter counts; without a
        // match the text stays empty.
        for (const auto& line : lines)
            if (line.paramId == paramId)
                text = line.valueText;
    }
    else if (mDisplayMapping)
    {
        IParameterController& controller = GetParameterController(paramId);
        // The lookup needs an exactly equal key, so a text applies at its value and not near it.
        // It also replaces the unit, which is added just in the last branch.
        const auto exact = mTextForValue.find(s);
        if (exact != mTextForValue.end())
            text = exact->second;
        else if (mDisplayParamText)
            controller.GetValueText(text);
        else
        {
            if (controller.IsDiscrete())
            {
                const auto& names = controller.GetValueNames();
                const int32_t index = controller.GetValueIndex();
                // An index outside the list of names gives an empty text instead of reading past
                // its end.
                text = index >= 0 && static_cast<size_t>(index) < names.size() ? names[static_cast<size_t>(index)] : "";
            }
            else
                text = Fixed(GetDisplayValue(paramId), mPrecisionDisplayed);
            // A unit from the description takes precedence over the controller's. A value of 440
            // with precision 1 and unit Hz reads "440.0 Hz"; names of discrete values get the unit
            // too.
            const std::string unit = mUnit.empty() ? controller.GetUnit() : mUnit;
            if (mDisplayUnit && !unit.empty())
                text += " " + unit;
        }
    }
    else
        text = Fixed(s, mPrecisionDisplayed);
    // The prefix goes before every form of the text, even an empty one.
    return mTextPrefix + text;
}

void TextSlider::UpdateViewFromModel(int32_t paramId)
{
    ISlider::UpdateViewFromModel(paramId);
    // The base class hears about each parameter, but the text belongs to the displayed one.
    if (!HasController() || paramId != GetDisplayedParamId())
        return;
    const float s = GetSliderValue(paramId);
    // Avoids building the same text again. An empty text doesn't count as shown, so it is
    // recomputed even for an equal value.
    if (s == mLastTextValue && !GetTextDrawable().GetText().empty())
        return;
    mLastTextValue = s;
    SetDrawableText(ComputeValueText(paramId));
    repaint();
}

// ---- typing ----

void TextSlider::AddGlobalMouseListener()
{
    // Adding waits for the message loop, and the slider may be deleted before its turn comes. The
    // safe pointer is null in that case, and the flag keeps several presses from adding the
    // listener more than once.
    juce::Component::SafePointer<TextSlider> self(this);
    juce::MessageManager::callAsync([self] {
        if (self != nullptr && !self->mGlobalListenerAdded)
        {
            juce::Desktop::getInstance().addGlobalMouseListener(self.getComponent());
            self->mGlobalListenerAdded = true;
        }
    });
}

// Does nothing unless the listener was really added, so CloseEditor and the destructor can both
// call it.
void TextSlider::RemoveGlobalMouseListener()
{
    if (!mGlobalListenerAdded)
        return;
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
    mGlobalListenerAdded = false;
}

void TextSlider::OpenEditor()
{
    if (mEditing)
        return;
    // Set before the editor takes the focus: focusLost then sees that editing has begun and leaves
    // mFocused alone.
    mEditing = true;
    mEditor.setBounds(GetTextDrawable().GetBounds().getSmallestIntegerContainer());
    const juce::Font font = GetTextDrawable().GetFont();
    // Limits the font to the editor's height plus 2: an editor 18 high turns a font of 24 into 20.
    // A smaller font is kept.
    mEditor.setFont(font.withHeight(std::min(static_cast<float>(mEditor.getHeight()) + 2.f, font.getHeight())));
    // The drawn value would otherwise show through the editor, whose background is transparent.
    SetTextDisplay(false);
    mEditor.setVisible(true);
    mEditor.grabKeyboardFocus();
    repaint();
}

// Ends editing without applying anything; textEditorReturnKeyPressed sets the value before it
// calls this. Also used to reset the state when nothing is open.
void TextSlider::CloseEditor()
{
    mEditing = false;
    SetTextDisplay(true);
    mEditor.setVisible(false);
    // Cleared without a notification. A change reported at this point, with mEditing already false
    // and mFocused possibly still true, would make textEditorTextChanged open the editor again.
    mEditor.setText({}, false);
    RemoveGlobalMouseListener();
    mFocused = false;
    repaint();
}

// Opens the editor on the first character typed: keyPressed sends the key to the hidden editor,
// and the resulting change arrives here.
void TextSlider::textEditorTextChanged(juce::TextEditor&)
{
    if (mFocused && !mEditing)
        OpenEditor();
}

void TextSlider::textEditorReturnKeyPressed(juce::TextEditor&)
{
    if (!HasController())
        return;
    const int32_t id = GetDisplayedParamId();
    // Gives a normalized value or nothing. The value names let a discrete parameter be chosen by
    // typing a number that is one of its names.
    const auto p = TextSliderValues::ResolveTypedValue(mEditor.getText().toStdString(), GetParamNumValues(id),
                                                       mNumericNames, mMapping);
    // Only a whole number that selects something is applied; anything else keeps the editor.
    if (!p)
        return;
    // On a reversed slider the typed value is mirrored, so 0.25 is set as 0.75.
    SetNormalizedValue(mReverse ? 1.f - *p : *p);
    CloseEditor();
}

void TextSlider::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    CloseEditor();
}

// Leaving the editor drops the typed text, just as Escape does.
void TextSlider::textEditorFocusLost(juce::TextEditor&)
{
    CloseEditor();
}

bool TextSlider::keyPressed(const juce::KeyPress& key)
{
    // Concerns the time between focus and editing; once the editor is open it has the focus and
    // gets the keys itself.
    if (mFocused && mKbdEditable && !mEditing)
    {
        const juce::juce_wchar c = key.getTextCharacter();
        const bool allowed =
            c != 0 &&
            std::string_view(TextSliderValues::EditorCharacters).find(static_cast<char>(c)) != std::string_view::npos;
        // Return counts without modifiers, so combinations with it are left to the rest of the
        // interface.
        const bool plainReturn =
            key.getKeyCode() == juce::KeyPress::returnKey && !key.getModifiers().isAnyModifierKeyDown();
        if (allowed || key.getKeyCode() == juce::KeyPress::escapeKey || plainReturn)
            return mEditor.keyPressed(key);
        // Any other key ends the wait for typing, clears mFocused and then takes the usual way
        // through SmartComponent.
        CloseEditor();
    }
    return SmartComponent::keyPressed(key);
}

void TextSlider::focusGained(FocusChangeType cause)
{
    mFocused = true;
    SmartComponent::focusGained(cause);
    // Brings up the corner marks that PaintDrawables draws for a focused slider.
    repaint();
}

void TextSlider::focusLost(FocusChangeType cause)
{
    // When OpenEditor moves the focus to the editor, the slider loses it but typing goes on, so
    // the flag is kept.
    if (!mEditing)
        mFocused = false;
    SmartComponent::focusLost(cause);
    repaint();
}

// ---- pointer ----

bool TextSlider::HandleMouseEvent(int32_t kind, const juce::MouseEvent&, int32_t&)
{
    // A press prepares for typing: focus for the keys, and the global listener to notice a press
    // elsewhere. The result is false in either case, so the press isn't reported as used up here.
    if (kind == ButtonDown && mKbdEditable)
    {
        grabKeyboardFocus();
        AddGlobalMouseListener();
    }
    return false;
}

void TextSlider::mouseDown(const juce::MouseEvent& e)
{
    // The global listener delivers presses on other components as well; these may close the editor
    // but must not start a drag.
    if (e.eventComponent != this)
    {
        // A press anywhere else than the editor closes it.
        if (mEditing && e.eventComponent != &mEditor)
            CloseEditor();
        return;
    }
    // Start of the press, compared in mouseUp to tell how long it was held.
    mPressTime = juce::Time::getCurrentTime();
    // Known before the features are asked: a press on the value text is the view's own, so
    // none of that gesture reaches them.
    if (mKbdEditable)
        mPressOnText = GetTextDrawable().GetTextBounds(GetTextDrawable().GetDisplayText(), false).contains(e.position);
    ISlider::mouseDown(e);
}

void TextSlider::mouseUp(const juce::MouseEvent& e)
{
    if (e.eventComponent != this)
        return;
    ISlider::mouseUp(e);
    // Opens the editor on a click without dragging that lasted more than 133 ms: one of 200 ms
    // does, one of 100 ms doesn't. The base class finishes its gesture first.
    if (mShowTextEditorOnClick && mKbdEditable && !e.mouseWasDraggedSinceMouseDown() &&
        (juce::Time::getCurrentTime() - mPressTime).inMilliseconds() > 133)
        OpenEditor();
}

// While the global listener is active, events of other components arrive here too, and passing
// them on would move this slider. The move, enter, exit, double click and wheel handlers below use
// the same test.
void TextSlider::mouseDrag(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        ISlider::mouseDrag(e);
}

void TextSlider::mouseMove(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        ISlider::mouseMove(e);
}

void TextSlider::mouseEnter(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        ISlider::mouseEnter(e);
}

void TextSlider::mouseExit(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        ISlider::mouseExit(e);
}

void TextSlider::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        ISlider::mouseDoubleClick(e);
}

void TextSlider::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.eventComponent == this)
        ISlider::mouseWheelMove(e, wheel);
}

// Zooming is not the slider's business: the gesture goes to the parent, with its position
// converted to the parent's coordinates.
void TextSlider::mouseMagnify(const juce::MouseEvent& e, float scale)
{
    if (juce::Component* parent = getParentComponent())
        parent->mouseMagnify(e.getEventRelativeTo(parent), scale);
}

// Called after loading and on each change of the enabled state, so the resize cursor appears just
// while the slider can be moved.
void TextSlider::UpdateCursor()
{
    setMouseCursor(isEnabled() ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
}

void TextSlider::enablementChanged()
{
    SmartComponent::enablementChanged();
    UpdateCursor();
    repaint();
}

// ---- painting ----

float TextSlider::ArrowBoxSize() const
{
    // Negative sizes mean the slider's height. The box is never narrower than the icon text, so a
    // wide glyph isn't cut off.
    const float size = mArrowsSize < 0.f ? static_cast<float>(getHeight()) : GetRenderScale() * mArrowsSize;
    return std::max(size, mArrowsFont.withHeight(size).getStringWidthFloat(Tarvel::ToJuceString(mArrowIcon)));
}

void TextSlider::ReadExtraAttributes(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                                     SShared& context)
{
    ISlider::ReadExtraAttributes(node, style, context);
    // A hover text colour that already differs from the normal one is kept; text-color-hover is
    // consulted just when the two are still equal.
    if (GetHoverDrawable().GetTextDrawable().GetColour() != GetTextDrawable().GetColour())
        return;
    const juce::Colour hover =
        TColour::GetColourAttributeOrDefault("text-color-hover", &node, style, UnsetColour, context);
    if (hover != UnsetColour)
        GetHoverDrawable().SetTextColour(hover);
}

void TextSlider::PaintDrawables(juce::Graphics& g)
{
    SmartComponent::PaintDrawables(g);
    const float w = static_cast<float>(getWidth());
    // Height of the text part, the upper half rounded up when a marker is shown. Corner marks and
    // MIDI overlay keep to it.
    const float a = mValueMarker ? static_cast<float>((getHeight() + 1) / 2) : static_cast<float>(getHeight());
    // Shows the keyboard focus by four corners, but not while editing and not when a border
    // already frames the slider.
    if (mFocused && !mEditing && GetBorder().GetThickness() == 0.f)
    {
        const float arm = 0.15f * a;
        juce::Path corners;
        // Each entry is a corner and the directions pointing inwards from it. Arms measure 15% of
        // the text part's height, so 3 for a height of 20.
        for (const auto& [x, y, dx, dy] : {std::tuple{0.f, 0.f, 1.f, 1.f}, std::tuple{w, 0.f, -1.f, 1.f},
                                           std::tuple{0.f, a, 1.f, -1.f}, std::tuple{w, a, -1.f, -1.f}})
        {
            corners.startNewSubPath(x + dx * arm, y);
            corners.lineTo(x, y);
            corners.lineTo(x, y + dy * arm);
        }
        g.setColour(GetTextDrawable().GetColour());
        g.strokePath(corners, juce::PathStrokeType(1.f));
    }
    const juce::Colour arrows = IsHovered() && mArrowsHoverColour != UnsetColour ? mArrowsHoverColour : mArrowsColour;
    if (mDisplayArrows && arrows.getAlpha() > 0)
    {
        const float size = mArrowsSize < 0.f ? static_cast<float>(getHeight()) : GetRenderScale() * mArrowsSize;
        const float box = ArrowBoxSize();
        g.setColour(arrows);
        g.setFont(mArrowsFont.withHeight(size));
        // The box is flush with the right edge and spans the slider's full height.
        g.drawText(Tarvel::ToJuceString(mArrowIcon),
                   juce::Rectangle<float>(w - box, 0.f, box, static_cast<float>(getHeight())),
                   juce::Justification::centredLeft, false);
    }
    if (IsEnabledForEvents() && GetParamCount() > 0 && GetMidiAssignable(-1).PaintMidiLearnOverlay(g))
        g.fillRect(juce::Rectangle<float>(0.f, 0.f, w, a));
    PaintBackgroundColour(g);
}

void TextSlider::PaintSpan(juce::Graphics& g, float, float length, juce::Colour colour, juce::Colour overlay,
                           bool mirrored)
{
    const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    const float height = H * mSpanHeight;
    const float r = mRoundedSpan ? height / 2.f : 0.f;
    g.setColour(colour.overlaidWith(overlay));
    // Draws one bar from the middle to the side given by the sign of l. With width 100, r = 2 and
    // l = 0.5, h is 45 * 0.5 = 22.5, so the bar starts at 48 and is 26.5 wide. For l = -0.5 it
    // starts at 25.5 and ends at 52, so both cover the rounded middle. The span's start position
    // is not used.
    const auto bar = [&](float l, float barHeight) {
        const float h = (W / 2.f - 2.f * r - 1.f) * l;
        const juce::Rectangle<float> area(W / 2.f - r + std::min(h, 0.f), H - height - 1.f, 2.f * r + std::fabs(h),
                                          barHeight);
        if (mRoundedSpan)
            g.fillRoundedRectangle(area, r);
        else
            g.fillRect(area);
    };
    bar(length, height);
    // The mirrored bar has the same upper edge and half the height, unless equal thickness is
    // asked for.
    if (mirrored)
        bar(-length, mBipolarSpanEqualThickness ? height : height / 2.f);
}

// Here the marker is a text, not a position: the parameter's value in the lower half, while the
// upper half shows the slider's main text.
void TextSlider::PaintMarker(juce::Graphics& g, float, juce::Colour colour, juce::Colour overlay, int32_t paramId)
{
    if (!mValueMarker)
        return;
    const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    g.setColour(colour.overlaidWith(overlay));
    g.setFont(GetTextDrawable().GetFont());
    g.drawText(GetValueText(paramId, mDisplayMapping, mDisplayUnit, mPrecisionDisplayed),
               juce::Rectangle<float>(0.f, H / 2.f, W, H / 2.f),
               juce::Justification(GetTextDrawable().GetJustification()), false);
}

void TextSlider::PaintValueRange(juce::Graphics& g, const SliderValueRange& range, juce::Colour colour,
                                 juce::Colour overlay, int32_t paramId)
{
    // The blended bar is optional; otherwise the base class paints the range.
    if (!mFuzzyMarkerSpan)
    {
        ISlider::PaintValueRange(g, range, colour, overlay, paramId);
        return;
    }
    const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    const float height = H * mSpanHeight;
    const float r = mRoundedSpan ? height / 2.f : 0.f;
    // Positions are inset by r at both sides, so with width 100 and r = 2 the range runs from 2 to
    // 98, and 0.25 lies at 26. Results are clamped to the slider.
    const float width = W - 2.f * r;
    const float x0 = std::clamp(r + range.from * width, 0.f, W);
    const float x1 = std::clamp(r + range.to * width, 0.f, W);
    const auto alpha = [&colour](float factor) {
        return colour.withAlpha(static_cast<uint8_t>(std::min(255L, std::lround(colour.getAlpha() * factor))));
    };
    // Blends straight from the start alpha to the end alpha; unlike on the knob, the value itself
    // adds no stop.
    g.setGradientFill(juce::ColourGradient(alpha(range.startAlpha), x0, 0.f, alpha(range.endAlpha), x1, 0.f, false));
    const juce::Rectangle<float> area(x0, H - height - 1.f, x1 - x0, height);
    if (mRoundedSpan)
        g.fillRoundedRectangle(area, r);
    else
        g.fillRect(area);
}

// Built on the first call and then shared by all instances, so it must not hold anything specific
// to one slider. It extends the base table. Defaults are written here separately: the 3 of
// precision-displayed also stands in LoadViewAttributes, and both have to change together.
const AttributeTable& TextSlider::GetAttributeDescriptors() const
{
    static const AttributeTable table = [this] {
        AttributeTable t(ISlider::GetAttributeDescriptors(), "textslider");
        using SliderAttributeTable::AddField;
        using T = TextSlider;
        AddField<T>(t, "display-mapping", true, &T::mDisplayMapping);
        AddField<T>(t, "display-unit", false, &T::mDisplayUnit);
        AddField<T>(t, "unit", std::string(), &T::mUnit);
        AddField<T>(t, "precision-displayed", int32_t{3}, &T::mPrecisionDisplayed);
        AddField<T>(t, "adapt-precision", false, &T::mAdaptPrecision);
        AddField<T>(t, "span-height", 0.2f, &T::mSpanHeight);
        AddField<T>(t, "rounded-span", false, &T::mRoundedSpan);
        AddField<T>(t, "value-marker", false, &T::mValueMarker);
        return t;
    }();
    return table;
}

// ---- ImageTextSlider ----

void ImageTextSlider::LoadViewAttributes(const rapidxml::xml_node<>& xml, SShared& context)
{
    const XmlNode* node = &xml;
    const XmlNode* style = context.GetNodeStyle(node);
    const std::string name = getName().toStdString();
    const auto image = ExpandedText(node, style, context, "image");
    // The digits come from this image strip, so loading stops if it isn't named or can't be
    // loaded.
    if (!image)
        ThrowRequiredAttribute("image", name, TARVEL_SOURCE_FILE_NAME, __LINE__);
    if (!LoadImageStripAttribute("image", *image))
        THROW_TARVEL_EXCEPTION("Can't find image strip " + *image + " for slider " + name);
    const auto& c = context.doubleConstants;
    mImageHorizontalSpacing =
        GetFloatAttribute("image-horizontal-spacing", node, style, mImageHorizontalSpacing, c, FLT_MAX);
    mDigits.nbDigits = GetIntAttribute("nb-digits", node, style, mDigits.nbDigits, c, INT_MAX);
    // PaintDrawables divides by the number of digits, so 0 must not get through.
    if (mDigits.nbDigits < 1)
        THROW_TARVEL_EXCEPTION(name + ": nb-digits must be at least 1, not " + std::to_string(mDigits.nbDigits));
    mDigits.signedDigits = GetBoolAttributeOrDefault("signed-digits", node, style, mDigits.signedDigits, c);
    mDigits.zeroWithMinus =
        GetBoolAttributeOrDefault("display-zero-with-minus-sign", node, style, mDigits.zeroWithMinus, c);
    mDigits.floatPrecision = GetIntAttribute("float-precision", node, style, mDigits.floatPrecision, c, INT_MAX);
}

void ImageTextSlider::UpdateAfterChildrenLoading()
{
    ImageSlider::UpdateAfterChildrenLoading();
    int width = 0, height = 0;
    // The minus sign's frame sets the scale for the row: 24 high in a slider of 30 gives 0.8. A
    // slider without height or a strip without that frame leaves the factor unchanged.
    if (getHeight() > 0 && GetImageStripFrameSize("image", TextSliderValues::DigitSettings::MinusEntry, width, height))
        mDigitHeightFactor = static_cast<float>(height) / static_cast<float>(getHeight());
}

// Chooses the strip entries to draw: from the value's name for a discrete parameter, otherwise
// from the mapped, real value. Without a controller the row is empty and nothing is drawn.
TextSliderValues::DigitRow ImageTextSlider::ComputeRow()
{
    if (!HasController())
        return {};
    IParameterController& controller = GetParameterController(CurrentParamId());
    if (controller.IsDiscrete())
    {
        const auto& names = controller.GetValueNames();
        const int32_t index = controller.GetValueIndex();
        const std::string name =
            index >= 0 && static_cast<size_t>(index) < names.size() ? names[static_cast<size_t>(index)] : "";
        return TextSliderValues::ComputeDigitsOfName(name, mDigits);
    }
    return TextSliderValues::ComputeDigits(controller.GetMapping().FromNormalized(controller.GetNormalizedValue()),
                                           mDigits);
}

void ImageTextSlider::PaintDrawables(juce::Graphics& g)
{
    const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    // Width used by the digits, centred in the slider: a spacing of 0.5 at width 100 gives 50,
    // starting at 25.
    const float total = std::trunc(mImageHorizontalSpacing * W);
    const float left = std::trunc((1.f - mImageHorizontalSpacing) * W * 0.5f);
    const TextSliderValues::DigitRow row = ComputeRow();
    const float digitHeight = std::trunc(H * mDigitHeightFactor);
    const auto draw = [&](int32_t entry, float x, bool centred) {
        const juce::Image image = GetImageStripFrame("image", entry);
        if (!image.isValid() || image.getHeight() == 0)
            return;
        // Digits share one height and keep their frame's proportions, so widths may differ.
        const float width = digitHeight * static_cast<float>(image.getWidth()) / static_cast<float>(image.getHeight());
        const float drawX = centred ? x - width / 2.f : x;
        g.drawImage(image, juce::Rectangle<float>(drawX, (H - digitHeight) / 2.f, width, digitHeight));
        return;
    };
    const int32_t n = mDigits.nbDigits;
    for (size_t k = 0; k < row.entries.size(); ++k)
    {
        const juce::Image image = GetImageStripFrame("image", row.entries[k]);
        const float width =
            image.isValid() && image.getHeight() > 0
                ? digitHeight * static_cast<float>(image.getWidth()) / static_cast<float>(image.getHeight())
                : 0.f;
        // The first digit starts at left and the last one ends at left + total. With three digits
        // of width 10, total 50 and left 25, they start at 25, 45 and 65. A single digit stays at
        // left, which avoids dividing by 0.
        const float x = n > 1 ? left + static_cast<float>(k) * (total - width) / static_cast<float>(n - 1) : left;
        draw(row.entries[k], x, false);
    }
    // The point takes no digit's place: it is drawn centred on its share of the total width, over
    // the row.
    if (row.pointPosition)
        draw(TextSliderValues::DigitSettings::PointEntry, total * *row.pointPosition / static_cast<float>(n) + left,
             true);
}

void ImageTextSlider::UpdateViewFromModel(int32_t paramId)
{
    ImageSlider::UpdateViewFromModel(paramId);
    // The digits are computed while painting, so a repaint is all that a new value needs.
    if (paramId == GetDisplayedParamId())
        repaint();
}

// ---- CurveSlopeSlider ----

void CurveSlopeSlider::LoadViewAttributes(const rapidxml::xml_node<>& xml, SShared& context)
{
    const XmlNode* node = &xml;
    const XmlNode* style = context.GetNodeStyle(node);
    const auto& c = context.doubleConstants;
    mRising = GetBoolAttributeOrDefault("rising", node, style, mRising, c);
    // The direction follows the shape: whatever mReverse held before, it takes over the rising
    // flag, which therefore has to be read first.
    mReverse = mRising;
    mMargin = GetFloatAttribute("margin", node, style, mMargin, c, FLT_MAX);
    mCurveSize = GetFloatAttribute("curve-size", node, style, mCurveSize, c, FLT_MAX);
}

void CurveSlopeSlider::UpdateAfterChildrenLoading()
{
    ISlider::UpdateAfterChildrenLoading();
    setMouseCursor(isEnabled() ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
}

// Called on each painting, so the curve follows the current value and size without stored state.
// Without a controller it is the curve of value 0.
TextSliderValues::Curve CurveSlopeSlider::ComputeCurve()
{
    const float p = HasController() ? GetParameterController(CurrentParamId()).GetNormalizedValue() : 0.f;
    return TextSliderValues::ComputeCurve(static_cast<float>(getWidth()), static_cast<float>(getHeight()),
                                          GetRenderScale(), mMargin, p, mRising, mReverse);
}

void CurveSlopeSlider::PaintDrawables(juce::Graphics& g)
{
    SmartComponent::PaintDrawables(g);
    const auto curve = ComputeCurve();
    juce::Path path;
    path.startNewSubPath(curve.start);
    // A quadratic curve whose single control point determines how far it bends between its ends.
    path.quadraticTo(curve.control, curve.end);
    g.setColour(GetTextDrawable().GetColour());
    g.strokePath(path, juce::PathStrokeType(GetRenderScale() * mCurveSize, juce::PathStrokeType::curved,
                                            juce::PathStrokeType::butt));
}

// As with TextSlider, one table is built on first use and shared by all instances, extending the
// base class's entries.
const AttributeTable& CurveSlopeSlider::GetAttributeDescriptors() const
{
    static const AttributeTable table = [this] {
        AttributeTable t(ISlider::GetAttributeDescriptors(), "curveslopeslider");
        using SliderAttributeTable::AddField;
        AddField<CurveSlopeSlider>(t, "curve-size", 4.f, &CurveSlopeSlider::mCurveSize);
        AddField<CurveSlopeSlider>(t, "margin", 6.f, &CurveSlopeSlider::mMargin);
        AddField<CurveSlopeSlider>(t, "rising", true, &CurveSlopeSlider::mRising);
        return t;
    }();
    return table;
}

} // namespace Tarvel::JuceTarvelLib
