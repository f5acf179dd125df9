/*
 * Gives a component the behaviour of a popup inside its parent: a panel behind it covers the
 * parent, and the popup is placed, brought to the front and given the keyboard focus. Attributes
 * are read first, then UpdateAfterChildrenLoading attaches to the parent, and
 * InitAfterAllGUILoaded resolves the reference component used for placement. Show and Hide may
 * then alternate, handing the focus over and back. The parent is watched as well, so its resizing
 * moves the popup and its deletion clears the pointer that the other methods test.
 */
#include "core/widgets/windows/TTopLevelComponent.h"

#include "CException.h"
#include "core/component/AccessibilityLayers.h"
#include "CLog.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/graphics/TColour.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

namespace
{

// Black at alpha 127.5 rounded half to even.
constexpr juce::uint32 kDefaultDarkening = 0x80000000u;

} // namespace

TTopLevelComponent::TTopLevelComponent(const std::string& name, uint8_t topLevelFlags)
    : OpenGLRenderedSmartComponent(name)
    , ISmartComponentListener(name)
    , m_transparentPanel(name + "_TransparentPanel")
    , m_topLevelFlags(topLevelFlags)
    , m_darkeningColour(kDefaultDarkening)
{
    setWantsKeyboardFocus(true);
    DeclarativeUI::AddListener(&m_transparentPanel, this);
    // The panel reports its click on the press, without waiting for the release.
    m_transparentPanel.SetClickOnMouseDown(true);
    m_transparentPanel.setVisible(false);
}

TTopLevelComponent::~TTopLevelComponent()
{
    Detach();
}

// Undoes what the constructor and UpdateAfterChildrenLoading registered. The parent is skipped
// when it was never attached or was deleted earlier, since the pointer is null in both cases.
void TTopLevelComponent::Detach()
{
    DeclarativeUI::RemoveListener(&m_transparentPanel, this);
    if (m_parentComponent != nullptr)
    {
        DeclarativeUI::RemoveListener(m_parentComponent, this);
        m_parentComponent->removeChildComponent(&m_transparentPanel);
        m_parentComponent = nullptr;
    }
}

void TTopLevelComponent::SetTopLevelAttributes(const rapidxml::xml_node<>& node, const std::string& name,
                                               DeclarativeUI::SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& constants = context.doubleConstants;
    const struct
    {
        const char* attribute;
        TopLevelFlag flag;
    } flagAttributes[] = {{"close-on-click", CloseOnClick},
                          {"close-on-escape", CloseOnEscape},
                          {"darkening-parent", DarkeningParent},
                          {"center-on-opening", CenterOnOpening}};
    for (const auto& f : flagAttributes)
    {
        // An absent attribute keeps the flag given to the constructor. Starting from
        // DarkeningParent | CenterOnOpening, "center-on-opening" set to false leaves
        // DarkeningParent alone, and "close-on-click" set to true adds CloseOnClick.
        if (GetAttribute(f.attribute, &node, style) == nullptr)
            continue;
        if (GetBoolAttributeOrDefault(f.attribute, &node, style, false, constants))
            m_topLevelFlags = static_cast<uint8_t>(m_topLevelFlags | f.flag);
        else
            m_topLevelFlags = static_cast<uint8_t>(m_topLevelFlags & ~f.flag);
    }
    // Tested after the loop, so it sees the final flag; with darkening off, the colour attribute
    // is not read.
    if (HasFlag(DarkeningParent))
        if (const XmlAttribute* colour = GetAttribute("darkening-color", &node, style))
            m_darkeningColour = TColour::GetColourAttribute(colour, context);
    // Without this attribute the reference name stays empty, and InitAfterAllGUILoaded then looks
    // for no reference.
    if (const XmlAttribute* reference = GetAttribute("rf-container-ref", &node, style))
    {
        m_xmlPosition.referenceName = context.ExpandConstants(std::string(ValueOf(*reference)));
        m_xmlPosition.ReadFromXML(node, style, name, context);
    }
    if (GetAttribute("disable-transparent-overlay", &node, style) != nullptr)
        m_disableTransparentOverlay =
            GetBoolAttributeOrDefault("disable-transparent-overlay", &node, style, false, constants);
    m_root = context.rootComponent;
}

void TTopLevelComponent::UpdateAfterChildrenLoading()
{
    // Needs the component to be in its parent already; a plain JUCE parent is refused because it
    // cannot deliver the resize and deletion callbacks used below.
    m_parentComponent = dynamic_cast<SmartComponent*>(getParentComponent());
    if (m_parentComponent == nullptr)
        THROW_TARVEL_EXCEPTION("The parent component of toplevel " + getName().toStdString() +
                               " should be a smartcomponent");
    DeclarativeUI::AddListener(m_parentComponent, this);
    // With the overlay disabled the panel never gets a parent, so making it visible in Show
    // displays nothing and it receives no clicks.
    if (!m_disableTransparentOverlay)
    {
        m_parentComponent->addChildComponent(m_transparentPanel);
        m_transparentPanel.AttachToParentGLContext();
    }
}

void TTopLevelComponent::InitAfterAllGUILoaded()
{
    // Done only once the whole interface is loaded, because the reference may be a component
    // created after this one.
    if (!m_xmlPosition.referenceName.empty())
    {
        SmartComponent* root = m_root;
        if (root == nullptr)
        {
            // Without the builder's root, the topmost smart ancestor.
            root = this;
            for (SmartComponent* up = FindSmartParent(); up != nullptr; up = up->FindSmartParent())
                root = up;
        }
        m_xmlPosition.ResolveReference(*root);
    }
    // m_xmlPosition stays as it was read and resolved, while placement works on this copy; Hide
    // restores the copy from it.
    m_referencePosition = m_xmlPosition;
    if (m_referencePosition.reference != nullptr && m_referencePosition.changeComponentPosition)
        m_referencePosition.InitRefPosition(*this);
}

void TTopLevelComponent::UpdateChildrenLayout()
{
    OpenGLRenderedSmartComponent::UpdateChildrenLayout();
    if (CachedTexture* texture = GetCachedTexture())
        texture->invalidateAll();
    // An open popup goes through Show again, which also refits the panel and restores the stacking
    // order. OpenFinished therefore fires on such a re-layout too.
    if (isVisible() && isShowing())
        Show();
    else
        Place();
}

// A resolved reference takes precedence over centring; with neither, the bounds stay as they are.
// In a parent of 800 by 600, a popup of 301 by 200 is centred at x = 400 - 150 = 250 and y = 300 -
// 100 = 200.
void TTopLevelComponent::Place()
{
    if (m_referencePosition.reference != nullptr && getParentComponent() != nullptr)
    {
        m_referencePosition.ApplyRefPosition(*this);
        return;
    }
    if (HasFlag(CenterOnOpening) && m_parentComponent != nullptr)
    {
        const int pw = m_parentComponent->getWidth(), ph = m_parentComponent->getHeight();
        setBounds(pw / 2 - getWidth() / 2, ph / 2 - getHeight() / 2, getWidth(), getHeight());
        m_transparentPanel.setBounds(m_transparentPanel.getX(), m_transparentPanel.getY(), pw, ph);
    }
}

void TTopLevelComponent::Show()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_parentComponent == nullptr)
        return;
    // The focus goes back where it was on closing; a re-layout while open (which shows the
    // component again) must not make the component its own focus holder.
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && focused != this && !isParentOf(focused))
    {
        // The focused component is remembered only if it is, or lies inside, a SmartComponent;
        // focus held elsewhere is not returned on closing.
        for (juce::Component* up = focused; up != nullptr; up = up->getParentComponent())
        {
            if (dynamic_cast<SmartComponent*>(up) != nullptr)
            {
                m_focusHolder = focused;
                break;
            }
        }
    }
    m_transparentPanel.setBounds(m_transparentPanel.getX(), m_transparentPanel.getY(), m_parentComponent->getWidth(),
                                 m_parentComponent->getHeight());
    m_transparentPanel.SetBackgroundColour(HasFlag(DarkeningParent) ? m_darkeningColour : UnsetColour);
    m_transparentPanel.setVisible(true);
    setVisible(true);
    Place();
    // The panel is raised first and the popup after it, otherwise the panel would cover the popup
    // and take its clicks. The false argument keeps toFront from moving the focus, which is
    // grabbed once the popup is visible.
    m_transparentPanel.toFront(false);
    setAlwaysOnTop(true);
    toFront(false);
    grabKeyboardFocus();
    // The signal exists only after RegisterSignalImpl has been asked for it.
    if (m_openFinished != nullptr)
        (*m_openFinished)();
}

void TTopLevelComponent::Hide()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const bool shown = isVisible();
    m_transparentPanel.setVisible(false);
    setAlwaysOnTop(false);
    // The focus moves back only from a window that was open, and never from under a dialog
    // that holds the input: taken from the dialog, it went to the console's window while the
    // dialog stayed open (when a unit left, say).
    if (!shown || isCurrentlyBlockedByAnotherModalComponent())
    {
        m_focusHolder = nullptr;
    }
    else if (m_focusHolder != nullptr)
    {
        // A text box's editor wants the focus only while it edits: it gets it back anyway.
        juce::Component& holder = *m_focusHolder;
        const bool wanted = holder.getWantsKeyboardFocus();
        holder.setWantsKeyboardFocus(true);
        holder.grabKeyboardFocus();
        holder.setWantsKeyboardFocus(wanted);
        m_focusHolder = nullptr;
    }
    else if (DeclarativeUI::AccessibilityLayer* layer = GetAccessibilityLayer())
    {
        // With no remembered holder, the focus goes to the first focusable component the
        // accessibility manager offers, if there is one.
        if (DeclarativeUI::AccessibilityLayersManager* manager = layer->GetManager())
            if (juce::Component* first = manager->GetFirstFocusable(true))
                first->grabKeyboardFocus();
    }
    // Hidden only after the focus has moved, because JUCE passes the focus on by itself when a
    // component holding it is hidden.
    setVisible(false);
    // Discards changes made to the working copy while open, so the next opening starts from the
    // position read from the XML.
    m_referencePosition = m_xmlPosition;
}

bool TTopLevelComponent::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys modifiers = key.getModifiers();
    // Only Escape without Shift, Ctrl or Alt closes the popup, and only with CloseOnEscape set.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && !modifiers.isShiftDown() && !modifiers.isCtrlDown() &&
        !modifiers.isAltDown() && HasFlag(CloseOnEscape))
        Hide();
    else
        SmartComponent::keyPressed(key);
    // Reports each key as handled, so JUCE does not pass it on to the parent components behind the
    // popup.
    return true;
}

bool TTopLevelComponent::RegisterSignalImpl(const std::string& name)
{
    if (name == "OpenFinished")
    {
        // Created on the first request and reused afterwards, so a second registration keeps the
        // existing connections.
        if (m_openFinished == nullptr)
            m_openFinished = std::make_unique<boost::signals2::signal<void()>>();
        RegisterSignal("OpenFinished", m_openFinished.get());
        return true;
    }
    return SmartComponent::RegisterSignalImpl(name);
}

void TTopLevelComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // Clicks on the parent arrive here too, as this object listens to both; only those on the
    // panel count.
    if (component != &m_transparentPanel)
        return;
    TLOG("gui", CLog::Info, "Click on transparent panel " << m_transparentPanel.getName().toStdString());
    if (HasFlag(CloseOnClick))
        Hide();
}

void TTopLevelComponent::onSmartComponentResized(SmartComponent* component)
{
    // Keeps the popup in position when the parent changes size, whether it is open or closed.
    if (component == m_parentComponent)
        Place();
}

void TTopLevelComponent::onSmartComponentDeleted(SmartComponent* component)
{
    // Once this is null, Show does nothing and Detach leaves the deleted parent alone.
    if (component == m_parentComponent)
        m_parentComponent = nullptr;
}

} // namespace Tarvel::JuceTarvelLib
