/*
 * Turns the BTXR's state record into parameter reports and passes on its clock, sample rate and
 * control changes. A state block is merged into the current record, the read-back table is run
 * over the affected section, and a field is reported when it differs from the previous record,
 * which is brought up to date last. Until a whole record has been read, fields are reported even
 * when they look unchanged. Both records are guarded by recordMutex, which is released before a
 * report goes out. Meter blocks take a separate path to UpdateMeters.
 */
#include "Controller/State/BaltaroXrStateController.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "BaltaroLib/BTDevice.h"
#include "CLog.h"
#include "Controller/DeviceParameterNames.h"
#include "Controller/MessageThreadCheck.h"
#include "Controller/ParameterSet.h"
#include "Controller/State/IStateControllerHost.h"

namespace Tarvel::Baltaro::BTXR
{

using BaltaroLib::BTDevice;

namespace
{

// Equals the length of section 0 below. The watched block must not be shorter, because
// ApplyStateBlock drops a block that does not fill its section.
constexpr uint16_t kStateBlockBytes = 56;
constexpr uint16_t kMeterBlockBytes = BaltaroXrStateController::kMeterCount * 4;
constexpr uint32_t kStatePollEvery = 4;
constexpr uint32_t kMeterPollEvery = 1;
constexpr uint32_t kClockPollEvery = 8;
constexpr uint32_t kBaltaroXrStateControllerReadAllTimeoutMs = 500;
// Doubles as the selector of the device read and the position of the whole-record entry in the
// section table, so the two must stay in step.
constexpr uint16_t kWholeRecord = 2;

// Sections of the record by block selector: first byte and length.
struct BaltaroXrStateControllerSection
{
    size_t offset;
    size_t length;
};
// Section 0 is bytes 6-61 (words 3-30) and section 1 is bytes 62-265 (words 31-132), which ends
// exactly at the record's 266 bytes. Words 0-2 belong to the whole-record entry only. The position
// in the table is the selector.
constexpr BaltaroXrStateControllerSection kBaltaroXrStateControllerSections[] = {
    {6, kStateBlockBytes}, {62, 204}, {0, BtxrFw::btxr_state_t::kBytes}};

// A gain word (signed dB x 256) as a linear gain, limited to -64..12 dB.
float GainOfWord(uint16_t word)
{
    // The cast to int16_t makes high words negative: 0xFF00 is -256, so -1 dB and a gain of about
    // 0.891. The lower limit keeps the result above zero, which DecodeMixerCell needs for its
    // division.
    const float dB = std::clamp(static_cast<float>(static_cast<int16_t>(word)) / 256.0f, -64.0f, 12.0f);
    return std::pow(10.0f, dB * 0.05f);
}

// Output-pair and loopback words hold one set bit.
int ItemOfPairWord(uint16_t word)
{
    // Word 1 falls to the default and gives item 0, and so do 0 and words with several bits set,
    // such as 6. A caller that must tell these apart has to test the word itself first.
    switch (word)
    {
    case 2:
        return 1;
    case 4:
        return 2;
    case 8:
        return 3;
    default:
        return 0;
    }
}

} // namespace

// The table and the cached ids both come from expanded parameter names, and both are in place
// before Start is called. Keep Start last, so that nothing it sets off finds ids or routing slots
// unset.
BaltaroXrStateController::BaltaroXrStateController(IStateControllerHost* controller, ParameterSet* registry,
                                                   DeviceRef device)
    : IDeviceStateController(registry, controller, std::move(device))
{
    TLOG("param", CLog::Debug, "Loading BTXR state controller");
    meterLevels.fill(-1.0f);
    table.Build([this](const std::string& nameTemplate, int index, int sub) {
        return ExpandName(nameTemplate, index, sub).id;
    });
    ResolveIds();
    Start();
    TLOG("param", CLog::Debug, "Finished loading BTXR state controller");
}

BaltaroXrStateController::~BaltaroXrStateController()
{
    // No listener call runs once the interface has let go: the meters are this thread's.
    DetachFromInterface();
    // Meters that were not 0 go to 0.
    UpdateMeters(nullptr, 0, true);
    initialised = false;
}

USBParameter& BaltaroXrStateController::ExpandName(const std::string& nameTemplate, int index, int sub)
{
    return GetParamByName(DeviceParameterNames::ExpandBtxrName(nameTemplate, index, sub));
}

// Looks the names up once and keeps the ids, so the read-back paths work with numbers only. An
// index or sub of -1 stands for a name without that part.
void BaltaroXrStateController::ResolveIds()
{
    auto id = [this](const char* nameTemplate, int index = -1, int sub = -1) {
        return ExpandName(nameTemplate, index, sub).id;
    };
    for (int i = 0; i < 8; ++i)
    {
        InputIds& input = inputIds[static_cast<size_t>(i)];
        input.mic = id("Input CHANNEL_IDX Mic", i);
        input.jack = id("Input CHANNEL_IDX Jack", i);
        input.type = id("Input CHANNEL_IDX Type", i);
        if (i <= 1)
            input.inst = id("Input CHANNEL_IDX Inst", i);
    }
    // Index and sub carry different numbers: cell 17 is expanded with index 1 (17 % 8) and sub 17.
    for (int x = 0; x < 24; ++x)
        cellIds[static_cast<size_t>(x)] = {id("Mixer CHANNEL_TYPE CHANNEL_IDX Level", x % 8, x),
                                           id("Mixer CHANNEL_TYPE CHANNEL_IDX Pan", x % 8, x)};
    for (int k = 0; k < 4; ++k)
    {
        analogPairIds[static_cast<size_t>(k)] = id("Analog STEREO_CHANNEL_NAME Source", k);
        adatPairIds[static_cast<size_t>(k)] = id("ADAT STEREO_CHANNEL_NAME Source", k);
    }
    loopbackSourceId = id("Loopback Source");
    isInitId = id("IsInit");
    loadingScreenId = id("BASE_Show_Loading_Screen");
    clockSourceId = id("Clock Source");
    outputLevelId = id("Mixer Output Level");
    for (const char* name : {"Suspend Links", "Unsuspend Links", "Sample Rate"})
        id(name);

    for (int k = 0; k < 8; ++k)
    {
        const auto n = static_cast<size_t>(k);
        meterIds.inputAnalog[n] = id("Input Analog CHANNEL_IDX Vu", k);
        meterIds.inputAdat[n] = id("Input ADAT CHANNEL_IDX Vu", k);
        meterIds.inputUsb[n] = id("Input USB CHANNEL_IDX Vu", k);
        meterIds.analogOutput[n] = id("Analog Output CHANNEL_IDX Vu", k);
        meterIds.adatOutput[n] = id("ADAT Output CHANNEL_IDX Vu", k);
    }
    meterIds.speakersLeft = id("Speakers Left Vu");
    meterIds.speakersRight = id("Speakers Right Vu");
    meterIds.phonesLeft = id("Phones Left Vu");
    meterIds.phonesRight = id("Phones Right Vu");
    meterIds.loopbackLeft = id("Loopback Left Vu");
    meterIds.loopbackRight = id("Loopback Right Vu");
    meterIds.mainLeft = id("Mixer Output Main Vu L");
    meterIds.mainRight = id("Mixer Output Main Vu R");

    // The records stay where they are while this controller lives: the application replaces
    // the map only after the controller is gone.
    routing[kDeviceMode].record = &GetParamByName("Device Mode");
    routing[kSpeakersSource].record = &GetParamByName("Speakers Source");
    routing[kPhonesSource].record = &GetParamByName("Phones Source");
    for (size_t k = 0; k < 4; ++k)
    {
        routing[kAnalogPairs + k].record = &Registry().GetParamById(analogPairIds[k]);
        routing[kAdatPairs + k].record = &Registry().GetParamById(adatPairIds[k]);
    }
    routing[kLoopbackSource].record = &Registry().GetParamById(loopbackSourceId);
    // Seeds each slot with the item its parameter holds now; later changes come through
    // NoteRouting. The loop dereferences every record, so a slot added to the routing array needs
    // its record assigned above.
    for (RouteSlot& slot : routing)
        slot.item = static_cast<int>(slot.record->ToScaled(slot.record->value.GetNumber()));
}

void BaltaroXrStateController::NoteRouting(uint32_t id, float normalised)
{
    // An id that belongs to no slot simply matches nothing, which lets PostScaled call this for
    // any parameter.
    for (RouteSlot& slot : routing)
    {
        if (slot.record->id == id)
            slot.item = static_cast<int>(slot.record->ToScaled(normalised));
    }
}

void BaltaroXrStateController::RegisterPollingTasks(const DevicePtr& device)
{
    // Only selector 0 is watched here, so section 1 is not refreshed by this task; ReadWholeRecord
    // fetches it along with the rest.
    device->WatchControl(kStateEntity, 0, kStateBlockBytes, kStatePollEvery);
    device->WatchControl(kMeterEntity, 0, kMeterBlockBytes, kMeterPollEvery);
    device->CallInterface([](const BTDevice::InterfacePtr& audio) {
        audio->WatchClockList(0, BTDevice::kClockEntity, kClockPollEvery);
        audio->WatchCurrentClock(0, BTDevice::kClockEntity, kClockPollEvery);
    });
    device->WatchSampleRate();
}

// ---------------------------------------------------------------------------------------
// Start-up

void BaltaroXrStateController::ReadAll()
{
    QC_ASSERT_MESSAGE_THREAD();
    // Goes to 0 before the read and back to 1 after the fields have been posted, so a view that
    // follows this parameter can tell when a full load is in progress.
    Post(isInitId, 0.0f);
    GetParamByName("Suspend Links").NotifyViews();
    if (const DevicePtr device = LockDevice())
    {
        if (ReadWholeRecord(device))
        {
            // Set only after the read-back inside ReadWholeRecord has run. If it were set earlier,
            // fields equal to the zeroed previous record would be skipped and never reported on
            // the first load.
            initialised = true;
            wholeReadPending = false;
        }
        else
        {
            // Left uninitialised: the next section-0 block reads the whole record again.
            wholeReadPending = true;
        }
        Post(isInitId, 1.0f);
    }
    else
    {
        TLOG("BTDevice", CLog::Warning, "BTDevice is expired");
    }
    // Sent on every path, also when the device is gone, so each suspend notification has its
    // counterpart.
    GetParamByName("Unsuspend Links").NotifyViews();
    std::lock_guard<std::mutex> lock(recordMutex);
    // Comes after the read-back, which still needs the old record to compare with.
    previous = current;
}

bool BaltaroXrStateController::ReadWholeRecord(const DevicePtr& device)
{
    // Read into a local buffer first: a failed or short transfer leaves the current record
    // untouched, and the mutex is not held during a call that may take up to 500 ms.
    std::array<uint8_t, Record::kBytes> buffer{};
    uint32_t transferred = 0;
    const bool read =
        device->GetControl(kStateEntity, kWholeRecord, static_cast<uint16_t>(buffer.size()), buffer.data(),
                           &transferred, kBaltaroXrStateControllerReadAllTimeoutMs, BTDevice::kMemoryRequest);
    if (!read || transferred < buffer.size())
    {
        TLOG("param", CLog::Error,
             "Could not read the BTXR state record (" << transferred << " of " << buffer.size() << " bytes)");
        return false;
    }
    {
        // The inner block ends the lock before RunReadBack, whose entries lock the same
        // non-recursive mutex again and would otherwise deadlock.
        std::lock_guard<std::mutex> lock(recordMutex);
        current.bytes = buffer;
    }
    RunReadBack({&table.block1Fields, &table.block0Fields});
    return true;
}

// ---------------------------------------------------------------------------------------
// Read-back

void BaltaroXrStateController::OnMemoryBlockChanged(const USB::UniqueDeviceIdentifier&, uint8_t, uint8_t entity,
                                                    uint16_t selector, const std::vector<uint8_t>& bytes)
{
    if (entity == kMeterEntity)
        UpdateMeters(bytes.data(), bytes.size(), false);
    else if (entity == kStateEntity)
        ApplyStateBlock(selector, bytes);
}

void BaltaroXrStateController::ApplyStateBlock(uint16_t selector, const std::vector<uint8_t>& bytes)
{
    // Must come first, as the selector is used directly as an index into the section table.
    if (selector >= std::size(kBaltaroXrStateControllerSections))
        return;
    const BaltaroXrStateControllerSection section = kBaltaroXrStateControllerSections[selector];
    // A short block would leave part of the section unknown: ignored, the next poll repeats it.
    if (bytes.size() < section.length)
        return;
    // Retries a whole read that failed in ReadAll. On success the block itself is dropped, since
    // the fresh record already covers its section. If the device is gone or the read fails again,
    // the flag stays set for the next block and this one is handled in the normal way below.
    if (selector == 0 && wholeReadPending)
    {
        const DevicePtr device = LockDevice();
        if (device && ReadWholeRecord(device))
        {
            std::lock_guard<std::mutex> lock(recordMutex);
            previous = current;
            initialised = true;
            wholeReadPending = false;
            return;
        }
    }
    {
        std::lock_guard<std::mutex> lock(recordMutex);
        uint8_t* target = current.bytes.data() + section.offset;
        // A repeated poll with the same bytes ends here, without walking the table.
        if (std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(section.length), target))
            return;
        std::copy_n(bytes.begin(), section.length, target);
    }
    switch (selector)
    {
    case 0:
        RunReadBack({&table.block0Fields});
        break;
    case 1:
        RunReadBack({&table.block1Fields});
        break;
    default:
        RunReadBack({&table.block1Fields, &table.block0Fields});
        break;
    }
    // Only after the read-back, and only for this section. Copied earlier, each field would match
    // its previous value and no change would be reported; copied whole, changes in the other
    // section could be lost.
    std::lock_guard<std::mutex> lock(recordMutex);
    std::copy_n(current.bytes.begin() + static_cast<std::ptrdiff_t>(section.offset), section.length,
                previous.bytes.begin() + static_cast<std::ptrdiff_t>(section.offset));
}

void BaltaroXrStateController::RunReadBack(std::initializer_list<const std::vector<ReadBackEntry>*> lists)
{
    for (const auto* list : lists)
        for (const ReadBackEntry& entry : *list)
            ReadBackField(entry);
}

// Takes the lock itself, so it must not be called while recordMutex is held.
uint16_t BaltaroXrStateController::CurrentWord(size_t word)
{
    std::lock_guard<std::mutex> lock(recordMutex);
    return current.Word(word);
}

void BaltaroXrStateController::ReadBackField(const ReadBackEntry& entry)
{
    const auto code = static_cast<uint16_t>(entry.code);
    const uint16_t cell = entry.AccessorIndex();
    // A number is one word; a text as many bytes as its record holds (at least the 16 the
    // accessor writes).
    std::array<uint8_t, 64> before{};
    std::array<uint8_t, 64> now{};
    size_t compared = 2;
    size_t dataSize = 4;
    if (entry.paramId != -1)
    {
        dataSize = Registry().GetParamById(static_cast<uint32_t>(entry.paramId)).value.GetByteSize();
        // The accessor fills 16 bytes of a text and both buffers start zeroed, so for a 32-byte
        // record the last 16 bytes compare equal. The buffer size limits longer ones to 64.
        if (dataSize > 4)
            compared = std::min(dataSize, before.size());
    }
    {
        std::lock_guard<std::mutex> lock(recordMutex);
        GetBtxrStateValue(&previous, code, cell, before.data());
        GetBtxrStateValue(&current, code, cell, now.data());
        // A mixer cell counts as changed when either of its gain words changed.
        if (code == 32)
        {
            // The second word goes behind the first: at accessor index 5, bytes 0-1 hold word 37
            // and bytes 2-3 hold word 61. A change of the right gain alone is therefore noticed
            // through the entry for code 32.
            GetBtxrStateValue(&previous, 56, cell, before.data() + 2);
            GetBtxrStateValue(&current, 56, cell, now.data() + 2);
            compared = 4;
        }
    }
    if (initialised && std::equal(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(compared), before.begin()))
        return;

    // An id of -1 marks a field that does not map to one parameter directly: its value has to be
    // decoded or combined with other words first.
    if (entry.paramId == -1)
    {
        switch (code)
        {
        // These codes lead to the same recalculation for the input. UpdateInputType makes its own
        // comparison, so a change in a word it does not use, such as 20, posts nothing once
        // initialised.
        case 13:
        case 20:
        case 21:
            UpdateInputType(entry.index);
            break;
        case 32:
            DecodeMixerCell(entry);
            break;
        case 122:
            ReadBackPairSource(entry, analogPairIds.at(static_cast<size_t>(entry.index)));
            break;
        case 126:
            ReadBackPairSource(entry, adatPairIds.at(static_cast<size_t>(entry.index)));
            break;
        case 130:
            ReadBackLoopbackSource();
            break;
        default:
            break;
        }
        return;
    }

    const auto id = static_cast<uint32_t>(entry.paramId);
    // A text is passed on with its full compared length, zero padding included, and the numeric
    // value is unused.
    if (dataSize != 4)
    {
        UnitReports().UpdateParamFromDevice(
            id, 0.0f, std::string(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(compared)), true);
        return;
    }
    const auto word = static_cast<uint16_t>(now[0] | (now[1] << 8));
    float value = word;
    // For example 0xFA00 is -1536 as a signed word, which gives -6 dB. Without the signed cast it
    // would be clamped to 12 dB. Other fields use the word as an unsigned number.
    if (code == 85) // the mix output: signed dB x 256
        value = std::clamp(static_cast<float>(static_cast<int16_t>(word)) / 256.0f, -64.0f, 12.0f);
    PostScaled(id, value);
}

void BaltaroXrStateController::UpdateInputType(int input)
{
    if (input < 0 || input > 7)
        return;
    const auto i = static_cast<size_t>(input);
    const bool second = i <= 1;
    uint16_t kind = 0;
    uint16_t kind2 = 0;
    uint16_t inst = 0;
    bool changed = false;
    {
        // Takes all words under one lock, so the kinds and the instrument flag belong to the same
        // state of the record. The posts below run after it is released.
        std::lock_guard<std::mutex> lock(recordMutex);
        kind = current.Word(21 + i);
        changed = kind != previous.Word(21 + i);
        if (second)
        {
            kind2 = current.Word(29 + i);
            inst = static_cast<uint16_t>((current.Word(13) >> i) & 1u);
            changed = changed || kind2 != previous.Word(29 + i) || inst != ((previous.Word(13) >> i) & 1u);
        }
    }
    if (initialised && !changed)
        return;

    // (Mic, Jack, Inst, Type): Type 0 none, 1 microphone, 2 line, 3 instrument.
    struct Result
    {
        int mic, jack, inst, type;
    };
    auto byKind = [&](uint16_t k) -> Result {
        if (k == 1)
            return {1, 0, 0, 1};
        // The instrument flag counts only for a jack on input 1 or 2: with the flag set the result
        // is (0, 1, 1, 3), without it (0, 1, 0, 2). Inputs 3-8 always read as line.
        if (k == 2)
            return second ? Result{0, 1, inst, 2 + inst} : Result{0, 1, 0, 2};
        return {0, 0, 0, 0};
    };
    Result r = byKind(kind);
    // The second connector is used only when the first has neither a microphone nor a jack. First
    // kind 0 and second kind 1 give a microphone; first kind 1 and second kind 2 stay a
    // microphone.
    if (kind != 1 && kind != 2 && second)
        r = byKind(kind2);

    const InputIds& ids = inputIds[i];
    Post(ids.mic, static_cast<float>(r.mic));
    Post(ids.jack, static_cast<float>(r.jack));
    // Post expects normalised values. The flags are 0 or 1 already, and a third per step spreads
    // types 0-3 over 0 to 1, so line (2) becomes about 0.667.
    Post(ids.type, static_cast<float>(r.type) * 0.33333334f);
    if (second)
        Post(ids.inst, static_cast<float>(r.inst));
}

void BaltaroXrStateController::DecodeMixerCell(const ReadBackEntry& entry)
{
    const auto x = static_cast<size_t>(entry.sub);
    // A negative sub turns into a huge size_t and is refused here as well.
    if (x >= cellIds.size())
        return;
    uint16_t left = 0;
    uint16_t right = 0;
    {
        std::lock_guard<std::mutex> lock(recordMutex);
        left = current.Word(32 + x);
        right = current.Word(56 + x);
    }
    constexpr float kHalfPi = 1.5707963267948966f;
    const float gL = GainOfWord(left);
    const float gR = GainOfWord(right);
    // Left and right are taken as the cosine and sine parts of one gain, so their ratio gives the
    // angle, and 2/pi scales it to 0 (left) to 1 (right). Two words of 0 are gains of 1 and 1: pan
    // is 0.5, the common gain 1 / cos(45 degrees) = 1.414, and the level 3.0 dB. The limits in
    // GainOfWord keep gL above zero and the angle short of 90 degrees, so neither division hits
    // zero.
    const float pan = std::atan(gR / gL) * 0.6366197723675814f;
    const float gain = gL / std::cos(pan * kHalfPi);
    // The level in dB to the nearest tenth (halves away from zero).
    const float level = static_cast<float>(std::lround(std::log10(gain) * 200.0f)) * 0.1f;
    Post(cellIds[x].pan, pan);
    PostScaled(cellIds[x].level, level);
}

void BaltaroXrStateController::ReadBackPairSource(const ReadBackEntry& entry, uint32_t id)
{
    uint16_t word = 0;
    {
        std::lock_guard<std::mutex> lock(recordMutex);
        // The word stays 0 if the accessor finds no such field or index, which then reads as item
        // 0. A word of 4 is posted as item 2.
        GetBtxrStateValue(&current, static_cast<uint16_t>(entry.code), entry.AccessorIndex(), &word);
    }
    PostScaled(id, static_cast<float>(ItemOfPairWord(word)));
}

void BaltaroXrStateController::ReadBackLoopbackSource()
{
    // 0 none, else the number of the set bit + 1; anything else reads as none.
    const uint16_t word = CurrentWord(130);
    // Words 1, 2, 4 and 8 become items 1, 2, 3 and 4. Word 1 needs its own test because
    // ItemOfPairWord answers 0 both for it and for invalid words such as 3.
    const int item = word == 1 ? 1 : word == 0 ? 0 : ItemOfPairWord(word) == 0 ? 0 : ItemOfPairWord(word) + 1;
    PostScaled(loopbackSourceId, static_cast<float>(item));
}

// ---------------------------------------------------------------------------------------
// Reports

void BaltaroXrStateController::Post(uint32_t id, float value)
{
    UnitReports().UpdateParamFromDevice(id, value, std::string(), true);
}

void BaltaroXrStateController::PostScaled(uint32_t id, float scaled)
{
    const float normalised = Registry().GetParamById(id).ToNormalized(scaled);
    // The routing slot is updated before the report goes out, so code that reacts to the report
    // finds the new item. Routing parameters must be posted through here, as Post alone leaves
    // their slots unchanged.
    NoteRouting(id, normalised);
    Post(id, normalised);
}

// ---------------------------------------------------------------------------------------
// Listener calls

void BaltaroXrStateController::OnControlValueChanged(uint8_t iface, uint8_t unit, uint16_t control, uint8_t channel,
                                                     int32_t value)
{
    // The registry and its views belong to the message thread: the value goes there.
    ParameterSet* registry = &Registry();
    IUnitReports* host = &UnitReports();
    // Captures the registry and the host instead of this, so the closure does not touch the
    // controller; both must still exist when it runs.
    host->CallInGuiThread([registry, host, iface, unit, control, channel, value] {
        const USBParameter& record = registry->GetAudioControlParam(iface, unit, control, channel);
        // An id of 0 or an empty name means that no parameter belongs to this control.
        if (record.id == 0 || record.name.empty())
            return;
        const float normalised = record.ToNormalized(static_cast<float>(value));
        const bool isFloat = record.value.IsNumber();
        if (!isFloat)
            CLog::LogConditionFailed(false, "mType == kType_Float", __LINE__, __FILE__, "internal");
        // A value the parameter already holds is not sent again, which keeps a change that came
        // back from the device from going round in a loop.
        if (!isFloat || normalised != record.value.GetNumber())
            host->SetParamAndSend(record.id, normalised, true, true);
    });
}

void BaltaroXrStateController::OnClockListChanged(uint8_t, uint8_t, std::vector<std::string> names)
{
    USBParameter& record = Registry().GetClockParam();
    if (record.id != 0 && !record.name.empty())
        UnitReports().UpdateClockSourceItems(record, names);
}

void BaltaroXrStateController::OnCurrentClockChanged(uint8_t, uint8_t, uint8_t index)
{
    // The clock record's items are replaced on the message thread: compared there.
    ParameterSet* registry = &Registry();
    IUnitReports* host = &UnitReports();
    host->CallInGuiThread([registry, host, index] {
        const USBParameter& record = registry->GetClockParam();
        if (record.id == 0 || record.name.empty())
            return;
        // Compares item numbers rather than normalised floats, so a rounding difference in the
        // stored value does not count as a change of clock.
        if (static_cast<int>(record.ToScaled(record.value.GetNumber())) != index)
            host->UpdateParamFromDevice(record.id, record.ToNormalized(static_cast<float>(index)), std::string(), true);
    });
}

void BaltaroXrStateController::OnSampleRateChanged(uint8_t iface, uint8_t unit, uint32_t rate)
{
    const USBParameter& record = Registry().GetSampleRateParam(iface, unit);
    if (record.id == 0 || record.name.empty())
        return;
    const DevicePtr device = LockDevice();
    std::vector<uint32_t> rates;
    if (!device || !device->GetSupportedSampleRates(static_cast<uint8_t>(record.address.interfaceId),
                                                    static_cast<uint8_t>(record.address.entityId), rates))
        return;
    ParameterSet* registry = &Registry();
    IUnitReports* host = &UnitReports();
    // Only the id crosses to the message thread; the record is looked up again there, so its
    // current value is the one compared.
    const uint32_t id = record.id;
    host->CallInGuiThread([registry, host, id, rate] {
        const USBParameter& rateRecord = registry->GetParamById(id);
        const float normalised = rateRecord.ToNormalized(static_cast<float>(rate));
        // An unchanged rate converts to the same float as the one stored from an earlier report,
        // so repeated notifications cause no update.
        if (normalised != rateRecord.value.GetNumber())
            host->UpdateParamFromDevice(id, normalised, std::string(), true);
    });
}

} // namespace Tarvel::Baltaro::BTXR
