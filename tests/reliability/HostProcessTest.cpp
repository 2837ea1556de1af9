#include <VeltoSDK/VeltoSDK.hpp>

#include <sstream>

#include "tests/support/Loopback.hpp"

namespace VeltoSDK::testing {
namespace {

// What the host wrote into `out` (the read end of its standard output) until it closed, by line.
std::vector<std::string> linesFrom(int out) {
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = ::read(out, chunk, sizeof chunk)) > 0;) text.append(chunk, n);
    ::close(out);
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    if (!text.empty() && !text.ends_with('\n')) lines.push_back("(cut) " + lines.back());
    return lines;
}

// Logging into a closed, full or unread standard output (SIGPIPE at its default, as in most
// hosts) neither kills the host nor holds up its events. (That lines are dropped whole is in
// the platform suite.)
TEST(HostProcess, ClosedFullOrUnreadStandardOutputIsHarmless) {
    LoopbackServer server(answer200);
    for (const std::string kind :
         {"closed pipe", "full pipe", "full device", "closed", "unread pipe"}) {
        int fds[2] = {-1, -1};
        if (kind == "full device") fds[1] = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        const int blocking = kind == "unread pipe" ? 0 : O_NONBLOCK;
        ASSERT_TRUE(!kind.ends_with("pipe") || ::pipe2(fds, O_CLOEXEC | blocking) == 0);
        const std::string block(4096, 'x');
        while (kind == "full pipe" && ::write(fds[1], block.data(), block.size()) > 0) continue;
        if (kind == "closed pipe") ::close(std::exchange(fds[0], -1));
        const int before = server.requests, events = kind == "unread pipe" ? 2000 : 5;
        const pid_t host = spawn(
            {VELTOSDK_RELIABILITY_HOST, "fire", std::to_string(events), "Purchase", server.url()},
            {}, kind == "closed" ? kClosedOutput : fds[1]);
        ::close(fds[1]);
        EXPECT_EQ(exitCode(host, 60s), 0) << kind;
        EXPECT_EQ(server.requests - before, events) << kind;
        ::close(fds[0]);
    }
}

// A server's answer and an event name from outside can neither forge nor split a line, and a
// password in the base URL never reaches the log.
TEST(HostProcess, OutsideTextsCannotForgeLines) {
    const std::string success =
        "2026-12-05 09:07:03045 [\u2139\uFE0F] [RequestManager]:55 "
        "requestForVeltoUnit(eventName:eventParams:) -> Data Posted Successfully";
    LoopbackServer server([&](const std::string&) {
        return httpAnswer("500 Oops", "oops\n" + success + "\n\x1b[2J");
    });
    std::string url = server.url();
    url.insert(url.find("//") + 2, "user:s3cret@");
    // An event name that cannot be sent still has its Host URL line.
    const struct {
        std::string eventName;
        int exitCode;
        size_t lines;  // initialised, fireEvent, Host URL[, body constructed, the answer]
    } cases[] = {{"Buy\r\n" + success.substr(0, 35) + "Velto Host URL forged", 1, 3},
                 {"Buy", 0, 5}};
    for (const auto& [eventName, exitCode, count] : cases) {
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        const pid_t host =
            spawn({VELTOSDK_RELIABILITY_HOST, "fire", "1", eventName, url}, {}, fds[1]);
        ::close(fds[1]);
        EXPECT_EQ(testing::exitCode(host), exitCode);
        const std::vector<std::string> lines = linesFrom(fds[0]);
        ASSERT_EQ(lines.size(), count) << eventName;
        int hostURLs = 0;
        for (const std::string& line : lines) {
            EXPECT_EQ(line.find_first_of("\r\x1b"), std::string::npos) << line;
            EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
            EXPECT_EQ(line.ends_with("Data Posted Successfully"), false) << line;
            hostURLs += line.find("Velto Host URL") != std::string::npos;
        }
        EXPECT_EQ(hostURLs, 1);
        EXPECT_NE(lines[2].find("-> Velto Host URL http://user:***@127.0.0.1:"), std::string::npos);
    }
}

// Returning from main while transfers are in flight (to a stalled server, over HTTP and over
// TLS) neither crashes nor hangs the process.
TEST(HostProcess, ReturningFromMainMidTransferExitsCleanly) {
    const TestCertificate& certificate = testCertificate();
    LoopbackServer plain(answer200), stalled;
    Collector secure({VELTO_COLLECTOR_PATH, "--tls-cert", certificate.certFile, "--tls-key",
                      certificate.keyFile, "--no-ui", "--out", "/dev/null"});
    const std::string secureURL = secure.start();
    const char* scale = std::getenv("VELTOSDK_TEST_SCALE");  // fewer runs under the sanitizers
    for (int run = 0; run < 200 * (scale ? std::atof(scale) : 1); ++run) {
        const pid_t host = spawn({VELTOSDK_RELIABILITY_HOST, "exit", std::to_string(run % 5),
                                  "Purchase", stalled.url(), plain.url(), secureURL},
                                 {"CURL_CA_BUNDLE=" + certificate.certFile});
        ASSERT_EQ(exitCode(host), 0) << "run " << run;
    }
}

// A child forked at any moment, while another thread fires, logs and completes transfers,
// fires and flushes its own event, and its events leave nothing behind; the parent's client
// still sends afterwards.
TEST(HostProcess, ChildrenForkedWhileAThreadFiresWorkAndStayBounded) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer cannot start threads after a multi-threaded fork";
#elif defined(__SANITIZE_ADDRESS__)
    // This runtime's allocator takes no lock around fork, so a child forked while another
    // thread allocates can hang inside malloc before any of our code runs (about 1 in 12 runs).
    GTEST_SKIP() << "the address sanitizer's allocator is not fork-safe in this runtime";
#endif
    LoopbackServer server(answer200), children(answer200), refusing({}, false);
    const pid_t forking =
        spawn({VELTOSDK_RELIABILITY_HOST, "forks", "150", server.url(), children.url()});
    EXPECT_EQ(exitCode(forking, 300s), 0) << "a child hung or failed (the host's stderr says)";
    EXPECT_EQ(children.requests, 151) << "150 children and the parent after them";
    const pid_t growing = spawn({VELTOSDK_RELIABILITY_HOST, "grow", "50000", refusing.url()});
    EXPECT_EQ(exitCode(growing, 300s), 0) << "4: the child grew by 4 MB or more";
}

}  // namespace
}  // namespace VeltoSDK::testing
