/*
 * Sends one GET request at a time over a kept connection and lets the caller pull the body in
 * chunks, with time limits enforced from outside the blocking reads. SendRequestWithin clears the
 * last outcome, reuses or rebuilds the session, judges the head and leaves the body stream open.
 * The caller then alternates HasBytesToRead, which decides whether the transfer is over and sets
 * the result, with ReadChunk, which moves bytes and counters. A watchdog thread shuts the socket
 * on a deadline or a cancel, and the reading thread learns the cause from Disarm. GetJson runs the
 * whole sequence for JSON answers of limited size.
 */
#include "HttpClient.h"

#include "HttpHeaders.h"
#include "SSLContextInitializer.h"

#include "CLog.h"
#include "JsonNesting.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTTPBasicCredentials.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Net/SSLException.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/Net/SecureStreamSocket.h>
#include <Poco/Timespan.h>
#include <Poco/URI.h>

#include <boost/property_tree/json_parser.hpp>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <istream>
#include <mutex>
#include <sstream>
#include <thread>
#include <type_traits>
#include <utility>

#include <strings.h>
#include <sys/socket.h>

namespace Tarvel::UpdateManager
{

namespace
{

const Poco::Timespan kTimeout(10, 0);
// The body of a refused answer is logged; no more than this is read for it.
constexpr int64_t kMaxErrorBody = 64 * 1024;

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t length = std::char_traits<char>::length(prefix);
    return text.size() >= length && ::strncasecmp(text.c_str(), prefix, length) == 0;
}

// Only the last path part counts, with trailing slashes skipped: "/files/pack.tar.gz/" gives
// ".gz", and "/dir.d/file" gives an empty string because its dot lies in an earlier part. A path
// that is empty or all slashes has no last part.
std::string PathExtension(const Poco::URI& uri)
{
    const std::string& path = uri.getPath();
    const size_t end = path.find_last_not_of('/');
    if (end == std::string::npos)
        return std::string();
    const size_t start = path.rfind('/', end);
    const std::string last =
        path.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
    const size_t dot = last.rfind('.');
    return dot == std::string::npos ? std::string() : last.substr(dot);
}

// A header name is a token; a value holds no control character but the tab, so neither
// can end its line and start another header or the body.
bool IsHeaderToken(const std::string& name)
{
    static constexpr std::string_view kTokenPunctuation = "!#$%&'*+-.^_`|~";
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
               kTokenPunctuation.find(c) != std::string_view::npos;
    });
}

bool IsHeaderValue(const std::string& value)
{
    return std::none_of(value.begin(), value.end(), [](char c) {
        // Taken as unsigned: where char is signed, a byte of 0x80 or more would be negative and
        // pass for a control character.
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7F;
    });
}

// The request target exactly as the URL spells it (its path and query, without the
// fragment), so that an escaped "/", "?" or "#" inside a path part stays escaped; what may
// not appear raw in a request line is escaped. A URL holding a control character is
// refused as one that cannot be parsed.
std::string RequestTarget(const std::string& url)
{
    for (const char c : url)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            throw Poco::SyntaxException("The URL holds a control character");
    }
    const size_t scheme = url.find("://");
    const size_t authority = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t start = url.find_first_of("/?#", authority);
    std::string raw = start == std::string::npos ? std::string() : url.substr(start);
    raw = raw.substr(0, raw.find('#'));
    if (raw.empty() || raw.front() == '?')
        raw.insert(0, "/");
    // The percent sign is not in this list, so "%2F" passes unchanged instead of becoming "%252F".
    // A space, 0x20, is written from its two half bytes as "%20", and each byte of a UTF-8
    // character is escaped on its own.
    static constexpr std::string_view kNotRaw = " \"<>\\^`{|}";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string target;
    for (const char c : raw)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || kNotRaw.find(c) != std::string_view::npos)
        {
            target += '%';
            target += kHex[byte >> 4];
            target += kHex[byte & 0x0F];
        }
        else
        {
            target += c;
        }
    }
    return target;
}

} // namespace

enum class HttpClient::Cut
{
    None,
    Deadline,
    Cancel,
};

// Shuts the socket of an exchange that outlives its deadline, from a thread of its own: a
// blocking receive that keeps getting a byte now and then never times out by itself. Only
// the descriptor is touched (never the TLS state the reading thread uses), and never after
// Disarm returned.
class HttpClient::Watchdog
{
public:
    // The flag is set under the mutex so that Run cannot miss it between its test and its wait.
    // The lock is released before the join, because Run needs it to leave the wait.
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStop = true;
        }
        mWake.notify_all();
        if (mThread.joinable())
            mThread.join();
    }

    // Starts the thread on first use; later calls only replace the socket and deadline. The
    // notification makes Run give up its present wait, which may be for a later deadline than the
    // new one. A cut already recorded in mCut is kept until Disarm reads it.
    void Arm(int socket, std::chrono::steady_clock::time_point deadline)
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mSocket = socket;
            mDeadline = deadline;
            if (!mThread.joinable())
                mThread = std::thread([this] { Run(); });
        }
        mWake.notify_all();
    }

    // Shuts the watched socket now (any thread); nothing when none is watched.
    void CutNow()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mSocket < 0)
            return;
        ::shutdown(mSocket, SHUT_RDWR);
        // With no socket left to watch, Run cannot shut it a second time and overwrite the cancel
        // with a deadline.
        mSocket = -1;
        mCut = Cut::Cancel;
    }

    // Why the socket was shut since the last Disarm (Cut::None: it was not).
    Cut Disarm()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Run and CutNow use the descriptor only under this mutex and only while it is not
        // negative. After this the caller may close the socket, even though the system can give
        // the same number to another one.
        mSocket = -1;
        return std::exchange(mCut, Cut::None);
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        while (!mStop)
        {
            if (mSocket < 0)
            {
                mWake.wait(lock);
                continue;
            }
            // Waiting releases the mutex, so by the time it is held again Arm may have moved the
            // deadline or Disarm may have dropped the socket. A timeout alone is therefore no
            // reason to cut: both are read again, and a wake that does not qualify goes round the
            // loop.
            if (mWake.wait_until(lock, mDeadline) == std::cv_status::timeout && mSocket >= 0 &&
                std::chrono::steady_clock::now() >= mDeadline)
            {
                ::shutdown(mSocket, SHUT_RDWR);
                mSocket = -1;
                mCut = Cut::Deadline;
            }
        }
    }

    std::mutex mMutex;
    std::condition_variable mWake;
    std::thread mThread;
    // The watched descriptor, or -1 for none. The session owns it: the watchdog shuts it down but
    // does not close it.
    int mSocket = -1;
    std::chrono::steady_clock::time_point mDeadline;
    Cut mCut = Cut::None;
    bool mStop = false;
};

namespace
{

// A session that tells when it has connected, so that its socket is watched from then on:
// the secure handshake waits for the first send, which is watched.
template <class Session>
class WatchedSession : public Session
{
public:
    template <class... Arguments>
    explicit WatchedSession(std::function<void()> connected, Arguments&&... arguments)
        : Session(std::forward<Arguments>(arguments)...)
        , mConnected(std::move(connected))
    {
    }

protected:
    void connect(const Poco::Net::SocketAddress& address) override
    {
        // This must come before the connect. Otherwise the handshake would run inside it, before
        // mConnected could start the watch. The temporary secure socket shares its implementation
        // with the session's socket, so the setting reaches the real connection.
        if constexpr (std::is_same_v<Session, Poco::Net::HTTPSClientSession>)
            Poco::Net::SecureStreamSocket(this->socket()).setLazyHandshake(true);
        Session::connect(address);
        mConnected();
    }

private:
    // Called after each successful connect, including one Poco makes by itself inside sendRequest
    // when a kept connection is gone, so a new descriptor is watched as well.
    std::function<void()> mConnected;
};

// Whole seconds are given in seconds, anything else in milliseconds: 30000 becomes "30 s" and 1500
// becomes "1500 ms".
std::string LimitText(std::chrono::milliseconds limit)
{
    return limit.count() % 1000 == 0 ? std::to_string(limit.count() / 1000) + " s"
                                     : std::to_string(limit.count()) + " ms";
}

} // namespace

// The mutex is held over the whole loop, so a client being destroyed waits in Remove and its
// pointer stays valid here. Setting the flag before the cuts lets a client that has no socket yet
// find it in Watch.
void RequestCancel::Cancel()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mCancelled = true;
    for (HttpClient* client : mClients)
        client->mWatchdog->CutNow();
}

bool RequestCancel::IsCancelled() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCancelled;
}

void RequestCancel::Add(HttpClient* client)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mClients.push_back(client);
}

void RequestCancel::Remove(HttpClient* client)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mClients.erase(std::remove(mClients.begin(), mClients.end(), client), mClients.end());
}

HttpClient::HttpClient()
    : mWatchdog(std::make_unique<Watchdog>())
{
    // HTTPS sessions must find the strict client context, never one Poco makes up.
    Poco::Tarvel::EnsureClientContext();
    // The variable can only lower the limit: a text that is no number reads as 0 and is ignored,
    // as is any value not below kHeadLimit. It is read before ResetSession, which derives socket
    // timeouts from mHeadLimit.
    if (const char* head = std::getenv("QC_HTTP_HEAD_LIMIT_MS"); head != nullptr)
    {
        const long milliseconds = std::strtol(head, nullptr, 10);
        if (milliseconds > 0 && milliseconds < kHeadLimit.count())
            mHeadLimit = std::chrono::milliseconds(milliseconds);
    }
    // A plain session without a host, so that mSession can be used without a null test; the first
    // request to a named host replaces it.
    ResetSession(false, std::string(), 0);
}

HttpClient::~HttpClient()
{
    // Deregisters while mWatchdog still exists; members are destroyed after this body, and a
    // Cancel running then would reach a dead watchdog.
    if (mCancel)
        mCancel->Remove(this);
}

void HttpClient::SetCancel(std::shared_ptr<RequestCancel> cancel)
{
    if (mCancel)
        mCancel->Remove(this);
    mCancel = std::move(cancel);
    if (mCancel)
        mCancel->Add(this);
}

void HttpClient::Watch(std::chrono::steady_clock::time_point deadline)
{
    // Arming comes before the check. The other way round, a cancel landing between the two would
    // find no socket to cut and go unseen.
    mWatchdog->Arm(mSession->socket().impl()->sockfd(), deadline);
    // A cancel that came before the socket was watched cuts it here.
    if (mCancel && mCancel->IsCancelled())
        mWatchdog->CutNow();
}

bool HttpClient::HeadWasCut()
{
    // Disarms on the good path too, so no deadline runs between the head and the first ReadChunk.
    // The exception handlers ask here first, because a shut socket usually surfaces as a network
    // error and would otherwise be reported as one.
    const Cut cut = mWatchdog->Disarm();
    if (cut == Cut::None)
        return false;
    CloseSocket();
    mAccepted = false;
    mResult = ResultNoConnection;
    if (cut == Cut::Cancel)
    {
        mCancelled = true;
        mFailure = "the request was cancelled";
        TLOG("web", CLog::Warning, "Request " << mTarget << " cancelled");
    }
    else
    {
        mFailure = "it did not answer within " + LimitText(mHeadLimit);
        TLOG("web", CLog::Error, "Request " << mTarget << " cut: no answer within " << LimitText(mHeadLimit));
    }
    return true;
}

void HttpClient::SetTimeLimits(std::chrono::milliseconds stall, std::chrono::milliseconds total)
{
    mStallLimit = stall;
    mTotalLimit = total;
}

void HttpClient::ResetSession(bool secure, const std::string& host, uint16_t port)
{
    std::unique_ptr<Poco::Net::HTTPClientSession> session;
    // Called on this client's thread, inside the request: the new socket is watched at once.
    auto connected = [this] { Watch(mHeadDeadline); };
    if (secure)
    {
        // Thrown before mSession is replaced, so the old session stays in place. SendRequestWithin
        // catches it as an SSLException and reports ResultTlsFailed.
        if (!Poco::Tarvel::ClientContextInstalled())
            throw Poco::Net::SSLContextException("No TLS client context is installed");
        session = std::make_unique<WatchedSession<Poco::Net::HTTPSClientSession>>(
            connected, host, port, Poco::Net::SSLManager::instance().defaultClientContext());
    }
    else if (host.empty())
    {
        session = std::make_unique<WatchedSession<Poco::Net::HTTPClientSession>>(connected);
    }
    else
    {
        session = std::make_unique<WatchedSession<Poco::Net::HTTPClientSession>>(connected, host, port);
    }
    // The shorter of the two limits bounds the connect, which no watchdog covers yet: a head limit
    // of 500 ms gives 500 ms, one of 60 s leaves the 10 s of kTimeout.
    const Poco::Timespan connectLimit(std::min<Poco::Timespan::TimeDiff>(
        kTimeout.totalMicroseconds(), std::chrono::microseconds(mHeadLimit).count()));
    // A read waits as long as the stall and head limits allow (their watch cuts the socket):
    // a body that pauses for longer than kTimeout but keeps the floor is no failure.
    const Poco::Timespan receiveLimit(
        std::chrono::microseconds(
            std::max({std::chrono::milliseconds(kTimeout.totalMilliseconds()), mStallLimit, mHeadLimit}) +
            std::chrono::seconds(5))
            .count());
    // With a stall limit of 30 s and a head limit of 20 s the receive timeout is 35 s. The five
    // seconds on top let the watchdog act first, so that the cause of the cut is recorded and not
    // just a socket timeout.
    session->setTimeout(connectLimit, kTimeout, receiveLimit);
    session->setKeepAlive(true); // the connection serves the next request to the same host
    // The stream belongs to the session that the next line destroys.
    mResponseStream = nullptr;
    mSession = std::move(session);
    mSecure = secure;
}

void HttpClient::CloseSocket()
{
    mResponseStream = nullptr;
    try
    {
        mSession->reset();
    }
    catch (...)
    {
        // Closing a broken socket may fail; the next request connects afresh either way.
    }
}

// Forgets the stream but keeps the connection for the next request, which is right only for a body
// read to its end. CloseSocket is for one with bytes left or a stream in error.
void HttpClient::DropResponse()
{
    mResponseStream = nullptr;
}

std::string HttpClient::ResponseHead(const Poco::Net::HTTPResponse& response)
{
    std::ostringstream text;
    text << response.getVersion() << " " << static_cast<int>(response.getStatus()) << " " << response.getReason()
         << "\r\n";
    // A redirect's address may carry credentials: it is logged as any other URL.
    for (const auto& [name, value] : response)
        text << name << ": " << (::strcasecmp(name.c_str(), "Location") == 0 ? UrlForLog(value) : value) << "\r\n";
    text << "\r\n";
    return text.str();
}

std::string HttpClient::DumpCounters() const
{
    std::ostringstream text;
    text << "\n[LOG] ## mNbBytes = " << mNbBytes << "\n[LOG] ## mContentLength = " << mContentLength.load()
         << "\n[LOG] ## mPosition = " << mPosition.load() << "\n[LOG] ## mStartPosition = " << mStartPosition;
    return text.str();
}

void HttpClient::SendRequest(const std::string& url, const std::map<std::string, std::string>& headers)
{
    SendRequestWithin(url, headers, mTotalLimit);
}

void HttpClient::SendRequestWithin(const std::string& requestedUrl, const std::map<std::string, std::string>& headers,
                                   std::chrono::milliseconds total)
{
    // An answer left unread would be taken for the next one's head.
    if (mResponseStream != nullptr || mBodyLeftUnread)
        CloseSocket();
    mBodyLeftUnread = false;
    // The outcome is cleared before the URL is parsed, so a syntax error or an early return does
    // not leave the previous request's result behind. mStartPosition is kept: it is an input to
    // this request.
    mResult = ResultNone;
    mFailure.clear();
    mProgress = 0.0;
    mNbBytes = 0;
    mAccepted = false;
    mStatus = 0;
    mStalled = false;
    mCancelled = false;
    const auto now = std::chrono::steady_clock::now();
    mTotalDeadline = now + total;
    // The head may not outlast the whole request: a total of 5 s with a head limit of 30 s leaves
    // 5 s for the head.
    mHeadDeadline = std::min(mTotalDeadline, now + mHeadLimit);

    const bool secure = StartsWithNoCase(requestedUrl, "https://");
    std::string url = requestedUrl;
    if (!secure && !StartsWithNoCase(url, "http://"))
        url = "http://" + url;
    const std::string loggedUrl = UrlForLog(url);

    const Poco::URI uri(url); // a syntax error is the caller's
    const std::string target = RequestTarget(url);
    mExtension = PathExtension(uri);
    // The log lines use mTarget, which leaves the query out.
    mTarget = target.substr(0, target.find('?'));
    for (const auto& [name, value] : headers)
    {
        if (!IsHeaderToken(name) || !IsHeaderValue(value))
        {
            // The value is not logged: it is what could not be sent.
            TLOG("web", CLog::Error,
                 "Request " << mTarget << " refused: the header " << (IsHeaderToken(name) ? name : "name")
                            << " holds a character a header cannot carry");
            mFailure = "no request was sent: the header " + (IsHeaderToken(name) ? name : std::string("name")) +
                       " holds a character a header cannot carry";
            mResult = ResultFailed;
            return;
        }
    }

    // Nothing is connected yet, so Cancel has no socket to cut; a cancel that comes later is
    // noticed by Watch.
    if (mCancel && mCancel->IsCancelled())
    {
        mResult = ResultNoConnection;
        mCancelled = true;
        mFailure = "the request was cancelled";
        TLOG("web", CLog::Warning, "Request " << mTarget << " cancelled");
        return;
    }

    try
    {
        const uint16_t port = uri.getPort();
        // The kept connection serves only the same scheme, host and port; a change in one of them
        // builds a new session.
        if (mSecure != secure || mSession->getHost() != uri.getHost() || mSession->getPort() != port)
            ResetSession(secure, uri.getHost(), port);

        TLOG("web", CLog::Info, "Request URI: " << mTarget);

        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, target, Poco::Net::HTTPMessage::HTTP_1_1);
        const std::string& userInfo = uri.getUserInfo();
        if (!userInfo.empty())
        {
            // Split at the first colon, so a password may hold colons itself: "user:a:b" gives
            // "user" and "a:b". Without a colon the whole text is the user and the password is
            // empty.
            const size_t colon = userInfo.find(':');
            const std::string user = userInfo.substr(0, colon);
            const std::string password = colon == std::string::npos ? std::string() : userInfo.substr(colon + 1);
            TLOG("web", CLog::Debug, "Authenticate with " << user);
            Poco::Net::HTTPBasicCredentials(user, password).authenticate(request);
        }
        // set replaces a header of the same name, so a caller's Authorization wins over the URL's
        // credentials, and the Range below wins over a caller's.
        for (const auto& [name, value] : headers)
            request.set(name, value);
        // Positions count from zero: with 100 bytes already held, "bytes=100-" asks for everything
        // from the 101st on. At zero no range is sent and the whole file is requested.
        if (mStartPosition >= 1)
            request.set("Range", "bytes=" + std::to_string(mStartPosition) + "-");

        // A new connection is watched from its connect on; one kept from the last request
        // from here.
        if (mSession->connected())
            Watch(mHeadDeadline);
        mSession->sendRequest(request);
        // Arming again does not clear a cut made during the send; HeadWasCut still finds it.
        Watch(mHeadDeadline);
        Poco::Net::HTTPResponse response;
        std::istream& body = mSession->receiveResponse(response);
        if (HeadWasCut())
            return;
        if (body.fail())
        {
            CloseSocket();
            mResult = ResultNoConnection;
            mFailure = "the connection broke off";
            TLOG("web", CLog::Error, "Connection failed.");
            return;
        }
        mResponseStream = &body;
        TLOG("web", CLog::Debug, "Response Header: " << ResponseHead(response));

        // -1 stands for an unknown length; the body then ends where the stream does. A length that
        // cannot be parsed throws and is handled below like a lost connection.
        mContentLength = -1;
        if (response.has("Content-Length") && !response.get("Content-Length").empty())
        {
            int64_t length = 0;
            if (!ParseContentLength(response.get("Content-Length"), length))
                throw Poco::DataFormatException("Invalid Content-Length", response.get("Content-Length"));
            mContentLength = length;
        }
        else
        {
            TLOG("web", CLog::Warning, "ContentLength not found in response of request " << mTarget);
        }

        const int status = static_cast<int>(response.getStatus());
        mStatus = status;
        mAccepted = status == 200 || status == 201 || status == 202 || status == 206;
        if (status == 206)
        {
            // A range that does not start where the file stands would be written at the wrong place.
            uint64_t first = 0;
            uint64_t last = 0;
            const std::string range = response.get("Content-Range", "");
            // With a start of 100, "bytes 100-199/200" fits and "bytes 0-199/200" is refused.
            if (!ParseContentRange(range, first, last) || first != static_cast<uint64_t>(mStartPosition))
            {
                TLOG("web", CLog::Error, "Bad response header: Content-Range: " << range);
                mAccepted = false;
            }
        }
        else if (status == 302)
        {
            TLOG("web", CLog::Warning,
                 "Request " << mTarget << " redirected to " << UrlForLog(response.get("Location", ""))
                            << "; redirects are not followed");
        }
        else if (status == 416)
        {
            const std::string range = response.get("Content-Range"); // absent: a failed request
            uint64_t rangeTotal = 0;
            switch (ParseContentRangeTotal(range, rangeTotal))
            {
            case ContentRangeTotal::Read:
                mContentLength = static_cast<int64_t>(rangeTotal) - mStartPosition;
                mAccepted = mContentLength.load() == 0;
                break;
            case ContentRangeTotal::NoSlash:
                break;
            case ContentRangeTotal::Malformed:
                TLOG("web", CLog::Error, "Bad response header: Content-Range: " << range);
                break;
            }
            // Accepted, there is nothing to read and the answer's own body stays unread:
            // the connection must not carry the next request.
            mBodyLeftUnread = mAccepted;
        }

        if (!mAccepted)
        {
            // Read before the result is set: reading goes through HasBytesToRead, which may set
            // mResult to complete and would hide the failure.
            const std::string bodyText = ReadWholeBody(kMaxErrorBody);
            mResult = ResultFailed;
            mFailure = "it answered HTTP " + std::to_string(status);
            TLOG("web", CLog::Error,
                 "Request " << mTarget << " failed,\n  response:\n"
                            << ResponseHead(response) << bodyText);
            return;
        }

        // A file name sent by the server takes precedence over the URL's extension, which stays
        // when the header yields none. mResult is still ResultNone here; reading the body decides
        // it.
        if (response.has("Content-Disposition"))
        {
            const std::string extension = ExtensionFromContentDisposition(response.get("Content-Disposition"));
            if (!extension.empty())
                mExtension = extension;
        }
    }
    catch (const Poco::Net::SSLException& e)
    {
        // This handler precedes the one for Poco::Exception, its base class, which would otherwise
        // take TLS errors too. The cut is asked for first, since a shut socket can also break the
        // TLS exchange and would pass for a refused certificate.
        if (HeadWasCut())
            return;
        // A refused certificate is no broken connection: trying again changes nothing.
        TLOG("web", CLog::Error, "Error connecting to " << loggedUrl << ": " << e.displayText());
        mAccepted = false;
        CloseSocket();
        mResult = ResultTlsFailed;
        mFailure = "its secure connection was refused: " + e.displayText();
    }
    catch (const Poco::Exception& e)
    {
        if (HeadWasCut())
            return;
        TLOG("web", CLog::Error, "Error connecting to " << loggedUrl << ": " << e.displayText());
        mAccepted = false;
        CloseSocket();
        mResult = ResultNoConnection;
        mFailure = "it cannot be reached: " + e.displayText();
    }
    catch (const std::exception& e)
    {
        if (HeadWasCut())
            return;
        TLOG("web", CLog::Error, "Error connecting to " << loggedUrl << ": " << e.what());
        mAccepted = false;
        CloseSocket();
        mResult = ResultNoConnection;
        mFailure = std::string("it cannot be reached: ") + e.what();
    }
}

std::string HttpClient::ReadWholeBody(int64_t limit)
{
    std::ostringstream text;
    int64_t read = 0;
    while (HasBytesToRead())
    {
        // Tested before each chunk, so the text can run past the limit by less than one chunk. The
        // rest stays unread, and the connection is closed because it could not carry another
        // request.
        if (read >= limit)
        {
            CloseSocket();
            break;
        }
        const int64_t n = ReadChunk(text);
        if (n <= 0)
            break;
        read += n;
    }
    return text.str();
}

bool HttpClient::HasBytesToRead()
{
    if (mResponseStream == nullptr)
    {
        TLOG("download", CLog::Error, "HttpClient::HasBytesToRead no input stream");
        return false;
    }
    const int64_t length = mContentLength.load();
    // A cancel sets both flags, so it is tested before the plain stall. Both come before the
    // completion test: a transfer that was cut counts as interrupted even if its last bytes
    // arrived.
    if (mStalled && mCancelled)
    {
        CloseSocket();
        mResult = ResultInterrupted;
        mFailure = "the request was cancelled";
        TLOG("download", CLog::Warning, "HttpClient::HasBytesToRead: cancelled" << DumpCounters());
        return false;
    }
    if (mStalled)
    {
        CloseSocket();
        mResult = ResultInterrupted;
        mFailure = StallText();
        TLOG("download", CLog::Warning,
             "HttpClient::HasBytesToRead: the transfer stalled (less than "
                 << kChunkSize << " bytes in " << mStallLimit.count() << " ms, or past " << mTotalLimit.count()
                 << " ms in all)" << DumpCounters());
        return false;
    }
    // With a known length only the byte count completes the transfer; an early end of the stream
    // falls through to the error test below. Without a length the end of the stream is the only
    // sign of completion.
    if ((length != -1 && mNbBytes >= length) || (length == -1 && mResponseStream->eof()))
    {
        TLOG("download", CLog::Info, "HttpClient::HasBytesToRead: Complete" << DumpCounters());
        mResult = ResultComplete;
        DropResponse();
        return false;
    }
    if (!mResponseStream->good())
    {
        CloseSocket();
        // Interrupted means that bytes are known to be missing: with a start of 100, a length of
        // 50 and a position of 120, the end at 150 was not reached. Without a length that cannot
        // be told, so the transfer counts as failed.
        mResult = (length == -1 || mPosition.load() >= mStartPosition + length) ? ResultFailed : ResultInterrupted;
        TLOG("download", CLog::Warning,
             "HttpClient::HasBytesToRead: Error" << DumpCounters() << "\n[LOG] ## mResult = " << mResult);
        return false;
    }
    return true;
}

int64_t HttpClient::ReadChunk(std::ostream& out)
{
    return ReadChunk([&out]() -> std::ostream& { return out; });
}

int64_t HttpClient::ReadChunk(const std::function<std::ostream&()>& target)
{
    if (mResponseStream == nullptr)
        return 0;
    // read blocks until the buffer is full or the stream ends, so a full buffer must arrive within
    // the stall limit. This sets a lowest speed, not just a longest silence. The request's total
    // deadline applies when it is earlier.
    Watch(std::min(std::chrono::steady_clock::now() + mStallLimit, mTotalDeadline));
    mResponseStream->read(mBuffer.data(), static_cast<std::streamsize>(mBuffer.size()));
    // The bytes that came before a cut are still written and counted below; the next
    // HasBytesToRead acts on the flags.
    if (const Cut cut = mWatchdog->Disarm(); cut != Cut::None)
    {
        mStalled = true;
        mCancelled = cut == Cut::Cancel;
    }
    const int64_t n = mResponseStream->gcount();
    if (n <= 0)
        return n;
    // The target is asked for only once there are bytes, so a caller can put off opening its file
    // until then.
    std::ostream& out = target();
    out.write(mBuffer.data(), static_cast<std::streamsize>(n));
    // Taken from the output, so it includes what a resumed file already held, while mNbBytes
    // counts this answer alone. With a start of 100, a length of 300 and a position of 200, the
    // progress is 200 / 400 = 0.5.
    mPosition = static_cast<int64_t>(out.tellp());
    const int64_t length = mContentLength.load();
    if (length != -1 && mStartPosition + length > 0)
        mProgress = static_cast<double>(mPosition.load()) / static_cast<double>(mStartPosition + length);
    mNbBytes += n;
    return n;
}

bool HttpClient::GetJson(const std::string& url, boost::property_tree::ptree& out,
                         const std::map<std::string, std::string>& headers)
{
    SendRequestWithin(url, headers, std::min(mTotalLimit, kJsonTotalLimit));
    if (!mAccepted)
        return false;
    // Refuses by the announced length before reading. An unknown length of -1 passes, and the
    // count inside the loop catches a body that grows too large.
    if (mContentLength.load() > kMaxJsonBody)
    {
        TLOG("web", CLog::Error, "Response of request " << mTarget << " is larger than 4 MiB; not read");
        CloseSocket();
        mResult = ResultFailed;
        mFailure = "its answer is larger than 4 MiB";
        return false;
    }
    std::ostringstream text;
    int64_t read = 0;
    while (HasBytesToRead())
    {
        const int64_t n = ReadChunk(text);
        if (n <= 0)
            break;
        read += n;
        if (read > kMaxJsonBody)
        {
            TLOG("web", CLog::Error, "Response of request " << mTarget << " is larger than 4 MiB; not read");
            CloseSocket();
            mResult = ResultFailed;
            mFailure = "its answer is larger than 4 MiB";
            return false;
        }
    }
    // A cut in the middle of a read ends the loop before HasBytesToRead could say so.
    if (mStalled && mResult != ResultComplete)
    {
        CloseSocket();
        mResult = ResultInterrupted;
        mFailure = mCancelled ? std::string("the request was cancelled") : StallText();
    }
    switch (mResult)
    {
    case ResultComplete:
    {
        std::string why;
        if (ReadJsonAnswer(text.str(), out, why))
            return true;
        TLOG("web", CLog::Error, "Invalid json format Response: " << why);
        TLOG("web", CLog::Debug, "Received:\n" << text.str());
        mFailure = "its answer is not a catalogue";
        return false;
    }
    case ResultInterrupted:
        // A stall or a cancel has already given its reason; a stream that broke by itself has not.
        if (mFailure.empty())
            mFailure = "its answer broke off";
        TLOG("web", CLog::Error, "Failed to get resources, connection interrupted.");
        return false;
    case ResultNoConnection:
        TLOG("web", CLog::Error, "Failed to get resources, connection failed.");
        return false;
    default:
        if (mFailure.empty())
            mFailure = "its answer could not be read";
        TLOG("web", CLog::Error, "Failed to get resources: " << mFailure);
        return false;
    }
}

std::string HttpClient::StallText() const
{
    // ReadChunk arms a single deadline for both limits, so the clock tells which one applied.
    if (std::chrono::steady_clock::now() >= mTotalDeadline)
        return "its answer was cut: it had not come whole when the request's time was up";
    return "its answer was cut: less than " + std::to_string(kChunkSize) + " bytes came in " + LimitText(mStallLimit);
}

bool ReadJsonAnswer(const std::string& text, boost::property_tree::ptree& out, std::string& why)
{
    // Checked on the text before parsing, because read_json descends recursively and very deep
    // nesting could exhaust the stack, which no handler below could catch.
    if (!JsonNestingWithin(text, kJsonReadersMaxNesting))
    {
        why = "nested deeper than " + std::to_string(kJsonReadersMaxNesting) + " levels";
        return false;
    }
    try
    {
        std::istringstream in(text);
        boost::property_tree::read_json(in, out);
        return true;
    }
    catch (const boost::property_tree::ptree_error& e)
    {
        why = e.what();
    }
    catch (const std::exception& e)
    {
        why = e.what();
    }
    return false;
}

} // namespace Tarvel::UpdateManager
