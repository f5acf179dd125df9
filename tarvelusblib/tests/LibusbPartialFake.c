/* Stands in for a libusb library that exports only a few of its functions (no hotplug, no
   descriptors), so the binding's by-name lookup and its refusals can be watched. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

struct libusb_context;
struct libusb_device;
struct libusb_device_handle;

static int s_init;
static int s_exit;
static int s_list;
static unsigned char s_control[8];
static unsigned int s_controlTimeout;

int libusb_init(struct libusb_context** context)
{
    (void)context;
    ++s_init;
    return 0;
}

void libusb_exit(struct libusb_context* context)
{
    (void)context;
    ++s_exit;
}

long libusb_get_device_list(struct libusb_context* context, struct libusb_device*** list)
{
    (void)context;
    ++s_list;
    *list = calloc(1, sizeof(struct libusb_device*));
    return 0;
}

void libusb_free_device_list(struct libusb_device** list, int unref)
{
    (void)unref;
    free(list);
}

int libusb_control_transfer(struct libusb_device_handle* handle, uint8_t type, uint8_t request, uint16_t value,
                            uint16_t index, unsigned char* data, uint16_t length, unsigned int timeout)
{
    (void)handle;
    s_control[0] = type;
    s_control[1] = request;
    memcpy(s_control + 2, &value, 2);
    memcpy(s_control + 4, &index, 2);
    memcpy(s_control + 6, &length, 2);
    s_controlTimeout = timeout;
    if (data != NULL && (type & 0x80) != 0 && length >= 4)
    {
        data[0] = 4;
        data[1] = 3;
        data[2] = 'A';
        data[3] = 0;
        return 4;
    }
    return length;
}

/* Read by the tests. */
void fake_libusb_counters(int* init, int* exitCount, int* list)
{
    *init = s_init;
    *exitCount = s_exit;
    *list = s_list;
}

void fake_libusb_last_control(unsigned char setup[8], unsigned int* timeout)
{
    memcpy(setup, s_control, 8);
    *timeout = s_controlTimeout;
}
