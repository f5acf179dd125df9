/*
 * Makes short-lived certificates with OpenSSL and runs a Poco HTTP or HTTPS server on the loopback
 * address. MakeAuthority returns a self-signed authority as PEM text, MakeLeaf reads it back to
 * sign a server certificate, and LocalServer serves with that leaf, or plain HTTP when given none.
 * Requests pass through Factory and FunctionHandler to the one handler kept in the server's Impl,
 * possibly on several threads at once. ServeResource and TrickleHead are building blocks for such
 * handlers, and a process-wide counter tells TrickleHead that a server is closing.
 */
#include "LocalHttpsServer.h"

#include "WaitUntil.h"

#include <Poco/Crypto/EVPPKey.h>
#include <Poco/Crypto/X509Certificate.h>
#include <Poco/Exception.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequestImpl.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/SecureServerSocket.h>
#include <Poco/Net/ServerSocket.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace TestHttps
{

namespace
{

// With these deleters the OpenSSL objects are freed even when Check throws halfway through.
struct KeyDeleter
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter
{
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct BioDeleter
{
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Certificate = std::unique_ptr<X509, CertificateDeleter>;
using Bio = std::unique_ptr<BIO, BioDeleter>;

void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificate: ") + what);
}

// BIO_get_mem_data only lends a pointer into the BIO's own buffer, so the text is copied out
// before the BIO is freed.
std::string BioText(BIO* bio)
{
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(length));
}

std::string ToPem(X509* certificate)
{
    Bio bio(BIO_new(BIO_s_mem()));
    Check(PEM_write_bio_X509(bio.get(), certificate) == 1, "write certificate");
    return BioText(bio.get());
}

std::string ToPem(EVP_PKEY* key)
{
    Bio bio(BIO_new(BIO_s_mem()));
    // No cipher and no passphrase: the key is written unencrypted, so it can be read back without
    // a password callback.
    Check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "write key");
    return BioText(bio.get());
}

Certificate ReadCertificate(const std::string& pem)
{
    // The BIO reads the string's bytes in place without copying them, so pem must outlive it; it
    // does, as both end with this call.
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    Certificate certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    Check(certificate != nullptr, "read certificate");
    return certificate;
}

Key ReadKey(const std::string& pem)
{
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    Key key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    Check(key != nullptr, "read key");
    return key;
}

// The value is in OpenSSL's configuration syntax, such as "critical,CA:TRUE". The issuer is the
// authority's certificate, or the certificate itself when it is self-signed; "keyid" takes the key
// identifier from it.
void AddExtension(X509* certificate, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    Check(extension != nullptr, "extension");
    // Adds a copy at the end (-1), so the original still has to be freed here.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// Returns an unsigned certificate without an issuer; the callers add issuer and extensions and
// sign last. The two times are seconds from now, negative for the past.
Certificate NewCertificate(EVP_PKEY* key, const std::string& commonName, long notBefore, long notAfter)
{
    // Atomic, so certificates made on different threads still get different serial numbers.
    static std::atomic<long> serial{1000};
    Certificate certificate(X509_new());
    // The field counts from zero: 2 means version 3, the one that allows extensions.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial++);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), notBefore);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), notAfter);
    X509_set_pubkey(certificate.get(), key);
    // This points into the certificate, so the entry added below changes the certificate itself
    // and nothing needs to be freed.
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                               -1, 0);
    return certificate;
}

// Made anew for each request. It holds only a reference, so the handler function must outlive the
// server's threads.
class FunctionHandler : public Poco::Net::HTTPRequestHandler
{
public:
    explicit FunctionHandler(const Handler& handler)
        : mHandler(handler)
    {
    }
    void handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) override
    {
        mHandler(request, response);
    }

private:
    const Handler& mHandler;
};

class Factory : public Poco::Net::HTTPRequestHandlerFactory
{
public:
    explicit Factory(const Handler& handler)
        : mHandler(handler)
    {
    }
    Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override
    {
        // Poco takes ownership and deletes the handler after the request.
        return new FunctionHandler(mHandler);
    }

private:
    const Handler& mHandler;
};

} // namespace

Credentials MakeAuthority(const std::string& commonName)
{
    Key key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "key");
    // Valid from one day ago to a year ahead, so a small clock difference does not make it not yet
    // valid.
    Certificate certificate = NewCertificate(key.get(), commonName, -86400, 86400L * 365);
    // Issuer and subject are the same name, as a self-signed root requires. The subject is already
    // set by NewCertificate.
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(certificate.get()));
    AddExtension(certificate.get(), certificate.get(), NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(certificate.get(), certificate.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // The "keyid" extension of each leaf is taken from this identifier.
    AddExtension(certificate.get(), certificate.get(), NID_subject_key_identifier, "hash");
    // Signed last, because the signature covers everything set above. X509_sign returns the
    // signature's size, hence the test for more than zero.
    Check(X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0, "sign");
    return Credentials{ToPem(certificate.get()), ToPem(key.get())};
}

Credentials MakeLeaf(const Credentials& authority, const std::string& commonName,
                     const std::vector<std::string>& dnsNames, long notBeforeSeconds, long notAfterSeconds)
{
    const Certificate issuer = ReadCertificate(authority.certificatePem);
    const Key issuerKey = ReadKey(authority.keyPem);
    Key key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "key");
    Certificate certificate = NewCertificate(key.get(), commonName, notBeforeSeconds, notAfterSeconds);
    // Must equal the authority's subject, or a client could not link the leaf to its authority.
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(issuer.get()));
    AddExtension(certificate.get(), issuer.get(), NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(certificate.get(), issuer.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
    AddExtension(certificate.get(), issuer.get(), NID_ext_key_usage, "serverAuth");
    AddExtension(certificate.get(), issuer.get(), NID_authority_key_identifier, "keyid");
    std::string names;
    // The names {"a", "b"} become "DNS:a,DNS:b". With no names the extension is left out.
    for (const auto& dns : dnsNames)
        names += (names.empty() ? "DNS:" : ",DNS:") + dns;
    if (!names.empty())
        AddExtension(certificate.get(), issuer.get(), NID_subject_alt_name, names);
    // Signed with the authority's key, while the credentials returned carry the leaf's own key.
    Check(X509_sign(certificate.get(), issuerKey.get(), EVP_sha256()) > 0, "sign");
    return Credentials{ToPem(certificate.get()), ToPem(key.get())};
}

// Members are destroyed in reverse order: the server goes before the handler to which its factory
// refers.
struct LocalServer::Impl
{
    Handler handler;
    bool secure = false;
    std::unique_ptr<Poco::Net::HTTPServer> server;
    uint16_t port = 0;
};

LocalServer::LocalServer(const Credentials* leaf, Handler handler)
    : mImpl(std::make_unique<Impl>())
{
    // Moved into Impl before the server exists, since the factory keeps a reference; one to the
    // parameter would dangle once the constructor returns.
    mImpl->handler = std::move(handler);
    mImpl->secure = leaf != nullptr;
    // Port 0 lets the system choose a free port, so servers can run side by side. The number is
    // known only after binding and is read back below.
    const Poco::Net::SocketAddress address("127.0.0.1", 0);
    Poco::Net::ServerSocket socket;
    if (leaf != nullptr)
    {
        Poco::Net::Context::Params params;
        // For a server this means that no certificate is asked of the client.
        params.verificationMode = Poco::Net::Context::VERIFY_NONE;
        params.loadDefaultCAs = false;
        params.cipherList = "DEFAULT";
        Poco::Net::Context::Ptr context = new Poco::Net::Context(Poco::Net::Context::TLS_SERVER_USE, params);
        std::istringstream certificate(leaf->certificatePem);
        context->useCertificate(Poco::Crypto::X509Certificate(certificate));
        std::istringstream key(leaf->keyPem);
        context->usePrivateKey(Poco::Crypto::EVPPKey(nullptr, &key));
        socket = Poco::Net::SecureServerSocket(address, 64, context);
    }
    else
    {
        socket = Poco::Net::ServerSocket(address, 64);
    }
    mImpl->port = socket.address().port();
    Poco::Net::HTTPServerParams::Ptr params = new Poco::Net::HTTPServerParams;
    params->setMaxThreads(4);
    params->setKeepAlive(true);
    params->setMaxKeepAliveRequests(1000); // 0, Poco's default, closes after every answer
    // The server takes ownership of the factory.
    mImpl->server = std::make_unique<Poco::Net::HTTPServer>(new Factory(mImpl->handler), socket, params);
    mImpl->server->start();
}

namespace
{
// Servers of this process being closed: a head being trickled ends at once.
std::atomic<int> serversClosing{0};
// Guards the change of the counter, so a waiter cannot miss it between its check and its wait. A
// counter rather than a flag lets several servers close at once; meanwhile, trickled heads of
// other servers end too.
std::mutex closingLock;
std::condition_variable closingChanged;
} // namespace

LocalServer::~LocalServer()
{
    // The handlers end on their own threads before the connections go: closing a connection
    // from here while its handler still writes to it would race inside the TLS library, and a
    // handler left running past the process's end would use its statics.
    {
        const std::lock_guard<std::mutex> lock(closingLock);
        ++serversClosing;
    }
    closingChanged.notify_all();
    // Stops accepting new connections but leaves the current ones to finish, which the wait below
    // allows for up to 20 seconds. stopAll then aborts what is left.
    mImpl->server->stop();
    TestSupport::WaitUntil([this] { return mImpl->server->currentConnections() == 0; }, std::chrono::seconds(20));
    mImpl->server->stopAll(true);
    // Lowered only after the connections are dealt with, so a head still being trickled keeps
    // seeing the signal.
    --serversClosing;
}

uint16_t LocalServer::Port() const
{
    return mImpl->port;
}

std::string LocalServer::BaseUrl(const std::string& host) const
{
    return std::string(mImpl->secure ? "https://" : "http://") + host + ":" + std::to_string(mImpl->port);
}

// Answers with the whole body, or from the start of a requested range to the end. For ten bytes
// and "bytes=4-" it sends status 206, "bytes 4-9/10" and six bytes.
void ServeResource(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response,
                   const std::string& body)
{
    size_t start = 0;
    const std::string range = request.get("Range", "");
    if (range.rfind("bytes=", 0) == 0)
    {
        // stoul stops at the dash, so only the start of the range counts.
        start = std::stoul(range.substr(6));
        // A start equal to the size is already past the last byte, so a client that has the whole
        // body gets 416 with the total size.
        if (start >= body.size())
        {
            response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_REQUESTED_RANGE_NOT_SATISFIABLE);
            response.set("Content-Range", "bytes */" + std::to_string(body.size()));
            response.setContentLength(0);
            response.send();
            return;
        }
        response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_PARTIAL_CONTENT);
        response.set("Content-Range", "bytes " + std::to_string(start) + "-" + std::to_string(body.size() - 1) + "/" +
                                          std::to_string(body.size()));
    }
    response.setContentLength64(static_cast<Poco::Int64>(body.size() - start));
    response.send().write(body.data() + start, static_cast<std::streamsize>(body.size() - start));
}

void TrickleHead(Poco::Net::HTTPServerRequest& request, std::chrono::milliseconds interval, size_t bytes)
{
    // The client hangs up between two bytes: the test process must not die of the next send.
    std::signal(SIGPIPE, SIG_IGN);
    // Goes past the response object to the raw socket, because Poco would send the head in one
    // piece.
    Poco::Net::StreamSocket& socket = dynamic_cast<Poco::Net::HTTPServerRequestImpl&>(request).socket();
    // The header line is left without its line end, so the client keeps waiting for the rest of
    // the head.
    const std::string start = "HTTP/1.1 200 OK\r\nX-Slow: ";
    socket.sendBytes(start.data(), static_cast<int>(start.size()));
    for (size_t sent = 0; sent < bytes; ++sent)
    {
        // The peer's pace: a byte each interval, until its server closes.
        std::unique_lock<std::mutex> lock(closingLock);
        // Serves as pause and stop signal in one: false means the interval passed and a byte is
        // due, true means a server is closing.
        if (closingChanged.wait_for(lock, interval, [] { return serversClosing.load() != 0; }))
            break;
        // Released before sending, since a send that blocks would otherwise keep a closing server
        // from taking the lock.
        lock.unlock();
        if (socket.sendBytes("a", 1) != 1)
            break;
    }
    // Whatever Poco would add after this is no answer either.
    throw Poco::IOException("the head was trickled");
}

} // namespace TestHttps
