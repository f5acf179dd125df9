// The "ibutton": states, values, looks and mouse handling.
#include "core/widgets/buttons/IButton.h"

#include <cmath>
#include <limits>

#include "CException.h"
#include "CLog.h"
#include "core/component/SmartComponentSignals.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/component/IComponentFX.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::CreateAndRegister;
using DeclarativeUI::EmitIfCreated;

namespace
{
constexpr const char* kSource = "jucetarvellib/src/widgets/buttons/IButton";
constexpr float kLargestFloat = std::numeric_limits<float>::max();
constexpr int32_t kLargestInt = std::numeric_limits<int32_t>::max();
} // namespace

// Each signal stays null until RegisterSignalImpl is asked for its name, so a button nobody
// listens to has none, and EmitState reaches them through EmitIfCreated. The int of
// toggleStateChanged is 1 for on and 0 for off.
struct IButton::OwnSignals
{
    std::unique_ptr<boost::signals2::signal<void()>> toggledOn;
    std::unique_ptr<boost::signals2::signal<void()>> toggledOff;
    std::unique_ptr<boost::signals2::signal<void(int)>> toggleStateChanged;
};

IButton::IButton(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<int32_t>& paramIds)
    : ButtonBase(name)
    , IViewControlled(generator, paramIds, this)
    , m_signals(std::make_unique<OwnSignals>())
{
    ChainDrawables();
}

IButton::IButton(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId)
    : IButton(name, generator, std::vector<int32_t>{paramId})
{
}

IButton::IButton(const std::string& name)
    : IButton(name, nullptr, std::vector<int32_t>{})
{
}

IButton::~IButton()
{
    m_signals.reset();
}

void IButton::ChainDrawables()
{
    // The hover and disabled looks hang on the active look, and that one on the button's own
    // drawable. ReadExtraAttributes fills only the looks that have attributes of their own; this
    // chain ties the others to a look above them.
    m_activeDrawable.SetParent(static_cast<TDrawable*>(this));
    m_hoverActiveDrawable.SetParent(&m_activeDrawable);
    m_disableActiveDrawable.SetParent(&m_activeDrawable);
}

// ---- State -------------------------------------------------------------------------------------

void IButton::SetToggleState(bool on)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (on == m_state)
        return;
    // The state changes before anything is told. A handler that sets the same state again, or a
    // parameter that reports back a value meaning this state, then ends at the test above instead
    // of looping.
    m_state = on;
    juce::Component::SafePointer<IButton> self(this);
    // A change that came from the parameter must not be written back to it; UpdateViewFromModel
    // raises the flag for that. The order is parameter, signals, listeners, repaint, so signal
    // handlers and listeners run after the parameter was written.
    if (IsBound() && !m_applyingParameter)
    {
        const float value = GetValueForState(on);
        if (std::isfinite(value))
            SetAllParamsValue(value, true);
    }
    // Each of the three notifications can run foreign code that deletes the button, so the pointer
    // is tested after every one before a member is used.
    if (self == nullptr)
        return;
    EmitState();
    if (self == nullptr)
        return;
    ForEachListener([this](DeclarativeUI::ISmartComponentListener* l) { l->onSmartComponentToggleStateChanged(this); });
    if (self != nullptr)
        repaint();
}

void IButton::EmitState()
{
    EmitIfCreated(m_signals->toggleStateChanged, m_state ? 1 : 0);
    if (m_state)
        EmitIfCreated(m_signals->toggledOn);
    else
        EmitIfCreated(m_signals->toggledOff);
}

float IButton::GetValueForState(bool state)
{
    // The same as taking the active value when state != m_invert. With active 1, inactive 0 and
    // m_invert false, on gives 1; with m_invert true, on gives 0 and off gives 1.
    return state == m_invert ? m_inactiveValue : m_activeValue;
}

bool IButton::GetStateFromParam(int32_t id)
{
    const float value = GetParameterController(id).GetNormalizedValue();
    if (std::isnan(value))
    {
        // Keeping the current state makes the SetToggleState in UpdateViewFromModel end at once,
        // so a NaN changes nothing and emits nothing.
        TLOG("gui", CLog::Error, "[IButton] " << getName() << ": its parameter's value is not a number");
        return m_state;
    }
    // The inverse of GetValueForState, but by exact comparison: a value other than the active one
    // counts as inactive. With active 1 and a value of 0.5 the result is off, or on when m_invert
    // is true.
    return (value == m_activeValue) != m_invert;
}

void IButton::UpdateViewFromModel(int32_t id)
{
    if (!IsBound() || !HasController())
        return;
    m_applyingParameter = true;
    SetToggleState(GetStateFromParam(id));
    m_applyingParameter = false;
}

void IButton::InitAfterAllGUILoaded()
{
    // Emits the present state though nothing has changed, so that whatever has been connected by
    // now starts in step with the button.
    EmitState();
}

// ---- Attributes --------------------------------------------------------------------------------

void IButton::ReadExtraAttributes(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                                  DeclarativeUI::SShared& context)
{
    const auto& numbers = context.doubleConstants;
    const std::string name = getName().toStdString();
    m_monostable = GetBoolAttributeOrDefault("monostable", &node, style, m_monostable, numbers);
    SetTriggerOnMouseDown(
        GetBoolAttributeOrDefault("trig-on-mouse-down", &node, style, GetTriggerOnMouseDown(), numbers));
    if (IsBound() && HasController())
    {
        m_invert = GetBoolAttributeOrDefault("invert", &node, style, m_invert, numbers);
        if (IsParamDiscrete(CurrentParamId()))
        {
            const int32_t n = GetParamNumValues(CurrentParamId());
            const int32_t active = GetIntAttribute("active-discrete-value", &node, style, n - 1, numbers, kLargestInt);
            const int32_t inactive = GetIntAttribute("inactive-discrete-value", &node, style, 0, numbers, kLargestInt);
            // An index beyond the values would write a value above 1.
            for (const int32_t index : {active, inactive})
                if (index < 0 || index >= n)
                    throw CException("[IButton] " + name + ": discrete value index " + std::to_string(index) +
                                         " is out of range, the parameter has " + std::to_string(n) + " values.",
                                     kSource, __LINE__);
            const int32_t last = n - 1;
            // Indexes are spread evenly over 0 to 1: with 5 values, index 4 gives 1.0 and index 2
            // gives 0.5. A parameter with a single value has last == 0; the division is avoided,
            // both values become 0 and the test below throws.
            m_activeValue = last > 0 ? static_cast<float>(active) / static_cast<float>(last) : 0.0f;
            m_inactiveValue = last > 0 ? static_cast<float>(inactive) / static_cast<float>(last) : 0.0f;
        }
        else
        {
            m_activeValue = GetFloatAttribute("active-value", &node, style, 1.0f, numbers, kLargestFloat);
            m_inactiveValue = GetFloatAttribute("inactive-value", &node, style, 0.0f, numbers, kLargestFloat);
        }
        // With equal values, on and off would write the same number, and GetStateFromParam could
        // not tell them apart.
        if (m_activeValue == m_inactiveValue)
            throw CException("[IButton] " + name + ": active-value and inactive-value cannot be the same.", kSource,
                             __LINE__);
    }
    const std::pair<const char*, TDrawable*> drawables[] = {{"active-", &m_activeDrawable},
                                                            {"hover-active-", &m_hoverActiveDrawable},
                                                            {"disable-active-", &m_disableActiveDrawable}};
    for (const auto& [prefix, drawable] : drawables)
        if (HasAnyAttribute(prefix, &node, style))
            drawable->InitFromXML(node, style, context, prefix, false);
    for (const char* image : {"active-bg-image", "disable-active-bg-image", "hover-active-bg-image"})
    {
        const XmlAttribute* attribute = GetAttribute(image, &node, style);
        if (attribute == nullptr)
            continue;
        const std::string file = context.ExpandConstants(std::string(ValueOf(*attribute)));
        if (!file.empty() && !SetImageAttribute(image, file, true))
            throw CException("Can't find image " + file + " for component " + name, kSource, __LINE__);
    }
    // Hit testing by transparency stays on only if there is an image for the active state;
    // otherwise hitTest falls back to the plain component test.
    if (!IsAlphaHitTestOff() && !HasAttribute("active-bg-image"))
        SetAlphaHitTestOff(true);
    const auto& effects = GetEffects();
    m_inactiveEffects.assign(effects.size(), false);
    m_activeEffects.assign(effects.size(), false);
    for (size_t i = 0; i < effects.size(); ++i)
    {
        // The state each effect has now becomes its choice for the off state, and the default for
        // the on state. Names count from 1: the effect at index 0 is read from active-fx1-on.
        m_inactiveEffects[i] = effects[i]->IsEnabled();
        m_activeEffects[i] = GetBoolAttributeOrDefault("active-fx" + std::to_string(i + 1) + "-on", &node, style,
                                                       m_inactiveEffects[i], numbers);
    }
}

const AttributeTable& IButton::GetAttributeDescriptors() const
{
    // Built once, at the first call, and shared by all buttons. The accessors therefore work on
    // the holder they are given and must not capture this, which belongs to whichever button
    // happened to ask first.
    static const AttributeTable table = [this] {
        AttributeTable t(SmartComponent::GetAttributeDescriptors(), "ibutton");
        const AttributeTable& drawable = TDrawable().GetAttributeDescriptors();
        t.AddPrefixed(
            "active-",
            [](AttributesHolder& h) -> AttributesHolder& { return AttributeTable::Cast<IButton>(h).m_activeDrawable; },
            drawable);
        t.AddPrefixed(
            "hover-active-",
            [](AttributesHolder& h) -> AttributesHolder& {
                return AttributeTable::Cast<IButton>(h).m_hoverActiveDrawable;
            },
            drawable);
        t.AddPrefixed(
            "disable-active-",
            [](AttributesHolder& h) -> AttributesHolder& {
                return AttributeTable::Cast<IButton>(h).m_disableActiveDrawable;
            },
            drawable);
        t.Add("monostable",
              {AttributeType::Bool,
               AttributeValue(false),
               [](const AttributesHolder& h) { return AttributeValue(AttributeTable::Cast<IButton>(h).m_monostable); },
               [](AttributesHolder& h, const AttributeValue& v) {
                   AttributeTable::Cast<IButton>(h).m_monostable = v.ToBoolChecked();
               },
               {},
               AttributeFlagNone});
        t.Add("trig-on-mouse-down",
              {AttributeType::Bool,
               AttributeValue(false),
               [](const AttributesHolder& h) {
                   return AttributeValue(AttributeTable::Cast<IButton>(h).GetTriggerOnMouseDown());
               },
               [](AttributesHolder& h, const AttributeValue& v) {
                   AttributeTable::Cast<IButton>(h).SetTriggerOnMouseDown(v.ToBoolChecked());
               },
               {},
               AttributeFlagNone});
        return t;
    }();
    return table;
}

// ---- Looks -------------------------------------------------------------------------------------

TDrawable& IButton::GetCurrentDrawable()
{
    if (!m_state)
        return SmartComponent::GetCurrentDrawable();
    if (!isEnabled())
        return m_disableActiveDrawable;
    return IsHovered() ? m_hoverActiveDrawable : m_activeDrawable;
}

std::string IButton::GetCurrentBackgroundImageAttribute() const
{
    // An on state without a matching image goes down step by step: hovered without a hover image
    // takes the active image, and without that one the base class picks, as it does for the off
    // state.
    if (m_state)
    {
        if (!isEnabled() && HasAttribute("disable-active-bg-image"))
            return "disable-active-bg-image";
        if (isEnabled() && IsHovered() && HasAttribute("hover-active-bg-image"))
            return "hover-active-bg-image";
        if (HasAttribute("active-bg-image"))
            return "active-bg-image";
    }
    return SmartComponent::GetCurrentBackgroundImageAttribute();
}

void IButton::PaintUnderDrawables(juce::Graphics& g)
{
    auto& effects = GetEffects();
    // The choice of effects is applied at painting, before the base class draws, so a state change
    // needs only a repaint. Both sizes bound the loop: effects added after the attributes were
    // read have no entry and are left as they are.
    const std::vector<bool>& wanted = m_state ? m_activeEffects : m_inactiveEffects;
    for (size_t i = 0; i < effects.size() && i < wanted.size(); ++i)
    {
        // An effect that was off may hold a picture from before, so its cache is dropped when it
        // comes back on.
        if (wanted[i] && !effects[i]->IsEnabled())
            effects[i]->ResetCache();
        effects[i]->SetEnabled(wanted[i]);
    }
    SmartComponent::PaintUnderDrawables(g);
}

void IButton::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    const juce::Rectangle<float> area = getLocalBounds().toFloat();
    for (TDrawable* d : {&m_activeDrawable, &m_hoverActiveDrawable, &m_disableActiveDrawable})
        d->SetParentArea(area);
}

bool IButton::hitTest(int x, int y)
{
    const bool base = juce::Component::hitTest(x, y);
    if (IsAlphaHitTestOff() || !base)
        return base;
    const bool enabled = isEnabled();
    // Image and colour are chosen apart: a state without its own image is tested against bg-image,
    // while the colour comes from the look of that state. Hover plays no part.
    std::string image = "bg-image";
    TDrawable* drawable = this;
    if (m_state)
    {
        const char* own = enabled ? "active-bg-image" : "disable-active-bg-image";
        if (HasAttribute(own))
            image = own;
        drawable = enabled ? &m_activeDrawable : &m_disableActiveDrawable;
    }
    else if (!enabled)
    {
        if (HasAttribute("disable-bg-image"))
            image = "disable-bg-image";
        drawable = &GetDisabledDrawable();
    }
    const juce::Image picture = GetImageAttribute(image);
    if (picture.isValid() && getWidth() > 0 && getHeight() > 0)
    {
        // The point is scaled from the button to the image: on a button 50 wide with an image 100
        // wide, x = 10 tests pixel 20. A point outside the picture counts as alpha 0.
        const int px = static_cast<int>(static_cast<float>(x * picture.getWidth()) / static_cast<float>(getWidth()));
        const int py = static_cast<int>(static_cast<float>(y * picture.getHeight()) / static_cast<float>(getHeight()));
        const bool inside = px >= 0 && py >= 0 && px < picture.getWidth() && py < picture.getHeight();
        const int alpha = inside ? picture.getPixelAt(px, py).getAlpha() : 0;
        return static_cast<float>(alpha) / 255.0f >= GetAlphaHitTestThreshold();
    }
    // Without a usable picture the whole area answers alike: a fully transparent background colour
    // lets the mouse through, any other takes it.
    return drawable->GetBackground().GetColour().getAlpha() != 0;
}

// ---- Mouse -------------------------------------------------------------------------------------

void IButton::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    juce::Component::SafePointer<IButton> self(this);
    // A monostable button is switched on here and off in mouseUp. Otherwise GetTriggerOnMouseDown
    // decides which of the two methods flips the state, so that one click flips it once and not
    // twice.
    if (m_monostable)
        SetToggleState(true);
    else if (GetTriggerOnMouseDown())
        SetToggleState(!m_state);
    if (self != nullptr)
        SmartComponent::mouseDown(e);
}

void IButton::mouseUp(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    juce::Component::SafePointer<IButton> self(this);
    if (m_monostable)
        SetToggleState(false);
    else if (!GetTriggerOnMouseDown())
        SetToggleState(!m_state);
    if (self != nullptr)
        SmartComponent::mouseUp(e);
}

void IButton::mouseEnter(const juce::MouseEvent& e)
{
    if (isEnabled())
        SmartComponent::mouseEnter(e);
}

void IButton::mouseExit(const juce::MouseEvent& e)
{
    if (isEnabled())
        SmartComponent::mouseExit(e);
}

// ---- Signals and slots -------------------------------------------------------------------------

bool IButton::RegisterSignalImpl(const std::string& name)
{
    if (name == "ToggledOn")
        return CreateAndRegister(*this, m_signals->toggledOn, name);
    if (name == "ToggledOff")
        return CreateAndRegister(*this, m_signals->toggledOff, name);
    if (name == "ToggleStateChanged")
        return CreateAndRegister(*this, m_signals->toggleStateChanged, name);
    return SmartComponent::RegisterSignalImpl(name);
}

bool IButton::RegisterSlotImpl(const std::string& name)
{
    if (name == "SwitchOn")
    {
        RegisterSlot<void()>(name, std::function<void()>([this] { SetToggleState(true); }));
        return true;
    }
    if (name == "SwitchOff")
    {
        RegisterSlot<void()>(name, std::function<void()>([this] { SetToggleState(false); }));
        return true;
    }
    if (name == "SetToggleState")
    {
        // A positive number means on: 2 switches on, 0 and -1 switch off. Repeating the present
        // state does nothing, since SetToggleState returns early.
        RegisterSlot<void(int)>(name, std::function<void(int)>([this](int v) { SetToggleState(v > 0); }));
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

} // namespace Tarvel::JuceTarvelLib
