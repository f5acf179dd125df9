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
extern "C"
{
#endif

#define QCSIM_EXPORT __attribute__((visibility("default")))

#define QCSIM_OK 0
#define QCSIM_E_NO_DEVICE (-1) /* no device with that serial */
#define QCSIM_E_ARGUMENT (-2)  /* bad argument (null, out of range) */
#define QCSIM_E_SCENARIO (-3)  /* scenario text or file rejected */
#define QCSIM_E_STATE (-4)     /* not possible now (already plugged, no such feature) */

    /* Scenario. A null text loads the file named by QC_SIM_SCENARIO, else the default scenario
   (one QL4). The driver is emptied first: handles, faults, log and DFU state are dropped;
   no plug or unplug notifications are sent for the change. */
    QCSIM_EXPORT int qcsim_reset(const char* scenario_json);
    QCSIM_EXPORT int qcsim_reset_from_file(const char* path);
    QCSIM_EXPORT const char* qcsim_last_error(void);

    /* Devices, in driver order (plugged and unplugged). The rack model (BTSS) appears twice: its
   audio interface and, right after it, its companion (same serial, product id 0xAF21,
   companion = 1). Functions that take a serial act on the unit through its audio interface. */
    typedef struct qcsim_device_info
    {
        char serial[64];
        char model[8];     /* "QL4", "QL1", "QL2", "BT2", "BT4", "BTXR", "BTX8", "BTSS" */
        char product[128]; /* USB product string */
        uint16_t vendor_id;
        uint16_t product_id; /* the id it presents now */
        uint8_t plugged;
        uint8_t awaiting_init; /* presents the initialisation product id */
        uint16_t state_words;  /* QL models, BT4, BTXR */
        uint16_t meter_count;  /* QL models, BT4, BTXR; 118 words on the rack model */
        uint16_t revision;     /* firmware revision (bcdDevice), as the unit reports it now */
        uint8_t companion;     /* the rack model's companion interface */
        uint8_t dfu_away;      /* off the bus while a firmware update restarts it */
        uint8_t reserved[2];
    } qcsim_device_info;

    QCSIM_EXPORT uint32_t qcsim_device_count(void);
    QCSIM_EXPORT int qcsim_device_get(uint32_t position, qcsim_device_info* info);
    QCSIM_EXPORT int qcsim_device_find(const char* serial, qcsim_device_info* info);

    /* Adds a device described like one entry of the scenario's "devices" list (plugged unless
   it says "plugged": false). */
    QCSIM_EXPORT int qcsim_add_device(const char* device_json);
    /* Plugs the unit (the rack model's companion too, unless it was unplugged on its own).
   Unplugging a unit that is away for a firmware update pulls its cable: the procedure fails
   (state 6, TSTATUS_DEVICE_DISCONNECTED) and the unit stays off until plugged again. */
    QCSIM_EXPORT int qcsim_plug(const char* serial);
    QCSIM_EXPORT int qcsim_unplug(const char* serial);
    /* The rack model's companion interface alone (the unit must be plugged to plug it). */
    QCSIM_EXPORT int qcsim_plug_companion(const char* serial);
    QCSIM_EXPORT int qcsim_unplug_companion(const char* serial);
    /* Moves the named devices to the front of the driver order, in the given order; the next
   TUSBAUDIO_EnumerateDevices then numbers them so. */
    QCSIM_EXPORT int qcsim_renumber(const char* const* serials, uint32_t count);

    /* Firmware. */
    /* QL4: changes the button word; BT2: counts an open request; BTX8, BTSS: the button state. */
    QCSIM_EXPORT int qcsim_press_button(const char* serial);
    QCSIM_EXPORT int qcsim_set_state_word(const char* serial, uint32_t word, uint16_t value);
    QCSIM_EXPORT int qcsim_get_state_word(const char* serial, uint32_t word, uint16_t* value);
    /* Pins one meter to a raw value until released; qcsim_release_meter with index -1 releases all. */
    QCSIM_EXPORT int qcsim_set_meter(const char* serial, uint32_t index, int32_t raw);
    QCSIM_EXPORT int qcsim_release_meter(const char* serial, int32_t index);
    /* A control turned on the unit: sets the feature unit's volume (selector 2) or mute
   (selector 1) and queues notification kind 3 or 4 on every open handle of the device. */
    QCSIM_EXPORT int qcsim_set_control(const char* serial, uint8_t entity, uint8_t selector, uint8_t channel,
                                       int32_t value);
    /* Queues a raw notification (at most 64 bytes) on every open handle of the device. */
    QCSIM_EXPORT int qcsim_push_notification(const char* serial, uint32_t kind, const void* data, uint32_t size);

    /* BT2, BT4, BTXR: the memory the class requests with code 3 reach, on the parameter entity
   (79; the BT4 and BTXR keep their fields in their state records) and entity 78 (the BT2 also has its own blocks, see the README). Each control word holds up to 1024 bytes, zero until
   written; a set replaces the first `size` bytes, a get reads the first `size` bytes. */
    QCSIM_EXPORT int qcsim_set_memory(const char* serial, uint8_t entity, uint16_t control, const void* data,
                                      uint32_t size);
    QCSIM_EXPORT int qcsim_get_memory(const char* serial, uint8_t entity, uint16_t control, void* data, uint32_t size);

    /* BTX8, BTSS: the state blocks. A value set here is one the unit changed itself: the host
   hears of it through GET_UPDATE. Fields and sub-indices as the vendor requests address
   them (bit fields one bit, word and text fields one word). */
    QCSIM_EXPORT int qcsim_set_block_value(const char* serial, uint8_t block, uint16_t index, uint16_t sub,
                                           uint16_t value);
    QCSIM_EXPORT int qcsim_get_block_value(const char* serial, uint8_t block, uint16_t index, uint16_t sub,
                                           uint16_t* value);
    /* Copies up to `capacity` words of the block; *words (may be null) receives its size. */
    QCSIM_EXPORT int qcsim_get_block(const char* serial, uint8_t block, uint16_t* data, uint32_t capacity,
                                     uint32_t* words);
    /* The display the screenshot requests read (format 0 = RGB565, 2 bytes a pixel). Width or
   height 0 is an empty screen; qcsim_set_screen with present 0 removes it (requests stall).
   qcsim_get_screen copies up to `capacity` bytes of the image; *size receives its size. */
    QCSIM_EXPORT int qcsim_set_screen(const char* serial, int present, uint16_t width, uint16_t height, uint8_t format);
    QCSIM_EXPORT int qcsim_get_screen(const char* serial, uint16_t* width, uint16_t* height, uint8_t* format,
                                      void* data, uint32_t capacity, uint32_t* size);

    /* Faults. A rule matches a driver call by device (null or "" = any), call name without the
   TUSBAUDIO_ prefix (null or "" = any; "DfuTransfer" makes a DFU procedure end failed) and
   request code (-1 = any). Effects, in order: the call waits latency_ms (a call with a
   non-zero time-out shorter than that returns TSTATUS_TIMEOUT after the time-out; a device
   leaving meanwhile gives TSTATUS_REQUEST_ABORTED); a non-zero status is returned without the
   device seeing the call; short_length >= 0 cuts the bytes reported as transferred (and, for
   IN requests, the bytes returned). count 0 = persistent, n = the next n matching calls. The
   first matching rule applies. The call name "UpdateLoop" fails nothing: each matching
   GET_UPDATE reply of a vendor-block unit says continuation 1 (the chain never ends). */
    typedef struct qcsim_fault
    {
        const char* serial;
        const char* call;
        int32_t request;
        uint32_t status;
        int32_t short_length;
        uint32_t latency_ms;
        uint32_t count;
    } qcsim_fault;

    QCSIM_EXPORT int qcsim_add_fault(const qcsim_fault* fault);
    QCSIM_EXPORT int qcsim_inject_failure(const char* serial, const char* call, int32_t request, uint32_t status,
                                          int once);
    QCSIM_EXPORT int qcsim_inject_short_reply(const char* serial, const char* call, int32_t request, uint32_t length,
                                              int once);
    QCSIM_EXPORT int qcsim_inject_latency(const char* serial, const char* call, int32_t request, uint32_t latency_ms,
                                          int once);
    /* Clears the fault rules and the DFU scripts. */
    QCSIM_EXPORT void qcsim_clear_faults(void);

/* Scripted failures of the next DFU procedure on a device (null or "" = any device), taken
   once, in the order given:
   QCSIM_DFU_FAIL    the transfer stops halfway: state 6 with error `value` (0 gives
                     TSTATUS_GENERIC_ERROR); the unit restarts with its old firmware after
                     the scenario's dfu.leave_ms.
   QCSIM_DFU_STUCK   the procedure stops in state `value` (1 to 4) until TUSBAUDIO_EndDfuProc;
                     in state 3 the byte count stays at half the image.
   QCSIM_DFU_UNPLUG  the unit is unplugged halfway through the transfer: state 6 with
                     TSTATUS_DEVICE_DISCONNECTED; it stays off until qcsim_plug. */
#define QCSIM_DFU_FAIL 1
#define QCSIM_DFU_STUCK 2
#define QCSIM_DFU_UNPLUG 3
    QCSIM_EXPORT int qcsim_script_dfu(const char* serial, int kind, uint32_t value);

    /* Time every driver call takes (the scenario's "latency"): call_us for each call, plus, for
   calls that reach the unit, transfer_us and per_kib_us for each KiB moved. */
    QCSIM_EXPORT int qcsim_set_latency(uint32_t call_us, uint32_t transfer_us, uint32_t per_kib_us);

/* Request log: one entry per driver call, oldest first (the newest 100000 are kept). */
#define QCSIM_DIR_NONE 0
#define QCSIM_DIR_OUT 1 /* host to device */
#define QCSIM_DIR_IN 2  /* device to host */

    typedef struct qcsim_log_entry
    {
        uint64_t sequence;
        uint64_t time_us; /* since the driver was reset */
        char call[40];    /* without the TUSBAUDIO_ prefix */
        char serial[64];  /* "" when no device is involved */
        uint32_t handle;
        int32_t request; /* bRequest of control requests, DSP property id, notification
                               kind read, DFU state reported; else -1 */
        uint16_t w_value;
        uint16_t w_index;
        uint8_t direction;
        uint8_t recipient;     /* control requests: 0 device, 1 interface, 2 endpoint */
        uint8_t class_request; /* 1 class, 0 vendor */
        uint8_t reserved;
        uint32_t length;      /* bytes asked for or offered */
        uint32_t transferred; /* bytes reported back */
        uint32_t status;
        uint32_t data_size; /* bytes of data recorded: sent (OUT) or returned (IN); the
                               file name for LoadFirmwareImageFromFile */
    } qcsim_log_entry;

    QCSIM_EXPORT uint32_t qcsim_log_count(void);
    /* Copies entry i and up to data_capacity bytes of its data. */
    QCSIM_EXPORT int qcsim_log_get(uint32_t index, qcsim_log_entry* entry, uint8_t* data, uint32_t data_capacity);
    QCSIM_EXPORT void qcsim_log_clear(void);

    /* Plug and unplug notices, in the form of the Windows device-interface path
   "\\?\USB#VID_vvvv&PID_pppp#SERIAL#{a5dcbf10-6530-11d2-901f-00c04fb951ed}". One notice at
   a time, in order, never with the driver's lock held, on the thread that caused the change
   (a control call, a driver call or the simulator's timer thread) or on one that was
   delivering notices at that moment. When a call that plugs or unplugs returns, its notices
   have been delivered. The callback should only hand the notice on: it must not wait for
   other threads that call the simulator. Null removes the callback. */
    typedef void (*qcsim_hotplug_fn)(void* context, const char* device_path, uint16_t vendor_id, uint16_t product_id,
                                     int arrived);
    QCSIM_EXPORT void qcsim_set_hotplug_callback(qcsim_hotplug_fn callback, void* context);

#ifdef __cplusplus
}
#endif

#endif
