#include "Controller/State/MixChannelState.h"

#include <cmath>

#include "CLog.h"
#include "Controller/State/LevelPanEncoding.h"

namespace Tarvel::Quillet
{

namespace
{

constexpr std::string_view kLevelLeft = "LevelLeft";
constexpr std::string_view kLevelRight = "LevelRight";
constexpr std::string_view kLevel = "Level";
constexpr std::string_view kPan = "Pan";
constexpr std::string_view kDefault = "default";
constexpr std::string_view kReplicated = "replicated";

// Writes the first field and, only when that succeeded, the second one a short pause later,
// so that the firmware takes the two words of a pair one after the other.
void WritePair(IMixChannelAccess& access, std::string_view first, uint16_t firstWord, std::string_view second,
               uint16_t secondWord)
{
    const std::optional<bool> written = access.WriteField(first, firstWord);
    if (!written.value_or(false))
        return;
    access.SleepUntil(access.Now() + kPairWriteSpacing);
    access.WriteField(second, secondWord);
}

void LogChannel(int32_t channel, double levelDb, float pan)
{
    TLOG("usb", CLog::Info, "Update channel " << channel << ", dB: " << levelDb << ", pan: " << pan << "\n\n");
}

// Truncated toward zero, low 16 bits; values outside the integer range give 0.
uint16_t TruncatedLow16(float value)
{
    if (!(std::fabs(value) < 2147483648.0f))
        return 0;
    return static_cast<uint16_t>(static_cast<int32_t>(value));
}

// Normalised values that stand for the same words: a preset file keeps seven digits.
constexpr float kSpellingTolerance = 1.0e-5f;

const LevelPanMemory::Spelling* FindSpelling(const LevelPanMemory* memory, float level, float pan)
{
    if (memory == nullptr)
        return nullptr;
    for (auto it = memory->spellings.rbegin(); it != memory->spellings.rend(); ++it)
        if (std::fabs(it->level - level) <= kSpellingTolerance &&
            (it->anyPan || std::fabs(it->pan - pan) <= kSpellingTolerance))
            return &*it;
    return nullptr;
}

void Remember(LevelPanMemory& memory, const LevelPanMemory::Spelling& spelling)
{
    std::erase_if(memory.spellings, [&](const LevelPanMemory::Spelling& old) {
        return std::fabs(old.level - spelling.level) <= kSpellingTolerance &&
               (spelling.anyPan || old.anyPan || std::fabs(old.pan - spelling.pan) <= kSpellingTolerance);
    });
    memory.spellings.push_back(spelling);
    if (memory.spellings.size() > LevelPanMemory::kSpellings)
        memory.spellings.erase(memory.spellings.begin());
}

} // namespace

void LevelPanSetter(IMixChannelAccess& access)
{
    std::lock_guard<std::recursive_mutex> lock(access.MixerLock());
    const float levelNormalised = access.ParamNormalized(kLevel);
    const float level = access.ParamToScaled(kLevel, levelNormalised);
    const float pan = access.ParamNormalized(kPan);
    LevelPanMemory* memory = access.Memory();
    LevelPanMemory::Words words;
    if (const LevelPanMemory::Spelling* spelling = FindSpelling(memory, levelNormalised, pan))
    {
        words = spelling->words;
    }
    else
    {
        const PanWords law = PanLaw(pan, level, access.ParamMappingMin(kLevel));
        words = {static_cast<uint16_t>(law.left), static_cast<uint16_t>(law.right)};
    }

    // The current copy first: the next state read then finds the device matching it.
    access.StoreField(kLevelLeft, words.left);
    access.StoreField(kLevelRight, words.right);
    if (memory != nullptr)
    {
        memory->known = words;
        memory->pending.reset();
    }
    WritePair(access, kLevelLeft, words.left, kLevelRight, words.right);

    LogChannel(access.FieldSub(kLevelLeft), level, pan);
}

void LevelPanOnChange(IMixChannelAccess& access)
{
    // A setter in progress holds the lock between the two writes of a pair: skip rather
    // than report the half-written state; the next change runs this again.
    std::unique_lock<std::recursive_mutex> lock(access.MixerLock(), std::try_to_lock);
    if (!lock.owns_lock())
        return;
    const uint16_t leftWord = access.ReadField(kLevelLeft);
    const uint16_t rightWord = access.ReadField(kLevelRight);
    LevelPanMemory* memory = access.Memory();
    const LevelPanMemory::Words now{leftWord, rightWord};
    if (memory != nullptr && memory->known && *memory->known != now)
    {
        // The unit's words change one at a time: a read between the two holds a level and
        // pan nobody set (one side new, the other old), which a fader being dragged would
        // take for the pan it writes. One word changed waits for the next read to confirm it.
        const bool both = memory->known->left != leftWord && memory->known->right != rightWord;
        const bool confirmed = memory->pending && *memory->pending == now;
        if (!both && !confirmed)
        {
            memory->pending = now;
            access.RereadNextPoll();
            return;
        }
    }
    const auto left = static_cast<int16_t>(leftWord);
    const auto right = static_cast<int16_t>(rightWord);
    const PanLevel result = ReversePanLaw(left, right, access.ParamMappingMin(kLevel), access.ParamMappingMax(kLevel));
    double level = result.levelDb;
    if (level < -59.99)
        level = -60.0;

    const float levelNormalised = access.ParamToNormalized(kLevel, static_cast<float>(level));
    access.Report(access.ParamId(kLevel), levelNormalised);
    // A silent pair keeps the pan shown (the map's centre on a fresh mix), so that the
    // channel raised from silence sounds where its knob points, not hard right.
    if (result.panKnown)
        access.Report(access.ParamId(kPan), result.pan);
    if (memory != nullptr)
    {
        memory->known = now;
        memory->pending.reset();
        Remember(*memory, {levelNormalised, result.pan, !result.panKnown, now});
    }
    LogChannel(access.FieldSub(kLevelLeft), level, result.pan);
}

void ReplicatedLevelSetter(IMixChannelAccess& access)
{
    std::lock_guard<std::recursive_mutex> lock(access.MixerLock());
    const float level = access.ParamToScaled(kDefault, access.ParamNormalized(kDefault));
    const auto word = static_cast<uint16_t>(EncodePairWord(level, access.ParamMappingMin(kDefault)));
    access.StoreField(kDefault, word);
    access.StoreField(kReplicated, word);
    WritePair(access, kDefault, word, kReplicated, word);
}

void ReplicatedLevelOnChange(IMixChannelAccess& access)
{
    std::unique_lock<std::recursive_mutex> lock(access.MixerLock(), std::try_to_lock);
    if (!lock.owns_lock())
        return;
    // Only the first word is read: a change of the second one alone reports the first.
    const auto raw = static_cast<int16_t>(access.ReadField(kDefault));
    const float level = DecodePairWord(raw, access.ParamMappingMin(kDefault), access.ParamMappingMax(kDefault));
    access.Report(access.ParamId(kDefault), access.ParamToNormalized(kDefault, level));
}

void ReplicatedOnOffSetter(IMixChannelAccess& access)
{
    // A word that landed is the current copy's too, so the next poll compares against it.
    const uint16_t word = TruncatedLow16(access.ParamNormalized(kDefault));
    for (const std::string_view key : {kDefault, kReplicated})
    {
        if (access.WriteField(key, word).value_or(false))
            access.StoreField(key, word);
    }
}

void ReplicatedOnOffOnChange(IMixChannelAccess& access)
{
    access.Report(access.ParamId(kDefault), access.ReadField(kDefault) != 0 ? 1.0f : 0.0f);
}

} // namespace Tarvel::Quillet
