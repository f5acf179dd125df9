#pragma once

// A text box bound to one parameter: it shows the parameter's value as text and writes what
// the user commits back. Two kinds of parameter are accepted: a text parameter (a byte string
// of fixed length: the text itself, or for "dec" and "hex" boxes an unsigned number, least
// significant byte first) and a discrete parameter (the shown number is the value's index
// plus the box's discrete offset).
//
// Thread: the message thread only, like the text box and the parameter notifications.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/binding/IViewControlled.h"
#include "core/widgets/textbox/TextBox.h"

namespace Tarvel::JuceTarvelLib
{

class TextBoxControlled : public TextBox, public DeclarativeUI::IViewControlled
{
public:
    // Throws Tarvel::CException when the parameter is neither text nor discrete, or when a
    // discrete parameter is bound to a box that is not "dec" or "hex".
    TextBoxControlled(const std::string& name, const TextBoxAttribute& settings, int32_t paramId,
                      DeclarativeUI::IParameterControllerGenerator* generator);
    ~TextBoxControlled() override;

    void NotifyEditEnded(bool accepted) override;
    void NotifyTextChanged() override;
    using DeclarativeUI::IViewControlled::RegisterSignalImpl;
    bool RegisterSignalImpl(const std::string& name) override;
    using TextBox::RegisterSlotImpl;
    void UpdateViewFromModel(int32_t id) override;

    // A typed text as the bytes of a parameter of byteCount bytes: the text itself for the text
    // types; for "dec" and "hex" the number, least significant byte first, clamped (with a
    // warning) to what byteCount bytes hold. Empty (logged) for a text without digits.
    static std::string EncodeText(const std::string& text, TextBoxDataType type, size_t byteCount = 4);
    static std::string DecodeText(std::string_view bytes, TextBoxDataType type);

    bool IsGestureOpen() const { return m_gestureOpen; }

private:
    struct ControlledSignals;

    bool IsTextParameter();
    void WriteDiscrete(IParameterController& controller);

    bool m_gestureOpen = false;
    std::unique_ptr<ControlledSignals> m_controlledSignals;
};

} // namespace Tarvel::JuceTarvelLib
