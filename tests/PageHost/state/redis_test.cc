// Sessions in Redis: a real redis-server on a free loopback port, started
// and stopped by the suite, shared by two hosts.

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "PageHost/state/redis_session_store.h"
#include "PageHost/state/session_codec.h"
#include "state_site.h"

namespace arbora::host {
namespace {

constexpr char kRedisServer[] = "/usr/bin/redis-server";

uint16_t FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(s, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
  close(s);
  return ntohs(address.sin_port);
}

bool Accepts(uint16_t port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(s);
  return ok;
}

class RedisSessions : public testing::StateSite {
 protected:
  static void SetUpTestSuite() {
    StateSite::SetUpTestSuite();
    if (!std::filesystem::exists(kRedisServer)) return;
    port_ = FreePort();
    pid_ = fork();
    if (pid_ == 0) {
      const std::string port = std::to_string(port_);
      const std::string log = folder() + "/redis.log";
      execl(kRedisServer, kRedisServer, "--port", port.c_str(), "--bind", "127.0.0.1", "--save", "",
            "--appendonly", "no", "--dir", folder().c_str(), "--logfile", log.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 200 && !Accepts(port_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }
  static void TearDownTestSuite() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    StateSite::TearDownTestSuite();
  }

  void SetUp() override {
    if (pid_ <= 0) GTEST_SKIP() << kRedisServer << " is not installed (scripts/install-deps.sh)";
    ASSERT_TRUE(Accepts(port_)) << "redis-server did not start";
    ServeWith(Store());
  }

  static std::shared_ptr<SessionStore> Store(uint16_t port = 0) {
    RedisStoreOptions options;
    options.address = {.host = "127.0.0.1", .port = port ? port : port_, .database = 3};
    return NewRedisSessionStore(std::move(options));
  }

  // A second host on the same Redis.
  void ServeSecond() {
    std::optional<SiteRoot> root = SiteRoot::Open(ARBORA_STATE_SITE, {});
    ASSERT_TRUE(root);
    ServerOptions options = testing::TestOptions(ARBORA_STATE_SITE, second_log_);
    PageRunnerOptions runner;
    runner.session_store = Store();
    options.handler = std::make_shared<PageRunner>(*std::move(root), std::move(runner));
    second_ = testing::StartServer(std::move(options));
    ASSERT_TRUE(second_);
  }

  std::string FetchSecond(const std::string& target, const std::string& id) {
    testing::TestClient client(second_->port());
    auto response =
        client.Get(target, "Cookie: " + std::string(kSessionCookie) + "=" + id + "\r\n");
    return response ? response->body : client.error();
  }

  static inline pid_t pid_ = -1;
  static inline uint16_t port_ = 0;
  testing::LogCapture second_log_;
  std::unique_ptr<Server> second_;
};

TEST_F(RedisSessions, TwoHostsShareASession) {
  ServeSecond();
  const std::string id = IdOf(Fetch("/count.asp?v=a").session_cookie);
  ASSERT_EQ(id.size(), 32u);
  EXPECT_EQ(FetchSecond("/count.asp?v=b", id), "2|2|last=b|20\n");
  EXPECT_EQ(Fetch("/count.asp?v=c", id).body, "3|2|last=c|20\n");
  // Abandoned on one host, gone on the other.
  EXPECT_EQ(FetchSecond("/count.asp?abandon=1", id), "4|2|last=|20|abandoned, still 4\n");
  const Answer after = Fetch("/count.asp", id);
  EXPECT_EQ(after.body.substr(0, 2), "1|");
  EXPECT_NE(IdOf(after.session_cookie), id);
}

TEST_F(RedisSessions, DatesCurrencyAndArraysKeepTheirSubtypesAcrossHosts) {
  ServeSecond();
  const std::string id = IdOf(Fetch("/types.asp?set=1").session_cookie);
  EXPECT_EQ(FetchSecond("/types.asp", id),
            "Date 12/24/2024 3:04:05 PM|Currency 1.5|Variant()2twoByteSingle\n");
}

TEST_F(RedisSessions, OneRequestOfASessionAtATimeAcrossHosts) {
  ServeSecond();
  const std::string id = IdOf(Fetch("/count.asp").session_cookie);
  std::vector<std::string> bodies(4);
  std::vector<std::thread> tabs;
  for (size_t i = 0; i < bodies.size(); ++i) {
    tabs.emplace_back(
        [&, i] { bodies[i] = i % 2 ? FetchSecond("/slow.asp", id) : Fetch("/slow.asp", id).body; });
  }
  for (std::thread& tab : tabs) tab.join();
  std::sort(bodies.begin(), bodies.end());
  EXPECT_EQ(bodies, (std::vector<std::string>{"2\n", "3\n", "4\n", "5\n"}));
}

TEST_F(RedisSessions, AnObjectIsRefusedNamingItsKey) {
  const std::string body = Fetch("/object.asp").body;
  EXPECT_NE(body.find("the value of \"me\" is an object"), std::string::npos) << body;
}

TEST_F(RedisSessions, UnreachableRedisAnswers500WithTheReasonLogged) {
  ServeWith(Store(FreePort()));
  const std::string id = IdOf(Fetch("/count.asp").session_cookie);
  EXPECT_TRUE(id.empty());
  EXPECT_EQ(Fetch("/count.asp").status, 500u);
  EXPECT_EQ(Fetch("/count.asp", std::string(32, 'a')).status, 500u);
  EXPECT_NE(errors().find("cannot connect"), std::string::npos) << errors();
}

TEST(SessionCodec, RoundTripsEveryKeptTypeAndRefusesForgeries) {
  SessionRecord record;
  record.timeout_minutes = 7;
  record.lcid = 1031;
  record.values.Put(u"empty", automation::Variant());
  record.values.Put(u"null", automation::Variant::Null());
  record.values.Put(u"yes", automation::Variant::Bool(true));
  record.values.Put(u"small", automation::Variant::Integer(-3));
  record.values.Put(u"long", automation::Variant::Long(2147483647));
  record.values.Put(u"pi", automation::Variant::Double(3.141592653589793));
  record.values.Put(u"text", automation::Variant::Text(u"a;b\n\u00e9"));
  record.values.Put(u"nothing", automation::Variant::Object(nullptr));
  record.values.Put(u"when", automation::Variant::Date(45650.627835648145));
  record.values.Put(u"price", automation::Variant::Currency(-15001));
  record.values.Put(u"half", automation::Variant::Single(0.5f));
  record.values.Put(u"byte", automation::Variant::Byte(200));
  {
    // (1 To 2, -1 To 0), holding a Byte array, a Variant array and nothing.
    const automation::ArrayBound bounds[] = {{1, 2}, {-1, 2}};
    automation::SafeArray grid =
        automation::SafeArray::Create(automation::ArrayElement::kVariant, bounds).value();
    const uint8_t raw[] = {0, 59, 255};
    grid.mutable_variants()[0] = automation::Variant::Array(automation::SafeArray::Bytes(raw));
    grid.mutable_variants()[3] = automation::Variant::Array(
        automation::SafeArray::Vector({automation::Variant::Text(u"x")}));
    record.values.Put(u"grid", automation::Variant::Array(std::move(grid)));
  }
  const std::string bytes = EncodeSession(record);
  std::optional<SessionRecord> back = DecodeSession(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->timeout_minutes, 7);
  EXPECT_EQ(back->lcid, 1031);
  ASSERT_EQ(back->values.size(), record.values.size());
  EXPECT_EQ(EncodeSession(*back), bytes);
  EXPECT_EQ(back->values.Find(u"pi")->double_value(), 3.141592653589793);
  EXPECT_TRUE(back->values.Find(u"nothing")->IsNothing());
  const automation::Variant& grid = *back->values.Find(u"grid");
  ASSERT_EQ(grid.type(), automation::VarType::kVariantArray);
  EXPECT_EQ(grid.array().bound(1), (automation::ArrayBound{-1, 2}));
  EXPECT_EQ(grid.array().variants()[0].array().bytes()[1], 59);
  EXPECT_EQ(back->values.Find(u"price")->type(), automation::VarType::kCurrency);

  for (size_t cut = 0; cut + 1 < bytes.size(); cut += 3) {
    // Every prefix either is a whole record of fewer values or is refused.
    std::optional<SessionRecord> partial = DecodeSession(bytes.substr(0, cut));
    if (partial) {
      EXPECT_LT(partial->values.size(), record.values.size());
    }
  }
  for (const char* forged :
       {"", "arbora-session 2\n1;0;0;", "arbora-session 1\n0;0;0;",
        "arbora-session 1\n1;0;0;3;keyX", "arbora-session 1\n1;0;0;1;kS99;ab",
        "arbora-session 1\n1;0;0;1;kL99999999999;",
        // Arrays claiming more elements than bytes follow, another
        // element type, too many dimensions, a short byte run.
        "arbora-session 1\n1;0;0;1;kA12;1;0;1000000;EE", "arbora-session 1\n1;0;0;1;kA3;1;0;1;E",
        "arbora-session 1\n1;0;0;1;kA12;61;", "arbora-session 1\n1;0;0;1;kA17;1;0;3;3;ab"}) {
    EXPECT_FALSE(DecodeSession(forged)) << forged;
  }
}

TEST(RedisUrl, ParsesHostPortAndDatabase) {
  const std::optional<RedisAddress> plain = ParseRedisUrl("redis://cache.local:6380/2");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->host, "cache.local");
  EXPECT_EQ(plain->port, 6380);
  EXPECT_EQ(plain->database, 2);
  const std::optional<RedisAddress> v6 = ParseRedisUrl("redis://[::1]");
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->host, "::1");
  EXPECT_EQ(v6->port, 6379);
  for (const char* bad : {"http://h:1", "redis://", "redis://h:0", "redis://h:x", "redis://h/",
                          "redis://user:pw@h:1", "redis://h:1/-1"}) {
    EXPECT_FALSE(ParseRedisUrl(bad)) << bad;
  }
}

}  // namespace
}  // namespace arbora::host
