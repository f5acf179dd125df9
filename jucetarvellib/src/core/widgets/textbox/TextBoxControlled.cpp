/*
 * Carries a value both ways between a parameter and the text in the box. An edit arrives in
 * NotifyTextChanged and goes out through EncodeText for text parameters or WriteDiscrete for
 * discrete ones. UpdateViewFromModel runs the other way, turning the parameter's value into text
 * and redrawing if that text differs from what is shown. The first write of an edit opens a
 * gesture that stays open until NotifyEditEnded closes it, so several changes form one gesture.
 */
#include "core/widgets/textbox/TextBoxControlled.h"
#include "JuceText.h"

#include <algorithm>

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "core/component/SmartComponentSignals.h"
#include "language/signals/SignalsLog.h"

namespace Tarvel::JuceTarvelLib
{

// The pointer starts null and is handed to CreateAndRegister when "TextUpdated" is asked for, so a
// box whose signal nobody wants carries no signal object.
struct TextBoxControlled::ControlledSignals
{
    std::unique_ptr<boost::signals2::signal<void(const std::string&)>> textUpdated;
};

TextBoxControlled::TextBoxControlled(const std::string& name, const TextBoxAttribute& settings, int32_t paramId,
                                     DeclarativeUI::IParameterControllerGenerator* generator)
    : TextBox(name, settings)
    , IViewControlled(generator, paramId, this)
    , m_controlledSignals(std::make_unique<ControlledSignals>())
{
    SetViewControlled(this);
    if (!IsTextParameter())
    {
        if (!GetParameterController(CurrentParamId()).IsDiscrete())
            THROW_TARVEL_EXCEPTION(name + ": TextBox parameter must be data or discrete.");
        // WriteDiscrete parses the shown text as a base 10 or base 16 number, so a discrete
        // parameter has no use for a free-text box.
        if (!IsNumericDataType(GetDataType()))
            THROW_TARVEL_EXCEPTION(name + ": TextBox with discrete param must have data-type=\"dec\" or "
                                          "data-type=\"hex\".");
    }
    // The id is ignored by UpdateViewFromModel; -1 merely fills the argument.
    UpdateViewFromModel(-1);
}

TextBoxControlled::~TextBoxControlled()
{
    // Undoes the constructor's registration while this object is still whole, before the base
    // destructors run.
    SetViewControlled(nullptr);
}

bool TextBoxControlled::IsTextParameter()
{
    return GetParameterController(CurrentParamId()).IsTextValue();
}

// The result for a number is four bytes long whatever byteCount is; byteCount only sets the
// ceiling. Hex "102" gives 02 01 00 00, and decimal "300" with byteCount 1 is held to 255 and
// gives FF 00 00 00.
std::string TextBoxControlled::EncodeText(const std::string& text, TextBoxDataType type, size_t byteCount)
{
    if (!IsNumericDataType(type))
        return text;
    const size_t bytes = std::min<size_t>(byteCount, 4);
    // Two bytes, for example, give (1 << 16) - 1 = 65535, and a byteCount of 0 leaves 0 as the
    // only value.
    const uint32_t maximum = bytes >= 4 ? 0xFFFFFFFFu : static_cast<uint32_t>((1ull << (8 * bytes)) - 1);
    const std::string normalised = NormaliseNumericText(text, type, maximum);
    if (normalised.empty())
        return {};
    const uint32_t value = ParseUnsigned32(normalised, type == TextBoxDataType::Hex ? 16 : 10).value;
    std::string encoded(4, '\0');
    for (size_t i = 0; i < 4; ++i)
        encoded[i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
    return encoded;
}

std::string TextBoxControlled::DecodeText(std::string_view bytes, TextBoxDataType type)
{
    // Text ends at the first NUL, which drops the padding of a fixed-length value; without a NUL,
    // find returns npos and the whole view is taken.
    if (!IsNumericDataType(type))
        return std::string(bytes.substr(0, bytes.find('\0')));
    uint32_t value = 0;
    // Missing bytes count as zero and bytes past the fourth are ignored. The step through unsigned
    // char stops a byte such as 0xFF from being sign-extended over the higher bits.
    for (size_t i = 0; i < std::min<size_t>(bytes.size(), 4); ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return FormatUnsigned32(value, type);
}

void TextBoxControlled::NotifyEditEnded(bool accepted)
{
    // The base call can run listeners that delete this box, so no member may be touched until the
    // pointer has been checked.
    juce::Component::SafePointer<TextBox> self(this);
    TextBox::NotifyEditEnded(accepted);
    if (self == nullptr || !m_gestureOpen || !HasController())
        return;
    // Cleared before EndGesture, so a nested call to this method finds the gesture already closed
    // and does not end it twice.
    m_gestureOpen = false;
    GetParameterController(CurrentParamId()).EndGesture();
}

void TextBoxControlled::NotifyTextChanged()
{
    juce::Component::SafePointer<TextBox> self(this);
    TextBox::NotifyTextChanged();
    if (self == nullptr || !HasController())
        return;
    IParameterController& controller = GetParameterController(CurrentParamId());
    // Later changes in the same edit find the flag set and join the open gesture. With
    // notifications off, the value is still written but no gesture is begun.
    if (!m_gestureOpen && AreNotificationsEnabled())
    {
        controller.BeginGesture();
        m_gestureOpen = true;
    }
    if (controller.IsTextValue())
    {
        // A negative length would turn into a huge size_t, so it is raised to 0 first.
        const size_t length = static_cast<size_t>(std::max(controller.GetMaxTextLength(), 0));
        SetParamTextValue(CurrentParamId(), EncodeText(GetText(), GetDataType(), length), true);
        return;
    }
    WriteDiscrete(controller);
}

// Maps the shown number to an index and then to 0..1. With 5 values and offset 1, "3" is index 2
// and is written as 2 / 4 = 0.5; "9" is held to index 4 and written as 1.0; "0" is index -1 and is
// written as 0.0.
void TextBoxControlled::WriteDiscrete(IParameterController& controller)
{
    const std::string shown = GetText();
    // Nine decimal digits still fit an int32_t. An empty or longer text is discarded and the
    // parameter's present value is shown again.
    if (shown.empty() || shown.size() >= 10)
    {
        UpdateViewFromModel(-1);
        return;
    }
    const int32_t number =
        static_cast<int32_t>(ParseUnsigned32(shown, GetDataType() == TextBoxDataType::Hex ? 16 : 10).value);
    const int32_t count = controller.GetNumValues();
    int64_t index = static_cast<int64_t>(number) - GetDiscreteOffset();
    bool clamped = false;
    if (index >= count)
    {
        index = count - 1;
        clamped = true;
    }
    // A parameter with a single value would divide by zero here, so it is written as 0.
    const float normalised =
        count - 1 == 0 ? 0.0f : static_cast<float>(std::max<int64_t>(index, 0)) / static_cast<float>(count - 1);
    SetAllParamsValue(normalised, clamped || index < 0);
}

void TextBoxControlled::UpdateViewFromModel(int32_t)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!HasController())
        return;
    IParameterController& controller = GetParameterController(CurrentParamId());
    std::string text;
    if (controller.IsTextValue())
        text = DecodeText(controller.GetTextValue(), GetDataType());
    else
    {
        const int32_t count = controller.GetNumValues();
        const float x = controller.GetNormalizedValue();
        int32_t index = 0;
        // Inverse of WriteDiscrete: with 5 values, 0.5 scales to 2.5 and truncates to index 2,
        // while 1.0 scales to 5 and is held to index 4.
        const float scaled = static_cast<float>(count) * x;
        // NaN and values outside 0..1 land on the nearest end.
        if (count > 0 && scaled > 0.0f)
            index = scaled >= static_cast<float>(count) ? count - 1 : static_cast<int32_t>(scaled);
        text = FormatUnsigned32(static_cast<uint32_t>(index + GetDiscreteOffset()), GetDataType());
    }
    // The placeholder is held back during an edit, or it would appear in the field as soon as the
    // user cleared it.
    if (text.empty() && GetForceEmptyText() && !IsCurrentlyEditing())
        text = GetEmptyText();
    if (text != GetText())
    {
        SetShownText(text);
        if (IsEllipsisOn())
            SetFullText(text);
        // The false argument suppresses the editor's change message, so a refresh from the
        // parameter is not taken for typing and written back.
        GetEditor().setText(Tarvel::ToJuceString(GetText()), false);
        UpdateEditorVisibilityWhenIdle();
        repaint();
    }
    // Emitted on every refresh that has a controller, even when the shown text did not change.
    DeclarativeUI::EmitIfCreated(m_controlledSignals->textUpdated, GetText());
}

bool TextBoxControlled::RegisterSignalImpl(const std::string& name)
{
    if (name == "TextUpdated")
        return DeclarativeUI::CreateAndRegister(*this, m_controlledSignals->textUpdated, name);
    return TextBox::RegisterSignalImpl(name);
}

} // namespace Tarvel::JuceTarvelLib
