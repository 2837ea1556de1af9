#include <VeltoSDK/VeltoSDK.hpp>

#include <nlohmann/json.hpp>

#include "Sourcefiles/BodySteps.hpp"
#include "Sourcefiles/RequestBuilder.hpp"
#include "tests/support/Fakes.hpp"

namespace VeltoSDK {
namespace {

using Json = nlohmann::json;

const std::string kInfo = "[\u2139\uFE0F] [RequestBuilder] ";
const std::string kBuild = "buildVeltoRequest(eventName:eventParams:) -> ";
const std::string kHostURL = "contructHostURL(eventName:) -> Velto Host URL ";

struct RequestBuilderTest : testing::FakePlatformTest {
    const std::string base = Velto::shared().baseURL();

    // Start, init and event times differ, so each shows in its own key.
    void SetUp() override {
        clock.seconds = 1690000000.0;
        Velto::initialize("pixel-7");
        clock.seconds = 1700000000.5;
        output.clear();
    }
    void TearDown() override {
        Velto::shared().setBaseURL(base);
        Velto::shared().setDebugMode(false);
    }
};

TEST_F(RequestBuilderTest, RequestCarriesExactlyItsFieldsAndTheLogSaysSo) {
    Velto::shared().setDebugMode(true);
    VeltoParams params("25", "USD", "A1,B2", std::nullopt, std::nullopt);
    std::optional<platform::HttpRequest> request =
        RequestBuilder().buildVeltoRequest("a&b=c", &params);
    ASSERT_TRUE(request);
    const std::string url = base + "e=a&b=c&pi=pixel-7";  // joined without escaping
    EXPECT_EQ(request->url().absoluteString(), url);
    EXPECT_EQ(request->httpMethod(), "POST");
    EXPECT_EQ(request->timeoutInterval(), 2000.0);
    EXPECT_EQ(request->cachePolicy(), platform::CachePolicy::reloadIgnoringLocalCacheData);
    using Fields = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(request->allHTTPHeaderFields(),
              (Fields{{"Content-Type", "application/json"}, {"Accept", "application/json"}}));
    // Four-space indentation, an array's items on lines of their own.
    const std::string body = nlohmann::ordered_json::parse(R"({"c": "USD", "ii": ["A1", "B2"],
        "va": "25", "et": 1700000000500, "it": 1700000000000, "st": 1690000000000,
        "appid": "com.example.shop", "v": "1.0", "lang": "en", "os": "iOS 17.2", "devmake": "Apple",
        "devmodel": "arm64", "ifa": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "ifatype": "IDFA",
        "late": false, "conntype": "wifi"})")
                                 .dump(4);
    EXPECT_EQ(request->httpBody(), body);
    EXPECT_EQ(output.lines(),
              (std::vector<std::string>{kInfo + kHostURL + url,
                                        kInfo + kBuild + "Velto Request post body constructed",
                                        "[\U0001F4AC] [RequestBuilder] " + kBuild + body}));
}

TEST_F(RequestBuilderTest, InvalidURLYieldsNoRequestAndNoFurtherLine) {
    for (const char* event : {"Add To Cart", "a\"b", "100%"}) {
        output.clear();
        EXPECT_FALSE(RequestBuilder().buildVeltoRequest(event, nullptr)) << event;
        EXPECT_EQ(output.lines(),
                  std::vector<std::string>{kInfo + kHostURL + base + "e=" + event + "&pi=pixel-7"});
    }
    // Text from outside can neither split nor forge a line, and a password never reaches it.
    Velto::shared().setBaseURL("http://user:s3cret@127.0.0.1:9/velto/mob?");
    output.clear();
    EXPECT_FALSE(RequestBuilder().buildVeltoRequest("Buy\r\n2026 forged\x1b[2J", nullptr));
    EXPECT_EQ(output.lines(),
              std::vector<std::string>{kInfo + kHostURL +
                                       "http://user:***@127.0.0.1:9/velto/mob?"
                                       "e=Buy\\r\\n2026 forged\\u001b[2J&pi=pixel-7"});
    Velto::shared().setBaseURL("not a url?");
    EXPECT_FALSE(RequestBuilder().buildVeltoRequest("Purchase", nullptr));
    EXPECT_TRUE(reachability.created.empty()) << "the body is never assembled";
}

// Bytes that are not UTF-8, from the host or the platform, never stop an event: each ill-formed
// sequence goes out as U+FFFD.
TEST_F(RequestBuilderTest, InvalidUTF8IsRepairedAndTheEventGoesOut) {
    VeltoParams params;
    params.put("ii", "A1,\xC0\xAF");           // an overlong "/": two bytes, two replacements
    params.put("r\xED\xA0\x80", "d\xF0\x9F");  // an encoded surrogate; a cut four-byte form
    device.version = "17\xFF";
    std::optional<platform::HttpRequest> request =
        RequestBuilder().buildVeltoRequest("Purchase", &params);
    ASSERT_TRUE(request);
    const Json body = Json::parse(request->httpBody());
    const std::string fffd = "\xEF\xBF\xBD";
    EXPECT_EQ(body["ii"][1], fffd + fffd);
    EXPECT_EQ(body["custom"][0]["k"], "r" + fffd + fffd + fffd);
    EXPECT_EQ(body["custom"][0]["v"][0], "d" + fffd);
    EXPECT_EQ(body["os"], "iOS 17" + fffd);
    EXPECT_EQ(output.lines().size(), 2u) << "the URL and the body lines, no error";
}

// Texts with and without characters to escape, and numbers, as another JSON printer writes them.
TEST(PostBodyTest, TextsAndNumbersAreWrittenAsAnotherPrinterWritesThem) {
    const std::vector<std::string> texts = {
        "", "plain", "a\"b", "back\\slash", "\t\n\r\b\f\x01", "/", "caf\xC3\xA9 \xE2\x82\xAC"};
    const std::vector<std::int64_t> numbers = {0, -1, 1700000000500,
                                               std::numeric_limits<std::int64_t>::min(),
                                               std::numeric_limits<std::int64_t>::max()};
    nlohmann::ordered_json expected;
    for (size_t i = 0; i < texts.size(); ++i) expected["t" + std::to_string(i)] = texts[i];
    for (size_t i = 0; i < numbers.size(); ++i) expected["n" + std::to_string(i)] = numbers[i];
    EXPECT_EQ(prettyJSON([&](PostBody& body) {
                  for (size_t i = 0; i < texts.size(); ++i)
                      body.addText("t" + std::to_string(i), texts[i]);
                  for (size_t i = 0; i < numbers.size(); ++i)
                      body.addNumber("n" + std::to_string(i), numbers[i]);
              }),
              expected.dump(4));
}

// The event part of the body alone.
Json eventFields(std::initializer_list<std::pair<std::string, std::string>> pairs) {
    VeltoParams params;
    for (const auto& [key, value] : pairs) params.put(key, value);
    return Json::parse(prettyJSON([&](PostBody& body) { addEventFields(&params, body); }));
}

// Values split at commas, keeping blanks and empty parts; an empty value is left out. Value and
// currency stay text; keys compare case-sensitively, and keys of other body parts are just free
// keys here.
TEST(EventFields, SplitRuleValueAndCurrencyAndFreeKeys) {
    const std::pair<const char*, Json> cases[] = {
        {",", {"", ""}},
        {"a,", {"a", ""}},
        {"a,,b", {"a", "", "b"}},
        {"a, b", {"a", " b"}},
        {" ", {" "}},
        {"\xC3\xA9,\xE2\x82\xAC", {"\xC3\xA9", "\xE2\x82\xAC"}},
    };
    for (const auto& [text, parts] : cases) {
        Json body = eventFields({{"in", text}, {"free", text}});
        EXPECT_EQ(body["in"], parts) << text;
        EXPECT_EQ(body["custom"][0]["v"], parts) << text;
    }
    // An empty value is left out, even next to a free pair that is written.
    EXPECT_EQ(eventFields({{"va", ""}, {"ii", ""}, {"color", ""}}), Json::object());
    EXPECT_EQ(eventFields({{"a", "x"}, {"b", ""}}),
              Json::parse(R"({"custom":[{"k":"a","v":["x"]}]})"));
    EXPECT_EQ(eventFields({{"va", "25.50"}, {"c", "US,D"}, {"II", "a"}, {"et", "1"}}),
              Json::parse(R"({"va": "25.50", "c": "US,D",
                  "custom": [{"k": "II", "v": ["a"]}, {"k": "et", "v": ["1"]}]})"));
}

}  // namespace
}  // namespace VeltoSDK
