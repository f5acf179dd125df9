#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "Controller/App/IUnitSessionRooms.h"

namespace Tarvel::Baltaro
{

// What the firmware check loop asks of the controller. Called on the check thread.
class IFirmwareCheckHost
{
public:
    virtual ~IFirmwareCheckHost() = default;
    // Whether there is a unit to check: one connected, with no firmware download running.
    virtual bool CanCheckFirmware() = 0;
    // One check of the open unit's firmware against the catalogue; false when it was not made
    // because no firmware version has been read yet (it is tried again at the next pass).
    virtual bool CheckFirmwareOnce() = 0;
    // UPDATE found the catalogue without the unit's firmware: asks it once more and goes on.
    virtual void AnswerFirmwareCatalogueRequest() = 0;
};

// The catalogue asked once more by the check thread (FirmwareCheckLoop), for the latest
// firmware's download. Any thread.
class IFirmwareCatalogueRequest
{
public:
    virtual ~IFirmwareCatalogueRequest() = default;
    virtual void AskCatalogue() = 0;
};

// The check thread's loop as the software check sees it: what the thread runs once the
// software check is over (SoftwareUpdateCheck).
class IFirmwareCheckRun
{
public:
    virtual ~IFirmwareCheckRun() = default;
    // Runs on the calling thread (the check thread) until the stop.
    virtual void Run() = 0;
};

// The check thread's loop: the open unit's firmware is checked against the catalogue every
// 100 passes of 200 ms (and at the first pass), a check that could not be made is tried again
// at the next pass, and a catalogue request (UPDATE) is answered at once. Between checks the
// thread sleeps through the passes in one pause, which the stop or a request ends early. With
// a check due and no unit to check it sleeps until woken: a unit opened wakes it.
class FirmwareCheckLoop final : public IUnitSessionFirmwareCheck,
                                public IFirmwareCatalogueRequest,
                                public IFirmwareCheckRun
{
public:
    // stop: set by the controller when its threads end; Wake makes the loop see it.
    FirmwareCheckLoop(IFirmwareCheckHost& host, const std::atomic<bool>& stop);

    // Runs on the calling thread (the check thread) until the stop.
    void Run() override;
    // Has the loop ask the catalogue once more (any thread).
    void AskCatalogue() override;
    // Ends the pause at once (any thread): for the stop, and when a unit may have come to check.
    void Wake() override;

    static constexpr std::chrono::milliseconds kPassPause{200};

private:
    // The pause at the end of a pass; advances the pass counter by the passes it slept through.
    void PausePasses(int& pass);

    IFirmwareCheckHost& m_host;
    const std::atomic<bool>& m_stop;
    std::atomic<bool> m_catalogueRequested{false};
    bool m_woken = false; // under m_wakeMutex: a Wake since the last pause began
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
};

} // namespace Tarvel::Baltaro
