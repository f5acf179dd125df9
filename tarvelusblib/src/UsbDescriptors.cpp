/*
 * Copies libusb's parsed descriptor tree into values that own their bytes, so the result stays
 * valid after libusb frees its own. The conversion runs top down: a configuration converts each
 * alternate setting of each interface, a setting converts its endpoints, and every level starts
 * with CopyBase.
 */
#include "UsbDescriptors.h"

#include <libusb-1.0/libusb.h>

namespace Tarvel::USB
{

namespace
{

// The fields every libusb descriptor starts with, and the class-specific bytes after it.
template <class Source>
void CopyBase(DescriptorBase& out, const Source& source)
{
    out.bLength = source.bLength;
    out.bDescriptorType = source.bDescriptorType;
    // A descriptor without class-specific bytes may have a null extra; out.extra then stays empty.
    if (source.extra != nullptr && source.extra_length > 0)
        out.extra.assign(source.extra, source.extra + source.extra_length);
}

} // namespace

EndpointDescriptor ConvertEndpointDescriptor(const libusb_endpoint_descriptor& source)
{
    EndpointDescriptor out;
    CopyBase(out, source);
    out.bEndpointAddress = source.bEndpointAddress;
    out.bmAttributes = source.bmAttributes;
    out.wMaxPacketSize = source.wMaxPacketSize;
    out.bInterval = source.bInterval;
    out.bRefresh = source.bRefresh;
    out.bSynchAddress = source.bSynchAddress;
    return out;
}

InterfaceDescriptor ConvertInterfaceDescriptor(const libusb_interface_descriptor& source)
{
    InterfaceDescriptor out;
    CopyBase(out, source);
    out.bInterfaceNumber = source.bInterfaceNumber;
    out.bAlternateSetting = source.bAlternateSetting;
    out.bNumEndpoints = source.bNumEndpoints;
    out.bInterfaceClass = source.bInterfaceClass;
    out.bInterfaceSubClass = source.bInterfaceSubClass;
    out.bInterfaceProtocol = source.bInterfaceProtocol;
    out.iInterface = source.iInterface;
    // With a null endpoint array the count is still copied, so bNumEndpoints can be above
    // endpoints.size().
    if (source.endpoint != nullptr)
    {
        for (uint8_t i = 0; i < source.bNumEndpoints; ++i)
            out.endpoints.push_back(ConvertEndpointDescriptor(source.endpoint[i]));
    }
    return out;
}

ConfigDescriptor ConvertConfigDescriptor(const libusb_config_descriptor& source)
{
    ConfigDescriptor out;
    CopyBase(out, source);
    out.wTotalLength = source.wTotalLength;
    out.bNumInterfaces = source.bNumInterfaces;
    out.bConfigurationValue = source.bConfigurationValue;
    out.iConfiguration = source.iConfiguration;
    out.bmAttributes = source.bmAttributes;
    // The raw byte, not milliamperes: in USB 2.0 it counts steps of 2 mA, so 50 stands for 100 mA.
    out.MaxPower = source.MaxPower;
    if (source.interface != nullptr)
    {
        for (uint8_t i = 0; i < source.bNumInterfaces; ++i)
        {
            const libusb_interface& iface = source.interface[i];
            std::vector<InterfaceDescriptor> settings;
            if (iface.altsetting != nullptr)
            {
                for (int a = 0; a < iface.num_altsetting; ++a)
                    settings.push_back(ConvertInterfaceDescriptor(iface.altsetting[a]));
            }
            // Pushed even when empty, so interfaces[i] stays the i-th interface of libusb's array;
            // the at(i).at(0) in Device.cpp turns such an empty entry into an exception.
            out.interfaces.push_back(std::move(settings));
        }
    }
    return out;
}

} // namespace Tarvel::USB
