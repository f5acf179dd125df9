#pragma once

// The body of a popup that asks for a name: a component that edits the name in a text box of
// its own, beside whatever else it offers (the preset browser's combobox adds a drop-down of the
// existing names). The popup reads the text box and puts it in edit mode.
//
// Thread: the message thread only.

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class TextBox;

class PopupNameField : public DeclarativeUI::SmartComponent
{
public:
    using DeclarativeUI::SmartComponent::SmartComponent;

    // Null until the field's children are loaded.
    virtual TextBox* GetTextBox() const = 0;
};

} // namespace Tarvel::JuceTarvelLib
