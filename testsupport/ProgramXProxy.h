// A display of the test's own in front of the X server of $DISPLAY, to take a program's display
// away at a chosen point of its start rather than wherever the program happens to be. Its
// clients are forwarded to the server both ways. Once told to, it holds the first client that
// then asks for a window that shows (CreateWindow of class InputOutput: a toolkit's hidden
// message window is InputOnly): from that request on the server's answers no longer reach that
// client, whose next round trip then waits. Cut ends every connection as a server that went
// away does. No X headers.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ProgramSupport
{

class XProxy
{
public:
    // Takes a display number no X server uses (its lock file, and the abstract socket Xlib
    // tries first) and listens there; Open says whether it could.
    XProxy();
    ~XProxy();
    XProxy(const XProxy&) = delete;
    XProxy& operator=(const XProxy&) = delete;

    bool Open() const { return listener >= 0; }
    // ":<number>", for the program's DISPLAY.
    const std::string& Name() const { return name; }
    // From now on, the next window that shows asked for holds the client that asked.
    void HoldAtNextShownWindow() { armed = true; }
    // Whether a client was held.
    bool Holding() const { return holding; }
    // Ends every connection on both sides and takes no new one: the clients meet a lost display.
    void Cut();

private:
    struct Connection;
    void Accept();
    void FromClient(Connection& connection);
    void FromServer(Connection& connection);

    std::string name;
    std::string lockFile;
    std::string server; // the socket of the X server forwarded to
    int listener = -1;
    int wake = -1; // readable once the proxy is cut
    std::atomic<bool> armed{false};
    std::atomic<bool> holding{false};
    std::atomic<bool> cut{false};
    std::mutex mutex; // connections, and the sockets' shutdown against their making
    std::vector<std::unique_ptr<Connection>> connections;
    std::thread acceptor;
};

} // namespace ProgramSupport
