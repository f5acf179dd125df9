#pragma once

// The four-input interface: its firmware state record, its 129 handlers and its meters. The
// unit mixes in hardware (main, cue 1, cue 2), so there is no software mixer here.

#include "BaltaroLib/QL4Device.h"
#include "Controller/State/QuilletStateControllerBase.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace Ql4Fw
{

struct ql4_state_t
{
    uint16_t words[95];
};

enum ql4_state_param_e : uint16_t
{
    INPUT_INST = 0,
    INPUT_TYPE = 1,
    INPUT_VU = 2,
    INPUT_48V = 3,
    OUTPUT_DIRECTMONO = 4,
    LOOPBACK = 5,
    INPUT_3_4_LINK = 6,
    ABUTTON = 7,
    LEDINTENSITY = 8,
    MAINMIXCHANLEVELLEFT = 9,
    MAINMIXCHANLEVELRIGHT = 19,
    CUE1MIXCHANLEVELLEFT = 29,
    CUE1MIXCHANLEVELRIGHT = 39,
    CUE2MIXCHANLEVELLEFT = 49,
    CUE2MIXCHANLEVELRIGHT = 59,
    MAINMIXBUSLEVEL = 69,
    CUE1MIXBUSLEVEL = 70,
    CUE2MIXBUSLEVEL = 71,
    DIGITALTRIM = 72,
    MAINMIXCHANMUTE = 76,
    CUE1MIXCHANMUTE = 77,
    CUE2MIXCHANMUTE = 78,
    MAINMIXCHANSOLO = 79,
    CUE1MIXCHANSOLO = 80,
    CUE2MIXCHANSOLO = 81,
    MAINMIXCHANSHOW = 82,
    CUE1MIXCHANSHOW = 83,
    CUE2MIXCHANSHOW = 84,
    MAINMIXCHANSTEREOSHOW = 85,
    CUE1MIXCHANSTEREOSHOW = 86,
    CUE2MIXCHANSTEREOSHOW = 87,
    AUDIOROUTINGMAINOUTPUT = 88,
    AUDIOROUTINGALTOUTPUT = 89,
    AUDIOROUTINGLOOPBACKOUTPUT = 90,
    RFU1 = 91,
    RFU2 = 92,
    RFU3 = 93,
    STATECONFIG = 94,
    QL4_MAX_PARAM_VALUE = 95,
};

enum ql4_state_param_index_e : uint16_t
{
};

} // namespace Ql4Fw

namespace Tarvel::Quillet::QL4
{

class Quillet4StateController : public QuilletStateControllerBase<Ql4Fw::ql4_state_t, Ql4Fw::ql4_state_param_e,
                                                                  Ql4Fw::ql4_state_param_index_e, BaltaroLib::QL4Device>
{
public:
    using Base = QuilletStateControllerBase<Ql4Fw::ql4_state_t, Ql4Fw::ql4_state_param_e,
                                            Ql4Fw::ql4_state_param_index_e, BaltaroLib::QL4Device>;
    static constexpr size_t kMeterCount = 16;
    using MeterBlock = std::array<int32_t, kMeterCount>;
    // The meters fall to silence in this many steps when the controller goes, and when a rest
    // begins while they showed the unit's signal.
    static constexpr int kFadeSteps = 100;
    static constexpr std::chrono::microseconds kFadeStep{10000};

    // Tests shorten the fade's steps (what it sends stays the same); the program keeps
    // kFadeStep.
    static void SetFadeStepForTesting(std::chrono::microseconds step);

    Quillet4StateController(Baltaro::IStateControllerHost* controller, DeviceRef device,
                            Baltaro::ParameterSet* registry, bool boot0);
    ~Quillet4StateController() override;

    // One meter poll: reads the block and sends it.
    void ReadMeters();
    // Converts and sends a whole block; stops at the first failing parameter.
    void ProcessMeters(const MeterBlock& meters);
    void SendMeter(const std::string& name, size_t index, const MeterBlock& meters);

protected:
    void RegisterPollingTasks(const DevicePtr& device) override;
    // A rest that begins lets the meters fall to silence, as the controller's going does, on a
    // thread of its own; the rest's end stops that fade.
    void OnRestChanged(bool rest) override;

private:
    void AddInstrumentHandler(int32_t input);
    void AddPhantomHandler();
    void AddSelectorHandler(Record& record, Ql4Fw::ql4_state_param_e index);
    void AddDirectOutputHandler(Record& record, Ql4Fw::ql4_state_param_e index, uint16_t onValue, uint16_t offValue);
    void SendIcon(const Record& icon, bool instrument, bool phantom);
    void IconsFromRecord(Handler& handler, int32_t input);
    void IconsFromRegistry(Handler& handler, int32_t input);
    // The registry names of a left and right meter.
    struct MeterNames
    {
        std::string left;
        std::string right;
    };
    void MeterPair(const MeterNames& pair, size_t left, size_t right, const MeterBlock& meters);
    // Ends the rest's fade and joins its thread.
    void StopRestFade();

    // A block of the unit's was sent since the last rest's fade (set before the rest is looked
    // at, so that a rest that begins meanwhile fades it out), and whether the tasks rest.
    std::atomic<bool> m_metersShown{false};
    std::atomic<bool> m_metersResting{false};
    std::mutex m_restFadeLock; // m_restFadeStop
    std::condition_variable m_restFadeWake;
    bool m_restFadeStop = false;
    std::thread m_restFade; // message thread, and the destructor
};

} // namespace Tarvel::Quillet::QL4
