// Smart component: the built-in signals and slots, registered when their name is first asked for.

#include "core/component/SmartComponentSignals.h"

#include "CLog.h"
#include "core/component/IComponentFX.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

bool SmartComponent::RegisterSignalImpl(const std::string& name)
{
    BuiltInSignals& s = SignalsStore();
#define SMART_SIGNAL(text, member)                                                                                     \
    if (name == text)                                                                                                  \
        return CreateAndRegister(*this, s.member, name);
    SMART_SIGNAL("ComponentChanged", componentChanged)
    SMART_SIGNAL("MouseDown", mouseDown)
    SMART_SIGNAL("MouseDownVoid", mouseDownVoid)
    SMART_SIGNAL("MouseUpVoid", mouseUpVoid)
    SMART_SIGNAL("MouseClick", mouseClick)
    SMART_SIGNAL("MouseDoubleClickVoid", mouseDoubleClickVoid)
    SMART_SIGNAL("MouseHover", mouseHover)
    SMART_SIGNAL("IsVisible", isVisible)
    SMART_SIGNAL("IsNotVisible", isNotVisible)
    SMART_SIGNAL("VisibilityChanged", visibilityChanged)
    SMART_SIGNAL("SwitchToVisible", switchToVisible)
    SMART_SIGNAL("SwitchToNotVisible", switchToNotVisible)
    SMART_SIGNAL("IsShown", isShown)
    SMART_SIGNAL("EnablementChanged", enablementChanged)
    SMART_SIGNAL("HeightChanged", heightChanged)
    SMART_SIGNAL("WidthChanged", widthChanged)
    SMART_SIGNAL("ComponentDraggedY", componentDraggedY)
    SMART_SIGNAL("TextChanged", textChanged)
    SMART_SIGNAL("TextChangedVoid", textChangedVoid)
    SMART_SIGNAL("NewTooltipMessage", newTooltipMessage)
#undef SMART_SIGNAL
    if (m_viewControlled != nullptr)
        return m_viewControlled->RegisterSignalImpl(this, name);
    return false;
}

namespace
{
using Text = const std::string&;

std::string UpperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}
} // namespace

bool SmartComponent::RegisterSlotImpl(const std::string& name)
{
    SmartComponent* self = this;
    const auto voidSlot = [&](std::function<void()> f) {
        RegisterSlot<void()>(name, f);
        return true;
    };
    const auto intSlot = [&](std::function<void(int)> f) {
        RegisterSlot<void(int)>(name, f);
        return true;
    };
    const auto textSlot = [&](std::function<void(Text)> f) {
        RegisterSlot<void(Text)>(name, f);
        return true;
    };
    const auto imageSlot = [&](const char* attribute) {
        return textSlot([self, attribute](Text file) {
            if (file.empty())
                self->RemoveAttribute(attribute);
            else
                self->SetImageAttribute(attribute, file, true);
            self->RepaintPaintBounds();
        });
    };

    if (name == "SetImage")
        return textSlot([self](Text file) { self->LoadImageStripAttribute("image", file); });
    if (name == "SetBackgroundImage")
        return imageSlot("bg-image");
    if (name == "SetBackgroundImageHover")
        return imageSlot("bg-image-hover");
    if (name == "SetBackgroundAndHoverImages")
        return textSlot([self](Text file) {
            if (file.empty())
            {
                self->RemoveAttribute("bg-image");
                self->RemoveAttribute("bg-image-hover");
            }
            else if (self->SetImageAttribute("bg-image", file, true))
                self->SetImageAttribute("bg-image-hover", file, true);
        });
    if (name == "UpdateOnColorChanged")
        return voidSlot([self] { self->UpdateOnColorChanged(); });
    if (name == "SetText")
        return textSlot([self](Text text) { self->SetDrawableText(text); });
    if (name == "SetTextUpperCase")
        return textSlot([self](Text text) { self->SetDrawableText(UpperAscii(text)); });
    if (name == "SetTextColor")
        return textSlot([self](Text c) {
            self->TDrawable::SetTextColour(ParseHexUInt(c));
            self->RepaintPaintBounds();
        });
    if (name == "SetTextDisableColor")
        return textSlot([self](Text c) {
            self->GetDisabledDrawable().SetTextColour(ParseHexUInt(c));
            self->RepaintPaintBounds();
        });
    if (name == "SetBackgroundColor")
        return textSlot([self](Text c) {
            self->SetBackgroundColour(ParseHexUInt(c));
            self->RepaintPaintBounds();
        });
    if (name == "SetBorderColor")
        return textSlot([self](Text c) {
            self->SetBorderColour(ParseHexUInt(c));
            self->RepaintPaintBounds();
        });
    if (name == "DisplayBorder")
        return intSlot([self](int v) {
            self->SetBorderOn(v > 0);
            self->RepaintPaintBounds();
        });
    if (name == "SetForegroundColor")
        return textSlot([self](Text c) {
            self->GetForeground().SetColour(ParseHexUInt(c));
            self->RepaintPaintBounds();
        });
    if (name == "OpenComponent")
        return textSlot([self](Text) { self->Show(); });
    if (name == "CloseComponent")
        return textSlot([self](Text) { self->Hide(); });
    if (name == "OpenComponentVoid")
        return voidSlot([self] { self->Show(); });
    if (name == "CloseComponentVoid")
        return voidSlot([self] { self->Hide(); });
    if (name == "OpenOrCloseVoid")
        return voidSlot([self] { self->SetHiddenIfPositive(self->isVisible() ? 1 : 0); });
    if (name == "OpenOrClose")
        return intSlot([self](int v) { self->SetVisibleIfPositive(v > 0 ? 1 : 0); });
    if (name == "CloseOrOpen")
        return intSlot([self](int v) { self->SetHiddenIfPositive(v > 0 ? 1 : 0); });
    if (name == "SetHeight")
        return intSlot([self](int v) { self->SetHeight(v); });
    if (name == "SetWidth")
        return intSlot([self](int v) { self->SetWidth(v); });
    if (name == "SimulateMouseClick")
        return voidSlot([self] { self->SimulateClick(true, true); });
    if (name == "SimulateMouseDown")
        return voidSlot([self] { self->SimulateClick(true, false); });
    if (name == "SimulateMouseUp")
        return voidSlot([self] { self->SimulateClick(false, true); });
    if (name == "SimulateMouseHover")
        return intSlot([self](int v) {
            juce::Component::SafePointer<SmartComponent> alive(self);
            const juce::MouseEvent e = MakeSyntheticMouseEvent({}, self, {}, {});
            if (v > 0)
                self->mouseEnter(e);
            else
                self->mouseExit(e);
            if (alive == nullptr)
                return;
            self->m_forcedHover = v > 0;
            self->RepaintIfOnMouseActivity();
        });
    if (name == "SetEnabled")
        return intSlot([self](int v) { self->setEnabled(v > 0); });
    if (name == "SetDisabled")
        return intSlot([self](int v) { self->setEnabled(v < 1); });
    if (name == "SetEnabledVoid")
        return voidSlot([self] { self->setEnabled(true); });
    if (name == "SetDisabledVoid")
        return voidSlot([self] { self->setEnabled(false); });
    if (name == "SetAlpha")
        return intSlot([self](int v) {
            self->SetAlpha(static_cast<float>(v) / 255.0f, false);
            self->RepaintPaintBounds();
        });
    if (name == "SetInterceptMouseClick")
        return intSlot([self](int v) { self->setInterceptsMouseClicks(v > 0, v > 0); });
    if (name == "SetInterceptMouseClickAllowClickOnChildren")
        return intSlot([self](int v) { self->setInterceptsMouseClicks(v > 0, true); });
    if (name == "SetNotInterceptMouseClickAllowClickOnChildren")
        return intSlot([self](int v) { self->setInterceptsMouseClicks(v == 0, true); });
    if (name == "SetUnderlined")
        return intSlot([self](int v) {
            self->GetTextDrawable().SetUnderline(v > 0);
            self->RepaintPaintBounds();
        });

    static const std::string fxPrefix = "ActivateComponentFX_";
    if (!m_effects.empty() && name.compare(0, fxPrefix.size(), fxPrefix) == 0)
    {
        for (size_t n = 1; n <= m_effects.size(); ++n)
        {
            if (name != fxPrefix + std::to_string(n))
                continue;
            const size_t index = n - 1;
            return intSlot([self, index](int v) {
                if (index < self->m_effects.size())
                {
                    IComponentFX& fx = *self->m_effects[index];
                    if (v > 0 && !fx.IsEnabled())
                        fx.ResetCache();
                    fx.SetEnabled(v > 0);
                    self->EffectsChanged();
                    return;
                }
                self->RepaintPaintBounds();
            });
        }
    }
    if (name == "TooltipDisplayOnlyParamName")
        return intSlot([self](int v) { self->m_tooltipNameOnly = v > 0; });
    if (m_viewControlled != nullptr && m_viewControlled->RegisterSlotImpl(this, name))
        return true;
    return RegisterAttributeSlot(name);
}

bool SmartComponent::RegisterAttributeSlot(const std::string& name)
{
    SmartComponent* self = this;
    if (name == "SetAttributeInt")
    {
        RegisterSlot<void(Text, int)>(
            name, [self, name](Text attribute, int v) { self->SetAttributeByName(name, attribute, v); });
        return true;
    }
    if (name == "SetAttributeDouble")
    {
        RegisterSlot<void(Text, double)>(
            name, [self, name](Text attribute, double v) { self->SetAttributeByName(name, attribute, v); });
        return true;
    }
    if (name == "SetAttributeStr")
    {
        RegisterSlot<void(Text, Text)>(
            name, [self, name](Text attribute, Text v) { self->SetAttributeByName(name, attribute, v); });
        return true;
    }
    if (name == "SetAttributeColor")
    {
        RegisterSlot<void(Text, Text)>(
            name, [self, name](Text attribute, Text v) { self->SetAttributeByName(name, attribute, ParseHexUInt(v)); });
        return true;
    }
    if (name.size() <= 3 || name.compare(0, 3, "Set") != 0)
        return false;
    const std::string attribute = AttributeNameFromSlotName(name.substr(3));
    const AttributeTable& table = GetAttributeDescriptors();
    const auto it = table.descriptors.find(attribute);
    if (it == table.descriptors.end())
    {
        TLOG("gui", CLog::Warning,
             "Slot " << name << ": attribute '" << attribute << "' not found in component '" << getName() << "'");
        return false;
    }
    if ((it->second.flags & AttributeFlagReadOnly) != 0)
    {
        TLOG("gui", CLog::Error,
             "Slot " << name << ": attribute '" << attribute << "' is read only in component '" << getName() << "'");
        return false;
    }
    // The descriptor lives in the class's static table; a wrong kind must not escape into JUCE.
    const AttributeDescriptor* descriptor = &it->second;
    const auto apply = [self, descriptor, name, attribute](const AttributeValue& value) {
        try
        {
            descriptor->setter(*self, value);
        }
        catch (const std::exception& e)
        {
            TLOG("gui", CLog::Error,
                 "Slot " << name << ": attribute '" << attribute << "' of component " << self->getName()
                         << " refused the value: " << e.what());
        }
    };
    switch (descriptor->type)
    {
    case AttributeType::Bool:
    case AttributeType::Int:
    case AttributeType::Unsigned:
        RegisterSlot<void(int)>(name, [apply](int v) { apply(AttributeValue(static_cast<int64_t>(v))); });
        return true;
    case AttributeType::Float:
        RegisterSlot<void(double)>(name, [apply](double v) { apply(AttributeValue(v)); });
        return true;
    case AttributeType::String:
        RegisterSlot<void(Text)>(name, [apply](Text v) { apply(AttributeValue::Ref(v)); });
        return true;
    case AttributeType::Colour:
        RegisterSlot<void(Text)>(name, [apply](Text v) { apply(AttributeValue(ParseHexUInt(v))); });
        return true;
    }
    return false;
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
