// Reads arbitrary bytes as a frame sent to the simulator daemon, and answers it as the daemon
// does, against a driver with the default scenario.
#include "Protocol.h"
#include "Server.h"

#include <cstdint>

namespace
{

// Calls that would make the driver sleep (latencies) are read but not run.
bool Sleeps(const qcsim::daemon::Request& request)
{
    using qcsim::daemon::Call;
    switch (request.call)
    {
    case Call::SetLatency:
    case Call::Reset:
    case Call::AddDevice:
        return true;
    case Call::AddFault:
        return request.U(5) != 0;
    case Call::GetFirmwareImage:
        return request.U(1) > (1u << 20);
    default:
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static qcsim::VirtualDriver driver;
    static qcsim::daemon::Server server(driver, qcsim::DefaultScenario(), 0);
    static auto session = server.NewSession();
    try
    {
        const qcsim::daemon::Request request = qcsim::daemon::ReadRequest(data, size);
        if (!Sleeps(request))
            server.Answer(request, *session);
    }
    catch (const qcsim::daemon::FrameError&)
    {
    }
    return 0;
}
