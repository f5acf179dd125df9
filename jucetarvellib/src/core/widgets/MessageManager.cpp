/*
 * Carries hint texts to two outputs, a popup and the toolbar's description label. Create reads the
 * attributes, UpdateAfterChildrenLoading requires a smart parent and styles the popup, and
 * InitAfterAllGUILoaded finds the tooltip root and the label. In the controlled variant
 * SetHoveredView starts a timer, the timer writes the hovered tag to the first bound parameter,
 * and UpdateViewFromModel takes the answer from the second. The member description holds that
 * answer and decides how texts pushed by widgets are combined with it.
 */
#include "core/widgets/MessageManager.h"

#include "CException.h"
#include "XmlTools.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/graphics/TColour.h"
#include "core/widgets/AutoScrollLabel.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

MessageManager::MessageManager(const std::string& name)
    : SmartComponent(name)
    , ISmartComponentListener(name)
    , popup(name + "_Popup")
{
    // The manager itself lets clicks through, while its children can still receive them.
    setInterceptsMouseClicks(false, true);
    // Window messages are accepted and dropped. Notifications go through the virtual PushMessage,
    // so a controlled manager handles them in its own way.
    RegisterSlot<void(const std::string&)>("show-msg-window", [](const std::string&) {});
    RegisterSlot<void(const std::string&)>("show-msg-notif", [this](const std::string& text) { PushMessage(text); });
    RegisterSlot<void(int)>("ShowDescription", [this](int mode) { showDescription = mode; });
    RegisterSignal("is-showing-tooltip", &isShowingTooltip);
}

MessageManager::~MessageManager()
{
    // The popup is a member, but ShowLines makes it a child of the tooltip root, so it has to
    // leave that parent before it is destroyed.
    popup.stopTimer();
    if (juce::Component* host = popup.getParentComponent())
        host->removeChildComponent(&popup);
}

MessageManager* MessageManager::Create(const XmlNode& node, SShared& context)
{
    std::unique_ptr<MessageManager> manager;
    if (FindChildElement(node, "multiple_params") != nullptr)
    {
        const ParametersAttributes parameters = GetParametersAttributes(node, kName, context, "param");
        manager = std::make_unique<MessageManagerControlled>(kName, context.parameterControllerGenerator,
                                                             parameters.paramIds);
    }
    else
    {
        manager = std::make_unique<MessageManager>(kName);
    }
    manager->context = &context;
    // Must run before ReadManagerAttributes, where the popup text colour falls back on the current
    // colour of the text drawable.
    manager->ReadStateDrawables(node, context.GetNodeStyle(&node), context);
    manager->ReadManagerAttributes(node, context);
    // The caller takes ownership. Until here the unique_ptr frees the manager if reading an
    // attribute throws.
    return manager.release();
}

void MessageManager::ReadManagerAttributes(const XmlNode& node, SShared& shared)
{
    const XmlNode* style = shared.GetNodeStyle(&node);
    const auto& k = shared.doubleConstants;
    showDescription = GetIntAttribute("show-description", &node, style, 0, k, 2147483647);
    // Without the attribute the member keeps its initial value: popupActive is on, textPopupActive
    // off.
    if (const XmlAttribute* active = GetAttribute("popup-active", &node, style))
        popupActive = ReadNodeAttribute(active, NameOf(node), k);
    if (const XmlAttribute* active = GetAttribute("text-popup-active", &node, style))
        textPopupActive = ReadNodeAttribute(active, NameOf(node), k);
    popupBgColour =
        TColour::GetColourAttributeOrDefault("popup-bg-color", &node, style, juce::Colour(0xFF000000u), shared);
    popupTextColour =
        TColour::GetColourAttributeOrDefault("popup-text-color", &node, style, GetTextDrawable().GetColour(), shared);
    if (const XmlAttribute* root = GetAttribute("tooltip-root", &node, style))
        tooltipRoot = shared.ExpandConstants(std::string(ValueOf(*root)));
}

void MessageManager::parentHierarchyChanged()
{
    SmartComponent::parentHierarchyChanged();
    if (auto* smart = dynamic_cast<SmartComponent*>(getParentComponent()))
        parentSmartComponent = smart;
}

void MessageManager::UpdateAfterChildrenLoading()
{
    // Looks the parent up once more so that the check below sees the current one.
    parentHierarchyChanged();
    if (parentSmartComponent == nullptr)
        THROW_TARVEL_EXCEPTION("The parent component of toplevel " + getName().toStdString() +
                               " should be a smartcomponent");
    popup.setInterceptsMouseClicks(false, true);
    popup.SetRenderContext(GetRenderContext());
    popup.SetBackgroundColour(popupBgColour);
    popup.SetTextColour(popupTextColour);
    const int32_t justification = GetTextDrawable().GetJustification();
    if (popup.GetTextDrawable().GetJustification() != justification)
        popup.GetTextDrawable().SetJustification(justification);
    popup.RefreshCachedColours();
    popup.SetFont(GetTextDrawable().GetFont(), false);
}

void MessageManager::InitAfterAllGUILoaded()
{
    if (context == nullptr)
        return;
    // An empty name selects the context's root component; a given name has to exist.
    tooltipRootComponent = tooltipRoot.empty() ? static_cast<juce::Component*>(context->rootComponent)
                                               : context->GetRequiredComponent(tooltipRoot, "messagemanager", {});
    // A missing label, or a component of another type under that name, is no error:
    // descriptionLabel stays null and SetDescriptionText does nothing.
    const auto label = context->components.find(kDescriptionLabelName);
    descriptionLabel = label != context->components.end() ? dynamic_cast<AutoScrollLabel*>(label->second) : nullptr;
}

void MessageManager::RenderOpenGL(juce::Point<int> origin)
{
    // popupContextSent limits this to one call from here, and the qualified name bypasses any
    // override in a derived class.
    if (openGLRendering && !popupContextSent)
        MessageManager::OpenGLContextCreated();
    SmartComponent::RenderOpenGL(origin);
}

void MessageManager::OpenGLContextCreated()
{
    if (popup.getParentComponent() == nullptr)
        popup.OpenGLContextCreated();
    popupContextSent = true;
}

void MessageManager::OpenGLContextClosing()
{
    if (popup.getParentComponent() == nullptr)
        popup.OpenGLContextClosing();
}

void MessageManager::SetDescriptionText(const std::string& text)
{
    // Unchanged text returns early, so repeated calls with the same hint don't restart the
    // scrolling.
    if (descriptionLabel == nullptr || descriptionLabel->TDrawable::GetText() == text)
        return;
    descriptionLabel->SetText(text);
    descriptionLabel->StartScrolling();
    descriptionLabel->repaint();
}

void MessageManager::WriteDescription(const std::string& text)
{
    if (parentSmartComponent == nullptr)
        return;
    SetDescriptionText(text);
    // Raised even when the label is missing or its text did not change.
    isShowingTooltip(1);
}

void MessageManager::PushMessage(const std::string& text)
{
    WriteDescription(text);
}

void MessageManager::ShowMessages(const std::vector<ParameterInfo>& lines, SmartComponent* container)
{
    ShowLines(lines, container);
}

void MessageManager::ShowLines(const std::vector<ParameterInfo>& lines, SmartComponent* container)
{
    // Needs a smart parent, one of the two popup switches, popupArmed and at least one line.
    // popupArmed starts out false, so nothing appears until it is set.
    if (parentSmartComponent == nullptr || !(popupActive || textPopupActive) || !popupArmed || lines.empty())
        return;
    // Without a container the popup is one and a half font sizes high: size 14 gives 21 pixels.
    if (container == nullptr)
        popup.setSize(popup.getWidth(), static_cast<int>(1.5f * popup.GetTextDrawable().GetFontSize()));
    // While the popup is visible or its timer runs, only the lines are replaced; its parent and
    // content stay as they are.
    if (!popup.isTimerRunning() && !popup.isVisible())
    {
        if (tooltipRootComponent != nullptr)
        {
            // addChildComponent leaves the visible flag alone, so it is set here.
            popup.setVisible(true);
            tooltipRootComponent->addChildComponent(popup);
        }
        popup.SetContent(container);
        popup.setAlwaysOnTop(true);
        popup.toFront(false);
    }
    popup.SetLines(lines);
}

void MessageManager::PlacePopup(SmartComponent* component)
{
    popup.SetAnchor(component, popup.GetRenderScale());
}

void MessageManager::HidePopup()
{
    isShowingTooltip(0);
    if (descriptionLabel != nullptr)
    {
        // Set directly, because SetDescriptionText would start the scrolling again.
        descriptionLabel->SetText({});
        descriptionLabel->ResetScrolling();
    }
    popup.stopTimer();
    popup.setVisible(false);
    if (popup.isOnDesktop())
        popup.removeFromDesktop();
}

// ---- Controlled manager -------------------------------------------------------------------------

MessageManagerControlled::MessageManagerControlled(const std::string& name, IParameterControllerGenerator* generator,
                                                   const std::vector<int32_t>& paramIds)
    : MessageManager(name)
    , IViewControlled(generator, paramIds, this)
{
}

MessageManagerControlled::~MessageManagerControlled()
{
    // Stopped here, while the timerCallback override and the members it reads still exist.
    stopTimer(kRequestTimer);
}

SmartComponent* MessageManagerControlled::HoveredContainer() const
{
    // Null when no view is hovered, and also when its tooltip container is no SmartComponent.
    if (currentView == nullptr || currentView->GetComponent() == nullptr)
        return nullptr;
    return dynamic_cast<SmartComponent*>(currentView->GetComponent()->GetTooltipContainer());
}

void MessageManagerControlled::PushMessage(const std::string& text)
{
    if (showDescription == 0 && DescriptionAsksForMore())
    {
        // In mode 0 the widget's text completes the engine's: "Gain@" and "3 dB" become "Gain, 3
        // dB". The marker is overwritten in the member itself, so a second push is not appended
        // until a new answer arrives.
        description.back() = text.empty() ? ' ' : ',';
        description += " " + text;
        WriteDescription(description);
        return;
    }
    // Mode 2 joins everything: name "Cutoff", description "Low pass" and text "440 Hz" give
    // "Cutoff: Low pass [440 Hz]". While the answer is still awaited this mode writes nothing.
    if (showDescription == 2 && !description.empty() && description != kWaiting)
    {
        WriteDescription(tooltipName + ": " + description + (text.empty() ? std::string() : " [" + text + "]"));
        return;
    }
    if (currentParamId == -1 || description.empty() || showDescription == 1)
        WriteDescription(text);
}

void MessageManagerControlled::ShowMessages(const std::vector<ParameterInfo>& lines, SmartComponent* container)
{
    if (DescriptionAsksForMore())
    {
        // The engine's text leads without its marker: "Gain@" becomes a first line "Gain",
        // followed by the widget's own lines.
        std::vector<ParameterInfo> withEngine;
        withEngine.push_back({currentParamId,
                              tooltipName,
                              description.substr(0, description.size() - 1),
                              kTooltipColourUnset,
                              0,
                              {},
                              {}});
        withEngine.insert(withEngine.end(), lines.begin(), lines.end());
        ShowLines(withEngine, container);
        return;
    }
    if (currentParamId == -1 || description.empty())
        ShowLines(lines, container);
}

void MessageManagerControlled::SetHoveredView(IViewControlled* view)
{
    if (view != nullptr)
    {
        // A view without parameters counts as -1, the same as no hover, so entering one when
        // nothing is hovered returns below.
        const int32_t index = view->GetParamCount() > 0 ? view->GetControllerTag(view->CurrentParamId()) : -1;
        if (index == currentParamId)
            return;
        currentView = view;
        currentParamId = index;
        description = kWaiting;
        tooltipName = view->GetTooltipText(view->CurrentParamId());
        paramName = view->GetParamName(view->CurrentParamId());
        valueText = SixDecimalText(view->GetParameterController(view->CurrentParamId()).GetNormalizedValue());
        // The timer repeats every 20 ms until the pointer leaves, so the request is written again
        // and valueText refreshed on each tick.
        startTimer(kRequestTimer, 20);
        return;
    }
    // Cleared before the push below: with the id at -1, PushMessage writes the empty text and so
    // blanks the label.
    currentView = nullptr;
    currentParamId = -1;
    description.clear();
    valueText.clear();
    paramName.clear();
    if (!popupActive && !textPopupActive)
        PushMessage({});
    // HidePopup also empties the label, so a visible label is reason enough to call it.
    if ((descriptionLabel != nullptr && descriptionLabel->isVisible()) || popup.isVisible())
        HidePopup();
    stopTimer(kRequestTimer);
}

void MessageManagerControlled::timerCallback(int timerID)
{
    if (timerID != kRequestTimer)
        return;
    valueText =
        currentView != nullptr
            ? SixDecimalText(currentView->GetParameterController(currentView->CurrentParamId()).GetNormalizedValue())
            : std::string();
    // The tag travels as a plain number, 37 as 37.0f. A manager with no bound parameters sends
    // nothing.
    if (GetParamCount() > 0)
        SetParamValue(GetParamIdFromIdx(0), static_cast<float>(currentParamId), false);
}

void MessageManagerControlled::UpdateViewFromModel(int32_t id)
{
    // Drops an answer that arrives after the pointer has left, and changes of any parameter but
    // the second.
    if (currentParamId == -1 || id != GetParamIdFromIdx(1))
        return;
    description = std::string(GetParameterController(id).GetTextValue());
    // An answer ending in the marker is held back until PushMessage or ShowMessages brings the
    // widget's part.
    if (description.empty() || DescriptionAsksForMore())
        return;
    if (popupActive || textPopupActive)
    {
        ShowMessages({{currentParamId, tooltipName, description, kTooltipColourUnset, 0, valueText, paramName}},
                     HoveredContainer());
        if (showDescription == 0 && parentSmartComponent != nullptr)
        {
            SetDescriptionText(tooltipName);
            isShowingTooltip(1);
        }
        return;
    }
    // With both popup switches off, the label carries name and description together, as in
    // "Cutoff: Low pass".
    if (showDescription == 0)
        WriteDescription(tooltipName + ": " + description);
}

} // namespace Tarvel::JuceTarvelLib
