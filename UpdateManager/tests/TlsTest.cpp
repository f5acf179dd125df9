/*
 * Checks the TLS set-up of the update client: one strict default context per process, certificate
 * dates turned into readable text, and a handler that logs and refuses bad certificates. The
 * context is held by Poco's SSLManager singleton, so it outlives the clients that installed it and
 * the handler test uses it as well.
 */
#include "HttpClient.h"
#include "SSLContextInitializer.h"
#include "UpdateManager.h"

#include "TestPki.h"
#include "UpdateTestSupport.h"

#include <Poco/Net/X509Certificate.h>
#include <Poco/Exception.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/Net/VerificationErrorArgs.h>

#include <openssl/asn1.h>

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

namespace
{

using namespace Tarvel::UpdateManager;

TEST(TlsContext, InstalledOnceByTheFirstClientWhicheverThreadMakesIt)
{
    // Update managers alone (the console makes one as it starts) leave the set-up to the first
    // HTTPS client; two made at once on two threads install one context.
    std::vector<std::unique_ptr<UpdateManager>> managers(2);
    // Sized before the thread starts, and each thread fills only its own element, so the vectors
    // need no lock.
    std::vector<std::unique_ptr<HttpClient>> clients(2);
    std::thread other([&] {
        managers[0] = std::make_unique<UpdateManager>("", "https://x", "", std::map<std::string, std::string>{});
        clients[0] = std::make_unique<HttpClient>();
    });
    managers[1] = std::make_unique<UpdateManager>("", "https://x", "", std::map<std::string, std::string>{});
    clients[1] = std::make_unique<HttpClient>();
    // Joined before the checks, so both clients are complete and an unfinished set-up cannot be
    // mistaken for a missing one.
    other.join();
    ASSERT_TRUE(Poco::Tarvel::ClientContextInstalled());
    Poco::Net::Context::Ptr context = Poco::Net::SSLManager::instance().defaultClientContext();
    EXPECT_EQ(context->verificationMode(), Poco::Net::Context::VERIFY_STRICT);
    EXPECT_TRUE(context->extendedCertificateVerificationEnabled());

    UpdateManager third("", "https://x", "", {});
    // The same pointer shows that a later manager did not replace the context.
    EXPECT_EQ(Poco::Net::SSLManager::instance().defaultClientContext().get(), context.get());
    EXPECT_THROW(Poco::Tarvel::AddTrustedAuthority("no certificate"), Poco::Exception);
}

TEST(TlsContext, CertificateTimes)
{
    // UTCTime has a two-digit year: "20" is read as 2020, followed by 01-02 and 03:04:05.
    EXPECT_EQ(Poco::Tarvel::FormatCertificateTime(V_ASN1_UTCTIME, "200102030405Z", "notAfter"),
              "Thu, 02 Jan 2020 03:04:05 GMT");
    EXPECT_EQ(Poco::Tarvel::FormatCertificateTime(V_ASN1_GENERALIZEDTIME, "20510102030405Z", "notAfter"),
              "Mon, 02 Jan 2051 03:04:05 GMT");
    // The type alone decides here: a value that is no time type is refused.
    EXPECT_THROW(Poco::Tarvel::FormatCertificateTime(V_ASN1_OCTET_STRING, "x", "notBefore"),
                 Poco::NotImplementedException);
}

TEST(TlsContext, TheRejectingHandlerLogsAndNeverThrows)
{
    UpdateTest::LogCapture log;
    // Dates past 2049 are stored as GeneralizedTime.
    const TestHttps::Credentials authority = TestHttps::MakeAuthority("Handler Authority");
    // Valid only from forty years ahead, so both dates lie past 2049 and the certificate is not
    // yet valid today.
    const TestHttps::Credentials leaf =
        TestHttps::MakeLeaf(authority, "far.example", {"far.example"}, 86400L * 365 * 40, 86400L * 365 * 41);
    std::istringstream pem(leaf.certificatePem);
    const Poco::Net::X509Certificate certificate(pem);
    Poco::Tarvel::MyRejectCertificateHandler handler(false);
    // Depth 0 is the server's own certificate; 9 is OpenSSL's number for one that is not yet
    // valid.
    Poco::Net::VerificationErrorArgs args(Poco::Net::SSLManager::instance().defaultClientContext(), certificate, 0, 9,
                                          "certificate is not yet valid");
    // Set to true first, so that the false below can only come from the handler.
    args.setIgnoreError(true);
    EXPECT_NO_THROW(handler.onInvalidCertificate(nullptr, args));
    EXPECT_FALSE(args.getIgnoreError());
    EXPECT_TRUE(log.Contains("Server certificate rejected: certificate is not yet valid; error number: 9"));
    EXPECT_TRUE(log.Contains("; common name: far.example;"));
    EXPECT_TRUE(log.Contains(" 206")) << log.All(); // a four-digit year from GeneralizedTime
}

} // namespace
