/*
 * Control interface of the simulated driver: exported by libtusbaudio_sim.so beside the
 * TUSBAUDIO_ entry points. Tests and the qcsim tool use it to plug and unplug virtual
 * interfaces, act on their firmware, inject faults and read the request log.
 *
 * Devices are named by their serial text. Functions returning int give QCSIM_OK (0) or a
 * negative QCSIM_E_ code; qcsim_last_error() then holds a message (per thread).
 */
#ifndef QC_QCSIM_CONTROL_H
#define QC_QCSIM_CONTROL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QCSIM_EXPORT __attribute__((visibility("default")))

#define QCSIM_OK 0
#define QCSIM_E_NO_DEVICE (-1)  /* no device with that serial */
#define QCSIM_E_ARGUMENT (-2)   /* bad argument (null, out of range) */
#define QCSIM_E_SCENARIO (-3)   /* scenario text or file rejected */
#define QCSIM_E_STATE (-4)      /* not possible now (already plugged, no such feature) */

/* Scenario. A null text loads the file named by QC_SIM_SCENARIO, else the default scenario
   (one QL4). The driver is emptied first: handles, faults, log and DFU state are dropped;
   no plug or unplug notifications are sent for the change. */
QCSIM_EXPORT int qcsim_reset(const char* scenario_json);
QCSIM_EXPORT int qcsim_reset_from_file(const char* path);
QCSIM_EXPORT const char* qcsim_last_error(void);

/* Devices, in driver order (plugged and unplugged). */
typedef struct qcsim_device_info {
    char serial[64];
    char model[8];          /* "QL4", "QL1", "QL2" */
    char product[128];      /* USB product string */
    uint16_t vendor_id;
    uint16_t product_id;    /* the id it presents now */
    uint8_t plugged;
    uint8_t awaiting_init;  /* presents the initialisation product id */
    uint16_t state_words;
    uint16_t meter_count;
    uint16_t reserved;
} qcsim_device_info;

QCSIM_EXPORT uint32_t qcsim_device_count(void);
QCSIM_EXPORT int qcsim_device_get(uint32_t position, qcsim_device_info* info);
QCSIM_EXPORT int qcsim_device_find(const char* serial, qcsim_device_info* info);

/* Adds a device described like one entry of the scenario's "devices" list (plugged unless
   it says "plugged": false). */
QCSIM_EXPORT int qcsim_add_device(const char* device_json);
QCSIM_EXPORT int qcsim_plug(const char* serial);
QCSIM_EXPORT int qcsim_unplug(const char* serial);
/* Moves the named devices to the front of the driver order, in the given order; the next
   TUSBAUDIO_EnumerateDevices then numbers them so. */
QCSIM_EXPORT int qcsim_renumber(const char* const* serials, uint32_t count);

/* Firmware. */
QCSIM_EXPORT int qcsim_press_button(const char* serial);  /* QL4 only: changes the button word */
QCSIM_EXPORT int qcsim_set_state_word(const char* serial, uint32_t word, uint16_t value);
QCSIM_EXPORT int qcsim_get_state_word(const char* serial, uint32_t word, uint16_t* value);
/* Pins one meter to a raw value until released; qcsim_release_meter with index -1 releases all. */
QCSIM_EXPORT int qcsim_set_meter(const char* serial, uint32_t index, int32_t raw);
QCSIM_EXPORT int qcsim_release_meter(const char* serial, int32_t index);
/* A control turned on the unit: sets the feature unit's volume (selector 2) or mute
   (selector 1) and queues notification kind 3 or 4 on every open handle of the device. */
QCSIM_EXPORT int qcsim_set_control(const char* serial, uint8_t entity, uint8_t selector,
    uint8_t channel, int32_t value);
/* Queues a raw notification (at most 64 bytes) on every open handle of the device. */
QCSIM_EXPORT int qcsim_push_notification(const char* serial, uint32_t kind, const void* data,
    uint32_t size);

/* Faults. A rule matches a driver call by device (null or "" = any), call name without the
   TUSBAUDIO_ prefix (null or "" = any; "DfuTransfer" makes a DFU procedure end failed) and
   request code (-1 = any). Effects, in order: the call waits latency_ms (a call with a
   non-zero time-out shorter than that returns TSTATUS_TIMEOUT after the time-out; a device
   leaving meanwhile gives TSTATUS_REQUEST_ABORTED); a non-zero status is returned without the
   device seeing the call; short_length >= 0 cuts the bytes reported as transferred (and, for
   IN requests, the bytes returned). count 0 = persistent, n = the next n matching calls. The
   first matching rule applies. */
typedef struct qcsim_fault {
    const char* serial;
    const char* call;
    int32_t request;
    uint32_t status;
    int32_t short_length;
    uint32_t latency_ms;
    uint32_t count;
} qcsim_fault;

QCSIM_EXPORT int qcsim_add_fault(const qcsim_fault* fault);
QCSIM_EXPORT int qcsim_inject_failure(const char* serial, const char* call, int32_t request,
    uint32_t status, int once);
QCSIM_EXPORT int qcsim_inject_short_reply(const char* serial, const char* call, int32_t request,
    uint32_t length, int once);
QCSIM_EXPORT int qcsim_inject_latency(const char* serial, const char* call, int32_t request,
    uint32_t latency_ms, int once);
QCSIM_EXPORT void qcsim_clear_faults(void);

/* Request log: one entry per driver call, oldest first (the newest 100000 are kept). */
#define QCSIM_DIR_NONE 0
#define QCSIM_DIR_OUT 1 /* host to device */
#define QCSIM_DIR_IN 2  /* device to host */

typedef struct qcsim_log_entry {
    uint64_t sequence;
    uint64_t time_us;       /* since the driver was reset */
    char call[40];          /* without the TUSBAUDIO_ prefix */
    char serial[64];        /* "" when no device is involved */
    uint32_t handle;
    int32_t request;        /* bRequest of control requests, DSP property id, notification
                               kind read, DFU state reported; else -1 */
    uint16_t w_value;
    uint16_t w_index;
    uint8_t direction;
    uint8_t recipient;      /* control requests: 0 device, 1 interface, 2 endpoint */
    uint8_t class_request;  /* 1 class, 0 vendor */
    uint8_t reserved;
    uint32_t length;        /* bytes asked for or offered */
    uint32_t transferred;   /* bytes reported back */
    uint32_t status;
    uint32_t data_size;     /* bytes of data recorded: sent (OUT) or returned (IN); the
                               file name for LoadFirmwareImageFromFile */
} qcsim_log_entry;

QCSIM_EXPORT uint32_t qcsim_log_count(void);
/* Copies entry i and up to data_capacity bytes of its data. */
QCSIM_EXPORT int qcsim_log_get(uint32_t index, qcsim_log_entry* entry, uint8_t* data,
    uint32_t data_capacity);
QCSIM_EXPORT void qcsim_log_clear(void);

/* Plug and unplug notices, in the form of the Windows device-interface path
   "\\?\USB#VID_vvvv&PID_pppp#SERIAL#{a5dcbf10-6530-11d2-901f-00c04fb951ed}". One notice at
   a time, in order, never with the driver's lock held, on the thread that caused the change
   (a control call, a driver call or the simulator's timer thread) or on one that was
   delivering notices at that moment. When a call that plugs or unplugs returns, its notices
   have been delivered. The callback should only hand the notice on: it must not wait for
   other threads that call the simulator. Null removes the callback. */
typedef void (*qcsim_hotplug_fn)(void* context, const char* device_path, uint16_t vendor_id,
    uint16_t product_id, int arrived);
QCSIM_EXPORT void qcsim_set_hotplug_callback(qcsim_hotplug_fn callback, void* context);

#ifdef __cplusplus
}
#endif

#endif
