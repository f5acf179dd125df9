#pragma once

#include "DeviceStatus.h"
#include "driver/TUsbAudioApi.h"

#include <BasicTools.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace Tarvel::USB
{

// One holder per driver entry point; empty when the library lacks the name.
struct TUsbAudioApiFunctions
{
#define TUSBAUDIO_FUNCTION_HOLDER(name, ret, params) TUSBAUDIO_##name##_fn name = nullptr;
    TUSBAUDIO_API_FUNCTIONS(TUSBAUDIO_FUNCTION_HOLDER)
#undef TUSBAUDIO_FUNCTION_HOLDER
};

// The USB driver for real units' own entry points (libtusbaudio_usb.so): who holds a unit's
// control interface, and taking it from the kernel's audio driver and giving it back. Other
// drivers have none of them.
struct TUsbAudioHoldFunctions
{
    uint32_t (*unitHold)(TUsbAudioHandle handle, uint32_t* hold) = nullptr;
    uint32_t (*takeControl)(TUsbAudioHandle handle) = nullptr;
    uint32_t (*giveAudioBack)(TUsbAudioHandle handle) = nullptr;
};

// Binding of the driver's API library. Loaded once by its device manager and then only
// read, from any thread; Unload must wait until no other thread calls through it.
class TUsbAudioApiDll
{
public:
    // Load results besides 0 and the driver's own codes.
    static constexpr uint32_t kFileNotFound = 2;

    TUsbAudioApiDll();
    ~TUsbAudioApiDll();
    TUsbAudioApiDll(const TUsbAudioApiDll&) = delete;
    TUsbAudioApiDll& operator=(const TUsbAudioApiDll&) = delete;

    // Loads the library registered under the class id (see platform/DriverRegistry.h).
    uint32_t LoadByClassId(const std::string& classId);
    // Loads the library at an absolute path, binds every entry point it has and asks it
    // to accept API version 5.8. Returns 0; kFileNotFound when the path is not absolute
    // or names no file; 0xEE000060 when the version is refused; 0xEE000030 when the
    // library has no version check; 0xEE000001 when the file cannot be loaded.
    uint32_t LoadByPath(const std::string& path);
    // Binds a table of functions already in the process (tests, in-process drivers),
    // with the same version check.
    uint32_t LoadFromTable(const TUsbAudioApiFunctions& functions);
    void Unload();

    bool IsLoaded() const { return m_loaded; }
    const std::string& GetLastError() const { return m_error; }
    const TUsbAudioApiFunctions& Functions() const { return m_functions; }
    const TUsbAudioHoldFunctions& HoldFunctions() const { return m_holdFunctions; }
    // For a table of functions already in the process (LoadFromTable); kept until Unload.
    void SetHoldFunctions(const TUsbAudioHoldFunctions& functions) { m_holdFunctions = functions; }

    // Calls an entry point; 0xEE000030 in place of a missing one.
    template <typename Fn, typename... Args>
    uint32_t Call(Fn TUsbAudioApiFunctions::*entry, Args&&... args) const
    {
        const Fn function = m_functions.*entry;
        if (function == nullptr)
            return kDriverCodeNotSupported;
        return function(std::forward<Args>(args)...);
    }

    template <typename Fn>
    bool Has(Fn TUsbAudioApiFunctions::*entry) const
    {
        return m_functions.*entry != nullptr;
    }

    // Entry points that answer a value rather than a status: 0 when missing.
    uint32_t GetApiVersion() const;
    uint32_t GetDeviceCount() const;
    // The driver's text for a status; empty when the entry point is missing.
    std::string StatusCodeString(uint32_t code) const;

private:
    uint32_t CheckVersion();

    std::unique_ptr<DynamicLibrary> m_library;
    TUsbAudioApiFunctions m_functions;
    TUsbAudioHoldFunctions m_holdFunctions;
    bool m_loaded = false;
    std::string m_error;
};

} // namespace Tarvel::USB
