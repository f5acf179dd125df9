/*
 * Shows a parameter's value in an editable text box between two fixed pieces of text. m_valueText
 * holds the bare value, while the shown text normally carries the frame and the editor gets the
 * bare value. Model changes enter through UpdateViewFromModel and user edits through CommitText;
 * both set m_valueText, let Frame rebuild the shown text, then refill the editor. An edit that
 * changes the shown text goes on to NotifyTextChanged, which takes the frame off while the base
 * class writes the value back.
 */
#include "gui/widgets/AppendedTextBox.h"
#include "JuceText.h"

#include <limits>

#include <boost/signals2/signal.hpp>

#include "core/binding/IParameterController.h"
#include "core/binding/ParametersAttributes.h"
#include "core/builder/UIBuilder.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/textbox/TextBoxAttribute.h"

namespace Tarvel::Baltaro
{

using namespace JuceTarvelLib;
using namespace JuceTarvelLib::DeclarativeUI;

AppendedTextBox* AppendedTextBox::Create(const rapidxml::xml_node<>& node, const std::string& name, UIBuilder& builder)
{
    SShared& context = builder.GetContext();
    const XmlNode* style = context.GetNodeStyle(&node);
    const TextBoxAttribute settings = TextBox::GetTextBoxAttribute(node, context);
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    // A missing attribute gives an empty string, so that side of the value gets no added text.
    const auto text = [&](const char* attributeName) {
        const XmlAttribute* attribute = GetAttribute(attributeName, &node, style);
        return attribute != nullptr ? context.ExpandConstants(std::string(ValueOf(*attribute))) : std::string();
    };
    // A generator set in the context takes precedence over the builder.
    IParameterControllerGenerator* generator =
        context.parameterControllerGenerator != nullptr ? context.parameterControllerGenerator : &builder;
    return new AppendedTextBox(name, settings, parameters.paramId, generator, text("text-to-display-before"),
                               text("text-to-display-after"));
}

AppendedTextBox::AppendedTextBox(const std::string& name, const TextBoxAttribute& settings, int32_t paramId,
                                 IParameterControllerGenerator* generator, std::string before, std::string after)
    : TextBoxControlled(name, settings, paramId, generator)
    , m_before(std::move(before))
    , m_after(std::move(after))
{
}

AppendedTextBox::~AppendedTextBox() = default;

std::string AppendedTextBox::ParameterText()
{
    IParameterController& controller = GetParameterController(CurrentParamId());
    if (controller.IsTextValue())
        return DecodeText(controller.GetTextValue(), GetDataType());
    // A numeric parameter's step is count * x cut to a whole number: with 4 values, 0.5 gives step
    // 2. At 1.0 the product is 4, so it is held at the last step, 3. Without values, or at 0, the
    // step is 0. The discrete offset is added last.
    const int32_t count = controller.GetNumValues();
    const float x = controller.GetNormalizedValue();
    int32_t index = 0;
    const float scaled = static_cast<float>(count) * x;
    if (count > 0 && scaled > 0.0f)
        index = scaled >= static_cast<float>(count) ? count - 1 : static_cast<int32_t>(scaled);
    return FormatUnsigned32(static_cast<uint32_t>(index + GetDiscreteOffset()), GetDataType());
}

// Returns the text for the editor, which never includes the frame. While the user is typing, the
// shown text is left alone.
std::string AppendedTextBox::Frame(const std::string& value)
{
    std::string editorText = value;
    if (IsEditable() && EditorHasFocus())
    {
        editorText = IsEllipsised() && value == GetFullText() ? GetFullText() : value;
    }
    else if (!IsEllipsised())
    {
        // Framed from the bare value: framing the shown text would frame a framed text again
        // when the box already showed the value.
        SetShownText(m_before + value + m_after);
        if (IsEllipsisOn())
        {
            // The full text becomes the framed one, so the shortening counts the added text too.
            SetFullText(GetText());
            SetShownText(EllipsizeText(GetText()));
        }
    }
    return editorText;
}

void AppendedTextBox::EmitTextUpdated()
{
    SignalSlotEntry entry;
    // Without such a signal, or with one of another signature, nothing is sent.
    if (GetSignal("TextUpdated", entry))
        if (auto** signal = boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(&entry.value))
            (**signal)(m_before + m_valueText + m_after);
}

void AppendedTextBox::UpdateViewFromModel(int32_t)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!HasController())
        return;
    std::string value = ParameterText();
    // An unchanged value leaves text and editor untouched, yet TextUpdated is still emitted below.
    if (value != m_valueText)
    {
        if (IsEllipsisOn())
            SetFullText(value);
        const std::string old = GetText();
        if (value != old)
            SetShownText(value);
        m_valueText = value;
        const std::string editorText = Frame(value);
        // Passing false sends no change message, so this refill does not come back through
        // textEditorTextChanged.
        GetEditor().setText(Tarvel::ToJuceString(editorText), false);
        UpdateEditorVisibilityWhenIdle();
        if (GetText() != old)
            repaint();
    }
    EmitTextUpdated();
}

void AppendedTextBox::CommitText(const std::string& text)
{
    const std::string old = GetText();
    if (text != old)
        SetShownText(FilterInputText(text, GetDataType()));
    // Read before Frame puts the added text back. With "Ch " before the value 5, committing "7"
    // stores "7", while committing the shown "Ch 5" keeps "5".
    m_valueText = text != old ? GetText() : m_valueText;
    const std::string editorText = Frame(m_valueText);
    GetEditor().setText(Tarvel::ToJuceString(editorText), false);
    UpdateEditorVisibilityWhenIdle();
    if (GetText() != old)
    {
        repaint();
        NotifyTextChanged();
        EmitTextChanged();
    }
}

void AppendedTextBox::NotifyTextChanged()
{
    if (!HasController())
    {
        TextBox::NotifyTextChanged();
        return;
    }
    IParameterController& controller = GetParameterController(CurrentParamId());
    if (!controller.IsTextValue() && !m_valueText.empty() && m_valueText.size() < 10)
    {
        // The limit matters for hex: 7FFFFFFF passes, FFFFFFFF is dropped.
        const ParsedUnsigned number = ParseUnsigned32(m_valueText, GetDataType() == TextBoxDataType::Hex ? 16 : 10);
        if (!number.hasDigits || number.overflow ||
            number.value > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        {
            // Not a value: dropped, the parameter shown again.
            TextBox::NotifyTextChanged();
            // m_valueText still holds the rejected text, so the refresh sees a difference and
            // replaces it.
            UpdateViewFromModel(CurrentParamId());
            return;
        }
    }
    // The write-back reads the shown text: it gets the bare value, and the frame comes back
    // unless the write brought a new value to show.
    const std::string framed = GetText();
    const std::string bare = m_valueText;
    SetShownText(bare);
    // Becomes null if the write-back deletes this box; its members are then not touched.
    juce::Component::SafePointer<AppendedTextBox> self(this);
    TextBoxControlled::NotifyTextChanged();
    if (self != nullptr && GetText() == bare)
        SetShownText(framed);
}

void AppendedTextBox::textEditorTextChanged(juce::TextEditor& editor)
{
    // With neither option on, typing changes nothing here until the text is committed.
    if (!GetImmediateTextUpdate() && !IsEllipsisOn())
        return;
    const std::string text = editor.getText().toStdString();
    SetFullText(text);
    m_valueText = text;
    if (GetImmediateTextUpdate())
        CommitEditorText();
}

void AppendedTextBox::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    if (!editor.isEnabled())
        return;
    // The editor gets the bare value back, never the framed text.
    TextBox::textEditorEscapeKeyPressed(editor);
    // Done after the base handler, so the editor is left with this text.
    GetEditor().setText(Tarvel::ToJuceString(m_valueText), false);
}

} // namespace Tarvel::Baltaro
