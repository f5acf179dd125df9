#include "driver/TUsbAudioApiDll.h"

#include "platform/DriverRegistry.h"

#include <filesystem>
#include <system_error>

namespace Tarvel::USB
{

TUsbAudioApiDll::TUsbAudioApiDll() = default;

TUsbAudioApiDll::~TUsbAudioApiDll()
{
    Unload();
}

uint32_t TUsbAudioApiDll::LoadByClassId(const std::string& classId)
{
    const std::string path = Tarvel::Platform::ResolveDriverLibraryPath(classId);
    if (path.empty())
    {
        Unload();
        m_error = "no driver library registered for " + classId;
        return kFileNotFound;
    }
    return LoadByPath(path);
}

uint32_t TUsbAudioApiDll::LoadByPath(const std::string& path)
{
    Unload();
    const std::filesystem::path file(path);
    std::error_code error;
    // Never a relative path: that would search the current folder.
    if (!file.is_absolute() || !std::filesystem::is_regular_file(file, error))
    {
        m_error = "driver library not found: " + path;
        return kFileNotFound;
    }

    // A driver library keeps state and threads of its own for the rest of the process once it
    // was called (the simulated one's daemon client, a vendor library's notice thread): unmapped
    // after a refused version check or a closed manager, its threads would run on in code that
    // is gone, and what it holds would be lost. It stays mapped; a later load takes it again.
    auto library = std::make_unique<DynamicLibrary>();
    if (!library->Load(path, true))
    {
        m_error = library->GetLastError();
        return kDriverCodeUnsuccessful;
    }

    TUsbAudioApiFunctions functions;
#define TUSBAUDIO_BIND(name, ret, params)                                                                              \
    functions.name = reinterpret_cast<TUSBAUDIO_##name##_fn>(library->GetSymbol("TUSBAUDIO_" #name));
    TUSBAUDIO_API_FUNCTIONS(TUSBAUDIO_BIND)
#undef TUSBAUDIO_BIND

    TUsbAudioHoldFunctions hold;
    hold.unitHold = reinterpret_cast<decltype(hold.unitHold)>(library->GetSymbol("tusbaudio_usb_unit_hold"));
    hold.takeControl = reinterpret_cast<decltype(hold.takeControl)>(library->GetSymbol("tusbaudio_usb_take_control"));
    hold.giveAudioBack =
        reinterpret_cast<decltype(hold.giveAudioBack)>(library->GetSymbol("tusbaudio_usb_give_audio_back"));

    m_library = std::move(library);
    m_functions = functions;
    m_holdFunctions = hold;
    const uint32_t result = CheckVersion();
    if (result != 0)
        Unload();
    return result;
}

uint32_t TUsbAudioApiDll::LoadFromTable(const TUsbAudioApiFunctions& functions)
{
    Unload();
    m_functions = functions;
    const uint32_t result = CheckVersion();
    if (result != 0)
        Unload();
    return result;
}

uint32_t TUsbAudioApiDll::CheckVersion()
{
    if (m_functions.CheckApiVersion == nullptr)
    {
        m_error = "the library has no API version check";
        return kDriverCodeNotSupported;
    }
    if (m_functions.CheckApiVersion(TUSBAUDIO_API_VERSION_MAJOR, TUSBAUDIO_API_VERSION_MINOR) != 0)
    {
        m_error = "API version 5.8 refused";
        return kDriverCodeVersionMismatch;
    }
    m_loaded = true;
    m_error.clear();
    return 0;
}

void TUsbAudioApiDll::Unload()
{
    m_functions = TUsbAudioApiFunctions{};
    m_holdFunctions = TUsbAudioHoldFunctions{};
    m_loaded = false;
    m_library.reset();
}

uint32_t TUsbAudioApiDll::GetApiVersion() const
{
    return m_functions.GetApiVersion != nullptr ? m_functions.GetApiVersion() : 0;
}

uint32_t TUsbAudioApiDll::GetDeviceCount() const
{
    return m_functions.GetDeviceCount != nullptr ? m_functions.GetDeviceCount() : 0;
}

std::string TUsbAudioApiDll::StatusCodeString(uint32_t code) const
{
    if (m_functions.StatusCodeStringA == nullptr)
        return {};
    const char* text = m_functions.StatusCodeStringA(code);
    return text != nullptr ? std::string(text) : std::string();
}

} // namespace Tarvel::USB
