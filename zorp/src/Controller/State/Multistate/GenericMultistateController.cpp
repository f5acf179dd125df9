#include "Controller/State/Multistate/GenericMultistateController.h"

#include <algorithm>
#include <array>
#include <sstream>

#include <juce_graphics/juce_graphics.h>

#include "BaltaroLib/GenericUsbDevice.h"
#include "CLog.h"
#include "Controller/State/IStateControllerHost.h"

namespace Tarvel::Baltaro
{

GenericMultistateController::GenericMultistateController(ParameterSet* registry, IStateControllerHost* controller,
                                                         DeviceRef device)
    : IDeviceStateController(registry, controller, std::move(device))
{
}

GenericMultistateController::~GenericMultistateController()
{
    stateHandlers.clear();
}

std::shared_ptr<BaltaroLib::GenericUsbDevice> GenericMultistateController::GetDevice() const
{
    return std::dynamic_pointer_cast<BaltaroLib::GenericUsbDevice>(LockDevice());
}

void GenericMultistateController::AddStateHandler(IStateHandler* handler)
{
    stateHandlers.push_back(handler);
}

IStateHandler* GenericMultistateController::FindHandler(uint8_t stateId) const
{
    const auto it = std::find_if(stateHandlers.begin(), stateHandlers.end(),
                                 [stateId](const IStateHandler* handler) { return handler->GetStateId() == stateId; });
    return it != stateHandlers.end() ? *it : nullptr;
}

void GenericMultistateController::ReadStateBlock(uint8_t stateId, bool forceNotify)
{
    const auto device = GetDevice();
    if (!device)
        return;
    IStateHandler* handler = FindHandler(stateId);
    if (handler == nullptr)
    {
        TLOG("state", CLog::Error, "[STATE] StateId doesn't exist");
        return;
    }
    handler->SaveCurrentAsPrevious();

    // Read beside the block: a short reply would otherwise leave it half new, half old.
    const uint16_t size = handler->GetStateSize();
    std::vector<uint8_t> reply(size, 0);
    uint32_t transferred = 0;
    if (!device->VendorRequestIn(static_cast<uint8_t>(kGetStateRequest + stateId), 0, 0, size, reply.data(),
                                 &transferred) ||
        transferred != size)
        return;
    handler->WriteStateBuffer(reply.data());
    TLOG("state", CLog::Debug, "Received GET_STATE reply. STATE_ID = " << static_cast<int>(stateId));
    handler->NotifyChanged(forceNotify ? 1 : 0);
    updateCounter.store(0);
}

bool GenericMultistateController::ReadStateUpdate(uint8_t stateId, UpdateHeader& header)
{
    const auto device = GetDevice();
    if (!device)
        return false;
    IStateHandler* handler = FindHandler(stateId);
    if (handler == nullptr)
    {
        TLOG("state", CLog::Error, "[UPDATE] StateId doesn't exist");
        return false;
    }

    std::array<uint8_t, kUpdateReplyBytes> reply{};
    uint32_t transferred = 0;
    if (!device->VendorRequestIn(static_cast<uint8_t>(kGetUpdateRequest + stateId), 0, updateCounter.load(),
                                 kUpdateReplyBytes, reply.data(), &transferred))
    {
        TLOG("state", CLog::Error, "Didn't receive GET_UPDATE response for state " << static_cast<int>(stateId));
        return false;
    }
    const size_t wordCount = std::min<size_t>(transferred, kUpdateReplyBytes) / 2;
    if (wordCount == 0)
    {
        TLOG("state", CLog::Error, "GET_UPDATE response has size 0 for state " << static_cast<int>(stateId));
        return false;
    }
    std::array<uint16_t, kUpdateReplyBytes / 2> words{};
    for (size_t i = 0; i < wordCount; ++i)
        words[i] = static_cast<uint16_t>(reply[2 * i] | (reply[2 * i + 1] << 8));

    header.status = static_cast<uint8_t>(words[0] >> 11);
    header.reserved = static_cast<uint8_t>((words[0] >> 8) & 0x7);
    header.continuation = static_cast<uint8_t>((words[0] >> 3) & 0x1F);
    header.nextStateId = static_cast<uint8_t>(words[0] & 0x7);

    if (!((wordCount == 2 || wordCount == 3) && header.continuation == 0))
        LogStateUpdate(stateId, words.data(), wordCount, header);

    switch (header.status)
    {
    case kStatusUnknownState:
        TLOG("state", CLog::Error,
             "RECEIVED UPDATE ERROR : State Id doesn't exist. STATE_ID = " << static_cast<int>(stateId));
        break;
    case kStatusAskedReadState:
    case kStatusAskedReadStateToo:
        TLOG("state", CLog::Error,
             "RECEIVED UPDATE ERROR : Device asks for a GET_STATE. STATE_ID = " << static_cast<int>(stateId));
        [[fallthrough]];
    case kStatusReadState:
        ReadStateBlock(stateId, false);
        break;
    default:
        for (size_t k = 0; 3 * k + 3 < wordCount; ++k)
            handler->ApplyUpdate(StateUpdateEntry{words[1 + 3 * k], words[2 + 3 * k], words[3 + 3 * k]});
        updateCounter.store(static_cast<uint16_t>(updateCounter.load() + 1));
        break;
    }
    return true;
}

void GenericMultistateController::LogStateUpdate(uint8_t stateId, const uint16_t* words, size_t wordCount,
                                                 const UpdateHeader& header) const
{
    if (!CLog::GetInstance()->IsEnabled("state", CLog::Debug))
        return;
    std::ostringstream text;
    text << "Received GET_UPDATE data. STATE_ID = " << static_cast<int>(stateId) << ", LEN = " << wordCount
         << ", FLAG = " << static_cast<int>(header.status) << " - " << static_cast<int>(header.reserved) << " - "
         << static_cast<int>(header.continuation) << " - " << static_cast<int>(header.nextStateId);
    for (size_t k = 0; 3 * k + 3 < wordCount; ++k)
        text << "\n  - ParamId = " << words[1 + 3 * k] << " SubIdx = " << words[2 + 3 * k]
             << " Value = " << words[3 + 3 * k];
    TLOG("state", CLog::Debug, text.str());
}

void GenericMultistateController::RunUpdateCycle()
{
    if (isUpdating.load())
    {
        TLOG("state", CLog::Error, "STATE IS ALREADY UPDATING");
        return;
    }
    if (UnitReports().AreStateUpdatesSuspended())
        return;
    isUpdating.store(true);
    if (!stateHandlers.empty())
    {
        UpdateHeader header;
        bool more = ReadStateUpdate(0, header) && header.continuation == 1;
        int hops = 0;
        while (more && hops < kMaxUpdateHops)
        {
            ++hops;
            more = ReadStateUpdate(header.nextStateId, header) && header.continuation == 1;
        }
        if (more)
        {
            if (!hopLimitLogged)
                TLOG("state", CLog::Error,
                     "GET_UPDATE chain still continues after " << kMaxUpdateHops
                                                               << " hops; the rest waits for the next period");
            hopLimitLogged = true;
        }
        else
        {
            hopLimitLogged = false;
        }
    }
    isUpdating.store(false);
}

bool GenericMultistateController::SetStateParam(uint32_t id, float /*value*/, const std::string& /*text*/)
{
    bool served = false;
    for (IStateHandler* handler : stateHandlers)
        served = handler->SetParam(id) || served;
    return served;
}

bool GenericMultistateController::WriteStateValue(uint8_t stateId, uint16_t index, uint16_t sub, uint16_t value)
{
    return WriteDeviceWord(index, sub, value, stateId);
}

bool GenericMultistateController::WriteStateText(uint16_t index, std::string& text, uint8_t stateId)
{
    const auto device = GetDevice();
    if (!device)
        return false;
    text.push_back('\0');
    if (text.size() > 0xFFFF)
        return false;
    uint32_t transferred = 0;
    return device->VendorRequestOut(static_cast<uint8_t>(kSetStateTextRequest + stateId), index, 0,
                                    static_cast<uint16_t>(text.size()), text.data(), &transferred);
}

bool GenericMultistateController::LoadPreset(uint16_t slot)
{
    const auto device = GetDevice();
    if (!device)
        return false;
    const uint8_t zero = 0;
    uint32_t transferred = 0;
    return device->VendorRequestOut(kPresetCommandRequest, 0, slot, 1, &zero, &transferred);
}

bool GenericMultistateController::SavePreset(uint16_t slot)
{
    const auto device = GetDevice();
    if (!device)
        return false;
    const uint8_t zero = 0;
    uint32_t transferred = 0;
    return device->VendorRequestOut(kPresetCommandRequest, 1, slot, 1, &zero, &transferred);
}

bool GenericMultistateController::ReadScreenshot(juce::Image& out)
{
    const auto device = GetDevice();
    if (!device)
        return false;
    std::array<uint8_t, 5> infoBytes{};
    uint32_t transferred = 0;
    if (!device->VendorRequestIn(kScreenshotRequest, 1, 0, 5, infoBytes.data(), &transferred) || transferred < 5)
    {
        TLOG("state", CLog::Error, "Didn't receive SCREENSHOT_INFOS data.");
        return false;
    }
    BaltaroLib::GenericUsbDevice::ScreenInfo info;
    info.width = static_cast<uint16_t>(infoBytes[0] | (infoBytes[1] << 8));
    info.height = static_cast<uint16_t>(infoBytes[2] | (infoBytes[3] << 8));
    info.pixelFormat = infoBytes[4];
    TLOG("state", CLog::Debug,
         "Received SCREENSHOT_INFOS data. WIDTH = " << info.width << ", HEIGHT = " << info.height
                                                    << ", FORMAT = " << static_cast<int>(info.pixelFormat));

    std::vector<uint8_t> pixels;
    const size_t count = size_t{info.width} * info.height;
    if (!device->ReadScreenshot(info, pixels) || pixels.size() < 4 * count)
    {
        TLOG("state", CLog::Error, "Cannot get screenshot : missing page or unknown screenshot format");
        return false;
    }
    TLOG("state", CLog::Debug, "Received screenshot.");
    // Converted pixels are alpha, red, green, blue from the lowest byte up.
    juce::Image image(juce::Image::RGB, std::max(1, static_cast<int>(info.width)),
                      std::max(1, static_cast<int>(info.height)), true);
    for (int y = 0; y < info.height; ++y)
    {
        for (int x = 0; x < info.width; ++x)
        {
            const uint8_t* p = pixels.data() + 4 * (static_cast<size_t>(x) + static_cast<size_t>(y) * info.width);
            image.setPixelAt(x, y, juce::Colour(p[1], p[2], p[3]));
        }
    }
    out = image;
    return true;
}

} // namespace Tarvel::Baltaro
