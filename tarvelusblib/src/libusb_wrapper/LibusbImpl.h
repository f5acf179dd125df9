#pragma once

#include "libusb_wrapper/ILibusb.h"

#include <BasicTools.h>

#include <mutex>
#include <string>

namespace Tarvel::USB
{

// Entry points of the libusb library, one holder each; null when the library lacks the name.
// Threads: any; the functions are bound once at load, and the default context's users are counted under a
// mutex.
struct LibusbFunctions
{
    int (*init)(libusb_context**) = nullptr;
    int (*init_context)(libusb_context**, const LibusbInitOption*, int) = nullptr;
    void (*exit)(libusb_context*) = nullptr;
    void (*set_debug)(libusb_context*, int) = nullptr;
    ssize_t (*get_device_list)(libusb_context*, libusb_device***) = nullptr;
    int (*get_device_descriptor)(libusb_device*, libusb_device_descriptor*) = nullptr;
    void (*free_device_list)(libusb_device**, int) = nullptr;
    int (*open)(libusb_device*, libusb_device_handle**) = nullptr;
    void (*close)(libusb_device_handle*) = nullptr;
    void (*unref_device)(libusb_device*) = nullptr;
    libusb_device* (*ref_device)(libusb_device*) = nullptr;
    uint8_t (*get_port_number)(libusb_device*) = nullptr;
    int (*get_port_numbers)(libusb_device*, uint8_t*, int) = nullptr;
    uint8_t (*get_device_address)(libusb_device*) = nullptr;
    uint8_t (*get_bus_number)(libusb_device*) = nullptr;
    int (*get_port_path)(libusb_context*, libusb_device*, uint8_t*, uint8_t) = nullptr;
    libusb_device* (*get_parent)(libusb_device*) = nullptr;
    int (*set_configuration)(libusb_device_handle*, int) = nullptr;
    int (*get_configuration)(libusb_device_handle*, int*) = nullptr;
    int (*detach_kernel_driver)(libusb_device_handle*, int) = nullptr;
    int (*claim_interface)(libusb_device_handle*, int) = nullptr;
    int (*release_interface)(libusb_device_handle*, int) = nullptr;
    int (*handle_events_timeout)(libusb_context*, timeval*) = nullptr;
    const libusb_pollfd** (*get_pollfds)(libusb_context*) = nullptr;
    void (*free_pollfds)(const libusb_pollfd**) = nullptr;
    int (*get_next_timeout)(libusb_context*, timeval*) = nullptr;
    int (*get_config_descriptor)(libusb_device*, uint8_t, libusb_config_descriptor**) = nullptr;
    int (*get_active_config_descriptor)(libusb_device*, libusb_config_descriptor**) = nullptr;
    void (*free_config_descriptor)(libusb_config_descriptor*) = nullptr;
    int (*get_device_speed)(libusb_device*) = nullptr;
    int (*bulk_transfer)(libusb_device_handle*, unsigned char, unsigned char*, int, int*, unsigned int) = nullptr;
    int (*control_transfer)(libusb_device_handle*, uint8_t, uint8_t, uint16_t, uint16_t, unsigned char*, uint16_t,
                            unsigned int) = nullptr;
    int (*get_string_descriptor_ascii)(libusb_device_handle*, uint8_t, unsigned char*, int) = nullptr;
    int (*hotplug_register_callback)(libusb_context*, int, int, int, int, int, libusb_hotplug_callback_fn, void*,
                                     libusb_hotplug_callback_handle*) = nullptr;
};

// The libusb library, loaded at run time. Whatever the library lacks stays unbound and
// throws std::bad_function_call when called; a missing library leaves everything unbound.
// parse_configuration is the project's own parser (libusb keeps its parser private).
class Libusb : public ILibusb
{
public:
    // libusb's soname, as the dynamic linker finds it.
    static constexpr const char* kSoname = "libusb-1.0.so.0";

    // Looks in the program folder, then its "Shared/x64" folder, then for the soname.
    Libusb();
    // Loads the library at this absolute path only (a simulated libusb, a private copy).
    explicit Libusb(const std::string& libraryPath);
    ~Libusb() override;

    Libusb(const Libusb&) = delete;
    Libusb& operator=(const Libusb&) = delete;

    bool IsLoaded() const { return m_library.IsLoaded(); }
    const std::string& GetLibraryPath() const { return m_path; }
    // The loader's reason when loading failed.
    const std::string& GetLoadError() const { return m_library.GetLastError(); }

    // Where the default constructor looks, in order; the last one is the bare soname.
    static std::vector<std::string> CandidatePaths(const std::string& programFolder);

    int parse_configuration(libusb_context* context, libusb_config_descriptor* config, const uint8_t* buffer, int size,
                            int hostEndian) override;
    void libusb_init(void* context) override;
    void libusb_init_context(void* context, const LibusbInitOption* options, int count) override;
    void libusb_exit(void* context) override;
    int64_t libusb_get_device_list(libusb_context* context, libusb_device*** list) override;
    int libusb_get_device_descriptor(libusb_device* device, libusb_device_descriptor* descriptor) override;
    void libusb_free_device_list(libusb_device** list, int unrefDevices) override;
    int libusb_open(libusb_device* device, libusb_device_handle** handle) override;
    void libusb_close(libusb_device_handle* handle) override;
    int libusb_get_string_descriptor_ascii(libusb_device_handle* handle, uint8_t index, unsigned char* data,
                                           int length) override;
    int libusb_hotplug_register_callback(libusb_context* context, int events, int flags, int vendorId, int productId,
                                         int deviceClass, LibusbHotplugCallback callback, void* userData,
                                         int* handle) override;
    int libusb_handle_events_timeout(libusb_context* context, timeval* timeout) override;
    bool event_descriptors(libusb_context* context, std::vector<pollfd>& out, int& timeoutMs) override;
    void libusb_unref_device(libusb_device* device) override;
    int libusb_bulk_transfer(libusb_device_handle* handle, uint8_t endpoint, unsigned char* data, int length,
                             int* transferred, uint32_t timeoutMs) override;
    int libusb_control_transfer(libusb_device_handle* handle, uint8_t bmRequestType, uint8_t bRequest, uint16_t wValue,
                                uint16_t wIndex, unsigned char* data, uint16_t wLength, uint32_t timeoutMs) override;
    int libusb_claim_interface(libusb_device_handle* handle, int interfaceNumber) override;
    int libusb_release_interface(libusb_device_handle* handle, int interfaceNumber) override;
    uint8_t libusb_get_port_number(libusb_device* device) override;
    libusb_device* libusb_get_parent(libusb_device* device) override;
    int libusb_get_active_config_descriptor(libusb_device* device, libusb_config_descriptor** config) override;
    int libusb_get_config_descriptor(libusb_device* device, uint8_t index, libusb_config_descriptor** config) override;
    void libusb_free_config_descriptor(libusb_config_descriptor* config) override;
    int libusb_set_configuration(libusb_device_handle* handle, int configuration) override;
    int libusb_get_configuration(libusb_device_handle* handle, int* configuration) override;
    int libusb_detach_kernel_driver(libusb_device_handle* handle, int interfaceNumber) override;
    void libusb_set_debug(libusb_context* context, int level) override;
    int get_string_descriptor(libusb_device_handle* handle, uint8_t index, uint16_t languageId, unsigned char* data,
                              int length) override;
    int libusb_get_device_speed(libusb_device* device) override;
    int libusb_get_port_numbers(libusb_device* device, uint8_t* ports, int length) override;
    int libusb_get_port_path(libusb_context* context, libusb_device* device, uint8_t* path, uint8_t length) override;
    uint8_t libusb_get_device_address(libusb_device* device) override;
    uint8_t libusb_get_bus_number(libusb_device* device) override;
    libusb_device* libusb_ref_device(libusb_device* device) override;

    // Whether libusb_init with no context succeeded (more often than libusb_exit undid it).
    bool IsDefaultContextReady() const;

private:
    // libusb crashes on calls with no context while its default context does not exist:
    // such calls are refused until libusb_init(nullptr) has succeeded.
    bool RefuseWithoutDefaultContext(libusb_context* context) const;
    void LoadAndBind(const std::string& path, bool mustExist);
    bool LoadLibusb(const std::string& path);
    void Bind();

    DynamicLibrary m_library;
    std::string m_path;
    LibusbFunctions m_functions;
    mutable std::mutex m_contextMutex;
    int m_defaultContextUsers = 0;
};

} // namespace Tarvel::USB
