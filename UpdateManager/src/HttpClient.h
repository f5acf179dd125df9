#pragma once

#include <boost/property_tree/ptree.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Poco::Net
{
class HTTPClientSession;
class HTTPResponse;
} // namespace Poco::Net

namespace Tarvel::UpdateManager
{

class HttpClient;

// Ends the network exchanges of the clients given it, from any thread: the exchange under
// way is cut at once (its socket shut) and every later one fails at once, said as cancelled.
// A program that quits cancels its requests instead of waiting for a slow service.
class RequestCancel
{
public:
    void Cancel();
    bool IsCancelled() const;

private:
    friend class HttpClient;
    void Add(HttpClient* client);
    void Remove(HttpClient* client);

    mutable std::mutex mMutex;
    bool mCancelled = false;
    std::vector<HttpClient*> mClients;
};

// One GET at a time over HTTP or HTTPS, with Basic credentials from the URL, extra headers
// and a start position for resuming; the body is pulled in chunks into any stream.
//
// Used by one thread at a time; other threads may read progress, position and content
// length, which are atomic for that reason. Redirects are never followed.
class HttpClient
{
public:
    enum Result : int32_t
    {
        ResultNone = 0,
        ResultComplete = 1,
        ResultFailed = 3,      // not accepted, malformed range answer, or a body that failed
        ResultInterrupted = 4, // the body ended before the announced length
        ResultNoConnection = 5,
        ResultTlsFailed = 6, // the TLS handshake or the server's certificate was refused
    };

    static constexpr size_t kChunkSize = 8192;
    // A chunk that takes longer than this to arrive counts as a stalled transfer (a server
    // dripping bytes never trips the per-receive time-out).
    static constexpr std::chrono::milliseconds kStallLimit{60 * 1000};
    // No exchange (head and body) lasts longer than this.
    static constexpr std::chrono::milliseconds kTotalLimit{4 * 60 * 60 * 1000};
    // Connecting, the secure handshake, the request and the answer's head together take no
    // longer than this: a server dripping its head byte by byte is cut there. The
    // environment variable QC_HTTP_HEAD_LIMIT_MS shortens it (the program tests).
    static constexpr std::chrono::milliseconds kHeadLimit{30 * 1000};
    // No catalogue exchange lasts longer than this.
    static constexpr std::chrono::milliseconds kJsonTotalLimit{2 * 60 * 1000};
    // A catalogue answer larger than this is not a catalogue answer.
    static constexpr int64_t kMaxJsonBody = 4 * 1024 * 1024;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sends the GET and reads the answer's head. A URL that cannot be parsed (or holds a
    // control character) throws Poco::SyntaxException; every other failure ends in
    // GetResult(). The request target is the URL's path and query as written: escapes in it
    // reach the server unchanged. A header whose name is no token or whose value holds a
    // control character (other than the tab) is never sent: nothing is, and the result is
    // ResultFailed.
    void SendRequest(const std::string& url, const std::map<std::string, std::string>& headers);
    bool HasBytesToRead();
    // Up to one chunk of the body into out; 0 or less when nothing could be read.
    int64_t ReadChunk(std::ostream& out);
    // The same into the stream target gives once the chunk has come (it is not asked for when
    // nothing came): a file made only when there is something to write.
    int64_t ReadChunk(const std::function<std::ostream&()>& target);
    // The whole answer as JSON; true only for a complete, valid body.
    bool GetJson(const std::string& url, boost::property_tree::ptree& out,
                 const std::map<std::string, std::string>& headers);

    // Limits of the next requests (tests scale them down).
    void SetTimeLimits(std::chrono::milliseconds stall, std::chrono::milliseconds total);
    void SetHeadLimit(std::chrono::milliseconds head) { mHeadLimit = head; }
    // The cancel that ends this client's exchanges (null: none); set before any request.
    void SetCancel(std::shared_ptr<RequestCancel> cancel);
    void SetStartPosition(int64_t position) { mStartPosition = position; }
    int64_t GetStartPosition() const { return mStartPosition; }
    bool IsAccepted() const { return mAccepted; }
    // The HTTP status of the last answer; 0 when none was read.
    int GetStatus() const { return mStatus; }
    int32_t GetResult() const { return mResult; }
    // Why the last request failed, in words for the user ("it cannot be reached: Connection
    // refused"); empty after a success.
    const std::string& GetFailure() const { return mFailure; }
    int64_t GetContentLength() const { return mContentLength.load(); }
    int64_t GetPosition() const { return mPosition.load(); }
    double GetProgress() const { return mProgress.load(); }
    const std::string& GetExtension() const { return mExtension; }

private:
    friend class RequestCancel;
    class Watchdog;
    enum class Cut;

    void SendRequestWithin(const std::string& url, const std::map<std::string, std::string>& headers,
                           std::chrono::milliseconds total);
    // Watches the session's socket until deadline; cut at once when the cancel came.
    void Watch(std::chrono::steady_clock::time_point deadline);
    // Ends the watch; true (with the result and the words set) when the head was cut.
    bool HeadWasCut();
    void ResetSession(bool secure, const std::string& host, uint16_t port);
    void CloseSocket();
    // Why a read was cut by the stall or total limit, in words.
    std::string StallText() const;
    void DropResponse();
    std::string ReadWholeBody(int64_t limit);
    std::string DumpCounters() const;
    static std::string ResponseHead(const Poco::Net::HTTPResponse& response);

    std::unique_ptr<Poco::Net::HTTPClientSession> mSession;
    bool mSecure = false;
    std::istream* mResponseStream = nullptr;
    std::array<char, kChunkSize> mBuffer{};
    int64_t mNbBytes = 0;
    std::atomic<double> mProgress{0.0};
    std::atomic<int64_t> mPosition{0};
    int32_t mResult = ResultNone;
    std::string mFailure;
    bool mAccepted = false;
    int mStatus = 0;
    std::atomic<int64_t> mContentLength{0};
    int64_t mStartPosition = 0;
    std::string mExtension;
    bool mBodyLeftUnread = false;
    std::string mTarget; // request target of the current request, without its query
    std::chrono::milliseconds mStallLimit = kStallLimit;
    std::chrono::milliseconds mTotalLimit = kTotalLimit;
    std::chrono::steady_clock::time_point mTotalDeadline;
    std::chrono::milliseconds mHeadLimit = kHeadLimit;
    std::chrono::steady_clock::time_point mHeadDeadline;
    bool mStalled = false;   // the body broke the stall or total limit: the socket was shut
    bool mCancelled = false; // the cancel cut the exchange
    std::unique_ptr<Watchdog> mWatchdog;
    std::shared_ptr<RequestCancel> mCancel;
};

// Reads a service's JSON answer into out; false, with why, when it is no JSON or nests deeper
// than kJsonReadersMaxNesting (property_tree's reader recurses once per level, and a deep
// enough answer far under the size cap would overflow the stack).
bool ReadJsonAnswer(const std::string& text, boost::property_tree::ptree& out, std::string& why);

} // namespace Tarvel::UpdateManager
