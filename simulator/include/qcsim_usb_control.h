/*
 * Control interface of the simulated libusb: exported by libusb_sim.so beside the libusb_
 * entry points. Tests use it to plug and unplug virtual USB units, script their DFU status
 * answers, inject faults and delays, queue bulk data, read their flash and read the log of
 * every request they received.
 *
 * Units are named by their serial text. Functions returning int give QCSIM_OK (0) or a
 * negative QCSIM_E_ code (see qcsim_control.h); qcsim_usb_last_error() then holds a
 * message (per thread).
 */
#ifndef QC_QCSIM_USB_CONTROL_H
#define QC_QCSIM_USB_CONTROL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

#ifndef QCSIM_EXPORT
#define QCSIM_EXPORT __attribute__((visibility("default")))
#endif

#ifndef QCSIM_OK
#define QCSIM_OK 0
#define QCSIM_E_NO_DEVICE (-1) /* no unit with that serial */
#define QCSIM_E_ARGUMENT (-2)  /* bad argument (null, out of range) */
#define QCSIM_E_SCENARIO (-3)  /* scenario text or file rejected */
#define QCSIM_E_STATE (-4)     /* not possible now (already plugged, ...) */
#endif

    /* Scenario: a whole scenario text whose "libusb" section describes the units (see
   simulator/README.md). A null text loads the file named by QC_SIM_SCENARIO, else the
   default scenario (one unit in application mode). Units, faults, scripts, bulk data and
   the log are dropped; open contexts lose their devices without hot-plug events. */
    QCSIM_EXPORT int qcsim_usb_reset(const char* scenario_json);
    QCSIM_EXPORT int qcsim_usb_reset_from_file(const char* path);
    QCSIM_EXPORT const char* qcsim_usb_last_error(void);

#define QCSIM_USB_MODE_APPLICATION 0
#define QCSIM_USB_MODE_DFU 1

    typedef struct qcsim_usb_device_info
    {
        char serial[64];
        char product[128]; /* product string of the current mode */
        uint16_t vendor_id;
        uint16_t product_id; /* the id presented in the current mode */
        uint8_t plugged;     /* on the bus now */
        uint8_t mode;        /* QCSIM_USB_MODE_ */
        uint8_t bus;
        uint8_t address;    /* changes on every arrival */
        uint8_t dfu_state;  /* DFU 1.1 bState (0 appIDLE ... 10 dfuERROR) */
        uint8_t dfu_status; /* DFU 1.1 bStatus */
        uint8_t moving;     /* leaving or coming back (detach, end of DFU, reset) */
        uint8_t reserved;
        uint32_t arrivals; /* times it arrived on the bus */
    } qcsim_usb_device_info;

    QCSIM_EXPORT uint32_t qcsim_usb_device_count(void);
    QCSIM_EXPORT int qcsim_usb_device_get(uint32_t position, qcsim_usb_device_info* info);
    QCSIM_EXPORT int qcsim_usb_device_find(const char* serial, qcsim_usb_device_info* info);

    /* Adds a unit described like one entry of the "libusb" section's "devices" list (plugged
   unless it says "plugged": false). */
    QCSIM_EXPORT int qcsim_usb_add_device(const char* device_json);
    /* Plug and unplug at once; a pending move of the unit (detach, return) is cancelled. */
    QCSIM_EXPORT int qcsim_usb_plug(const char* serial);
    QCSIM_EXPORT int qcsim_usb_unplug(const char* serial);

/* Scripted DFU_GETSTATUS answers: each step answers the next `repeat` (0 counts as 1)
   GETSTATUS requests of the unit in place of its own answer; steps are used in order and
   appended to those still pending. An ANSWER step in dfuERROR (10) also puts the unit into
   dfuERROR with that bStatus. */
#define QCSIM_USB_STATUS_ANSWER 0  /* 6 bytes: b_status, poll_timeout_ms (24 bits), b_state */
#define QCSIM_USB_STATUS_NATURAL 1 /* the unit's own answer */
#define QCSIM_USB_STATUS_SHORT 2   /* the unit's own answer cut to `length` bytes */
#define QCSIM_USB_STATUS_STALL 3   /* the request stalls: LIBUSB_ERROR_PIPE */
#define QCSIM_USB_STATUS_SILENT 4  /* no answer: the transfer times out */

    typedef struct qcsim_usb_status_step
    {
        uint32_t kind;
        uint8_t b_status;
        uint8_t b_state;
        uint8_t length;
        uint8_t reserved;
        uint32_t poll_timeout_ms;
        uint32_t repeat;
    } qcsim_usb_status_step;

    QCSIM_EXPORT int qcsim_usb_script_status(const char* serial, const qcsim_usb_status_step* steps, uint32_t count);
    QCSIM_EXPORT int qcsim_usb_clear_script(const char* serial);

    /* Delay of every control transfer of a unit (null serial: every unit present). */
    QCSIM_EXPORT int qcsim_usb_set_latency(const char* serial, uint32_t control_latency_ms);

    /* A transfer with time-out 0 waits for ever in libusb. Here it ends after this limit with
   LIBUSB_ERROR_TIMEOUT and a log entry marked `hang` (default 10000 ms). */
    QCSIM_EXPORT void qcsim_usb_set_no_timeout_limit(uint32_t limit_ms);

    /* Faults. A rule matches a call by unit (null or "" = any), libusb function name without
   the libusb_ prefix (null or "" = any; "control_transfer", "bulk_transfer", "open",
   "claim_interface", "get_string_descriptor_ascii", ...) and request (bRequest of control
   requests, endpoint address of bulk transfers; -1 = any). Effects, in order: the call
   waits latency_ms (a transfer whose non-zero time-out is shorter times out); `silent`
   makes the unit not answer, so the transfer times out; a non-zero `result` (a
   LIBUSB_ERROR_ code) is returned without the unit seeing the request; short_length >= 0
   cuts the bytes transferred. count 0 = persistent, n = the next n matching calls. The first
   matching rule applies. */
    typedef struct qcsim_usb_fault
    {
        const char* serial;
        const char* call;
        int32_t request;
        int32_t result;
        int32_t short_length;
        uint32_t latency_ms;
        uint32_t silent;
        uint32_t count;
    } qcsim_usb_fault;

    QCSIM_EXPORT int qcsim_usb_add_fault(const qcsim_usb_fault* fault);
    QCSIM_EXPORT void qcsim_usb_clear_faults(void);

    /* Bulk: queues one packet (size 0: a zero-length packet) that the next bulk IN transfer on
   that endpoint address (0x80 bit set) receives. */
    QCSIM_EXPORT int qcsim_usb_bulk_queue(const char* serial, uint8_t endpoint, const void* data, uint32_t size);

    /* Flash: one image per number (the number the start-of-download request 0xF4 selects; 0
   by default). A download replaces the image at manifestation. `size` receives the whole
   image size; at most `capacity` bytes are copied. An absent image has size 0. */
    QCSIM_EXPORT int qcsim_usb_read_flash(const char* serial, uint16_t image, void* buffer, uint32_t capacity,
                                          uint32_t* size);
    QCSIM_EXPORT int qcsim_usb_write_flash(const char* serial, uint16_t image, const void* data, uint32_t size);

    /* Request log, oldest first (the newest 100000 entries, 64 MiB of data, are kept; at most
   64 KiB of data per entry): every request a unit
   received or was meant to receive (control and bulk transfers, also those made by
   libusb_get_string_descriptor_ascii and the descriptor reads), open, close, claims,
   configuration, resets, the units' arrivals ("plug") and departures ("unplug"), and every
   misuse of the libusb API found (misuse = 1; the note says what: a device freed while
   referenced, a handle closed twice, a descriptor freed twice, references left at exit...). */
    typedef struct qcsim_usb_log_entry
    {
        uint64_t sequence;
        uint64_t time_us; /* since the last reset */
        char call[48];    /* libusb function without the libusb_ prefix, "plug", "unplug" */
        char serial[64];  /* "" when no unit is involved */
        uint8_t bus;
        uint8_t address;
        uint8_t misuse;          /* the caller broke a rule of the libusb API */
        uint8_t hang;            /* a transfer without time-out that real libusb would never end */
        uint8_t bm_request_type; /* control transfers */
        uint8_t b_request;
        uint8_t endpoint; /* bulk transfers */
        uint8_t reserved;
        uint16_t w_value;
        uint16_t w_index;
        uint16_t w_length;
        uint16_t reserved2;
        int32_t result;       /* what the libusb function returned */
        uint32_t transferred; /* bytes transferred */
        uint32_t timeout_ms;
        uint32_t data_size; /* bytes recorded: sent (OUT) or received (IN) */
        char note[160];
    } qcsim_usb_log_entry;

    QCSIM_EXPORT uint32_t qcsim_usb_log_count(void);
    /* Copies entry i and up to data_capacity bytes of its data. */
    QCSIM_EXPORT int qcsim_usb_log_get(uint32_t index, qcsim_usb_log_entry* entry, uint8_t* data,
                                       uint32_t data_capacity);
    QCSIM_EXPORT void qcsim_usb_log_clear(void);
    /* Number of misuse entries in the log. */
    QCSIM_EXPORT uint32_t qcsim_usb_misuse_count(void);

#ifdef __cplusplus
}
#endif

#endif
