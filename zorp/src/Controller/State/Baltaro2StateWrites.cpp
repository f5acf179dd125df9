// The BT2 controller's writes: parameters to the unit's control words, the digital ports
// with their reboot confirmation, the power mode, and the front-panel test.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "BaltaroLib/BTDevice.h"
#include "CLog.h"
#include "Controller/Interfaces/ITarvelDialog.h"
#include "Controller/MessageThreadCheck.h"
#include "Controller/ParameterSet.h"
#include "Controller/State/Baltaro2StateController.h"
#include "Controller/State/IStateControllerHost.h"

namespace Tarvel::Baltaro::BT2
{

using BaltaroLib::BTDevice;

namespace
{

constexpr uint32_t kBaltaro2ClockTimeoutMs = 500;
constexpr uint32_t kMaxRateWithAdat = 96000;
constexpr int kDialogWidth = 600;
constexpr int kDialogHeight = 130;

// The test the front panel runs for an item of "Current Test".
uint8_t TestCode(const std::string& item)
{
    // The texts must match the registry's item strings exactly, since the item is compared as a
    // whole. Code 1, the push buttons, gets extra handling in ApplyTest.
    static const std::pair<const char*, uint8_t> kCodes[] = {
        {"White LEDs", 3}, {"White Backlights", 2}, {"Red LEDs", 6},    {"Green Backlights", 7},
        {"Vu Meters", 4},  {"Blue LEDs", 5},        {"Push Buttons", 1}};
    for (const auto& [text, code] : kCodes)
    {
        if (item == text)
            return code;
    }
    // An empty or unlisted item gives 0, the same byte ApplyTest sends to switch the panel test
    // off.
    return 0;
}

// The item a normalised value selects among count items.
size_t ItemIndex(float value, size_t count)
{
    // With 8 items, 0.5 gives 4, and 1.0 gives 8, which the clamp below brings back to the last
    // index, 7. NaN and infinity select item 0. The count must be at least 1, because count - 1 is
    // unsigned and would wrap at 0.
    const double scaled = std::trunc(static_cast<double>(count) * static_cast<double>(value));
    return static_cast<size_t>(std::clamp(std::isfinite(scaled) ? scaled : 0.0, 0.0, static_cast<double>(count - 1)));
}

// Wraps a button's action so that the dialog is hidden after the action has run, and passes the
// action's result on to the dialog.
ITarvelDialog::ButtonHandler Closing(ITarvelDialog::ButtonHandler action)
{
    return [action = std::move(action)](ITarvelDialog* dialog) {
        const bool result = action(dialog);
        if (dialog != nullptr)
            dialog->Hide();
        return result;
    };
}

} // namespace

// Base of the block writes here. The control word carries two bytes for SetControl: 0x0305 goes
// out as 0x03 and 0x05. The local DevicePtr is held through the transfer, and with no device the
// write fails without side effects.
bool Baltaro2StateController::WriteBlock(uint8_t entity, uint16_t control, const uint8_t* data, size_t size)
{
    const DevicePtr device = LockDevice();
    if (!device)
        return false;
    uint32_t written = 0;
    const bool ok = device->SetControl(entity, static_cast<uint8_t>(control >> 8), static_cast<uint8_t>(control & 0xFF),
                                       static_cast<uint16_t>(size), data, &written, kWriteTimeoutMs);
    // A short transfer counts as a failure even when the call itself reports success.
    return ok && written == size;
}

// Turns a normalised value into the byte the unit expects: the item index for a parameter with
// items (3 items at 0.5 give 1), otherwise 0 or 1. An id the registry doesn't know is treated like
// a parameter without items.
uint8_t Baltaro2StateController::ItemByte(uint32_t id, float value) const
{
    size_t count = 0;
    try
    {
        count = Registry().GetParamById(id).items.size();
    }
    catch (const std::out_of_range&)
    {
    }
    if (count > 0)
        return static_cast<uint8_t>(ItemIndex(value, count));
    return value != 0.0f ? 1 : 0;
}

// Tries the plain one-address writes first, then the handlers that combine or convert values, and
// last the sample rate, which is recognised by its name and not by a map entry. Returns false for
// an id that none of the three covers.
bool Baltaro2StateController::SetStateParam(uint32_t id, float value, const std::string& text)
{
    if (const auto direct = m_directWrites.find(id); direct != m_directWrites.end())
        return WriteDirect(id, direct->second, value, text);
    if (const auto handler = m_writeHandlers.find(id); handler != m_writeHandlers.end())
        return RunWriteHandler(handler->second, value);
    std::string name;
    try
    {
        name = Registry().GetParamById(id).name;
    }
    catch (const std::out_of_range&)
    {
        return false;
    }
    if (name == GetBt2ParamName(Index::SampleRate))
        return WriteSampleRate(id, value);
    return false;
}

// Writes one parameter to one control. The name and serial go out as fixed-size blocks even when
// the text is empty. For other controls a non-empty text is sent as its bare bytes, without a
// terminator, and an empty one means that the value decides the single byte.
bool Baltaro2StateController::WriteDirect(uint32_t id, const Address& address, float value, const std::string& text)
{
    std::vector<uint8_t> data;
    const bool isName = address.entity == kSettingsEntity && address.control == kNameControl;
    const bool isSerial = address.entity == kSettingsEntity && address.control == kSerialControl;
    if (isName || isSerial)
        data = FitText(text, isName ? kNameSize : kSerialSize); // the unit's whole text block
    else if (!text.empty())
        data.assign(text.begin(), text.end());
    else
        data.push_back(ItemByte(id, value));

    const bool ok = WriteBlock(address.entity, address.control, data.data(), data.size());
    // The device list shows the unit's new name once the device is opened again.
    if (ok && isName)
        Host().OnDeviceConnectionChanged(Host().GetCurrentDeviceIdentifier(), true);
    return ok;
}

// Of the kinds below, Level and Test use the value passed in. The others read the parameters they
// need through ValueOf or PositionOf, so the stored values must already be the new ones when this
// runs.
bool Baltaro2StateController::RunWriteHandler(const WriteHandler& handler, float value)
{
    switch (handler.kind)
    {
    case Write::Level:
    {
        const std::array<uint8_t, 2> bytes = EncodeLevelBytes(value, handler.lo, handler.hi);
        return WriteBlock(handler.address.entity, handler.address.control, bytes.data(), bytes.size());
    }
    case Write::TalkbackBits:
    {
        // Passing the full size as the count means that no talkback switch is masked out.
        const std::vector<uint8_t> bits = PackParamBits(m_talkbackIds, static_cast<int>(m_talkbackIds.size()));
        return WriteBlock(kSettingsEntity, 0x0103, bits.data(), bits.size());
    }
    case Write::SoloBits:
        return SendSoloBits();
    case Write::MuteBits:
        return SendMuteBits();
    case Write::LinkBits:
    {
        std::vector<uint8_t> bits = PackParamBits(m_linkIds, static_cast<int>(m_linkIds.size()));
        // The link control takes two bytes, while eight or fewer switches pack into one, so the
        // block is padded with a zero byte.
        bits.resize(2, 0);
        return WriteBlock(kMixerEntity, 0x0400, bits.data(), bits.size());
    }
    case Write::InputGains:
        return ApplyInputGains(handler.input);
    case Write::DigitalIn:
        // True here means the change was accepted, not that it was written: the write may still
        // wait for the reboot dialog.
        ApplyDigitalIn();
        return true;
    case Write::DigitalOut:
        ApplyDigitalOut();
        return true;
    case Write::ClockSource:
        ApplyClockSource();
        return true;
    case Write::PowerMode:
        // Written once the user has been told to turn the speakers off.
        startTimer(kPowerModeTimer, 0);
        return true;
    case Write::Test:
        return ApplyTest(value);
    }
    return false;
}

bool Baltaro2StateController::WriteSampleRate(uint32_t id, float value)
{
    const DevicePtr device = LockDevice();
    if (!device)
        return false;
    float scaled = 0.0f;
    try
    {
        scaled = Registry().GetParamById(id).ToScaled(value);
    }
    catch (const std::out_of_range&)
    {
        return false;
    }
    // The range is checked before the cast, since converting a negative, NaN or infinite float to
    // an unsigned integer is undefined. The && chain keeps such a rate from reaching the device.
    const bool ok =
        std::isfinite(scaled) && scaled >= 0.0f && device->SetSampleRate(static_cast<uint32_t>(std::trunc(scaled)), 0);
    if (!ok)
        TLOG("parameters", CLog::Error, "Couldn't set sample rate param value");
    return ok;
}

// Packs switches into bytes, ids[0] in bit 0 of the first byte. The count limits which switches
// are read but not the length of the result: 12 ids with a count of 4 still give two bytes, with
// bits 4 to 11 zero. The 32-bit word sets the limit of 32 ids.
std::vector<uint8_t> Baltaro2StateController::PackParamBits(std::span<const uint32_t> ids, int count) const
{
    uint32_t word = 0;
    // A negative count is treated as 0, and a count beyond the list stops at its end.
    const size_t used = std::min(ids.size(), static_cast<size_t>(std::max(count, 0)));
    for (size_t i = 0; i < used; ++i)
    {
        // A switch at 1.0 gives 1, anything below it 0.
        if (static_cast<int64_t>(ValueOf(ids[i])) != 0)
            word |= 1u << i;
    }
    std::vector<uint8_t> bytes((ids.size() + 7) / 8);
    for (size_t b = 0; b < bytes.size(); ++b)
        bytes[b] = static_cast<uint8_t>(word >> (8 * b));
    return bytes;
}

// The number of mixer inputs in use under the selected digital input. SendSoloBits and
// SendMuteBits use it to mask the rest, so their words have to be sent again whenever the
// selection changes.
int Baltaro2StateController::GetActiveInputCount()
{
    switch (PositionOf(m_digitalIn, 3))
    {
    case 0:
        return 4;
    case 1:
    case 2:
        return 6;
    case 3:
        // With ADAT selected the count depends on the channel value last stored: zero gives 8
        // inputs, anything else 12.
        return m_lastAdatChannels.load() != 0.0f ? 12 : 8;
    default:
        return 0;
    }
}

// Sends the solo switches as one block. Inputs past the active count go out as 0 whatever their
// parameter holds, and the parameter itself is left as it is.
bool Baltaro2StateController::SendSoloBits()
{
    const std::vector<uint8_t> bits = PackParamBits(m_soloIds, GetActiveInputCount());
    return WriteBlock(kMixerEntity, 0x0300, bits.data(), bits.size());
}

bool Baltaro2StateController::SendMuteBits()
{
    const std::vector<uint8_t> bits = PackParamBits(m_muteIds, GetActiveInputCount());
    return WriteBlock(kMixerEntity, 0x0200, bits.data(), bits.size());
}

// Turns an input's pan and volume into left and right gain words with a constant-power law. At 0
// dB and pan 0.5 both sides get cos(45 degrees) = 0.707, about -3 dB each, so the summed power
// stays the same across the pan range.
bool Baltaro2StateController::ApplyInputGains(int input)
{
    if (input < 0 || input >= kInputCount)
        return false;
    const auto i = static_cast<size_t>(input);
    const double pan = ValueOf(m_panIds[i]);
    const double level = PositionToLevel(ValueOf(m_volumeIds[i]), -64.0f, 12.0f);
    const double gain = std::pow(10.0, level / 20.0);
    // Full right is tested explicitly because cos(pi/2) in double precision is about 6e-17, not 0.
    // An exact 0 makes the logarithm below minus infinity.
    const double left = pan == 1.0 ? 0.0 : std::cos(pan * std::numbers::pi / 2.0) * gain;
    const double right = pan == 0.0 ? 0.0 : std::sin(pan * std::numbers::pi / 2.0) * gain;
    const int16_t leftWord = LevelToWord(20.0 * std::log10(left));
    const int16_t rightWord = LevelToWord(20.0 * std::log10(right));
    {
        // The lock covers just the comparison and is released before the device transfer. When
        // both words already match those in m_previous there is nothing to send, and that counts
        // as success.
        std::lock_guard<std::mutex> lock(m_recordMutex);
        if (GetBt2StateValue(m_previous.data(), Code::MixerGainLeft, input) == leftWord &&
            GetBt2StateValue(m_previous.data(), Code::MixerGainRight, input) == rightWord)
            return true;
    }
    // The words go out low byte first, left before right: 0xFF00 is sent as 0x00, 0xFF. Going
    // through unsigned keeps the shift free of sign extension.
    const auto l = static_cast<uint16_t>(leftWord);
    const auto r = static_cast<uint16_t>(rightWord);
    const uint8_t data[4] = {static_cast<uint8_t>(l & 0xFF), static_cast<uint8_t>(l >> 8),
                             static_cast<uint8_t>(r & 0xFF), static_cast<uint8_t>(r >> 8)};
    return WriteBlock(kMixerEntity, static_cast<uint16_t>(input), data, sizeof(data));
}

// Applies the digital input selection, in one or two passes. If the change switches ADAT mode and
// the user hasn't agreed yet, it starts the dialog timer and returns with nothing written;
// ShowRebootDialog calls it again once the user confirms.
void Baltaro2StateController::ApplyDigitalIn()
{
    // Drops a dialog still pending from an earlier selection, so going back to a harmless setting
    // before the delay ends shows no dialog.
    stopTimer(kDigitalInTimer);
    const int in = PositionOf(m_digitalIn, 3);
    // ADAT mode is shared by both ports: it stays on while either of them uses ADAT, which is why
    // the output is looked at here.
    const bool outAdat = PositionOf(m_digitalOut, 2) == 2;
    const bool confirmed = m_rebootConfirmed.load();

    bool needsConfirmation = false;
    uint8_t port = 0;
    uint8_t optical = 0;
    bool adatAfter = outAdat;
    switch (in)
    {
    case 0:
    case 1:
    case 2:
        // Leaving ADAT on both ports reboots the unit.
        needsConfirmation = !outAdat && m_adatMode && !confirmed;
        // Position 0 gives port 2 with optical 0, position 1 gives port 0 with optical 0, and
        // position 2 gives port 0 with optical 1.
        port = in == 0 ? 2 : 0;
        optical = in == 2 ? 1 : 0;
        break;
    case 3:
        needsConfirmation = !m_adatMode && !confirmed;
        port = 1;
        optical = 1;
        adatAfter = true;
        break;
    default:
        return;
    }
    if (needsConfirmation)
    {
        startTimer(kDigitalInTimer, m_rebootDialogDelayMs);
        return;
    }
    WriteBlock(kSettingsEntity, 0x0005, &port, 1);
    WriteBlock(kSettingsEntity, 0x0305, &optical, 1);
    // Remembers the position last applied. ShowRebootDialog puts the parameter back to it on
    // cancel, so it must not be set on the early return above.
    m_appliedDigitalIn = in;
    SetAdatMode(adatAfter);
    // The clock and the active inputs depend on the digital input.
    ApplyClockSource();
    SendSoloBits();
    SendMuteBits();
}

// The output's counterpart of ApplyDigitalIn, with the same two passes. It writes a single port
// byte and leaves clock, solo and mute alone, since those depend on the input selection.
void Baltaro2StateController::ApplyDigitalOut()
{
    stopTimer(kDigitalOutTimer);
    const int out = PositionOf(m_digitalOut, 2);
    const bool inAdat = PositionOf(m_digitalIn, 3) == 3;
    const bool confirmed = m_rebootConfirmed.load();

    bool needsConfirmation = false;
    uint8_t port = 0;
    bool adatAfter = inAdat;
    switch (out)
    {
    case 0:
    case 1:
        needsConfirmation = !inAdat && m_adatMode && !confirmed;
        port = out == 0 ? 2 : 0;
        break;
    case 2:
        needsConfirmation = !m_adatMode && !confirmed;
        port = 1;
        adatAfter = true;
        break;
    default:
        return;
    }
    if (needsConfirmation)
    {
        startTimer(kDigitalOutTimer, m_rebootDialogDelayMs);
        return;
    }
    WriteBlock(kSettingsEntity, 0x0105, &port, 1);
    m_appliedDigitalOut = out;
    SetAdatMode(adatAfter);
}

// Does nothing unless the mode really changes, so both port methods can call it after each write.
// On a change it sends 2 for ADAT or 1 for off.
void Baltaro2StateController::SetAdatMode(bool on)
{
    if (m_adatMode.exchange(on) == on)
        return;
    uint8_t mode = 1;
    if (on)
    {
        // ADAT runs at 96 kHz at most.
        mode = 2;
        try
        {
            // The rate is lowered before the mode byte goes out. A failed lookup is logged, and
            // the mode is still written.
            const USBParameter& record = Registry().GetSampleRateParam(0, kClockEntity);
            if (record.ToScaled(record.value.GetNumber()) > static_cast<float>(kMaxRateWithAdat))
            {
                if (const DevicePtr device = LockDevice())
                    device->SetSampleRate(kMaxRateWithAdat, 0);
            }
        }
        catch (const std::exception& error)
        {
            TLOG("parameters", CLog::Error, error.what());
        }
    }
    WriteBlock(kAdatEntity, 0x0000, &mode, 1);
}

// Sends the raw source position to the settings control, then picks the matching clock on the
// device. ApplyDigitalIn calls it as well, because an external clock follows the digital input.
void Baltaro2StateController::ApplyClockSource()
{
    const float value = ValueOf(m_clockSource);
    const auto source = static_cast<uint8_t>(std::clamp(std::trunc(value), 0.0f, 255.0f));
    WriteBlock(kSettingsEntity, 0x0C05, &source, 1);

    std::optional<uint8_t> clock;
    if (value == 0.0f)
    {
        clock = 0;
    }
    else
    {
        // An external clock comes from the active digital input.
        switch (PositionOf(m_digitalIn, 3))
        {
        case 0:
            clock = 3;
            break;
        case 1:
        case 2:
            clock = 1;
            break;
        case 3:
            clock = 2;
            break;
        default:
            break;
        }
    }
    // With an unknown input position the settings byte has been sent, but the device's clock is
    // left as it is.
    if (!clock)
        return;
    if (const DevicePtr device = LockDevice())
        device->SetCurrentClockSource(*clock, kBaltaro2ClockTimeoutMs);
}

bool Baltaro2StateController::OnRebootConfirmed(ITarvelDialog*)
{
    // Just records the answer. ShowRebootDialog does the writes after Show returns, when the
    // dialog is gone.
    m_rebootConfirmed = true;
    return true;
}

// Runs the delayed dialogs on the message thread. The handlers stop their own timer first, which
// makes these timers one-shot; an unknown id is stopped so that it can't keep firing.
void Baltaro2StateController::timerCallback(int timerId)
{
    QC_ASSERT_MESSAGE_THREAD();
    switch (timerId)
    {
    case kDigitalInTimer:
    case kDigitalOutTimer:
        ShowRebootDialog(timerId);
        break;
    case kPowerModeTimer:
        ShowPowerModeDialog();
        break;
    default:
        stopTimer(timerId);
        break;
    }
}

void Baltaro2StateController::ShowRebootDialog(int timerId)
{
    stopTimer(timerId);
    if (!m_initialised)
        return;
    // One reboot dialog at a time; a modal run lets this thread come back here.
    if (m_dialogOpen.exchange(true))
        return;
    {
        // Without a dialog (no display) the change counts as cancelled.
        std::unique_ptr<ITarvelDialog> dialog = Host().MakeDialog("Reboot", kDialogWidth, kDialogHeight);
        if (dialog)
        {
            dialog->SetModal(true);
            dialog->SetMessage("The device will need to reboot to use this configuration, are you sure ?", -1);
            dialog->AddButton("Cancel", Closing([](ITarvelDialog*) { return true; }));
            dialog->AddButton("Ok", Closing([this](ITarvelDialog* shown) { return OnRebootConfirmed(shown); }));
            dialog->Show();
        }
    }
    // The dialog was destroyed at the end of the scope above, so the next timer may open a new
    // one.
    m_dialogOpen = false;

    if (m_rebootConfirmed)
    {
        // Both ports are applied, the one that asked first, because the other may have a change
        // waiting too. The confirmed flag is still set, so neither call asks again.
        if (timerId == kDigitalInTimer)
        {
            ApplyDigitalIn();
            ApplyDigitalOut();
        }
        else
        {
            ApplyDigitalOut();
            ApplyDigitalIn();
        }
    }
    else if (timerId == kDigitalInTimer && m_digitalIn)
    {
        // On cancel the parameter returns to the applied position in normalised form: position 2
        // of 0..3 becomes about 0.667. The output below has three positions, hence its step of
        // 0.5.
        UnitReports().SetParamAndSend(*m_digitalIn, static_cast<float>(m_appliedDigitalIn.load()) * 0.33333334f, true,
                                      true);
    }
    else if (timerId == kDigitalOutTimer && m_digitalOut)
    {
        UnitReports().SetParamAndSend(*m_digitalOut, static_cast<float>(m_appliedDigitalOut.load()) * 0.5f, true, true);
    }
    // The consent covers one change. It is cleared after the port methods have read it, so that
    // the next mode switch asks again.
    m_rebootConfirmed = false;
}

// The dialog only informs: the power mode is written after it closes, and also when no dialog
// could be made.
void Baltaro2StateController::ShowPowerModeDialog()
{
    stopTimer(kPowerModeTimer);
    {
        std::unique_ptr<ITarvelDialog> dialog = Host().MakeDialog("Reboot", kDialogWidth, kDialogHeight);
        if (dialog)
        {
            dialog->SetModal(true);
            dialog->SetMessage("Please turn off your speakers before continuing.", -1);
            dialog->AddButton("Ok", Closing([](ITarvelDialog*) { return true; }));
            dialog->Show();
        }
    }
    ReportByName("BASE_Show_Loading_Screen", 1.0f);
    if (!m_powerMode)
        return;
    const uint8_t mode = ItemByte(*m_powerMode, ValueOf(m_powerMode));
    WriteBlock(kSettingsEntity, 0x0705, &mode, 1);
}

// ---------------------------------------------------------------------------------------
// Front-panel test

bool Baltaro2StateController::ApplyTest(float value)
{
    // Any new selection ends the push-button test; the flag is set again further down if that test
    // is the one chosen.
    m_pushButtonTest = false;
    const uint8_t off = 0;
    // Once the diagnostic has failed or finished, a selection starts no test: the panel is
    // switched off and "Current Test" goes back to its first item.
    if (ValueOf(m_diagnosticFailed) != 0.0f || ValueOf(m_diagnosticFinished) != 0.0f)
    {
        const bool ok = WriteBlock(kPanelEntity, 0x0000, &off, 1);
        ReportValue(m_currentTest, 0.0f);
        return ok;
    }

    std::string item;
    try
    {
        const std::vector<std::string>& items = Registry().GetParamById(*m_currentTest).items;
        if (!items.empty())
            item = items[ItemIndex(value, items.size())];
    }
    catch (const std::out_of_range&)
    {
    }
    const uint8_t code = TestCode(item);
    if (code == 1)
    {
        // The push-button test needs a connected unit. Without one the method fails before the
        // flag, the button parameters or the panel are touched.
        const DevicePtr device = LockDevice();
        if (!device || !BTDevice::IsConnected(device))
            return false;
        m_pushButtonTest = true;
        // The button parameters are reset before the write below starts the test.
        ResetButtonParams();
    }
    return WriteBlock(kPanelEntity, 0x0000, &code, 1);
}

} // namespace Tarvel::Baltaro::BT2
