#pragma once

// A small fake of libusb for the driver's tests: units with descriptors, strings and a
// request handler, and a log of every control transfer that reached them.
#include "UsbCalls.h"

#include <cstdint>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace FakeUsb
{

struct Setup
{
    uint8_t type = 0;
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    uint16_t length = 0;
    std::vector<uint8_t> out;
};

struct Unit
{
    libusb_device_descriptor descriptor = {};
    uint8_t bus = 1;
    uint8_t address = 2;
    std::vector<uint8_t> ports{1};
    std::vector<uint8_t> config;
    std::map<uint8_t, std::string> strings;
    int openResult = 0;
    // Answered as libusb over usbfs does: a class or standard request to an interface that a
    // kernel driver or another process holds fails with LIBUSB_ERROR_IO, a claim of it with
    // LIBUSB_ERROR_BUSY.
    std::set<int> kernelDriverOn;      // interfaces a kernel driver is bound to
    bool claimedByOther = false;       // another process claimed the control interface
    std::set<int> otherClaims;         // interfaces besides it another process claimed (a VM's pass-through)
    std::function<void(int)> onDetach; // after the kernel's driver was detached from an interface
    std::set<int> claimed;             // by the driver under test
    // usbfs claims an interface nobody holds for the process whose request names it; the
    // kernel's driver cannot bind there until the process claims and releases it, or closes.
    std::set<int> implicitlyClaimed;
    // The audio driver bound at interface 0 claims these itself (the streaming interfaces),
    // those nobody holds: an interface still bound to the card of an earlier bind is passed
    // over. With asoundCard set, that card folder (usbid, usbbus, stream0) is written at the
    // bind, naming the streaming interfaces the card got, and removed when interface 0 is
    // unbound.
    std::set<int> claimedWithControl;
    std::string asoundCard;
    unsigned releaseDelayMs = 0;        // a release returns this late: a wide window for a request
    unsigned requestDelayMs = 0;        // a request reaches usbfs this late after it was made
    std::function<void(int)> onRelease; // after an interface was released, with its number
    int attachResult = 0;               // forced result of an attach (0: as the kernel does)
    // A kernel driver that binds the unit is loaded: it is once one was bound, or a detach
    // took one away. An attach of an interface with none loaded binds nothing.
    bool kernelDriverLoaded = false;
    int opens = 0; // handles opened on the unit
    // Moved on by an unbind of the device from usbcore's driver (it stays on the bus): every
    // handle opened before answers "no device", one opened afresh reaches the unit.
    int binding = 0;
    // When libusb took the device for unplugged (its event handling found the file of a
    // handle an unbind ended; 0: never): its device objects of every context made before then
    // answer "no device" to an open, and only a context made after lists it.
    int droppedAt = 0;
    int detachResult = 0; // forced result of a detach
    int interruptResult = LIBUSB_ERROR_TIMEOUT;
    bool plugged = true;
    // The device node's advisory locks: the driver's own, and another process's (of any
    // user) exclusive one, as a take or a give-back in that process holds it.
    int exclusiveLocks = 0;
    int sharedLocks = 0;
    bool lockedByOther = false;
    // The claimant's mark on the node: how many the driver holds, and the user of another
    // process's (-1: none).
    int holderMarks = 0;
    long otherHolderUser = -1;
    // The processes whose takes hold their marks on the node (their open files live).
    std::set<long> takeMarks;
    // Its configuration: 0 while de-authorised, when it has no interfaces (a request to one
    // fails with LIBUSB_ERROR_IO, and usbfs says no driver is bound to it).
    int configuration = 1;
    std::function<void()> onReset;
    // Answers requests other than the standard GET_DESCRIPTOR: the reply (IN) or the result.
    std::function<int(const Setup&, std::vector<uint8_t>& reply)> handler;
};

struct Bus
{
    std::mutex lock;
    std::vector<Unit*> units;
    std::vector<Setup> log;
    std::vector<int> nextResults; // forced results of the next control transfers, in order
    int refused = 0;              // requests usbfs refused (each one a line in the kernel's log)
    int implicitClaims = 0;       // requests usbfs claimed an interface for (a line in the log too)
    // Hot-plug: the driver's registered callback and the events its next event handling delivers.
    libusb_hotplug_callback_fn hotplug = nullptr;
    void* hotplugData = nullptr;
    std::vector<std::pair<Unit*, bool>> plugEvents; // unit, arrived
    std::condition_variable plugEventsChanged;      // with lock
    // The kernel's uevents the driver reads next, in order ("" stands for events lost), and
    // how many reads it has begun: one begun after an event was taken means it was handled.
    std::deque<std::string> kernelEvents;
    int kernelEventReads = 0;
    int kernelEventWatchers = 0; // open watches
};

Bus& TheBus();
// Queues a plug event for the driver's next event handling, and wakes it.
void QueuePlugEvent(Unit* unit, bool arrived);
// Queues a kernel uevent (its words, each ended by a zero), and wakes the driver's watch.
void QueueKernelEvent(const std::string& message);
const Tarvel::UsbDriver::UsbCalls& Calls();

// Builds a unit's configuration: an audio-control interface (class 2) with clock 40 (and,
// with a selector, clock 42 behind selector 41), feature unit 10 with two channels and an
// interrupt endpoint; a streaming interface with one 4-channel 24-bit format (with capture, a
// second one, interface 2, for recording); a DFU interface.
std::vector<uint8_t> AudioConfig(bool withSelector, bool dfuMode = false, bool capture = false);

Unit MakeUnit(uint16_t productId, const std::string& serial, uint8_t port);

} // namespace FakeUsb
