#pragma once

#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A local HTTP(S) server on 127.0.0.1 with a certificate authority and leaf certificates
// made at run time (never stored), for the update client's tests and benchmark.
namespace TestHttps
{

struct Credentials
{
    std::string certificatePem;
    std::string keyPem;
};

// A self-signed certificate authority.
Credentials MakeAuthority(const std::string& commonName);
// A server certificate signed by the authority, for the DNS names given, valid from
// now + notBeforeSeconds to now + notAfterSeconds.
Credentials MakeLeaf(const Credentials& authority, const std::string& commonName,
                     const std::vector<std::string>& dnsNames, long notBeforeSeconds = -3600,
                     long notAfterSeconds = 86400);

using Handler = std::function<void(Poco::Net::HTTPServerRequest&, Poco::Net::HTTPServerResponse&)>;

class LocalServer
{
public:
    // leaf null: plain HTTP.
    LocalServer(const Credentials* leaf, Handler handler);
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    uint16_t Port() const;
    // "https://localhost:<port>" (or http for a plain server).
    std::string BaseUrl(const std::string& host = "localhost") const;

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

// Answers a GET of body, honouring "Range: bytes=N-" (206, or 416 past the end).
void ServeResource(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response,
                   const std::string& body);

// Answers "HTTP/1.1 200 OK" and then one byte of a header every interval, bytes of them, the
// head never ending: a service that keeps a client waiting without ever going silent for
// long. Ends (throwing) when the client hangs up or all bytes are sent.
void TrickleHead(Poco::Net::HTTPServerRequest& request, std::chrono::milliseconds interval, size_t bytes);

} // namespace TestHttps
