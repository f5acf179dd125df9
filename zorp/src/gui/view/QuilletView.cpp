#include "gui/view/QuilletView.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "CLog.h"
#include "Controller/App/IBaltaroWindowHost.h"
#include "Controller/ParameterSet.h"
#include "Controller/Interfaces/ITarvelDialog.h"
#include "Controller/Names/ChannelNames.h"
#include "Controller/Names/ChannelNamesPresetExtras.h"
#include "core/binding/IViewControlled.h"
#include "core/graphics/WindowPaintPacer.h"
#include "gui/names/ChannelNamesView.h"

namespace Tarvel::Baltaro
{

// Bound to "IsInit" through the device interface's builder: every change of it reaches the
// view.
class QuilletView::StateWatch : public JuceTarvelLib::DeclarativeUI::IViewControlled
{
public:
    StateWatch(QuilletView& view, JuceTarvelLib::DeclarativeUI::IParameterControllerGenerator* generator,
               int32_t isInit)
        : IViewControlled(generator, isInit, nullptr)
        , m_view(view)
        , m_isInit(isInit)
    {
    }

    void UpdateViewFromModel(int32_t id) override
    {
        if (id == m_isInit)
            Apply();
    }

    void Apply() { m_view.ShowStateKnown(GetParameterController(m_isInit).GetNormalizedValue() >= 0.5f); }

private:
    QuilletView& m_view;
    const int32_t m_isInit;
};

QuilletView::QuilletView() = default;

QuilletView::~QuilletView() = default;

void QuilletView::WatchUnitState()
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_stateWatch.reset();
    m_stateShownUnknown = false;
    m_paintWhenKnown = true;
    if (m_controller == nullptr || m_deviceBuilder == nullptr)
        return;
    int32_t isInit = -1;
    try
    {
        isInit = static_cast<int32_t>(m_controller->Routing().Registry().GetParamByName("IsInit").id);
    }
    catch (const std::out_of_range&)
    {
        return; // a description without the unit's state
    }
    m_stateWatch = std::make_unique<StateWatch>(*this, m_deviceBuilder.get(), isInit);
    m_stateWatch->Apply();
}

std::shared_ptr<IUnitPresetExtras> QuilletView::MakeUnitPresetExtras()
{
    const auto shown = [this](const std::string& serial) {
        return m_channelNames != nullptr && m_channelNames->GetNames().Serial() == serial ? m_channelNames.get()
                                                                                          : nullptr;
    };
    // Without the unit's names shown (an interface that did not load, or another unit shown),
    // the names file is the unit's all the same, as for the command line's own run: a save
    // keeps it beside the preset, and a load refuses another model's.
    IBaltaroWindowHost* controller = GetController();
    return std::make_shared<ChannelNamesPresetExtras>(
        [shown, controller](const std::string& serial) {
            if (ChannelNamesView* names = shown(serial))
                return names->GetNames().Model();
            return controller != nullptr ? controller->GetChannelNamesModel(serial) : std::string();
        },
        [shown](const std::string& serial) {
            if (ChannelNamesView* names = shown(serial))
            {
                names->GetNames().Load();
                names->Apply();
            }
        });
}

void QuilletView::ForgetChannelNames()
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_channelNames.reset();
}

void QuilletView::ShowChannelNamesOn(SmartComponent& part)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_channelNames != nullptr)
        m_channelNames->AddParts(part);
}

void QuilletView::ShowChannelNames()
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_channelNames.reset();
    if (m_controller == nullptr || m_deviceBuilder == nullptr || m_deviceBuilder->GetRootComponent() == nullptr)
        return;
    const std::string serial = m_controller->ShownUnit().GetCurrentDeviceIdentifier().serial;
    const std::string model = ChannelNamesView::ModelOfDescription(GetDeviceGuiFile());
    if (serial.empty() || ChannelsOfModel(model).empty())
        return;
    auto names = std::make_unique<ChannelNames>(model, serial);
    names->Load();
    m_channelNames = std::make_unique<ChannelNamesView>(
        *m_deviceBuilder->GetRootComponent(), std::move(names),
        [this](const std::string& title, const std::string& message) {
            if (m_controller == nullptr)
                return;
            // Kept until the next notice or the view goes.
            m_notice = m_controller->MakeDialog(title, 640, 200);
            if (!m_notice)
                return;
            m_notice->SetMessage(message, -1);
            m_notice->AddButton("Ok", [](ITarvelDialog* shown) {
                if (shown != nullptr)
                    shown->Hide();
                return true;
            });
            m_notice->Show();
        },
        [this](const std::string& title, const std::string& question, const std::string& doLabel,
               std::function<void()> onDo) {
            if (m_controller == nullptr)
                return;
            m_notice = m_controller->MakeDialog(title, 640, 200);
            if (!m_notice)
                return;
            m_notice->SetMessage(question, -1);
            m_notice->AddButton(doLabel, [onDo](ITarvelDialog* shown) {
                if (shown != nullptr)
                    shown->Hide();
                onDo();
                return true;
            });
            m_notice->AddButton("Cancel", [](ITarvelDialog* shown) {
                if (shown != nullptr)
                    shown->Hide();
                return true;
            });
            m_notice->Show();
        });
}

void QuilletView::UnloadDeviceGUI()
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_channelNames.reset();
    // Its binding goes before the builder that made it.
    m_stateWatch.reset();
    m_stateShownUnknown = false;
    BaltaroView::UnloadDeviceGUI();
}

void QuilletView::ShowStateKnown(bool known)
{
    m_stateShownUnknown = !known;
    // The frame that shows a unit's state once it is read is painted as soon as the values are
    // in, not at the window's next paint tick.
    if (!known)
        m_paintWhenKnown = true;
    else if (std::exchange(m_paintWhenKnown, false))
        if (juce::Component* window = getTopLevelComponent(); window != nullptr && window->isOnDesktop())
            JuceTarvelLib::PaintWindowSoon(*window);
    // The start is over for the user when a unit's state first shows (the start benchmark
    // waits for this line).
    if (known && !m_stateShownOnce)
    {
        m_stateShownOnce = true;
        TLOG("gui", CLog::Notice, "Unit state shown.");
    }
    for (const char* name : kStatePanels)
    {
        if (SmartComponent* panel = FindDeviceComponent(name))
        {
            panel->SetAlpha(known ? 1.0f : kUnknownStateAlpha, false);
            panel->setEnabled(known);
        }
    }
}

void QuilletView::CycleCurrentMixer()
{
    // Where the mixes have tabs, the next mix's tab is clicked: the page, the lit tab and the
    // mix shown then agree, as after a click of the user's.
    static constexpr const char* kMixTabs[] = {"Main Mixer Button", "Cue Mixer Button", "Cue 2 Mixer Button"};
    if (m_controller != nullptr)
    {
        try
        {
            const USBParameter& mixer = m_controller->Routing().Registry().GetParamByName("Current Mixer");
            const auto next = (static_cast<int>(std::lround(mixer.ToScaled(mixer.value.GetNumber()))) + 1) % 3;
            if (SmartComponent* tab = FindDeviceComponent(kMixTabs[next]))
            {
                SimulateClick(tab);
                return;
            }
        }
        catch (const std::out_of_range&)
        {
            return; // the device interface does not have it
        }
    }
    SetParamAndNotify("Current Mixer", [](float, float plain) {
        switch (static_cast<int>(std::lround(plain)))
        {
        case 0:
            return 0.5f;
        case 1:
            return 1.0f;
        default:
            return 0.0f;
        }
    });
}

void QuilletView::ToggleGuiMode()
{
    SetParamAndNotify("GUI Mode", [](float normalised, float) { return normalised != 0.f ? 0.f : 1.f; });
}

bool QuilletView::HandleKey(const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::tabKey)
    {
        const juce::ModifierKeys modifiers = key.getModifiers().withoutMouseButtons();
        if (modifiers == juce::ModifierKeys(juce::ModifierKeys::ctrlModifier))
        {
            CycleCurrentMixer();
            return true;
        }
        // Tab walks the controls where the unit's description gives them a focus order; the
        // GUI mode toggle keeps the key otherwise.
        if (modifiers == juce::ModifierKeys())
        {
            if (!FocusFirstControl(key))
                ToggleGuiMode();
            return true;
        }
    }
    return BaltaroView::HandleKey(key);
}

} // namespace Tarvel::Baltaro
