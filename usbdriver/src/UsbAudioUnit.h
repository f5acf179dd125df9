#pragma once

#include "DriverStatus.h"
#include "UsbAudioDriver.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace Tarvel::UsbDriver
{

// One unit on the bus, shared by every driver handle that opened it: one libusb handle, so
// that a claim made for the notices does not lock the unit's other requests out.
struct UsbAudioDriver::Unit
{
    libusb_device* device = nullptr; // referenced while the unit is known
    // Swapped for a fresh handle only while the request gate is taken alone (see below); a
    // handle given up stays open until the unit goes, as a reader may still wait on it.
    std::atomic<libusb_device_handle*> usb{nullptr};
    std::vector<libusb_device_handle*> retiredHandles;
    libusb_device_descriptor descriptor = {};
    uint8_t bus = 0;
    uint8_t address = 0;
    std::vector<uint8_t> ports;
    bool highSpeed = false;
    bool accessDenied = false;
    std::atomic<bool> gone{false};
    bool leftNoticed = false; // the host was told the unit left; guarded by the driver's lock
    // libusb said the unit left while it was still at its place: its place is watched, and its
    // leaving said when the bus shows it. Guarded by the driver's lock.
    bool placeWatched = false;
    std::string serialToken; // serial in capitals, or the bus location when the unit cannot be read
    std::u16string serial, manufacturer, product;
    std::vector<uint8_t> config;
    AudioDescriptors audio;
    std::map<uint8_t, std::u16string> strings;

    // Who holds the control interface: claims, detaches and re-attaches under holdLock.
    std::mutex holdLock;
    std::atomic<uint32_t> hold{kHoldUnknown};
    std::atomic<bool> claimedControl{false};
    // The claim's mark on the device node (UsbCalls::markHolder) while claimedControl: a
    // process of another user whose claim it refuses can tell whose it is.
    std::mutex holderMarkLock;
    int holderMark = -1; // guarded by holderMarkLock
    // Claimed by a plain open only because no kernel driver could bind interface 0 (none
    // loaded): given to the kernel's driver as soon as one arrives. A unit the user took is
    // not (TakeControl clears it).
    std::atomic<bool> heldForWantOfDriver{false};
    std::vector<int> detached; // interfaces taken from the kernel's driver, given back on close
    // The driver's words while the card a hand-over of this process made lacks a stream (see
    // HandToKernelDriver); empty once a hand-over made it whole or the unit was taken. Under
    // holdLock.
    std::string cardLacking;
    std::string markPath; // the crash mark while they are taken
    // The exclusive lock on the device node, held from before the kernel's driver is detached
    // until it has the unit again: no process of any user claims interface 0 meanwhile. The
    // kernel drops it with the process.
    int takeLock = -1;
    // De-authorised (a USB guard, a hub fault): on the bus without a configuration, so without
    // interfaces, until it is authorised again. Said once; nothing is sent meanwhile.
    std::atomic<bool> interfacesAway{false};
    uint32_t openHandles = 0; // driver handles open on the unit; guarded by the driver's lock
    // A reset of the unit ended usbfs's claim while libusb still counts it as this handle's:
    // the next claim needs a fresh handle (libusb would answer it from its own count).
    std::atomic<bool> freshHandleNeeded{false};
    // The device was unbound from the USB core and is bound again in place: every usbfs file
    // open on it was ended, the handle's claim with it. The fresh handle starts from nothing.
    std::atomic<bool> reboundInPlace{false};
    // libusb takes a device for unplugged when its event handling finds the file of one of its
    // handles ended by such an unbind (a notice reader waiting on the interrupt endpoint, a
    // request of another unit's): from then on it answers "no device" to an open of it, lists it
    // in no context it had, and no arrival brings it back. A context made afresh scans the bus
    // and finds it at its place: the unit is opened from there (the newest last), each context
    // with its device living as long as the unit. Relisted, the unit is kept at a scan of the
    // driver's own context and its place is watched for its leaving. Under renewLock.
    std::mutex renewLock;
    std::vector<std::pair<libusb_context*, libusb_device*>> freshContexts;
    std::atomic<bool> relisted{false};

    // Every request to the unit passes the request gate, shared; taking control and giving
    // audio back take it alone. Between the release of the control interface and the kernel's
    // driver binding it again, a request of this process would have usbfs claim the interface
    // for it, and the kernel's driver could not bind: the unit's audio would be lost until a
    // replug. A taker waiting closes the gate to new requests.
    std::mutex gateLock;
    std::condition_variable gateChanged;
    int requestsInFlight = 0;
    int takersWaiting = 0;
    bool takenAlone = false;

    // Notices: the interrupt endpoint's reader, or polling of the feature units.
    std::thread reader;
    std::atomic<bool> stopReader{false};
    std::atomic<bool> readerRunning{false};
    bool pollable = true;
    std::chrono::steady_clock::time_point lastPoll{};
    size_t pollCursor = 0; // where the next poll goes on, across the feature units
    std::mutex pollLock;
    std::map<uint32_t, int32_t> lastValues; // (entity << 16 | selector << 8 | channel) -> value

    // Claimed or not, with its mark.
    void SetClaimed(bool claimed)
    {
        std::lock_guard<std::mutex> guard(holderMarkLock);
        claimedControl = claimed;
        if (claimed && holderMark < 0 && calls != nullptr && device != nullptr)
            holderMark = std::max(-1, calls->markHolder(device)); // none when the node cannot be marked
        else if (!claimed && holderMark >= 0)
        {
            calls->unlockNode(holderMark);
            holderMark = -1;
        }
    }

    // The libusb handle closes with the last reference, so that no call still using it on
    // another thread sees it closed. The reader holds the unit too: the last reference may
    // end on the reader's own thread.
    const UsbCalls* calls = nullptr;
    ~Unit()
    {
        if (reader.joinable())
            reader.detach();
        if (usb != nullptr)
        {
            if (claimedControl)
                calls->releaseInterface(usb, std::max(0, audio.controlInterface));
            for (int interfaceNumber : detached)
                calls->attachKernelDriver(usb, interfaceNumber);
            if (!markPath.empty())
                std::remove(markPath.c_str());
            calls->close(usb);
        }
        if (takeLock >= 0)
        {
            calls->unlockNode(takeLock);
            takeLock = -1;
        }
        if (holderMark >= 0)
            calls->unlockNode(holderMark);
        for (libusb_device_handle* retired : retiredHandles)
            calls->close(retired);
        if (device != nullptr)
            calls->unrefDevice(device);
        for (auto& [context, fresh] : freshContexts)
        {
            calls->unrefDevice(fresh);
            calls->exit(context);
        }
    }
};

} // namespace Tarvel::UsbDriver
