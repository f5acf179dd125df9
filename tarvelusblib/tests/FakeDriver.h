#pragma once

// An in-process stand-in for the driver API: a function table whose entries record
// every call and answer from scripted state. One instance at a time (the table's plain
// C functions reach it through a global). Safe to use from the poll thread.

#include "driver/TUsbAudioApi.h"
#include "driver/TUsbAudioApiDll.h"

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct FakeRequest
{
    std::string function; // "Get", "Set", "In", "Out"
    TUsbAudioHandle handle = 0;
    uint32_t recipient = 0;
    uint32_t classFlag = 0;
    uint8_t entity = 0;
    uint8_t request = 0;
    uint8_t selector = 0;
    uint8_t channel = 0;
    uint16_t wIndex = 0;
    uint16_t wValue = 0;
    uint32_t length = 0;
    std::vector<uint8_t> data; // what an OUT request carried
};

struct FakeNotification
{
    uint32_t code = 0;
    uint32_t kind = 0;
    std::vector<uint8_t> payload;
    uint32_t reportedCount = 0;
};

class FakeDriver
{
public:
    FakeDriver();
    ~FakeDriver();

    static Tarvel::USB::TUsbAudioApiFunctions Table();

    // Answers an IN request (audio-control GET and class/vendor IN): fills `buffer`
    // (of `length` bytes), sets `transferred` and returns the driver code. The default
    // copies `inReply` and reports its size.
    using InHandler =
        std::function<uint32_t(const FakeRequest&, uint8_t* buffer, uint32_t length, uint32_t& transferred)>;

    std::vector<FakeRequest> Requests();
    size_t CountRequests(const std::string& function);
    void ClearRequests();

    std::mutex mutex; // guards everything below
    TUsbAudioHandle handle = 7;
    uint32_t openCode = 0;
    uint32_t openCalls = 0;
    std::vector<TUsbAudioHandle> closedHandles;
    TUsbAudioDeviceProperties properties{};
    InHandler inHandler;
    std::vector<uint8_t> inReply;
    uint32_t outCode = 0;
    std::vector<TUsbAudioClockSource> clocks;
    uint32_t clockCountOverride = 0; // reported instead of the real count when set
    TUsbAudioClockSource currentClock{};
    uint32_t currentClockCode = 0;
    std::vector<uint32_t> selectedClockIds;
    std::vector<uint32_t> sampleRates;
    uint32_t streamFormatValue = 0;
    TUsbAudioAsioInstanceInfo asio{};
    std::vector<std::vector<uint32_t>> asioSets;         // {value, size, flags}
    std::map<uint32_t, std::vector<uint8_t>> dspReplies; // property id -> bytes after the id
    uint32_t dspVersion = 2;
    std::vector<std::vector<uint8_t>> dspWrites;
    std::function<void(std::vector<uint8_t>& block)> levelFiller;
    std::deque<FakeNotification> notifications;
    uint32_t notificationReads = 0;
    std::vector<uint8_t> configBytes;
    uint32_t configShortBy = 0; // reports this many bytes fewer than asked
    std::map<uint32_t, std::string> statusTexts;
    std::vector<FakeRequest> requests;
};

// Little helpers for building records.
TUsbAudioClockSource MakeClock(uint32_t id, uint32_t position, bool valid, uint32_t rate, const std::u16string& name);
