// Certificates of the local test servers, made once per test run; the authority is trusted
// through the in-memory call, as the programs would add theirs.
#pragma once

#include "LocalHttpsServer.h"
#include "SSLContextInitializer.h"

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>

#include <atomic>
#include <string>
#include <thread>

namespace UpdateTest
{

struct Pki
{
    TestHttps::Credentials authority;
    TestHttps::Credentials localhost;
    TestHttps::Credentials expired;
    TestHttps::Credentials wrongHost;
    TestHttps::Credentials untrusted;

    static const Pki& Get()
    {
        static const Pki pki = [] {
            Pki made;
            made.authority = TestHttps::MakeAuthority("Update Test Authority");
            made.localhost = TestHttps::MakeLeaf(made.authority, "localhost", {"localhost"});
            made.expired = TestHttps::MakeLeaf(made.authority, "localhost", {"localhost"}, -2 * 86400, -86400);
            made.wrongHost = TestHttps::MakeLeaf(made.authority, "other.example", {"other.example"});
            const TestHttps::Credentials stranger = TestHttps::MakeAuthority("Stranger Authority");
            made.untrusted = TestHttps::MakeLeaf(stranger, "localhost", {"localhost"});
            Poco::Tarvel::AddTrustedAuthority(made.authority.certificatePem);
            return made;
        }();
        return pki;
    }
};

// A plain HTTP server on 127.0.0.1 that answers every request with the same bytes and
// closes: for answers a well-behaved server library would refuse to write.
class RawServer
{
public:
    explicit RawServer(std::string answer)
        : mAnswer(std::move(answer))
        , mSocket(Poco::Net::SocketAddress("127.0.0.1", 0))
    {
        mThread = std::thread([this] { Run(); });
    }
    ~RawServer()
    {
        // The thread polls the socket: it stops within one poll, and only then is the socket closed.
        mStop = true;
        mThread.join();
    }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(mSocket.address().port()); }
    uint16_t Port() const { return mSocket.address().port(); }

private:
    void Run()
    {
        while (!mStop)
        {
            try
            {
                if (!mSocket.poll(Poco::Timespan(0, 50000), Poco::Net::Socket::SELECT_READ))
                    continue;
                Poco::Net::StreamSocket client = mSocket.acceptConnection();
                std::string head;
                char c = 0;
                while (head.find("\r\n\r\n") == std::string::npos && client.receiveBytes(&c, 1) == 1)
                    head.push_back(c);
                for (size_t sent = 0; sent < mAnswer.size();)
                {
                    const int n = client.sendBytes(mAnswer.data() + sent, static_cast<int>(mAnswer.size() - sent));
                    if (n <= 0)
                        break;
                    sent += static_cast<size_t>(n);
                }
                client.shutdownSend();
                client.close();
            }
            catch (...)
            {
                // A client that hung up early: serve the next one.
            }
        }
    }

    std::string mAnswer;
    Poco::Net::ServerSocket mSocket;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

} // namespace UpdateTest
