#include "AudioDescriptors.h"

#include <algorithm>

namespace Tarvel::UsbDriver
{

namespace
{

constexpr uint8_t kInterfaceDescriptor = 0x04;
constexpr uint8_t kEndpointDescriptor = 0x05;
constexpr uint8_t kClassInterfaceDescriptor = 0x24;
constexpr uint8_t kDfuFunctionalDescriptor = 0x21;
constexpr uint8_t kAudioClass = 0x01;
constexpr uint8_t kAudioControl = 0x01;
constexpr uint8_t kAudioStreaming = 0x02;

uint16_t AudioDescriptorsWord(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

} // namespace

AudioDescriptors ParseAudioDescriptors(const uint8_t* data, size_t size)
{
    AudioDescriptors result;
    if (data == nullptr || size < 9 || data[1] != 0x02)
        return result;
    result.valid = true;

    int interfaceNumber = -1;
    int alternate = 0;
    uint8_t interfaceClass = 0;
    uint8_t interfaceSubClass = 0;
    uint8_t interfaceName = 0;
    StreamFormat pending;
    bool pendingFormat = false;

    auto flushFormat = [&](bool endpointIn) {
        if (!pendingFormat)
            return;
        pending.input = endpointIn;
        result.formats.push_back(pending);
        pendingFormat = false;
    };

    size_t at = 0;
    while (at + 2 <= size)
    {
        const uint8_t length = data[at];
        if (length < 2 || at + length > size)
            break;
        const uint8_t* d = data + at;
        const uint8_t type = d[1];
        if (type == kInterfaceDescriptor && length >= 9)
        {
            pendingFormat = false;
            interfaceNumber = d[2];
            alternate = d[3];
            interfaceClass = d[5];
            interfaceSubClass = d[6];
            interfaceName = d[8];
            if (std::find(result.interfaces.begin(), result.interfaces.end(), d[2]) == result.interfaces.end())
                result.interfaces.push_back(d[2]);
            if (interfaceClass == kAudioClass && interfaceSubClass == kAudioControl && result.controlInterface < 0)
            {
                result.controlInterface = interfaceNumber;
                result.audioClass2 = d[7] == 0x20;
            }
            if (interfaceClass == 0xFE && interfaceSubClass == 0x01 && result.dfuInterface < 0)
            {
                result.dfuInterface = interfaceNumber;
                result.dfuMode = d[7] == 0x02;
            }
            if (interfaceClass == kAudioClass && interfaceSubClass == kAudioStreaming && alternate > 0)
            {
                pending = StreamFormat{};
                pending.interfaceNumber = static_cast<uint8_t>(interfaceNumber);
                pending.alternate = static_cast<uint8_t>(alternate);
                pending.nameIndex = interfaceName;
                pendingFormat = true;
            }
        }
        else if (type == kEndpointDescriptor && length >= 7)
        {
            const uint8_t address = d[2];
            const uint8_t attributes = d[3];
            if (interfaceNumber == result.controlInterface && interfaceClass == kAudioClass && (attributes & 3) == 3 &&
                (address & 0x80) != 0 && result.notifyEndpoint == 0)
            {
                result.notifyEndpoint = address;
                result.notifyPacketSize = AudioDescriptorsWord(d + 4);
            }
            if (interfaceClass == kAudioClass && interfaceSubClass == kAudioStreaming && (attributes & 3) == 1)
                flushFormat((address & 0x80) != 0);
        }
        else if (type == kClassInterfaceDescriptor && interfaceClass == kAudioClass && length >= 3)
        {
            const uint8_t subtype = d[2];
            if (interfaceSubClass == kAudioControl)
            {
                if (subtype == 0x0A && length >= 8) // clock source
                    result.clocks.push_back({d[3], d[4], d[7]});
                else if (subtype == 0x0B && length >= 5) // clock selector
                {
                    result.clockSelector = d[3];
                    const uint8_t pins = d[4];
                    for (uint8_t p = 0; p < pins && 5u + p < length; ++p)
                        result.selectorPins.push_back(d[5 + p]);
                }
                else if (subtype == 0x06 && length >= 6) // feature unit
                {
                    // Audio class 2: 4 bytes of controls per channel, the master first.
                    const int perChannel = result.audioClass2 ? 4 : (length >= 7 ? d[5] : 1);
                    const int controls = result.audioClass2 ? length - 6 : length - 7;
                    int channels = perChannel > 0 ? controls / perChannel - 1 : 0;
                    if (channels < 0)
                        channels = 0;
                    result.featureUnits.push_back({d[3], static_cast<uint8_t>(channels)});
                }
            }
            else if (interfaceSubClass == kAudioStreaming && pendingFormat)
            {
                if (subtype == 0x01 && result.audioClass2 && length >= 11) // AS general (class 2)
                    pending.channels = d[10];
                else if (subtype == 0x01 && !result.audioClass2 && length >= 7)
                    ;
                else if (subtype == 0x02 && result.audioClass2 && length >= 6) // format type I
                {
                    pending.subslotBytes = d[4];
                    pending.bits = d[5];
                }
                else if (subtype == 0x02 && !result.audioClass2 && length >= 8)
                {
                    pending.channels = d[4];
                    pending.subslotBytes = d[5];
                    pending.bits = d[6];
                }
            }
        }
        else if (type == kDfuFunctionalDescriptor && interfaceClass == 0xFE && length >= 7)
        {
            result.dfuDescriptor = true;
            result.dfuAttributes = d[2];
            result.dfuDetachTimeoutMs = AudioDescriptorsWord(d + 3);
            result.dfuTransferSize = AudioDescriptorsWord(d + 5);
        }
        at += length;
    }
    return result;
}

} // namespace Tarvel::UsbDriver
