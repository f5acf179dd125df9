/*
 * Builds the process's TLS client context on first demand and answers for its state afterwards.
 * EnsureClientContext runs SetUp under a once flag; SetUp creates the handlers, fills the trust
 * store, hands the context to Poco's SSLManager and sets g_installed last. AddTrustedAuthority
 * goes through the same door before it extends that shared context. During a handshake, a
 * certificate that fails verification reaches MyRejectCertificateHandler, which logs what it can
 * and refuses it.
 */
#include "SSLContextInitializer.h"

#include "CLog.h"

#include <Poco/Crypto/X509Certificate.h>
#include <Poco/DateTime.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/DateTimeParser.h>
#include <Poco/Exception.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/PrivateKeyFactory.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/Timezone.h>

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <string>

#include <sys/stat.h>

namespace Poco::Tarvel
{

namespace
{

constexpr const char* kFactoryName = "MyEmptyPassphraseHandler";

// Set at the end of SetUp, so it stays false when any earlier step throws. Atomic because
// ClientContextInstalled may read it from a thread that did not go through the once flag.
std::atomic<bool> g_installed{false};

std::once_flag& SetUpOnce()
{
    static std::once_flag once;
    return once;
}

std::string AsnTimeText(const ASN1_TIME* time, int& type)
{
    // A missing time is reported as type -1, which FormatCertificateTime refuses with an
    // exception; the reject handler then logs the certificate without its details.
    type = time != nullptr ? ASN1_STRING_type(time) : -1;
    if (time == nullptr)
        return std::string();
    // The length is passed explicitly because ASN.1 string data need not end in a zero byte.
    return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(time)),
                       static_cast<size_t>(ASN1_STRING_length(time)));
}

// The authorities OpenSSL's defaults trust (the file SSL_CERT_FILE names, or the system's; the
// folders of SSL_CERT_DIR, or the system's), the file read only when it is a regular file: a
// FIFO there would hold OpenSSL's open for good, a link to /dev/zero its read. Any other file
// there is said and trusts nothing (never the system's authorities in its place).
void LoadDefaultAuthorities(SSL_CTX* context)
{
    X509_STORE* store = SSL_CTX_get_cert_store(context);
    const char* fileSet = std::getenv(X509_get_default_cert_file_env());
    // A variable that is set but empty gives an empty name, for which stat fails: no file is read,
    // and the system's is not used instead.
    const std::string file = fileSet != nullptr ? fileSet : X509_get_default_cert_file();
    struct stat info
    {
    };
    // stat follows links, so a link is judged by its target: one to a regular file is accepted,
    // one to a device is not. A file that does not exist is passed over without a message.
    if (::stat(file.c_str(), &info) == 0)
    {
        if (!S_ISREG(info.st_mode))
            TLOG("init", CLog::Error, "The certificate file " << file << " is not a regular file: it is not read");
        else if (X509_LOOKUP* lookup = X509_STORE_add_lookup(store, X509_LOOKUP_file()))
            X509_LOOKUP_load_file(lookup, file.c_str(), X509_FILETYPE_PEM);
    }
    const char* folderSet = std::getenv(X509_get_default_cert_dir_env());
    // The hash-directory lookup opens files in these folders by subject hash when a chain needs
    // them, so nothing is read from them here. The store owns the lookup objects, so they are not
    // freed in this function.
    if (X509_LOOKUP* lookup = X509_STORE_add_lookup(store, X509_LOOKUP_hash_dir()))
        X509_LOOKUP_add_dir(lookup, folderSet != nullptr ? folderSet : X509_get_default_cert_dir(), X509_FILETYPE_PEM);
    // As with OpenSSL's own defaults, a file or folder that cannot be read is no error.
    ERR_clear_error();
}

void SetUp()
{
    TLOG("init", CLog::Debug, "Setting up the update client's TLS context");
    auto& manager = Poco::Net::SSLManager::instance();
    // false attaches both handlers to the client side of SSLManager, whose events they receive.
    Poco::SharedPtr<Poco::Net::PrivateKeyPassphraseHandler> passphrase = new MyEmptyPassphraseHandler(false);
    Poco::SharedPtr<Poco::Net::InvalidCertificateHandler> rejecter = new MyRejectCertificateHandler(false);

    Poco::Net::Context::Params params;
    params.verificationMode = Poco::Net::Context::VERIFY_STRICT;
    params.verificationDepth = 9;
    // Poco must not load the defaults itself, since LoadDefaultAuthorities has to check the file's
    // type before it is opened.
    params.loadDefaultCAs = false;
    params.cipherList = "DEFAULT";
    Poco::Net::Context::Ptr context = new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, params);
    LoadDefaultAuthorities(context->sslContext());
    context->requireMinimumProtocol(Poco::Net::Context::PROTO_TLSV1_2);
    // The context is handed over after its authorities and minimum protocol are set, so no session
    // can start from a half-configured one.
    manager.initializeClient(passphrase, rejecter, context);
    // The factory manager takes ownership of the factory, hence the plain new.
    manager.privateKeyFactoryMgr().setFactory(kFactoryName,
                                              new Poco::Net::PrivateKeyFactoryImpl<MyEmptyPassphraseHandler>());
    g_installed = true;
    TLOG("init", CLog::Info, "The update client's TLS context is installed");
}

} // namespace

MyEmptyPassphraseHandler::MyEmptyPassphraseHandler(bool onServerSide)
    : Poco::Net::PrivateKeyPassphraseHandler(onServerSide)
{
}

MyEmptyPassphraseHandler::~MyEmptyPassphraseHandler() = default;

void MyEmptyPassphraseHandler::onPrivateKeyRequested(const void*, std::string& privateKey)
{
    // Despite its name, the parameter carries the passphrase back to Poco; clearing it gives the
    // empty answer.
    privateKey.clear();
}

MyRejectCertificateHandler::MyRejectCertificateHandler(bool handleErrorsOnServerSide)
    : Poco::Net::InvalidCertificateHandler(handleErrorsOnServerSide)
{
}

MyRejectCertificateHandler::~MyRejectCertificateHandler() = default;

std::string FormatCertificateTime(int asn1Type, const std::string& text, const std::string& field)
{
    const char* format = nullptr;
    // The two types differ in the year: UTCTime starts with two digits, GeneralizedTime with four.
    // The wrong format would shift every field after it.
    if (asn1Type == V_ASN1_UTCTIME)
        format = "%y%m%d%H%M%S";
    else if (asn1Type == V_ASN1_GENERALIZEDTIME)
        format = "%Y%m%d%H%M%S";
    else
        throw Poco::NotImplementedException("Unsupported date/time format in " + field);
    int timeZone = 0;
    const Poco::DateTime time = Poco::DateTimeParser::parse(format, text, timeZone);
    return Poco::DateTimeFormatter::format(time, "%w, %d %b %Y %H:%M:%S %Z");
}

void MyRejectCertificateHandler::onInvalidCertificate(const void*, Poco::Net::VerificationErrorArgs& errorCert)
{
    // An exception must not unwind through OpenSSL's callback: whatever happens, log and reject.
    try
    {
        const Poco::Crypto::X509Certificate& certificate = errorCert.certificate();
        int notBeforeType = 0;
        int notAfterType = 0;
        const std::string notBefore = AsnTimeText(X509_get0_notBefore(certificate.certificate()), notBeforeType);
        const std::string notAfter = AsnTimeText(X509_get0_notAfter(certificate.certificate()), notAfterType);
        const std::string notBeforeText = FormatCertificateTime(notBeforeType, notBefore, "notBefore");
        const std::string notAfterText = FormatCertificateTime(notAfterType, notAfter, "notAfter");
        // The current time is logged in the same format as the validity limits, so a wrong local
        // clock can be told from an expired certificate.
        const std::string now = Poco::DateTimeFormatter::format(Poco::DateTime(), "%w, %d %b %Y %H:%M:%S %Z");
        TLOG("web", CLog::Error,
             "Server certificate rejected: "
                 << errorCert.errorMessage() << "; error number: " << errorCert.errorNumber()
                 << "; depth: " << errorCert.errorDepth() << "; issuer: " << certificate.issuerName()
                 << "; subject: " << certificate.subjectName() << "; common name: " << certificate.commonName()
                 << "; notAfter: " << notAfterText << "; notBefore: " << notBeforeText << "; now: " << now);
    }
    catch (const Poco::Exception& e)
    {
        // Poco::Exception derives from std::exception, so it has to be caught first for
        // displayText to be used.
        TLOG("web", CLog::Error,
             "Server certificate rejected: " << errorCert.errorMessage() << "; its details: " << e.displayText());
    }
    catch (const std::exception& e)
    {
        TLOG("web", CLog::Error,
             "Server certificate rejected: " << errorCert.errorMessage() << "; its details: " << e.what());
    }
    catch (...)
    {
        TLOG("web", CLog::Error, "Server certificate rejected: " << errorCert.errorMessage());
    }
    // Placed after the handlers so that every path reaches it; false lets the verification error
    // stand and the handshake fail.
    errorCert.setIgnoreError(false);
}

// The client context (and the system's certificate store it reads) waits for the first HTTPS
// client: the console makes its update manager as it starts, long before an update check.
SSLContextInitializer::SSLContextInitializer() = default;

SSLContextInitializer::~SSLContextInitializer() = default;

void EnsureClientContext()
{
    // A Poco::Exception is caught inside the lambda, so the once flag counts the attempt as done:
    // a failed set-up is logged once, not retried, and seen through ClientContextInstalled. Any
    // other exception leaves the flag unset and reaches the caller, and the next call tries again.
    std::call_once(SetUpOnce(), [] {
        try
        {
            SetUp();
        }
        catch (const Poco::Exception& e)
        {
            TLOG("init", CLog::Error, "The update client's TLS context cannot be made: " << e.displayText());
        }
    });
}

bool ClientContextInstalled()
{
    return g_installed.load();
}

void AddTrustedAuthority(const std::string& pem)
{
    // Set-up comes first because defaultClientContext would otherwise create a context of Poco's
    // own, and a later SetUp would replace it together with the authority added here.
    EnsureClientContext();
    std::istringstream in(pem);
    // Parsing throws on bad text before the shared context is touched.
    const Poco::Crypto::X509Certificate certificate(in);
    Poco::Net::SSLManager::instance().defaultClientContext()->addCertificateAuthority(certificate);
}

} // namespace Poco::Tarvel
