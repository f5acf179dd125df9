#pragma once

// A libusb binding over a few scripted devices, for the device and libusb-manager tests.
// Counts the references libusb would hold on each device and the open handles, so that
// the tests can check that both balance.

#include "libusb_wrapper/NullLibusb.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

struct FakeUsbDevice
{
    uint16_t vid = 0x1D5A;
    uint16_t pid = 0xAF70;
    uint8_t bus = 1;
    std::vector<uint8_t> ports{1};
    std::vector<std::array<uint8_t, 3>> interfaces; // class, subclass, protocol
    bool interfaceWithoutSettings = false;          // lists one more interface, without settings
    bool openThrows = false;                        // as a binding that lacks libusb_open
    bool configThrows = false;                      // ... or the configuration read
    std::atomic<bool> present{true};
    std::atomic<int> references{0};
    std::atomic<int> openHandles{0};

    // The configuration as libusb hands it out.
    std::vector<libusb_interface_descriptor> settings;
    std::vector<libusb_interface> interfaceArray;
    libusb_config_descriptor config{};

    void Build()
    {
        settings.clear();
        for (const auto& iface : interfaces)
        {
            libusb_interface_descriptor setting{};
            setting.bLength = 9;
            setting.bDescriptorType = LIBUSB_DT_INTERFACE;
            setting.bInterfaceNumber = static_cast<uint8_t>(settings.size());
            setting.bInterfaceClass = iface[0];
            setting.bInterfaceSubClass = iface[1];
            setting.bInterfaceProtocol = iface[2];
            settings.push_back(setting);
        }
        interfaceArray.clear();
        for (const auto& setting : settings)
            interfaceArray.push_back(libusb_interface{&setting, 1});
        if (interfaceWithoutSettings)
            interfaceArray.push_back(libusb_interface{nullptr, 0});
        config = libusb_config_descriptor{};
        config.bLength = 9;
        config.bDescriptorType = LIBUSB_DT_CONFIG;
        config.bNumInterfaces = static_cast<uint8_t>(interfaceArray.size());
        config.bConfigurationValue = 1;
        config.interface = interfaceArray.empty() ? nullptr : interfaceArray.data();
    }

    libusb_device* Pointer() { return reinterpret_cast<libusb_device*>(this); }
    static FakeUsbDevice* From(libusb_device* device) { return reinterpret_cast<FakeUsbDevice*>(device); }
};

class ManagerFakeLibusb : public Tarvel::USB::NullLibusb
{
public:
    explicit ManagerFakeLibusb(std::vector<FakeUsbDevice*> devices)
        : m_devices(std::move(devices))
    {
        for (FakeUsbDevice* device : m_devices)
            device->Build();
    }

    int64_t libusb_get_device_list(libusb_context*, libusb_device*** list) override
    {
        std::vector<libusb_device*> present;
        for (FakeUsbDevice* device : m_devices)
        {
            if (device->present)
            {
                ++device->references;
                present.push_back(device->Pointer());
            }
        }
        *list = new libusb_device*[present.size() + 1];
        for (size_t i = 0; i < present.size(); ++i)
            (*list)[i] = present[i];
        (*list)[present.size()] = nullptr;
        return static_cast<int64_t>(present.size());
    }

    void libusb_free_device_list(libusb_device** list, int unrefDevices) override
    {
        if (list == nullptr)
            return;
        for (size_t i = 0; unrefDevices != 0 && list[i] != nullptr; ++i)
            --FakeUsbDevice::From(list[i])->references;
        delete[] list;
    }

    void libusb_unref_device(libusb_device* device) override { --FakeUsbDevice::From(device)->references; }

    int libusb_get_device_descriptor(libusb_device* device, libusb_device_descriptor* descriptor) override
    {
        const FakeUsbDevice* fake = FakeUsbDevice::From(device);
        *descriptor = libusb_device_descriptor{};
        descriptor->bLength = 18;
        descriptor->bDescriptorType = LIBUSB_DT_DEVICE;
        descriptor->idVendor = fake->vid;
        descriptor->idProduct = fake->pid;
        descriptor->bNumConfigurations = 1;
        return 0;
    }

    int libusb_open(libusb_device* device, libusb_device_handle** handle) override
    {
        FakeUsbDevice* fake = FakeUsbDevice::From(device);
        if (fake->openThrows)
            throw std::runtime_error("libusb_open is not bound");
        if (!fake->present)
            return LIBUSB_ERROR_NO_DEVICE;
        ++fake->openHandles;
        *handle = reinterpret_cast<libusb_device_handle*>(device);
        return 0;
    }

    void libusb_close(libusb_device_handle* handle) override
    {
        --FakeUsbDevice::From(reinterpret_cast<libusb_device*>(handle))->openHandles;
    }

    int libusb_get_active_config_descriptor(libusb_device* device, libusb_config_descriptor** config) override
    {
        if (FakeUsbDevice::From(device)->configThrows)
            throw std::runtime_error("libusb_get_active_config_descriptor is not bound");
        *config = &FakeUsbDevice::From(device)->config;
        return 0;
    }

    int libusb_get_config_descriptor(libusb_device* device, uint8_t, libusb_config_descriptor** config) override
    {
        return libusb_get_active_config_descriptor(device, config);
    }

    void libusb_free_config_descriptor(libusb_config_descriptor*) override {}

    int libusb_hotplug_register_callback(libusb_context*, int, int, int, int, int, Tarvel::USB::LibusbHotplugCallback,
                                         void*, int*) override
    {
        return LIBUSB_ERROR_NOT_SUPPORTED;
    }

    int libusb_control_transfer(libusb_device_handle*, uint8_t, uint8_t, uint16_t, uint16_t, unsigned char*, uint16_t,
                                uint32_t) override
    {
        return controlResult.load();
    }

    int libusb_bulk_transfer(libusb_device_handle*, uint8_t, unsigned char*, int, int* transferred, uint32_t) override
    {
        *transferred = 0;
        return LIBUSB_ERROR_TIMEOUT;
    }

    int get_string_descriptor(libusb_device_handle*, uint8_t, uint16_t, unsigned char*, int) override
    {
        return LIBUSB_ERROR_PIPE;
    }

    uint8_t libusb_get_bus_number(libusb_device* device) override { return FakeUsbDevice::From(device)->bus; }

    int libusb_get_port_numbers(libusb_device* device, uint8_t* ports, int length) override
    {
        const FakeUsbDevice* fake = FakeUsbDevice::From(device);
        int count = 0;
        for (uint8_t port : fake->ports)
        {
            if (count < length)
                ports[count++] = port;
        }
        return count;
    }

    // What every control transfer answers: a stall unless a test says otherwise.
    std::atomic<int> controlResult{LIBUSB_ERROR_PIPE};

private:
    std::vector<FakeUsbDevice*> m_devices;
};
