#pragma once

#include <cstdint>
#include <string>

#include <juce_events/juce_events.h>

#include "Controller/App/FirmwareCheckLoop.h"
#include "Controller/App/IUpdateService.h"
#include "Controller/Interfaces/IUpdateManager.h"

namespace Tarvel::Baltaro
{

class IBaltaroView;
class IUnitReports;
class ParameterSet;

// What the latest firmware's download asks of the software check (SoftwareUpdateCheck): the
// update service and the view. Message thread.
class ILatestFirmwareHost : public IUpdateService
{
public:
    // Null without a window.
    virtual IBaltaroView* GetFirmwareView() const = 0;
};

// What the check against the catalogue asks of the latest firmware's download: its start, once
// UPDATE's catalogue request has been answered with the firmware. Message thread.
class ILatestFirmwareStart
{
public:
    virtual ~ILatestFirmwareStart() = default;
    // asked: the service has just answered the catalogue request (otherwise it is asked first).
    virtual void Start(const ProductKey& key, bool asked) = 0;
};

// "Download Latest Firmware": the download of the open unit's latest firmware from the update
// service, followed on a timer until the installer is there (the "Upgrade Latest Firmware"
// button is then put back), the firmware is found up to date, or the download failed; what it
// comes to shows in "Upgrade Status", "Upgrade Progress" and the view's firmware buttons.
// Message thread.
class LatestFirmwareDownload : public ILatestFirmwareStart, private juce::MultiTimer
{
public:
    // Handed the routing its button's value takes and the check thread's loop, which asks the
    // catalogue again and comes back with Start.
    LatestFirmwareDownload(ILatestFirmwareHost& host, ParameterSet& parameters, IUnitReports& reports,
                           IFirmwareCatalogueRequest& catalogue);
    ~LatestFirmwareDownload() override;

    // Starts the download of the product's firmware. Without a service it only says so; unless
    // the service has just been asked (asked), the catalogue is asked first, so that what is
    // said is what the service answers now, not what it answered before.
    void Start(const ProductKey& key, bool asked) override;
    // Stops following the download (the controller's shutdown).
    void Stop();
    // Whether the download is being followed.
    bool IsFollowing() const;
    // Whether the "Upgrade Latest Firmware" button is about to be put back.
    bool IsButtonResetPending() const;

private:
    enum TimerId : int
    {
        ProgressTimer = 0,
        ButtonResetTimer = 1,
    };

    void timerCallback(int timerId) override;
    void UpdateProgress();

    ILatestFirmwareHost& m_host;
    ParameterSet& m_parameters;
    IUnitReports& m_reports;
    IFirmwareCatalogueRequest& m_catalogue;
};

} // namespace Tarvel::Baltaro
