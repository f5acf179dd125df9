// Registry changes to the BTXR: one memory write per field of the state record, with the
// encodings of the mixer cells, the mix output, the output sources, clock and rate.
#include "Controller/State/BaltaroXrStateController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "BaltaroLib/BTDevice.h"
#include "CLog.h"
#include "Controller/ParameterSet.h"
#include "Controller/State/Baltaro4Levels.h"
#include "Controller/State/IStateControllerHost.h"

namespace Tarvel::Baltaro::BTXR
{

using BaltaroLib::BTDevice;

namespace
{

// DirectWrite compares the written field's code with these two: a successful write of either calls
// for a further step beyond the write itself.
constexpr uint16_t kNameCode = 104;
constexpr uint16_t kDeviceModeCode = 102;
constexpr uint32_t kWriteTimeoutMs = 500;
constexpr uint32_t kBtxrClockTimeoutMs = 10000;
// Below this the mix output is off; the mixer cells go silent at the bottom of their range.
constexpr double kOutputOffDb = -61.0;
constexpr double kCellFloorDb = -64.0;

// Low byte first, whatever the byte order of the host: 0x1234 becomes {0x34, 0x12}.
std::vector<uint8_t> WordBytes(uint16_t word)
{
    return {static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)};
}

} // namespace

int BaltaroXrStateController::ItemOf(const USBParameter& record, float value)
{
    const auto n = static_cast<int64_t>(record.items.size());
    // Without items the upper bound below would be -1, under the lower one, which std::clamp does
    // not allow.
    if (n == 0)
        return 0;
    return static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(static_cast<float>(n) * value), 0, n - 1));
}

std::vector<uint8_t> BaltaroXrStateController::DirectPayload(const USBParameter& record, float value,
                                                             const std::string& text, bool isName)
{
    // The name field is followed by other settings: never more than its 16 bytes.
    if (isName)
        return StateTextPayload(text);
    // Other texts go out as their bare characters, without a terminator; an empty text means that
    // the number counts.
    if (!text.empty())
        return {text.begin(), text.end()};
    // A record without items is a switch, where any non-zero value is 1. The result fills only the
    // low byte of the word, so item numbers up to 255 fit.
    const int v = record.items.empty() ? (value != 0.0f ? 1 : 0) : ItemOf(record, value);
    return {static_cast<uint8_t>(v), 0};
}

// Looks for the id among the direct writes, then the handled ones, and last tries the record's
// name. False means either that nothing here took the parameter or that its write failed.
bool BaltaroXrStateController::SetStateParam(uint32_t id, float value, const std::string& text)
{
    // The registry holds the new value already, whatever the unit makes of the write.
    NoteRouting(id, value);
    const auto key = static_cast<int32_t>(id);
    if (const auto direct = table.directWrites.find(key); direct != table.directWrites.end())
        return DirectWrite(id, direct->second, value, text);

    if (const auto handled = table.handledWrites.find(key); handled != table.handledWrites.end())
    {
        // The first address with the right entity and a code known below decides the result; only
        // the others let the loop go on to the next address.
        for (const FieldAddress& a : handled->second)
        {
            if (a.entity != kWriteEntity)
                continue;
            switch (a.code)
            {
            case 32:
                // The queued value is not passed on: a cell's two words depend on level and pan
                // together, so both are read from the registry whichever of them changed.
                return ApplyMixerGains(a);
            case 85:
                return WriteField(kWriteEntity, 85, a.WriteIndex(), EncodeOutputLevel(value));
            case 98:
                ApplyClockSource();
                return true;
            case 122:
            case 126:
            {
                // The choice is sent as a single set bit, counted from item 0: item 3 gives 1 << 3
                // = 8, bytes {8, 0}.
                const int item = ItemOf(Registry().GetParamById(id), value);
                return WriteField(kWriteEntity, static_cast<uint16_t>(a.code), a.WriteIndex(),
                                  WordBytes(static_cast<uint16_t>(1u << item)));
            }
            case 130:
            {
                // Here item 0 stands for no bit at all, which shifts the rest down by one: item 1
                // gives 1, item 3 gives 4.
                const int item = ItemOf(Registry().GetParamById(id), value);
                return WriteField(kWriteEntity, 130, a.WriteIndex(),
                                  WordBytes(item == 0 ? 0 : static_cast<uint16_t>(1u << (item - 1))));
            }
            default:
                break;
            }
        }
    }

    // Reached by ids in neither table, and by handled ones whose addresses were all passed over.
    // The rate is recognised by name, and only while the host has a current device.
    const USBParameter& record = Registry().GetParamById(id);
    if (record.name == "Sample Rate" && !Host().GetCurrentDeviceIdentifier().uid.empty())
        return ApplySampleRate(record, value);
    return false;
}

bool BaltaroXrStateController::DirectWrite(uint32_t id, const FieldAddress& address, float value,
                                           const std::string& text)
{
    const std::vector<uint8_t> bytes =
        DirectPayload(Registry().GetParamById(id), value, text, address.code == kNameCode);
    const bool ok = WriteField(static_cast<uint8_t>(address.entity), static_cast<uint16_t>(address.code),
                               address.WriteIndex(), bytes);
    if (!ok)
        return false;
    if (address.code == kNameCode)
    {
        // Shown again under its new name.
        Host().OnDeviceConnectionChanged(Host().GetCurrentDeviceIdentifier(), true);
    }
    else if (address.code == kDeviceModeCode)
    {
        // The unit restarts in its new mode: nothing is read from it meanwhile.
        if (const auto device = Host().GetCurrentDevice())
            device->StopPolling();
        if (IDeviceStateController* controller = Host().GetCurrentStateController())
            controller->PausePolling();
    }
    return true;
}

// Succeeds only if the whole payload was transferred; a short transfer counts as a failure. Code
// and index are sent as one byte each, so only values up to 255 arrive unchanged.
bool BaltaroXrStateController::WriteField(uint8_t entity, uint16_t code, uint16_t index,
                                          const std::vector<uint8_t>& bytes)
{
    const DevicePtr device = LockDevice();
    if (!device)
        return false;
    uint32_t transferred = 0;
    const bool written =
        device->SetControl(entity, static_cast<uint8_t>(code), static_cast<uint8_t>(index),
                           static_cast<uint16_t>(bytes.size()), bytes.data(), &transferred, kWriteTimeoutMs);
    return written && transferred == bytes.size();
}

// Recomputes the left (code 32) and right (code 56) word of one mixer cell and writes both. True
// without any transfer when the state record already holds the same two words.
bool BaltaroXrStateController::ApplyMixerGains(const FieldAddress& address)
{
    const auto x = static_cast<size_t>(address.WriteIndex());
    if (x >= cellIds.size())
        return false;
    const float pan = Registry().GetParamById(cellIds[x].pan).value.GetNumber();
    const USBParameter& level = Registry().GetParamById(cellIds[x].level);
    // The level is converted to decibels by its record's scale, while the pan goes to
    // MixerCellWords normalised, as the registry holds it.
    const float dB = level.ToScaled(level.value.GetNumber());
    const BT4::CellWords words = BT4::MixerCellWords(dB, pan, kCellFloorDb);
    const auto left = static_cast<uint16_t>(words.left);
    const auto right = static_cast<uint16_t>(words.right);
    const auto cell = static_cast<uint16_t>(x);
    {
        // Held for the comparison and the update of the record only: the two transfers below may
        // take up to their timeout, and the poll thread must not wait for the lock that long.
        std::lock_guard<std::mutex> lock(recordMutex);
        uint16_t oldLeft = 0;
        uint16_t oldRight = 0;
        GetBtxrStateValue(&current, 32, cell, &oldLeft);
        GetBtxrStateValue(&current, 56, cell, &oldRight);
        if (oldLeft == left && oldRight == right)
            return true;
        // Before the writes: the poll thread must not take the unit's old words for a change.
        SetBtxrStateValue(&current, 32, cell, &left);
        SetBtxrStateValue(&current, 56, cell, &right);
    }
    // Two separate statements, so that the right word is still written when the left one fails;
    // joining the calls with && would skip it.
    const bool leftWritten = WriteField(kWriteEntity, 32, cell, WordBytes(left));
    const bool rightWritten = WriteField(kWriteEntity, 56, cell, WordBytes(right));
    return leftWritten && rightWritten;
}

std::vector<uint8_t> BaltaroXrStateController::EncodeOutputLevel(float value)
{
    const double dB = Registry().GetParamById(outputLevelId).ToScaled(value);
    return WordBytes(static_cast<uint16_t>(BT4::LevelWordOfDb(dB, kOutputOffDb, true)));
}

void BaltaroXrStateController::ApplyClockSource()
{
    const USBParameter& record = Registry().GetParamById(clockSourceId);
    // Taken from the registry rather than from the queued value, so the latest choice is the one
    // sent.
    const auto index = static_cast<int>(record.ToScaled(record.value.GetNumber()));
    Post(loadingScreenId, 1.0f);
    if (const DevicePtr device = LockDevice())
        device->SetCurrentClockSource(static_cast<uint8_t>(index), kBtxrClockTimeoutMs);
    // Posted also when the device was gone or refused the source, or the loading screen would stay
    // up.
    Post(loadingScreenId, 0.0f);
}

bool BaltaroXrStateController::ApplySampleRate(const USBParameter& record, float value)
{
    Post(loadingScreenId, 1.0f);
    bool ok = false;
    if (const DevicePtr device = LockDevice())
    {
        // Unlike the clock source, the rate comes from the value the write was queued with; the
        // cast below drops any fraction of a hertz.
        const float rate = record.ToScaled(value);
        ok = device->SetSampleRate(static_cast<uint32_t>(rate), kWriteTimeoutMs);
        if (!ok)
        {
            // The longest float printed with %f takes 47 characters and its terminator, so 64
            // bytes hold every value.
            char text[64];
            std::snprintf(text, sizeof text, "%f", static_cast<double>(rate));
            TLOG("param", CLog::Error, "Couldn't set sample rate: " << text);
        }
    }
    Post(loadingScreenId, 0.0f);
    return ok;
}

} // namespace Tarvel::Baltaro::BTXR
