// The rack model's commands: parameters that are not fields but requests to the unit (the
// display's screenshot, preset store and recall, the current preset's name) or that compose
// a field from several settings (MIDI mix assignments, MIDI learn), and the MIDI state kept
// consistent with what the unit reports.
#include "Controller/State/BtTower/BaltaroTowerStateController.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <regex>

#include <juce_graphics/juce_graphics.h>

#include "CLog.h"
#include "Controller/ParameterSet.h"
#include "Controller/State/BtTower/BtTowerValueAccess.h"
#include "Controller/State/IStateControllerHost.h"
#include "platform/AtomicFile.h"
#include "platform/PlatformFolders.h"

namespace Tarvel::Baltaro::BtTower
{

namespace VA = ValueAccess;

namespace
{

// Buttons act on exactly 1; the 0 sent on release, or a value in between, is no press.
bool Pressed(float value)
{
    return value == 1.0f;
}

// Truncates toward zero, so -2.7 gives -2. NaN and infinities give 0, and the clamp keeps the cast
// inside the range of int, where it would otherwise be undefined.
int BtTowerCommandsTruncated(float value)
{
    return std::isfinite(value) ? static_cast<int>(std::clamp(std::trunc(value), -1.0e9f, 1.0e9f)) : 0;
}

// The first group of the pattern in the text; the whole text when it does not match.
std::string Group(const std::string& text, const std::regex& pattern, size_t group = 1)
{
    std::smatch match;
    // The search matches anywhere in the text, so characters before the pattern do not matter.
    if (std::regex_search(text, match, pattern) && match.size() > group)
        return match[group].str();
    return text;
}

// The index of the first name of the map that the text contains; 15 when none.
int FirstContained(const std::map<std::string, int>& names, const std::string& text)
{
    // The map is walked in alphabetical order, so if a text held two names, the alphabetically
    // first would win and not the leftmost.
    for (const auto& [name, index] : names)
    {
        if (text.find(name) != std::string::npos)
            return index;
    }
    // 15 fills a four-bit field of the learn word and belongs to no learn button, whose strips end
    // at 9 and controls at 7.
    return 15;
}

} // namespace

// Needs the maps of BuildLookupMaps, since the learn buttons are listed from them. The record
// pointers are kept, so the records must stay where they are. A second run would append the learn
// buttons again.
void BaltaroTowerStateController::CacheCommandRecords()
{
    takeScreenshotId = GetParamByName("Take Screenshot").id;
    save1Id = GetParamByName("Save1").id;
    saveCurrentId = GetParamByName("SaveCurrent").id;
    load0Id = GetParamByName("Load0").id;
    currentPresetName = &GetParamByName("CurrentPresetName");
    currentPresetNameId = currentPresetName->id;
    currentPreset = &GetParamByName("CurrentPreset");
    loadingScreen = &GetParamByName("BASE_Show_Loading_Screen");
    midiLearn = &GetParamByName("MidiLearn");
    midiLearnEnable = &GetParamByName("MidiLearnEnable");
    channelsPerBank = &GetParamByName("MidiMixCtlChannelsPerBank");
    showMidiMixWarning = &GetParamByName("ShowMidiMixCtlWarning");
    for (int n = 0; n < 16; ++n)
    {
        immersiveDestinations[static_cast<size_t>(n)] =
            &GetParamByName("ImmersiveChannelDestination_" + std::to_string(n));
        immersiveSources[static_cast<size_t>(n)] = &GetParamByName("ImSrc" + std::to_string(n));
    }
    for (const auto& [strip, stripIndex] : midiMixStrips)
    {
        const auto& controls = stripIndex == 8   ? midiMixMasterControls
                               : stripIndex == 9 ? midiMixConfigControls
                                                 : midiMixStripControls;
        // Gives 71 buttons: 8 controls on each of 8 strips, 5 on MASTER and 2 on CONFIG, under
        // names such as MidiLearn_STRIP3_PAN.
        for (const auto& [control, controlIndex] : controls)
            learnButtons.push_back(
                LearnButton{stripIndex, controlIndex, &GetParamByName("MidiLearn_" + strip + "_" + control)});
    }
}

// ---- Commands ----

bool BaltaroTowerStateController::SetStateParam(uint32_t id, float value, const std::string& text)
{
    // The base class goes first; what it reports as handled ends here, and the rest is tried as a
    // command.
    if (GenericMultistateController::SetStateParam(id, value, text))
        return true;

    if (id == takeScreenshotId)
    {
        if (Pressed(value))
            TakeScreenshot();
        // The release is consumed as well, so it does not fall through to the name tests below.
        return true;
    }
    // The preset buttons carry consecutive ids.
    if (id >= save1Id && id < save1Id + kPresetSlots)
    {
        if (Pressed(value))
        {
            // Slots count from 1: the id save1Id + 2 saves preset 3.
            SavePreset(static_cast<uint16_t>(id - save1Id + 1));
            ShowLoadingScreen(loadingScreenSeconds.load());
        }
        return true;
    }
    if (id == saveCurrentId)
    {
        if (Pressed(value))
        {
            // The clamp comes before the narrowing, so a number outside 16 bits cannot wrap round
            // to another slot.
            SavePreset(static_cast<uint16_t>(
                std::clamp(BtTowerCommandsTruncated(currentPreset->value.GetNumber()), 0, 0xFFFF)));
            ShowLoadingScreen(loadingScreenSeconds.load());
        }
        return true;
    }
    // The upper end is included here, unlike the save range: loading has a slot 0 as well, so
    // there is one button more.
    if (id >= load0Id && id <= load0Id + kPresetSlots)
    {
        if (Pressed(value))
        {
            LoadPreset(static_cast<uint16_t>(id - load0Id));
            ShowLoadingScreen(loadingScreenSeconds.load());
        }
        return true;
    }
    if (id == currentPresetNameId)
    {
        const int n = BtTowerCommandsTruncated(currentPreset->value.GetNumber());
        // Outside slots 1 to kPresetSlots there is no name to change; the request is consumed
        // without a write.
        if (n < 1 || n > kPresetSlots)
            return true;
        USBParameter& target = GetParamByName("PresetName" + std::to_string(n));
        const std::string name = currentPresetName->value.GetText();
        if (name != target.value.GetText())
        {
            // The PresetName setter sends the text held in the target's record, so the record must
            // carry the new name before the write starts.
            SetTextAndWait(target.id, name);
            MarkHeld(id);
            GenericMultistateController::SetStateParam(target.id, 0.0f, name);
        }
        return true;
    }

    // The remaining commands are families told apart by name. The search is case-sensitive, so the
    // MIDIMIXCTL fields themselves do not match the first test.
    const std::string name = Registry().GetParamByIdOrDefault(id).name;
    if (name.find("MidiMixCtl") != std::string::npos)
    {
        MidiMixAssignment(name);
        return true;
    }
    if (name.find("MidiLearn_") != std::string::npos)
    {
        MidiLearnSelection(id, name, value);
        return true;
    }
    if (name.find("MidiLearnEnable") != std::string::npos)
    {
        // Only switching off has work to do: it clears the whole learn word, which also ends the
        // current selection.
        if (value != 0.0f)
            return true;
        SetValueAndWait(midiLearn->id, 0.0f);
        MarkHeld(id);
        SetStateParam(midiLearn->id, 0.0f, std::string());
        return true;
    }
    return false;
}

// Blocks the calling thread while the screen shows. Negative seconds count as 0, and Pause returns
// early when the controller stops.
void BaltaroTowerStateController::ShowLoadingScreen(double seconds)
{
    PostAlways(*loadingScreen, 1.0f);
    Pause(std::chrono::milliseconds(static_cast<int64_t>(std::max(seconds, 0.0) * 1000.0)));
    PostAlways(*loadingScreen, 0.0f);
}

// Each step that fails ends the command. The image is encoded in memory first, so a failed
// encoding leaves the disk untouched.
void BaltaroTowerStateController::TakeScreenshot()
{
    juce::Image image;
    if (!ReadScreenshot(image))
        return;
    std::string folder;
    if (!Platform::GetUserDirectory(Platform::UserDirectory::Downloads, folder))
    {
        TLOG("state", CLog::Error, "Screenshot not saved: no Downloads folder");
        return;
    }
    // The stamp is local time in whole seconds, so a second shot within the same second gets the
    // same name and replaces the first.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32] = {};
    std::strftime(stamp, sizeof(stamp), "%Y-%m-%d-%H-%M-%S", &local);
    const std::string path = folder + "/zorp_screenshot_" + stamp + ".png";

    // A file of the same name is replaced; anything else there is the user's and stays.
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
    {
        TLOG("state", CLog::Error, "Screenshot not saved: a folder is in the way: " << path);
        return;
    }
    juce::MemoryOutputStream png;
    juce::PNGImageFormat format;
    if (!format.writeImageToStream(image, png))
    {
        TLOG("state", CLog::Error, "Screenshot not saved: cannot encode the image");
        return;
    }
    std::string why;
    if (!Platform::WriteFileAtomically(
            path, std::string_view(static_cast<const char*>(png.getData()), png.getDataSize()), &why))
    {
        TLOG("state", CLog::Error, "Screenshot not saved to " << path << ": " << why);
        return;
    }
    TLOG("state", CLog::Info, "Screenshot saved to " << path);
}

// ---- MIDI mix assignments ----

void BaltaroTowerStateController::MidiMixAssignment(const std::string& name)
{
    // The letters cannot run past an underscore, so MidiMixCtlChannel_STRIPFADER_3 yields the
    // suffix STRIPFADER_3 and the field MIDIMIXCTLSTRIPFADER_3.
    static const std::regex kPattern("MidiMixCtl([a-zA-Z]+)_(.+)");
    const std::string suffix = Group(name, kPattern, 2);
    USBParameter& field = GetParamByName("MIDIMIXCTL" + suffix);
    // All three settings are read again, whichever of them changed, because the field holds them
    // as one code.
    const int channel = BtTowerCommandsTruncated(ScaledOf("MidiMixCtlChannel_" + suffix));
    const int type = BtTowerCommandsTruncated(ScaledOf("MidiMixCtlType_" + suffix));
    const int value = BtTowerCommandsTruncated(ScaledOf("MidiMixCtlValue_" + suffix));
    // As unsigned, a negative number becomes a huge one, so one comparison rejects both ends of
    // the range.
    if (static_cast<unsigned>(channel) > 15 || static_cast<unsigned>(value) > 127)
        return;
    // Type sits from bit 14, channel from bit 8, value below: type 1, channel 2, value 7 give
    // 16384 + 512 + 7 = 16903.
    const auto code = static_cast<uint16_t>(type * 16384 + channel * 256 + value);
    if (code == BtTowerCommandsTruncated(field.value.GetNumber()))
        return;
    // The field's setter sends the number in the record, so the record is updated and waited for
    // before SetStateParam. A float holds every 16-bit code exactly.
    SetValueAndWait(field.id, static_cast<float>(code));
    CheckMidiMixConflicts(field.id, code, BtTowerCommandsTruncated(channelsPerBank->value.GetNumber()), false);
    SetStateParam(field.id, static_cast<float>(code), std::string());
    MarkHeld(field.id);
}

// Moves a field from its old code to the new one and works out which conflict warnings change. It
// compares the number of fields that shared the old code with the number that share the new one.
// With force, an unchanged code is examined too.
void BaltaroTowerStateController::CheckMidiMixConflicts(uint32_t fieldId, uint16_t newCode, int perBank, bool force)
{
    const auto info = midiMixFields.find(fieldId);
    if (info == midiMixFields.end())
        return;
    const float bank = channelsPerBank->value.GetNumber();
    const int fieldStrip = info->second.strip;
    // Collected under the lock and sent after it, so no post runs while midiMixMutex is held.
    std::vector<std::pair<USBParameter*, float>> posts;
    {
        std::lock_guard<std::mutex> lock(midiMixMutex);
        const auto stored = midiMixCodes.codes.find(fieldId);
        // A field without a stored code is treated as if it had held code 0.
        const uint16_t old = stored != midiMixCodes.codes.end() ? stored->second : 0;
        if (newCode == old && !force)
            return;

        std::vector<USBParameter*> previous; // fields that shared the old code
        std::vector<USBParameter*> next;     // fields that share the new one
        for (const auto& [id, code] : midiMixCodes.codes)
        {
            // Types 2 and 3 take no part.
            if (id == fieldId || (code >> 14) > 1)
                continue;
            const MidiMixField& other = midiMixFields.at(id);
            const float strip = static_cast<float>(other.strip);
            // Old partners are judged by the bank size in the record, new ones by perBank; the two
            // differ while the bank size is changing.
            if (code == old &&
                (bank == static_cast<float>(perBank) || (strip < bank && static_cast<float>(fieldStrip) < bank)))
                previous.push_back(other.warning);
            // Strips outside the bank raise no conflict: with perBank 4, strips 0 to 3 take part
            // and strip 5 does not.
            if (code == newCode && other.strip < perBank && fieldStrip < perBank)
                next.push_back(other.warning);
        }
        midiMixCodes.codes[fieldId] = newCode;

        USBParameter* own = info->second.warning;
        const size_t a = previous.size();
        const size_t b = next.size();
        int& counter = midiMixCodes.warnings;
        if (a > b)
        {
            counter = std::max(counter - 1, 0);
            if (next.empty())
            {
                // A single old partner is now alone with its code and loses its warning. Two or
                // more still clash with one another and keep theirs.
                if (a == 1)
                    posts.emplace_back(previous.front(), 0.0f);
                posts.emplace_back(own, 0.0f);
            }
            else if (b == 1)
            {
                // This partner was alone until now. The field's own warning is already on from the
                // old conflict.
                posts.emplace_back(next.front(), 1.0f);
            }
        }
        else if (a == b && !next.empty())
        {
            // Cleared before the new partners are set: under force both lists can name the same
            // record, and the later post must win.
            if (a == 1)
                posts.emplace_back(previous.front(), 0.0f);
            for (USBParameter* warning : next)
                posts.emplace_back(warning, 1.0f);
            posts.emplace_back(own, 1.0f);
        }
        else if (a < b)
        {
            ++counter;
            if (previous.empty())
            {
                for (USBParameter* warning : next)
                    posts.emplace_back(warning, 1.0f);
                posts.emplace_back(own, 1.0f);
            }
            else if (a == 1)
            {
                // With two or more new partners, those already warn, as does the field itself;
                // only the partner left behind changes.
                posts.emplace_back(previous.front(), 0.0f);
            }
        }
        posts.emplace_back(showMidiMixWarning, counter > 0 ? 1.0f : 0.0f);
    }
    for (const auto& [record, on] : posts)
        PostAlways(*record, on);
}

int BaltaroTowerStateController::MidiMixWarningCount() const
{
    std::lock_guard<std::mutex> lock(midiMixMutex);
    return midiMixCodes.warnings;
}

// ---- MIDI learn ----

std::pair<int, int> BaltaroTowerStateController::LearnTarget(const std::string& suffix) const
{
    // The strip comes first because it decides the control numbering: AUX1 is 4 on a strip but 1
    // on MASTER, so MASTER_AUX1 gives {8, 1}.
    const int strip = FirstContained(midiMixStrips, suffix);
    const auto& controls = strip == 8   ? midiMixMasterControls
                           : strip == 9 ? midiMixConfigControls
                                        : midiMixStripControls;
    return {strip, FirstContained(controls, suffix)};
}

void BaltaroTowerStateController::MidiLearnSelection(uint32_t id, const std::string& name, float value)
{
    static const std::regex kPattern("MidiLearn_(.+)");
    const auto [strip, control] = LearnTarget(Group(name, kPattern));
    // Bit 8 is the on flag, bits 4 to 7 the strip, bits 0 to 3 the control: STRIP3_PAN switched on
    // gives 256 + 48 + 1 = 305.
    const int code = BtTowerCommandsTruncated(value) * 256 + strip * 16 + control;
    // Ends the round trip: when OnMidiLearnChanged switches a button, the word it came from is
    // found here and nothing more is sent.
    if (code == BtTowerCommandsTruncated(midiLearn->value.GetNumber()))
        return;
    SetValueAndWait(midiLearn->id, static_cast<float>(code));
    // The held button is left alone by OnMidiLearnChanged, which checks IsHeld before it switches
    // one.
    MarkHeld(id);
    SetStateParam(midiLearn->id, static_cast<float>(code), std::string());
}

// Splits the learn word and brings the buttons in line with it. 305 means active, strip 3, control
// 1.
void BaltaroTowerStateController::OnMidiLearnChanged(float value)
{
    const int word = BtTowerCommandsTruncated(value);
    const float active = static_cast<float>((word >> 8) & 1);
    const int strip = (word >> 4) & 15;
    const int control = word & 15;
    const LearnButton* match = nullptr;
    for (const LearnButton& button : learnButtons)
    {
        // Any other lit button goes out, so at most the matching one stays on.
        if (button.strip == strip && button.control == control)
            match = &button;
        else if (button.record->value.GetNumber() == 1.0f)
            PostAlways(*button.record, 0.0f);
    }
    if (match != nullptr && match->record->value.GetNumber() != active && !IsHeld(match->record->id))
    {
        SetValueAndWait(match->record->id, active);
        MarkHeld(midiLearn->id);
        SetStateParam(match->record->id, active, std::string());
    }
    // Learning that is active in the word also switches the enable parameter on; an inactive word
    // leaves it as it is.
    if (active == 1.0f && midiLearnEnable->value.GetNumber() != 1.0f && !IsHeld(midiLearnEnable->id))
    {
        SetValueAndWait(midiLearnEnable->id, 1.0f);
        MarkHeld(midiLearn->id);
        SetStateParam(midiLearnEnable->id, 1.0f, std::string());
    }
}

// ---- Waits for the message thread ----

void BaltaroTowerStateController::SetValueAndWait(uint32_t id, float value)
{
    // The closure takes the host and copies of the values, not this: it may still run after the
    // wait was given up.
    IUnitReports* host = &UnitReports();
    WaitForMessageThread([host, id, value] { host->SetParamValueInGuiThreadAndWait(id, value, std::string()); });
}

void BaltaroTowerStateController::SetTextAndWait(uint32_t id, const std::string& text)
{
    IUnitReports* host = &UnitReports();
    WaitForMessageThread([host, id, text] { host->SetParamTextInGuiThreadAndWait(id, text); });
}

void BaltaroTowerStateController::WaitForMessageThread(const std::function<void()>& call)
{
    // The sender thread (and the opening thread) use the application's own wait, which gives
    // up when the application closes.
    if (!OnSchedulerThread())
    {
        call();
        return;
    }
    // The scheduler thread must not outwait this controller: an unplug destroys it on the
    // message thread, which then waits for the scheduler thread.
    std::shared_ptr<WaitGate> gate = waitGate;
    // Shared with the closure, as the gate is: if stopping ends the wait, this frame is gone when
    // the closure runs.
    auto done = std::make_shared<bool>(false);
    UnitReports().CallInGuiThread([gate, done, call] {
        struct Finish
        {
            WaitGate& gate;
            bool& done;
            // A destructor reports completion, so the waiter is released even when the call
            // throws.
            ~Finish()
            {
                {
                    std::lock_guard<std::mutex> lock(gate.mutex);
                    // Set under the gate's mutex, so the change cannot slip in between the
                    // waiter's check and its sleep and be missed.
                    done = true;
                }
                gate.changed.notify_all();
            }
        } finish{*gate, *done};
        call(); // at once: this is the message thread
    });
    std::unique_lock<std::mutex> lock(gate->mutex);
    gate->changed.wait(lock, [&] { return *done || gate->stopping; });
}

void BaltaroTowerStateController::Pause(std::chrono::milliseconds duration)
{
    std::unique_lock<std::mutex> lock(waitGate->mutex);
    // The predicate is checked at each wake-up, so a notification meant for another wait does not
    // cut the pause short; stopping does.
    waitGate->changed.wait_for(lock, duration, [this] { return waitGate->stopping; });
}

} // namespace Tarvel::Baltaro::BtTower
