#include "driver/TUsbAudioApi.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

namespace
{

// Every entry point the programs bind, and the hot-plug hook, leave the library; a host that
// asks for the API version it was written for is accepted.
TEST(UsbDriverExports, EveryEntryPointOfTheBindingIsExported)
{
    void* library = dlopen(QC_TUSBAUDIO_USB, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    std::vector<std::string> missing;
#define USB_DRIVER_EXPORT_NAME(name, ret, params)                                                                      \
    if (dlsym(library, "TUSBAUDIO_" #name) == nullptr)                                                                 \
        missing.push_back("TUSBAUDIO_" #name);
    TUSBAUDIO_API_FUNCTIONS(USB_DRIVER_EXPORT_NAME)
#undef USB_DRIVER_EXPORT_NAME
    // The driver's own: the hot-plug hook, and the unit's holder for the console's panel.
    for (const char* own : {"tusbaudio_usb_set_hotplug_callback", "tusbaudio_usb_unit_hold",
                            "tusbaudio_usb_take_control", "tusbaudio_usb_give_audio_back"})
        if (dlsym(library, own) == nullptr)
            missing.push_back(own);
    EXPECT_TRUE(missing.empty()) << missing.size() << " missing, first " << missing.front();

    const auto check = reinterpret_cast<TUSBAUDIO_CheckApiVersion_fn>(dlsym(library, "TUSBAUDIO_CheckApiVersion"));
    const auto version = reinterpret_cast<TUSBAUDIO_GetApiVersion_fn>(dlsym(library, "TUSBAUDIO_GetApiVersion"));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check(5, 8), 0u);
    EXPECT_NE(check(4, 0), 0u);
    EXPECT_EQ(version(), 0x00050008u);
    // The library's own internals stay inside it.
    EXPECT_EQ(dlsym(library, "_ZN6Tarvel9UsbDriver13StatusFromUsbEi"), nullptr);
    dlclose(library);
}

// The driver's threads run until the process ends: a host that unloads the library leaves it
// mapped, so that they never run code that has gone.
TEST(UsbDriverExports, TheLibraryStaysMappedWhenItsHostUnloadsIt)
{
    void* library = dlopen(QC_TUSBAUDIO_USB, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    ASSERT_EQ(dlclose(library), 0);
    void* still = dlopen(QC_TUSBAUDIO_USB, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(still, nullptr) << "the library was unmapped";
    if (still != nullptr)
        dlclose(still);
}

} // namespace
