#pragma once

#include <map>
#include <memory>
#include <string>
#include <thread>

#include "Controller/App/FirmwareCheckLoop.h"
#include "Controller/App/LatestFirmwareDownload.h"
#include "Controller/App/MessageThreadCalls.h"
#include "Controller/Interfaces/ITarvelDialog.h"
#include "Controller/Interfaces/IUpdateManager.h"

namespace Tarvel::Baltaro
{

class IBaltaroView;

// What the software check asks of the controller itself: the program's names (a derived
// controller's own), the window and its dialogs.
class ISoftwareUpdateHost
{
public:
    virtual ~ISoftwareUpdateHost() = default;
    // The program's short name in the catalogue's request (check thread).
    virtual std::string GetAppShortName() = 0;
    // The program's name in the offer of a newer one (message thread).
    virtual std::string GetAppDisplayName() = 0;
    // The window, null without one (message thread).
    virtual IBaltaroView* GetView() const = 0;
    // A dialog over the window; null when none can be shown (message thread).
    virtual std::unique_ptr<ITarvelDialog> MakeDialog(const std::string& title, int width, int height) = 0;
};

// The program against the update service: the service's address and request headers, as the
// user's update settings and markers give them, its update manager (made on its first use, on
// the check thread: the update module is loaded only once the message thread is through the
// start), and the check thread, which asks the service for the latest program, offers a newer
// one in a dialog (installed only when the catalogue gives its checksum) and otherwise runs the
// firmware check loop until the stop. It is also the update service of the check against the
// catalogue (IUpdateService) and what the latest firmware's download asks of the update service
// (ILatestFirmwareHost).
//
// Threads: SetUp, UseService, Start, Join and the offer on the message thread; Check on the
// check thread; CancelRequests and the service's getters on any thread (the service is set
// before the check thread starts and stays until the controller goes).
class SoftwareUpdateCheck final : public ILatestFirmwareHost
{
public:
    // Handed the message-thread calls the offer is posted by (and which the update module's
    // load waits on) and the firmware check loop the check thread runs afterwards.
    SoftwareUpdateCheck(ISoftwareUpdateHost& host, IMessageThreadCalls& calls, IFirmwareCheckRun& firmwareCheck);
    // Joins the check thread (the controller's Shutdown has done so already).
    ~SoftwareUpdateCheck() override;
    SoftwareUpdateCheck(const SoftwareUpdateCheck&) = delete;
    SoftwareUpdateCheck& operator=(const SoftwareUpdateCheck&) = delete;

    // The update service's address as the user's update settings give it (the alternative
    // servers with their markers); empty when none is set.
    static std::string GetUpdateServerAddress();
    // The custom request header of the user's settings, with the first or second marker only.
    static std::map<std::string, std::string> GetUpdateRequestHeaders();

    // The controller's Init: the service's address from the settings (logged), its update
    // manager, made where it is first needed (the check thread, with an update server) once the
    // message thread is through the start, and its request headers. Before Start.
    void SetUp();
    // The update service itself, in place of SetUp's; before Start.
    void UseService(std::unique_ptr<IUpdateManager> manager, std::string server);

    // Starts the check thread: Check, then (unless a newer program was offered) the firmware
    // check loop. skip: no software check is made. Once.
    void Start(bool skip);
    // The check thread's work, on the calling thread.
    void Check(bool skip);
    // Whether the check thread was started and is not joined yet.
    bool Started() const { return m_thread.joinable(); }
    // The request to the service under way, and any it would make, end now (the quit waits
    // for no service, however slowly it answers).
    void CancelRequests();
    // Joins the check thread, which ends once the firmware loop has been told to stop.
    void Join();

    // IUpdateService: the update manager (none before SetUp) and its address; ILatestFirmwareHost:
    // the view too.
    IUpdateManager* GetUpdateManager() override { return m_manager.get(); }
    const std::string& GetUpdateServer() const override { return m_server; }
    IBaltaroView* GetFirmwareView() const override { return m_host.GetView(); }

private:
    void ShowSoftwareUpdateDialog(const std::string& programPath);

    ISoftwareUpdateHost& m_host;
    IMessageThreadCalls& m_calls;
    IFirmwareCheckRun& m_firmwareCheck;
    std::unique_ptr<IUpdateManager> m_manager;
    std::string m_server;
    // Written by the check thread before the offer is posted, read by the offer.
    std::unique_ptr<LatestVersionInfo> m_latest;
    std::thread m_thread;
};

} // namespace Tarvel::Baltaro
