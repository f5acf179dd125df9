#pragma once

#include <Poco/Crypto/OpenSSLInitializer.h>
#include <Poco/Net/InvalidCertificateHandler.h>
#include <Poco/Net/PrivateKeyPassphraseHandler.h>

#include <string>

// The process-wide TLS client context of the update client: peers verified strictly with
// their host name, TLS 1.2 or newer, OpenSSL's default ciphers, the system's trust store
// plus authorities added from memory. Nothing is ever written to disk for it.
namespace Poco::Tarvel
{

// Answers an empty passphrase: the client has no key of its own.
class MyEmptyPassphraseHandler : public Poco::Net::PrivateKeyPassphraseHandler
{
public:
    explicit MyEmptyPassphraseHandler(bool onServerSide);
    ~MyEmptyPassphraseHandler() override;
    void onPrivateKeyRequested(const void* sender, std::string& privateKey) override;
};

// Logs the certificate that failed verification and rejects it. Runs inside OpenSSL's
// verification callback on the thread of the handshake: it never throws.
class MyRejectCertificateHandler : public Poco::Net::InvalidCertificateHandler
{
public:
    explicit MyRejectCertificateHandler(bool handleErrorsOnServerSide);
    ~MyRejectCertificateHandler() override;
    void onInvalidCertificate(const void* sender, Poco::Net::VerificationErrorArgs& errorCert) override;
};

// Base of every update manager: initialises OpenSSL for as long as it lives. The client context
// is installed once per process by the first HTTPS client (EnsureClientContext), whichever
// thread makes it.
class SSLContextInitializer : public Poco::Crypto::OpenSSLInitializer
{
public:
    SSLContextInitializer();
    virtual ~SSLContextInitializer();
};

// Installs the client context and the handlers when that has not happened yet.
void EnsureClientContext();
// Whether the set-up succeeded; without it no HTTPS session may be made (Poco would make up
// a lax context of its own).
bool ClientContextInstalled();

// Trusts one more certificate authority (PEM text), in memory only. Throws
// Poco::Exception when the text holds no certificate.
void AddTrustedAuthority(const std::string& pem);

// A certificate time of the given ASN.1 type (V_ASN1_UTCTIME or V_ASN1_GENERALIZEDTIME) as
// "%w, %d %b %Y %H:%M:%S %Z"; throws Poco::NotImplementedException "Unsupported date/time
// format in <field>" for another type and Poco::SyntaxException for an unreadable text.
std::string FormatCertificateTime(int asn1Type, const std::string& text, const std::string& field);

} // namespace Poco::Tarvel
