#include "libusb_wrapper/LibusbImpl.h"

#include "libusb_wrapper/ConfigurationParser.h"

#include <CLog.h>

#include <filesystem>
#include <functional>
#include <system_error>

namespace Tarvel::USB
{

namespace
{

template <typename Fn>
Fn Required(Fn function)
{
    if (function == nullptr)
        throw std::bad_function_call();
    return function;
}

bool EntryExists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(path), error);
}

bool IsAbsolute(const std::string& path)
{
    return !path.empty() && (path.front() == '/' || path.front() == '\\');
}

} // namespace

std::vector<std::string> Libusb::CandidatePaths(const std::string& programFolder)
{
    std::vector<std::string> candidates;
    if (IsAbsolute(programFolder))
    {
        std::string folder = programFolder;
        if (folder.back() != '/')
            folder += '/';
        candidates.push_back(folder + kSoname);
        candidates.push_back(folder + "Shared/x64/" + kSoname);
    }
    candidates.push_back(kSoname);
    return candidates;
}

Libusb::Libusb()
{
    const std::vector<std::string> candidates = CandidatePaths(GetParentFolder(GetModuleFilePath()));
    // The program's own copies are taken when present; otherwise the system's, by soname.
    std::string chosen = candidates.back();
    for (size_t i = 0; i + 1 < candidates.size(); ++i)
    {
        if (EntryExists(candidates[i]))
        {
            chosen = candidates[i];
            break;
        }
    }
    TLOG("shared_lib", CLog::Debug, "Shared library libusb found at " << chosen);
    LoadAndBind(chosen, chosen != kSoname);
}

Libusb::Libusb(const std::string& libraryPath)
{
    LoadAndBind(libraryPath, true);
}

Libusb::~Libusb()
{
    // libusb runs a thread of its own while its default context lives: end it before the
    // library's code goes away.
    if (m_functions.exit != nullptr)
    {
        std::lock_guard<std::mutex> lock(m_contextMutex);
        for (; m_defaultContextUsers > 0; --m_defaultContextUsers)
            m_functions.exit(nullptr);
    }
    m_functions = LibusbFunctions{};
    m_library.Unload();
}

void Libusb::LoadAndBind(const std::string& path, bool mustExist)
{
    m_path = path;
    if (mustExist && (!IsAbsolute(path) || !EntryExists(path)))
    {
        TLOG("database", CLog::Error, "Failed to find libusb dynamic library " << path);
        return;
    }
    if (!LoadLibusb(path))
    {
        TLOG("database", CLog::Error,
             "Condition failed  => load_lib_success = LoadLibusb(lib_path)\nin file : LibusbImpl:"
                 << __LINE__ << "\nFailed to load libusb dynamic library from " << path << " ("
                 << m_library.GetLastError() << ")");
        return;
    }
    TLOG("database", CLog::Info, "Libusb dynamic library successfuly loaded.");
    Bind();
}

bool Libusb::LoadLibusb(const std::string& path)
{
    return m_library.Load(path);
}

void Libusb::Bind()
{
    auto bind = [this](auto& holder, const char* name) {
        holder = reinterpret_cast<std::remove_reference_t<decltype(holder)>>(m_library.GetSymbol(name));
    };
    LibusbFunctions& f = m_functions;
    bind(f.init, "libusb_init");
    bind(f.init_context, "libusb_init_context");
    bind(f.exit, "libusb_exit");
    bind(f.set_debug, "libusb_set_debug");
    bind(f.get_device_list, "libusb_get_device_list");
    bind(f.get_device_descriptor, "libusb_get_device_descriptor");
    bind(f.free_device_list, "libusb_free_device_list");
    bind(f.open, "libusb_open");
    bind(f.close, "libusb_close");
    bind(f.unref_device, "libusb_unref_device");
    bind(f.ref_device, "libusb_ref_device");
    bind(f.get_port_number, "libusb_get_port_number");
    bind(f.get_port_numbers, "libusb_get_port_numbers");
    bind(f.get_device_address, "libusb_get_device_address");
    bind(f.get_bus_number, "libusb_get_bus_number");
    bind(f.get_port_path, "libusb_get_port_path");
    bind(f.get_parent, "libusb_get_parent");
    bind(f.set_configuration, "libusb_set_configuration");
    bind(f.get_configuration, "libusb_get_configuration");
    bind(f.detach_kernel_driver, "libusb_detach_kernel_driver");
    bind(f.claim_interface, "libusb_claim_interface");
    bind(f.release_interface, "libusb_release_interface");
    bind(f.handle_events_timeout, "libusb_handle_events_timeout");
    bind(f.get_pollfds, "libusb_get_pollfds");
    bind(f.free_pollfds, "libusb_free_pollfds");
    bind(f.get_next_timeout, "libusb_get_next_timeout");
    bind(f.get_config_descriptor, "libusb_get_config_descriptor");
    bind(f.get_active_config_descriptor, "libusb_get_active_config_descriptor");
    bind(f.free_config_descriptor, "libusb_free_config_descriptor");
    bind(f.get_device_speed, "libusb_get_device_speed");
    bind(f.bulk_transfer, "libusb_bulk_transfer");
    bind(f.control_transfer, "libusb_control_transfer");
    bind(f.get_string_descriptor_ascii, "libusb_get_string_descriptor_ascii");
    bind(f.hotplug_register_callback, "libusb_hotplug_register_callback");
}

int Libusb::parse_configuration(libusb_context*, libusb_config_descriptor* config, const uint8_t* buffer, int size, int)
{
    // libusb keeps its parser private: parsed here, into libusb's layout. Needs the library
    // like every other slot, so a missing library fails the same way everywhere.
    if (!m_library.IsLoaded())
        throw std::bad_function_call();
    if (config == nullptr || buffer == nullptr || size < 0)
        return LIBUSB_ERROR_INVALID_PARAM;
    ConfigDescriptor parsed;
    std::string error;
    if (!ParseConfigurationDescriptor(buffer, static_cast<size_t>(size), parsed, &error))
    {
        TLOG("libusb", CLog::Warning, "Configuration descriptor refused: " << error);
        return LIBUSB_ERROR_IO;
    }
    const int result = FillLibusbConfiguration(parsed, *config);
    if (result < 0)
        return result;
    return size > parsed.wTotalLength ? size - parsed.wTotalLength : 0;
}

bool Libusb::IsDefaultContextReady() const
{
    std::lock_guard<std::mutex> lock(m_contextMutex);
    return m_defaultContextUsers > 0;
}

bool Libusb::RefuseWithoutDefaultContext(libusb_context* context) const
{
    if (context != nullptr || IsDefaultContextReady())
        return false;
    TLOG("libusb", CLog::Warning, "libusb call refused: libusb is not initialised");
    return true;
}

void Libusb::libusb_init(void* context)
{
    const auto init = Required(m_functions.init);
    std::lock_guard<std::mutex> lock(m_contextMutex);
    const int result = init(static_cast<libusb_context**>(context));
    if (result != 0)
        TLOG("libusb", CLog::Warning, "libusb_init failed: " << result);
    else if (context == nullptr)
        ++m_defaultContextUsers;
}

void Libusb::libusb_init_context(void* context, const LibusbInitOption* options, int count)
{
    const auto initContext = Required(m_functions.init_context);
    std::lock_guard<std::mutex> lock(m_contextMutex);
    const int result = initContext(static_cast<libusb_context**>(context), options, count);
    if (result != 0)
        TLOG("libusb", CLog::Warning, "libusb_init_context failed: " << result);
    else if (context == nullptr)
        ++m_defaultContextUsers;
}

void Libusb::libusb_exit(void* context)
{
    const auto exit = Required(m_functions.exit);
    if (context == nullptr)
    {
        std::lock_guard<std::mutex> lock(m_contextMutex);
        if (m_defaultContextUsers == 0)
            return;
        --m_defaultContextUsers;
    }
    exit(static_cast<libusb_context*>(context));
}

int64_t Libusb::libusb_get_device_list(libusb_context* context, libusb_device*** list)
{
    const auto getDeviceList = Required(m_functions.get_device_list);
    if (RefuseWithoutDefaultContext(context))
        return LIBUSB_ERROR_OTHER;
    return getDeviceList(context, list);
}

int Libusb::libusb_get_device_descriptor(libusb_device* device, libusb_device_descriptor* descriptor)
{
    return Required(m_functions.get_device_descriptor)(device, descriptor);
}

void Libusb::libusb_free_device_list(libusb_device** list, int unrefDevices)
{
    Required(m_functions.free_device_list)(list, unrefDevices);
}

int Libusb::libusb_open(libusb_device* device, libusb_device_handle** handle)
{
    return Required(m_functions.open)(device, handle);
}

void Libusb::libusb_close(libusb_device_handle* handle)
{
    Required(m_functions.close)(handle);
}

int Libusb::libusb_get_string_descriptor_ascii(libusb_device_handle* handle, uint8_t index, unsigned char* data,
                                               int length)
{
    return Required(m_functions.get_string_descriptor_ascii)(handle, index, data, length);
}

int Libusb::libusb_hotplug_register_callback(libusb_context* context, int events, int flags, int vendorId,
                                             int productId, int deviceClass, LibusbHotplugCallback callback,
                                             void* userData, int* handle)
{
    const auto registerCallback = Required(m_functions.hotplug_register_callback);
    if (RefuseWithoutDefaultContext(context))
        return LIBUSB_ERROR_OTHER;
    return registerCallback(context, events, flags, vendorId, productId, deviceClass, callback, userData, handle);
}

int Libusb::libusb_handle_events_timeout(libusb_context* context, timeval* timeout)
{
    const auto handleEvents = Required(m_functions.handle_events_timeout);
    if (RefuseWithoutDefaultContext(context))
        return LIBUSB_ERROR_OTHER;
    return handleEvents(context, timeout);
}

bool Libusb::event_descriptors(libusb_context* context, std::vector<pollfd>& out, int& timeoutMs)
{
    out.clear();
    timeoutMs = -1;
    if (m_functions.get_pollfds == nullptr || m_functions.free_pollfds == nullptr ||
        m_functions.get_next_timeout == nullptr || RefuseWithoutDefaultContext(context))
        return false;
    const libusb_pollfd** descriptors = m_functions.get_pollfds(context);
    if (descriptors == nullptr)
        return false;
    for (const libusb_pollfd** item = descriptors; *item != nullptr; ++item)
        out.push_back(pollfd{(*item)->fd, (*item)->events, 0});
    m_functions.free_pollfds(descriptors);
    timeval due{};
    const int pending = m_functions.get_next_timeout(context, &due);
    if (pending < 0)
        return false;
    if (pending == 1)
        timeoutMs = static_cast<int>(due.tv_sec * 1000 + (due.tv_usec + 999) / 1000);
    return true;
}

void Libusb::libusb_unref_device(libusb_device* device)
{
    Required(m_functions.unref_device)(device);
}

int Libusb::libusb_bulk_transfer(libusb_device_handle* handle, uint8_t endpoint, unsigned char* data, int length,
                                 int* transferred, uint32_t timeoutMs)
{
    return Required(m_functions.bulk_transfer)(handle, endpoint, data, length, transferred, timeoutMs);
}

int Libusb::libusb_control_transfer(libusb_device_handle* handle, uint8_t bmRequestType, uint8_t bRequest,
                                    uint16_t wValue, uint16_t wIndex, unsigned char* data, uint16_t wLength,
                                    uint32_t timeoutMs)
{
    return Required(m_functions.control_transfer)(handle, bmRequestType, bRequest, wValue, wIndex, data, wLength,
                                                  timeoutMs);
}

int Libusb::libusb_claim_interface(libusb_device_handle* handle, int interfaceNumber)
{
    return Required(m_functions.claim_interface)(handle, interfaceNumber);
}

int Libusb::libusb_release_interface(libusb_device_handle* handle, int interfaceNumber)
{
    return Required(m_functions.release_interface)(handle, interfaceNumber);
}

uint8_t Libusb::libusb_get_port_number(libusb_device* device)
{
    return Required(m_functions.get_port_number)(device);
}

libusb_device* Libusb::libusb_get_parent(libusb_device* device)
{
    return Required(m_functions.get_parent)(device);
}

int Libusb::libusb_get_active_config_descriptor(libusb_device* device, libusb_config_descriptor** config)
{
    return Required(m_functions.get_active_config_descriptor)(device, config);
}

int Libusb::libusb_get_config_descriptor(libusb_device* device, uint8_t index, libusb_config_descriptor** config)
{
    return Required(m_functions.get_config_descriptor)(device, index, config);
}

void Libusb::libusb_free_config_descriptor(libusb_config_descriptor* config)
{
    Required(m_functions.free_config_descriptor)(config);
}

int Libusb::libusb_set_configuration(libusb_device_handle* handle, int configuration)
{
    return Required(m_functions.set_configuration)(handle, configuration);
}

int Libusb::libusb_get_configuration(libusb_device_handle* handle, int* configuration)
{
    return Required(m_functions.get_configuration)(handle, configuration);
}

int Libusb::libusb_detach_kernel_driver(libusb_device_handle* handle, int interfaceNumber)
{
    return Required(m_functions.detach_kernel_driver)(handle, interfaceNumber);
}

void Libusb::libusb_set_debug(libusb_context* context, int level)
{
    Required(m_functions.set_debug)(context, level);
}

int Libusb::get_string_descriptor(libusb_device_handle* handle, uint8_t index, uint16_t languageId, unsigned char* data,
                                  int length)
{
    return libusb_control_transfer(handle, LIBUSB_ENDPOINT_IN, LIBUSB_REQUEST_GET_DESCRIPTOR,
                                   static_cast<uint16_t>((LIBUSB_DT_STRING << 8) | index), languageId, data,
                                   static_cast<uint16_t>(length), 1000);
}

int Libusb::libusb_get_device_speed(libusb_device* device)
{
    return Required(m_functions.get_device_speed)(device);
}

int Libusb::libusb_get_port_numbers(libusb_device* device, uint8_t* ports, int length)
{
    return Required(m_functions.get_port_numbers)(device, ports, length);
}

int Libusb::libusb_get_port_path(libusb_context* context, libusb_device* device, uint8_t* path, uint8_t length)
{
    const auto getPortPath = Required(m_functions.get_port_path);
    if (RefuseWithoutDefaultContext(context))
        return LIBUSB_ERROR_OTHER;
    return getPortPath(context, device, path, length);
}

uint8_t Libusb::libusb_get_device_address(libusb_device* device)
{
    return Required(m_functions.get_device_address)(device);
}

uint8_t Libusb::libusb_get_bus_number(libusb_device* device)
{
    return Required(m_functions.get_bus_number)(device);
}

libusb_device* Libusb::libusb_ref_device(libusb_device* device)
{
    return Required(m_functions.ref_device)(device);
}

} // namespace Tarvel::USB
