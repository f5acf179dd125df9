/*
 * Turns the console's description nodes into widgets and listeners, binds them to parameters
 * through the window host, and rescales the interface when the resolution changes. The tag
 * factories answer null or false for a tag that is not theirs. Parameter names become ids first,
 * and the ids then become controllers, both through the host's routing, so the host has to be set
 * before a build. Scaling works from described sizes rather than from the sizes on screen, which
 * lets it run repeatedly.
 */
#include "gui/view/BaltaroUIBuilder.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "CLog.h"
#include "Controller/App/IBaltaroWindowHost.h"
#include "Controller/ParameterSet.h"
#include "language/description/BuilderText.h"
#include "core/graphics/gl/OpenGLRenderContext.h"
#include "core/component/SmartComponent.h"
#include "language/description/XMLUtils.h"
#include "core/view/ViewComp.h"
#include "core/graphics/TLookAndFeel.h"
#include "gui/actions/MixerCopier.h"
#include "gui/actions/ParamLinker.h"
#include "gui/actions/ParamTabbedGroup.h"
#include "gui/meters/BaltaroVuMeter.h"
#include "gui/meters/MeterScale.h"
#include "gui/mixer/GroupModifier.h"
#include "gui/mixer/MixerChannel.h"
#include "gui/mixer/MixerComponent.h"
#include "gui/presets/BaltaroPresetComponent.h"
#include "gui/presets/SoftwareMixerToolbar.h"
#include "gui/routing/MatrixHeaderTextBox.h"
#include "gui/routing/RoutingMatrixComponent.h"
#include "gui/sliders/BaltaroSliderFactory.h"
#include "gui/toolbar/BaltaroToolbar.h"
#include "gui/view/BaltaroPresetManager.h"
#include "gui/widgets/AppendedTextBox.h"
#include "gui/widgets/ParameterPositioningComponent.h"
#include "math/ArithmeticExpression.h"
#include "gui/parameters/USBParameterController.h"
#include "core/midi/BasicMidiAssignmentManager.h"
#include "core/widgets/meters/VuMeterClip.h"
#include "core/widgets/sliders/ISlider.h"
#include "core/widgets/sliders/ISliderAttribute.h"
#include "core/widgets/sliders/composed/Sliders.h"

namespace Tarvel::Baltaro
{

using namespace JuceTarvelLib;
using namespace JuceTarvelLib::DeclarativeUI;

namespace
{

void LogUnsettledResolution(const std::string& name, const std::string& why)
{
    CLog::Log("gui", CLog::Error,
              std::string(TARVEL_SOURCE_FILE_NAME) + " [UpdateRootCompSize] Resolution " + name + " ", why);
}

} // namespace

BaltaroUIBuilder::BaltaroUIBuilder(SmartComponent* root, BaltaroPresetManager* presetManager)
    : UIBuilder(presetManager, CSingleton<BasicMidiAssignmentManager>::GetInstance(), root)
{
    // The static's initialiser runs once per process, with the first builder. Builders are made
    // again for each device interface, and the form must not be registered each time.
    static const bool registered = [] {
        ParamTabbedGroup::RegisterForm();
        return true;
    }();
    (void)registered;
}

IParameterController* BaltaroUIBuilder::CreateParameterController(int32_t paramId, SmartComponent*,
                                                                  IViewControlled* view)
{
    // A negative id must stop here: cast to unsigned, -1 would become 4294967295. It is also what
    // GetParameterId answers without a host, so a widget built that way gets no controller. The
    // new object is handed over as a raw pointer, and its view deletes it.
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_controller == nullptr || paramId < 0)
        return nullptr;
    return new USBParameterController(static_cast<uint32_t>(paramId), &m_controller->Routing(), view);
}

void BaltaroUIBuilder::ReleaseParameterController(IParameterController* controller, int32_t paramId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // -1: the view is about to delete the controller itself, which detaches it.
    auto* own = dynamic_cast<USBParameterController*>(controller);
    // The cast gives null for a null controller or one of another class. An unchanged id needs no
    // move, so only a real change of target reaches BindToRecord.
    if (own == nullptr || paramId < 0 || paramId == own->GetParamId() || m_controller == nullptr)
        return;
    own->BindToRecord(paramId);
}

int32_t BaltaroUIBuilder::GetParameterId(const std::string&, const std::string& parameterName, bool& found)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_controller == nullptr)
        return -1;
    // The lookup comes before found is set: when an unknown name throws, found keeps the caller's
    // value.
    const int32_t id = static_cast<int32_t>(m_controller->Routing().Registry().FindParamByName(parameterName).id);
    found = true;
    return id;
}

bool BaltaroUIBuilder::CreateSlider(SmartComponent*& widget, const XmlNode& node, const std::string& tag)
{
    // On false, widget is left untouched.
    if (!IsSliderTypeName(tag))
        return false;
    const XmlAttribute* title = FindAttribute(node, "title");
    const std::string name =
        title != nullptr ? m_context.BasicShared::ExpandConstants(std::string(ValueOf(*title))) : std::string();
    widget = Tarvel::Baltaro::CreateSliderComposer(node, name, GetMidiAssignmentManager(), m_context);
    return true;
}

SmartComponent* BaltaroUIBuilder::CreateComponent(const XmlNode& node, const std::string& title)
{
    // The caller receives a raw pointer to the new component, or null when the tag is not one of
    // those below.
    const std::string_view tag = NameOf(node);
    if (tag == "baltaro-toolbar")
    {
        // Held by a unique_ptr until the end, so the toolbar is freed should evaluating the height
        // throw. The height may be an expression over the description's constants; its result is
        // cut to a whole number, 47.9 to 47.
        auto toolbar = std::make_unique<BaltaroToolbar>(title);
        if (const XmlAttribute* height = FindAttribute(node, "popup-item-height"))
            toolbar->SetPopupItemHeight(
                static_cast<int>(ArithmeticExpression::Evaluate(ValueOf(*height), m_context.doubleConstants)));
        toolbar->SetBuilder(this);
        return toolbar.release();
    }
    if (tag == "vumeterclip")
        return VuMeterClip::Create(title, node, m_context);
    if (tag == "btvumeter")
        return BaltaroVuMeter::Create(node, title, *this);
    if (tag == "meterscale")
        return new MeterScale(title);
    if (tag == "matrixheadertextbox")
        return MatrixHeaderTextBox::Create(node, title, *this);
    if (tag == "routing-matrix")
        return RoutingMatrixComponent::Create(node, title, *this);
    if (tag == "appended-textbox")
        return AppendedTextBox::Create(node, title, *this);
    if (tag == "parameter-positioning-component")
        return ParameterPositioningComponent::Create(node, title, *this);
    if (tag == "mixer")
    {
        auto* mixer = new MixerComponent(title, m_root);
        // Whatever the attributes say, the mixer takes clicks and passes them on.
        mixer->setInterceptsMouseClicks(true, true);
        return mixer;
    }
    if (tag == "btpresetcomponent")
        return BaltaroPresetComponent::Create(node, m_context, title);
    // The toolbar is given the host as it stands at this moment, null if none has been set yet.
    if (tag == "sls-toolbar")
        return SoftwareMixerToolbar::Create(node, title, *this, m_controller);
    // The framework reads the common attributes of every component it is given.
    if (tag == "group-modifier")
        return new GroupModifier(title);
    return nullptr;
}

ISmartComponentListener* BaltaroUIBuilder::CreateListener(const XmlNode& node, const std::string& title)
{
    // These tags make listeners, not widgets, so they are kept apart from CreateComponent; another
    // tag gives null.
    const std::string_view tag = NameOf(node);
    if (tag == "mixer_channel")
        return MixerChannel::Create(node, title, *this);
    if (tag == "mixer-copier")
        return MixerCopier::Create(node, title, *this);
    if (tag == "param_linker")
        return ParamLinker::Create(node, title, *this);
    return nullptr;
}

SmartComponent* BaltaroUIBuilder::GetDeviceView()
{
    return m_root != nullptr ? m_root->GetChild(kDeviceViewName, true) : nullptr;
}

void BaltaroUIBuilder::UpdateRootCompSize()
{
    // The checks come before the first write: a refused resolution returns with the old scale,
    // sizes and font still in place.
    JUCE_ASSERT_MESSAGE_THREAD
    std::vector<ResolutionEntry>& resolutions = m_context.resolutions;
    const std::string& current = m_context.currentResolution;
    const auto found = std::find_if(resolutions.begin(), resolutions.end(),
                                    [&](const ResolutionEntry& entry) { return entry.name == current; });
    if (found == resolutions.end())
    {
        // No size chosen yet (a device interface built before the first resolution): quietly
        // nothing to scale.
        if (current.empty() && !resolutions.empty())
            return;
        LogUnsettledResolution(current, resolutions.empty() ? "No resolution listed" : "Not in the resolution list");
        return;
    }
    const std::optional<int32_t> selected = ReadPercentage(found->name);
    if (!selected)
    {
        LogUnsettledResolution(current, " Invalid name, should be of type 90% ");
        return;
    }
    // The last entry is the full size; without a usable percentage there is no scale.
    const std::optional<int32_t> reference = ReadPercentage(resolutions.back().name);
    // Zero is refused because the reference is the divisor of the scale and of the entry sizes
    // below.
    if (!reference || *reference == 0)
    {
        LogUnsettledResolution(resolutions.back().name, " Invalid name, should be of type 90% ");
        return;
    }
    // Both sides are cast because whole-number division would give 0 for a smaller size. With
    // "50%" chosen and "200%" last in the list, the scale is 0.25.
    const float scale = static_cast<float>(*selected) / static_cast<float>(*reference);
    m_context.renderScale = scale;
    if (m_root != nullptr)
    {
        // The render context holds its own copy of the scale, so both have to be set.
        if (auto* renderContext = m_root->GetRenderContext())
            renderContext->renderScale = scale;
        // The main view's root follows the scaled size of what its description gave it.
        if (auto* viewComp = dynamic_cast<ViewComp*>(m_root))
        {
            // Taken once, at the first call that finds a real size, before SetSize changes it.
            // Otherwise the scales would compound: a root 1000 wide goes to 900 at 0.9, and then
            // at 0.5 has to become 500, not 450.
            if (!m_rootDescribedSize && m_root->getWidth() > 0 && m_root->getHeight() > 0)
                m_rootDescribedSize = {m_root->getWidth(), m_root->getHeight()};
            if (m_rootDescribedSize)
                viewComp->SetSize(static_cast<int>(static_cast<float>(m_rootDescribedSize->first) * scale),
                                  static_cast<int>(static_cast<float>(m_rootDescribedSize->second) * scale));
        }
    }

    // Without a device view the listed sizes are not refreshed either, as they derive from it.
    if (SmartComponent* deviceView = GetDeviceView())
    {
        // The described size is the one the parent recorded when the description placed it.
        double width = deviceView->getWidth();
        // The present size serves only when there is no smart parent or no record of the view.
        double height = deviceView->getHeight();
        if (SmartComponent* parent = deviceView->FindSmartParent())
            if (const SmartComponent::ChildRecord* record = parent->GetChildRecord(deviceView))
                width = record->absW, height = record->absH;
        for (ResolutionEntry& entry : resolutions)
        {
            // An entry with an unreadable name keeps the width and height it had, and the others
            // are still filled.
            const std::optional<int32_t> percentage = ReadPercentage(entry.name);
            if (!percentage)
                continue;
            // Each readable entry is filled, not just the chosen one, because BaltaroView compares
            // their widths to work out the window at other sizes. A described width of 1200 gives
            // 900 for "75%" when the last entry is "100%". The product is taken in double and cut
            // to a whole number at the end.
            entry.width = static_cast<int32_t>(width * *percentage / *reference);
            entry.height = static_cast<int32_t>(height * *percentage / *reference);
        }
        // The view is sized first, then its children are laid out in the new size, and the
        // listeners are told last, so they find the layout already done.
        deviceView->SetSize(static_cast<int>(width * scale), static_cast<int>(height * scale));
        deviceView->UpdateChildrenLayout();
        for (ISmartComponentListener* listener : deviceView->GetListeners())
            listener->onSmartComponentResized(deviceView);
    }

    // The base font is taken afresh each time, so repeated changes never compound.
    TLookAndFeel::GetInstance()->SetScale(scale);
}

} // namespace Tarvel::Baltaro
