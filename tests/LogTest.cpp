#include <unicode/locid.h>

#include <VeltoSDK/Velto.hpp>

#include <time.h>

#include <cstdlib>
#include <thread>

#include "Sourcefiles/Log.hpp"
#include "Sourcefiles/LogText.hpp"
#include "platform/URL.hpp"
#include "platform/linux/Linux.hpp"
#include "tests/support/Fakes.hpp"

namespace VeltoSDK {
namespace {

struct LogTest : testing::FakePlatformTest {
    void TearDown() override {
        Velto::setLogHandler(nullptr);
        Velto::setLogLevel(LogLevel::debug);
        Velto::shared().setDebugMode(false);
    }
    // One line of each level; debug lines need debug mode.
    static void writeOneOfEach() {
        Log::error("e", {"f", "fn"}, 1);
        Log::info("i", {"f", "fn"}, 2);
        Log::debug("d", {"f", "fn"}, 3);
    }
};

// Once standard output takes lines again, one line says how many it dropped.
TEST_F(LogTest, WholeLineTagsDebugGateEmptyPiecesDroppedLinesAndDigits) {
    locale.zone = "Europe/Berlin";
    clock.seconds = 1796504823.045 - 3600;  // 21:07:03.045 in Berlin
    Log::info("fireEvent API is getting called", {"Sourcefiles/Velto", "fireEvent(_:eventParams:)"},
              12);
    EXPECT_EQ(output.writes(),
              std::vector<std::string>{
                  "2026-12-05 09:07:03045 [\u2139\uFE0F] [Velto]:12 fireEvent(_:eventParams:) -> "
                  "fireEvent API is getting called\n"});
    output.clear();
    output.dropped = 37;
    Log::error("e", {"f", "fn"}, 1);
    Log::debug("hidden", {"f", "fn"}, 2);
    Velto::shared().setDebugMode(true);
    Log::debug("shown", {"f", "fn"}, 3);
    Log::info("", {"a/b/", ""}, 7);
    EXPECT_EQ(output.lines(),
              (std::vector<std::string>{
                  "[\u203C\uFE0F] [f] fn -> e",
                  "[\u203C\uFE0F] [Log] write(_:) -> 37 log lines dropped: standard output did not "
                  "take them in time",
                  "[\U0001F4AC] [f] fn -> shown", "[\u2139\uFE0F] []  -> "}));
    // The zone and the locale's digits the platform gives: a locale's first line is formatted
    // whole, the next from the split formatters and the table of its (multi-byte) digits.
    clock.seconds = -0.001;
    locale.zone = "Asia/Kolkata";
    locale.locale = "ar_EG";
    for (int line = 0; line < 2; ++line)
        EXPECT_EQ(Log::formattedNow(), "١٩٧٠-٠١-٠١ ٠٥:٢٩:٥٩٩٩٩") << line;
}

// A batch keeps its thread's lines for standard output and writes them with one write, whole
// and in order, when flushed or at its end; other threads' lines are not kept.
TEST_F(LogTest, ABatchWritesItsThreadsLinesTogether) {
    {
        Log::Batch event;
        Log::info("one", {"f", "fn"}, 1);
        {
            Log::Batch nested;  // changes nothing
            Log::info("two", {"f", "fn"}, 2);
        }
        std::thread([] { Log::info("elsewhere", {"f", "fn"}, 3); }).join();
        EXPECT_EQ(output.writes().size(), 1u);
        Log::Batch::flush();
        Log::info("three", {"f", "fn"}, 5);
        EXPECT_EQ(output.writes().size(), 2u);
        output.dropped = 5;  // reported right after the batch's last write
    }
    const std::string info = "[\u2139\uFE0F] [f] fn -> ";
    EXPECT_EQ(output.writes().size(), 4u);
    EXPECT_EQ(output.lines(), (std::vector<std::string>{
                                  info + "elsewhere", info + "one", info + "two", info + "three",
                                  "[\u203C\uFE0F] [Log] write(_:) -> 5 log lines dropped: "
                                  "standard output did not take them in time"}));
}

// The time on the 12-hour clock without a marker, milliseconds truncated, in the system's zone,
// which follows TZ as the C library's localtime does (POSIX rules, which ICU alone reads as UTC,
// count offsets west of Greenwich); each change of TZ is seen at the next line outside a batch.
TEST_F(LogTest, TimeOnTheTwelveHourClockFollowsTzAsLocaltimeDoes) {
    platform::ScopedPlatform realLocale([](platform::Platform& p) {
        p = platform::current();
        p.localeInfo = &platform::linux_os::localeInfo();
    });
    const char* saved = std::getenv("TZ");
    const std::string previous = saved ? saved : "";
    for (const char* tz :
         {"UTC0", "EST+5", "<+0530>-5:30", "CET-1CEST,M3.5.0,M10.5.0/3", ":Asia/Tokyo",
          "America/New_York", "NZST-12NZDT,M9.5.0,M4.1.0/3", "EST5EDT4,M3.2.0/2,M11.1.0/2",
          "AAA3BBB", "XXX-10YYY,J100,J300", "<-03>3", "GMT+5"}) {
        ::setenv("TZ", tz, 1);
        ::tzset();
        // 10:04 UTC in winter and in summer, 00:30 and 12:30 UTC
        for (time_t when : {1796551445, 1782900245, 1796517000, 1796560200}) {
            clock.seconds = static_cast<double>(when);
            tm local{};
            ::localtime_r(&when, &local);
            char expected[32];
            std::strftime(expected, sizeof expected, "%Y-%m-%d %I:%M:%S000", &local);
            EXPECT_EQ(Log::formattedNow(), expected) << tz << " at " << when;
        }
    }
    clock.seconds = -0.001;  // the last TZ, GMT+5, is 5 hours west
    EXPECT_EQ(Log::formattedNow(), "1969-12-31 06:59:59999");
    clock.seconds = 1796551445.9995;
    EXPECT_EQ(Log::formattedNow(), "2026-12-06 05:04:05999");
    {
        Log::Batch event;  // its lines read the zone once; the next line after it reads it again
        EXPECT_EQ(Log::formattedNow(), "2026-12-06 05:04:05999");
        ::setenv("TZ", "UTC0", 1);
        EXPECT_EQ(Log::formattedNow(), "2026-12-06 05:04:05999");
    }
    EXPECT_EQ(Log::formattedNow(), "2026-12-06 10:04:05999");
    saved ? ::setenv("TZ", previous.c_str(), 1) : ::unsetenv("TZ");
    ::tzset();
}

// The names whose formatter skips ICU's canonicalisation are those it would leave as they are.
TEST(LogLocaleTest, KnownCanonicalLocalesAreWhatIcuMakesOfThem) {
    int known = 0;
    const std::string languages =  // and each region, AA to ZZ
        "ar bn cs da de el en es fa fi fr he hi hu id it ja ko ms nb nl pl pt ro ru sk sv th tr uk "
        "vi zh iw ";
    for (size_t i = 0; i < languages.size() / 3 * 26 * 26; ++i) {
        const std::string name =
            languages.substr(i / 676 * 3, 2) + '_' + char('A' + i % 676 / 26) + char('A' + i % 26);
        if (!Log::isKnownCanonicalLocale(name)) continue;
        ++known;
        EXPECT_STREQ(icu::Locale::createCanonical(name.c_str()).getName(), name.c_str());
    }
    EXPECT_GT(known, 1000);
    EXPECT_TRUE(Log::isKnownCanonicalLocale("en_US_POSIX"));
    EXPECT_STREQ(icu::Locale::createCanonical("en_US_POSIX").getName(), "en_US_POSIX");
    for (const char* changed : {"iw_IL", "en_UK", "de_DD", "en_US_POSIX@x=y", "en_us", "en-US"})
        EXPECT_FALSE(Log::isKnownCanonicalLocale(changed)) << changed;
}

// Texts from outside can neither end a line nor drive a terminal; printable text stays. A
// password in a URL is masked.
TEST(LogTextTest, ControlCharactersBecomeVisibleEscapesAndPasswordsAreMasked) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain text, ASCII", "plain text, ASCII"},
        {"caf\u00e9 € 💬", "caf\u00e9 € 💬"},  // UTF-8 kept
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {std::string("\x1b[31mred\x00|\x7f", 11), "\\u001b[31mred\\u0000|\\u007f"},
        {"c1 \u0085 \u009b x", "c1 \\u0085 \\u009b x"},
        {"ls \u2028 ps \u2029", "ls \\u2028 ps \\u2029"},
        {"bad \xff\xc3 utf8 \xe2\x82", "bad \\xff\\xc3 utf8 \\xe2\\x82"},
        {"1234567\x7f then more", "1234567\\u007f then more"},  // in the first eight bytes
        {"12345678 \x1f then more", "12345678 \\u001f then more"},
    };
    for (const auto& [text, escaped] : cases) EXPECT_EQ(LogText::escaped(text), escaped) << text;
    EXPECT_EQ(LogText::escaped("{\n  \"a\": \"\\u001b\"\n}\x1b", true),
              "{\n  \"a\": \"\\u001b\"\n}\\u001b");
    const std::pair<const char*, const char*> urls[] = {
        {"https://user:s3cret@host.example/velto/mob?e=a&pi=b",
         "https://user:***@host.example/velto/mob?e=a&pi=b"},
        {"http://u:p@ss@127.0.0.1:8080/?", "http://u:***@127.0.0.1:8080/?"},
        {"http://user@host/?e=x:y@z", "http://user@host/?e=x:y@z"},
        {"http://host:8080/p?q=a:b@c", "http://host:8080/p?q=a:b@c"},
        {"user:pw@host/path", "user:***@host/path"},
    };
    for (const auto& [url, masked] : urls) EXPECT_EQ(LogText::withoutPassword(url), masked);
}

// A thread's log state and the URL it parsed last are gone before its later thread_local
// destructors run (and, on the main thread, before static destructors at exit); lines written
// from them are still whole, and what they parse is not kept (LeakSanitizer sees it kept).
TEST_F(LogTest, LinesAndUrlsFromAThreadsLastDestructors) {
    clock.seconds = 1796551445.007;  // 2026-12-06 10:04:05.007 UTC
    std::thread([] {
        struct LogsWhenDestroyed {
            ~LogsWhenDestroyed() {
                for (int line = 0; line < 2; ++line) {
                    Log::info("last", {"f", "fn"}, 2);
                    EXPECT_TRUE(platform::URL::fromString("http://127.0.0.1/late"));
                }
            }
        };
        thread_local LogsWhenDestroyed logsLast;  // made first, so destroyed last
        (void)&logsLast;
        for (int line = 0; line < 2; ++line) Log::info("first", {"f", "fn"}, 1);
        EXPECT_TRUE(platform::URL::fromString("http://127.0.0.1/first"));
    }).join();
    const std::string first = "2026-12-06 10:04:05007 [\u2139\uFE0F] [f]:1 fn -> first\n",
                      last = "2026-12-06 10:04:05007 [\u2139\uFE0F] [f]:2 fn -> last\n";
    EXPECT_EQ(output.writes(), (std::vector<std::string>{first, first, last, last}));
}

// The handler takes every line at or above the minimum level (debug lines in debug mode
// only), whole and escaped, instead of standard output; without it, output gets them again.
TEST_F(LogTest, HandlerTakesTheLinesOfTheMinimumLevelUntilRemovedOrReplaced) {
    clock.seconds = 1796551445.007;
    std::vector<std::string> handled;
    Velto::setLogHandler([&](LogLevel level, std::string_view line) {
        handled.push_back(std::to_string(int(level)) + " " + std::string(line));
    });
    const std::string time = "2026-12-06 10:04:05007 ",
                      e = "2 " + time + "[\u203C\uFE0F] [f]:1 fn -> e",
                      i = "1 " + time + "[\u2139\uFE0F] [f]:2 fn -> i",
                      d = "0 " + time + "[\U0001F4AC] [f]:3 fn -> d";
    const std::tuple<LogLevel, bool, std::vector<std::string>> cases[] = {
        {LogLevel::debug, false, {e, i}},  // the default: as without a level
        {LogLevel::debug, true, {e, i, d}},   {LogLevel::info, true, {e, i}},
        {LogLevel::error, true, {e}},         {LogLevel::off, true, {}},
        {static_cast<LogLevel>(7), true, {}},  // not a level: the level stays off
    };
    for (const auto& [minimum, debugMode, lines] : cases) {
        handled.clear();
        Velto::setLogLevel(minimum);
        Velto::shared().setDebugMode(debugMode);
        writeOneOfEach();
        EXPECT_EQ(handled, lines) << int(minimum) << " " << debugMode;
    }
    EXPECT_EQ(Velto::logLevel(), LogLevel::off);
    Velto::setLogLevel(LogLevel::info);
    Log::info("two\nlines", {"a/b", "g"}, 12);
    EXPECT_EQ(handled.back(), "1 " + time + "[\u2139\uFE0F] [b]:12 g -> two\\nlines");
    EXPECT_TRUE(output.writes().empty());
    Velto::setLogHandler([](LogLevel, std::string_view) { throw std::runtime_error("dropped"); });
    Log::error("lost", {"f", "fn"}, 1);  // what a handler throws stays in the library
    // A handler may replace itself: what it owns lives until its call returns.
    auto owned = std::make_shared<std::string>("first");  // freed with the first handler
    Velto::setLogHandler([&, owned](LogLevel, std::string_view) {
        Velto::setLogHandler([&](LogLevel, std::string_view) { handled.push_back("second"); });
        handled.push_back(*owned);
    });
    handled.clear();
    Log::error("a", {"f", "fn"}, 1);
    Log::error("b", {"f", "fn"}, 1);
    EXPECT_EQ(handled, (std::vector<std::string>{"first", "second"}));
    Velto::setLogHandler(nullptr);
    Velto::setLogLevel(LogLevel::error);
    writeOneOfEach();
    EXPECT_EQ(output.lines(), std::vector<std::string>{"[\u203C\uFE0F] [f] fn -> e"});
}

// Two threads log without pause while handlers are swapped. Each handler owns a token: once
// the setter returns, the replaced handler must be gone, so that nothing can call it again.
TEST_F(LogTest, ReplacedHandlerIsGoneWhenTheSetterReturns) {
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < 2; ++t)
        writers.emplace_back([&] {
            for (int i = 0; i < 10'000'000 && !stop; ++i) Log::error("x", {"f", "fn"}, 1);
        });
    std::weak_ptr<int> previous;
    for (int swap = 0; swap < 200; ++swap) {
        auto token = std::make_shared<int>();
        const int before = calls;
        Velto::setLogHandler([&calls, token](LogLevel, std::string_view) { ++calls; });
        EXPECT_TRUE(previous.expired()) << swap;
        previous = std::exchange(token, nullptr);
        for (int wait = 0; wait < 1000 && calls == before; ++wait)  // at most 100 ms
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    Velto::setLogHandler(nullptr);
    EXPECT_TRUE(previous.expired());
    stop = true;
    for (auto& writer : writers) writer.join();
    EXPECT_GT(calls, 0);
}

}  // namespace
}  // namespace VeltoSDK
