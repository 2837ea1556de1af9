#include <VeltoSDK/Velto.hpp>

#include <time.h>

#include <cstdlib>
#include <thread>

#include "Sourcefiles/Log.hpp"
#include "Sourcefiles/LogText.hpp"
#include "platform/linux/Linux.hpp"
#include "tests/support/Fakes.hpp"

namespace VeltoSDK {
namespace {

class LogTest : public testing::FakePlatformTest {
protected:
    void TearDown() override { Velto::shared().setDebugMode(false); }
};

TEST_F(LogTest, WholeLineTagsDebugGateAndEmptyPieces) {
    locale.zone = "Europe/Berlin";
    clock.seconds = 1796504823.045 - 3600;  // 21:07:03.045 in Berlin
    Log::info("fireEvent API is getting called", {"Sourcefiles/Velto", "fireEvent(_:eventParams:)"},
              12);
    EXPECT_EQ(output.writes(),
              std::vector<std::string>{
                  "2026-12-05 09:07:03045 [\u2139\uFE0F] [Velto]:12 fireEvent(_:eventParams:) -> "
                  "fireEvent API is getting called\n"});
    output.clear();
    Log::error("e", {"f", "fn"}, 1);
    Log::debug("hidden", {"f", "fn"}, 2);
    Velto::shared().setDebugMode(true);
    Log::debug("shown", {"f", "fn"}, 3);
    Log::info("", {"a/b/", ""}, 7);
    EXPECT_EQ(output.lines(),
              (std::vector<std::string>{"[\u203C\uFE0F] [f] fn -> e",
                                        "[\U0001F4AC] [f] fn -> shown", "[\u2139\uFE0F] []  -> "}));
}

// The 12-hour clock without a marker, milliseconds truncated right after the seconds, the
// zone's time and the locale's digits, each change seen at once. POSIX TZ rules, which ICU
// alone reads as UTC, count offsets west of Greenwich.
TEST_F(LogTest, TimeOnTheTwelveHourClockInTheZoneAndLocale) {
    const double t = 1796551445.007;  // 2026-12-06 10:04:05.007 UTC
    const struct {
        const char* zone;
        double seconds;
        const char* time;
    } cases[] = {
        {"UTC", 1796517000.0, "2026-12-06 12:30:00000"},  // 00:30
        {"UTC", 1796560200.0, "2026-12-06 12:30:00000"},  // 12:30
        {"UTC", 1796562300.0, "2026-12-06 01:05:00000"},  // 13:05
        {"UTC", 1796551445.9995, "2026-12-06 10:04:05999"},
        {"UTC", -0.001, "1969-12-31 11:59:59999"},
        {"UTC", t, "2026-12-06 10:04:05007"},
        {"Asia/Kolkata", t, "2026-12-06 03:34:05007"},
        {"Europe/Berlin", t, "2026-12-06 11:04:05007"},
        {"EST+5", t, "2026-12-06 05:04:05007"},
        {"<+0530>-5:30", t, "2026-12-06 03:34:05007"},
        {"<-03>3", t, "2026-12-06 07:04:05007"},
        {"UTC0", t, "2026-12-06 10:04:05007"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", t, "2026-12-06 11:04:05007"},  // winter
        {"GMT+5", t, "2026-12-06 05:04:05007"},  // west, unlike ICU's custom "GMT+5"
    };
    for (const auto& [zone, seconds, time] : cases) {
        locale.zone = zone;
        clock.seconds = seconds;
        EXPECT_EQ(Log::formattedNow(), time) << zone << " " << seconds;
    }
    locale.locale = "ar_EG";
    // The first line of a locale is formatted whole, the next from the split formatters and
    // the table of its (multi-byte) digits.
    for (int line = 0; line < 2; ++line) {
        EXPECT_EQ(Log::formattedNow(), "٢٠٢٦-١٢-٠٦ ٠٥:٠٤:٠٥٠٠٧") << line;
    }
}

// The system's zone follows TZ as the C library's localtime does, and a change of TZ is seen
// at the next line.
TEST_F(LogTest, SystemZoneFollowsTzAsLocaltimeDoes) {
    platform::ScopedPlatform realLocale([](platform::Platform& p) {
        p = platform::current();
        p.localeInfo = &platform::linux_os::localeInfo();
    });
    const char* saved = std::getenv("TZ");
    const std::string previous = saved ? saved : "";
    for (const char* tz : {"EST+5", "<+0530>-5:30", "CET-1CEST,M3.5.0,M10.5.0/3", ":Asia/Tokyo",
                           "America/New_York", "NZST-12NZDT,M9.5.0,M4.1.0/3",
                           "EST5EDT4,M3.2.0/2,M11.1.0/2", "AAA3BBB", "XXX-10YYY,J100,J300"}) {
        ::setenv("TZ", tz, 1);
        ::tzset();
        for (time_t when : {time_t{1796551445}, time_t{1782900245}}) {
            clock.seconds = static_cast<double>(when);
            tm local{};
            ::localtime_r(&when, &local);
            char expected[32];
            std::strftime(expected, sizeof expected, "%Y-%m-%d %I:%M:%S000", &local);
            EXPECT_EQ(Log::formattedNow(), expected) << tz << " at " << when;
        }
    }
    saved ? ::setenv("TZ", previous.c_str(), 1) : ::unsetenv("TZ");
    ::tzset();
}

// Texts from outside can neither end a line nor drive a terminal; printable text stays.
TEST(LogTextTest, ControlCharactersBecomeVisibleEscapes) {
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
}

TEST(LogTextTest, PasswordInUrlIsMasked) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://user:s3cret@host.example/velto/mob?e=a&pi=b",
         "https://user:***@host.example/velto/mob?e=a&pi=b"},
        {"http://u:p@ss@127.0.0.1:8080/?", "http://u:***@127.0.0.1:8080/?"},
        {"http://user@host/?e=x:y@z", "http://user@host/?e=x:y@z"},
        {"http://host:8080/p?q=a:b@c", "http://host:8080/p?q=a:b@c"},
        {"user:pw@host/path", "user:***@host/path"},
    };
    for (const auto& [url, masked] : cases) EXPECT_EQ(LogText::withoutPassword(url), masked);
}

// A thread's log state is gone before its later thread_local destructors run (and, on the
// main thread, before static destructors at exit); lines written from them are still whole.
TEST_F(LogTest, LinesFromAThreadsLastDestructorsAreWhole) {
    clock.seconds = 1796551445.007;  // 2026-12-06 10:04:05.007 UTC
    std::thread([] {
        struct LogsWhenDestroyed {
            ~LogsWhenDestroyed() {
                for (int line = 0; line < 2; ++line) Log::info("last", {"f", "fn"}, 2);
            }
        };
        thread_local LogsWhenDestroyed logsLast;  // made first, so destroyed last
        (void)&logsLast;
        for (int line = 0; line < 2; ++line) Log::info("first", {"f", "fn"}, 1);
    }).join();
    const std::string date = "2026-12-06 10:04:05007 ";
    EXPECT_EQ(output.writes(),
              (std::vector<std::string>{date + "[\u2139\uFE0F] [f]:1 fn -> first\n",
                                        date + "[\u2139\uFE0F] [f]:1 fn -> first\n",
                                        date + "[\u2139\uFE0F] [f]:2 fn -> last\n",
                                        date + "[\u2139\uFE0F] [f]:2 fn -> last\n"}));
}

// Once standard output takes lines again, one line says how many it dropped.
TEST_F(LogTest, DroppedLinesAreCountedInOneLine) {
    output.dropped = 37;
    Log::info("back", {"f", "fn"}, 1);
    Log::info("again", {"f", "fn"}, 2);
    EXPECT_EQ(output.lines(),
              (std::vector<std::string>{
                  "[\u2139\uFE0F] [f] fn -> back",
                  "[\u203C\uFE0F] [Log] write(_:) -> 37 log lines dropped: standard "
                  "output did not take them in time",
                  "[\u2139\uFE0F] [f] fn -> again"}));
}

}  // namespace
}  // namespace VeltoSDK
