#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/Transfer.h"
#include "platform/net/WebClient.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

namespace net = plat::net;
namespace fs = std::filesystem;

namespace {

TEST(WebAddress, OnlyWebSchemesAreRequestedAndBareAddressesGetHttps) {
  struct Case {
    const char* input;
    const char* expected;
  } cases[] = {
      {"example.org/v.txt", "https://example.org/v.txt"},
      {"example.org:8443/v.txt", "https://example.org:8443/v.txt"},
      {"http://example.org/", "http://example.org/"},
      {"HTTPS://example.org/a?b=c", "HTTPS://example.org/a?b=c"},
      {"//example.org/x", "https://example.org/x"},
      {"ftp://example.org/x", ""},
      {"file:///etc/passwd", ""},
      {"javascript:alert(1)", ""},
      {"mailto:a@b.org", ""},
      {"http://", ""},
      {"example.org/a b", ""},
      {"example.org/\r\nHost: x", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(net::NormaliseUrl(c.input), c.expected) << c.input;
}

// The transport is a module loaded on the first request: a place that holds
// none, or a library without its entry, is named and the next place tried.
TEST(WebModule, EachPlaceIsTriedAndAFailureNamesThemAll) {
  dmtest::TempDir dir;
  dir.Write("other.so", "not a library");
  const std::string missing = (dir.path() / "missing.so").string();
  const std::string other = (dir.path() / "other.so").string();
  std::string error;
  EXPECT_EQ(net::detail::LoadTransport({missing, other, "libm.so.6"}, error), nullptr);
  for (const std::string& named : {missing, other, std::string("libm.so.6: no DaymireNetRun")}) {
    EXPECT_NE(error.find(named), std::string::npos) << error;
  }
  EXPECT_NE(net::detail::LoadTransport({missing, DM_NET_MODULE}, error), nullptr);
  EXPECT_EQ(error, "");
}

TEST(WebAddress, RedactingDropsUserInformationOnly) {
  EXPECT_EQ(net::RedactUrl("https://anna:secret@dav.example.org/cal/"), "https://dav.example.org/cal/");
  EXPECT_EQ(net::RedactUrl("https://dav.example.org/a@b"), "https://dav.example.org/a@b");
  EXPECT_EQ(net::RedactUrl("http://h/"), "http://h/");
}

class WebClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    net::SetTrace([this](const std::string& line) {
      std::lock_guard lock(traceLock_);
      trace_.push_back(line);
    });
  }
  void TearDown() override { net::SetTrace(nullptr); }

  std::vector<std::string> Trace() {
    std::lock_guard lock(traceLock_);
    return trace_;
  }

  net::Request Get(const std::string& path) {
    net::Request r;
    r.url = server_.Url(path);
    return r;
  }

  dmtest::LoopbackServer server_;
  dmtest::TempDir dir_;
  std::mutex traceLock_;
  std::vector<std::string> trace_;
};

TEST_F(WebClientTest, GetReturnsStatusHeadersAndWholeBody) {
  std::string big(300000, 'x');
  for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
  server_.Serve("/big", dmtest::CannedReply::Body(big).Header("X-Build", "3700"));
  const net::Response r = net::Perform(Get("/big"));
  EXPECT_TRUE(r.Ok());
  EXPECT_EQ(r.error, net::Error::kNone);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, big);
  EXPECT_EQ(r.Header("x-build"), "3700");
  EXPECT_EQ(r.bytesReceived, big.size());
}

TEST_F(WebClientTest, AMissingPageIsAFinishedTransferWithItsStatus) {
  const net::Response r = net::Perform(Get("/nothing-here"));
  EXPECT_EQ(r.error, net::Error::kNone);
  EXPECT_EQ(r.status, 404);
  EXPECT_FALSE(r.Ok());
}

TEST_F(WebClientTest, MethodsHeadersAndBodiesReachTheServer) {
  server_.Serve("/cal/", dmtest::CannedReply::Body("<multistatus/>").Status(207, "Multi-Status"));
  net::Request put = Get("/cal/a.ics");
  put.method = "PUT";
  put.body = "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";
  put.headers = {{"Content-Type", "text/calendar"}, {"If-None-Match", "*"}};
  EXPECT_EQ(net::Perform(put).status, 404);

  net::Request find = Get("/cal/");
  find.method = "PROPFIND";
  find.headers = {{"Depth", "1"}};
  find.body = "<propfind/>";
  const net::Response r = net::Perform(find);
  EXPECT_EQ(r.status, 207);
  EXPECT_EQ(r.body, "<multistatus/>");

  net::Request del = Get("/cal/b.ics");
  del.method = "DELETE";
  net::Perform(del);
  net::Request head = Get("/cal/");
  head.method = "HEAD";
  const net::Response h = net::Perform(head);
  EXPECT_EQ(h.status, 207);
  EXPECT_TRUE(h.body.empty());

  const auto got = server_.Requests();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].method, "PUT");
  EXPECT_EQ(got[0].body, put.body);
  EXPECT_EQ(got[0].Header("Content-Type"), "text/calendar");
  EXPECT_EQ(got[0].Header("If-None-Match"), "*");
  EXPECT_EQ(got[1].method, "PROPFIND");
  EXPECT_EQ(got[1].Header("Depth"), "1");
  EXPECT_EQ(got[1].body, "<propfind/>");
  EXPECT_EQ(got[2].method, "DELETE");
  EXPECT_TRUE(got[2].body.empty());
  EXPECT_EQ(got[3].method, "HEAD");
}

TEST_F(WebClientTest, AHeaderValueCannotAddAnotherHeaderLine) {
  server_.Serve("/x", "ok");
  net::Request r = Get("/x");
  r.headers = {{"X-A", "1\r\nX-Injected: yes"}, {"X-B", "2"}};
  EXPECT_TRUE(net::Perform(r).Ok());
  const auto got = server_.Requests();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].Header("X-Injected").empty());
  EXPECT_EQ(got[0].Header("X-B"), "2");
}

TEST_F(WebClientTest, RedirectsAreFollowedWithinTheLimitAndOnlyToWebSchemes) {
  server_.Serve("/final", "landed");
  server_.Redirect("/one", "/two");
  server_.Redirect("/two", server_.Url("/final"));
  net::Request r = Get("/one");
  net::Response ok = net::Perform(r);
  EXPECT_TRUE(ok.Ok());
  EXPECT_EQ(ok.body, "landed");
  EXPECT_EQ(ok.effectiveUrl, server_.Url("/final"));

  r.maxRedirects = 1;
  EXPECT_EQ(net::Perform(r).error, net::Error::kRedirect);

  server_.Redirect("/away", "file:///etc/passwd");
  const net::Response away = net::Perform(Get("/away"));
  EXPECT_EQ(away.error, net::Error::kRedirect);
  EXPECT_FALSE(away.Ok());
}

TEST_F(WebClientTest, ABodyCutShortIsNotASuccess) {
  server_.Serve("/cut", dmtest::CannedReply::Body(std::string(1000, 'p')).Announce(5000));
  const net::Response r = net::Perform(Get("/cut"));
  EXPECT_EQ(r.error, net::Error::kTruncated);
  EXPECT_FALSE(r.Ok());
}

TEST_F(WebClientTest, ABodyLargerThanTheLimitEndsTheTransfer) {
  server_.Serve("/big", std::string(10000, 'b'));
  // Refused by its announced length ...
  net::Request r = Get("/big");
  r.maxBodyBytes = 4096;
  EXPECT_EQ(net::Perform(r).error, net::Error::kTooLarge);
  // ... and by what arrives when no length is trusted.
  server_.Serve("/liar", dmtest::CannedReply::Body(std::string(10000, 'b')).InPieces(2048, 0));
  r.url = server_.Url("/liar");
  const net::Response liar = net::Perform(r);
  EXPECT_EQ(liar.error, net::Error::kTooLarge);
  EXPECT_LE(liar.body.size(), 4096u);
}

TEST_F(WebClientTest, ASlowServerRunsIntoTheTotalTimeLimit) {
  server_.Serve("/slow", dmtest::CannedReply::Body(std::string(100, 's')).InPieces(1, 200));
  net::Request r = Get("/slow");
  r.totalTimeoutMs = 300;
  const net::Response res = net::Perform(r);
  EXPECT_EQ(res.error, net::Error::kTimeout);
  EXPECT_FALSE(res.Ok());
}

TEST_F(WebClientTest, CancelFromAnotherThreadEndsTheTransferAndProgressIsReported) {
  server_.Serve("/slow", dmtest::CannedReply::Body(std::string(4000, 's')).InPieces(100, 50));
  net::Request r = Get("/slow");
  r.cancel = std::make_shared<net::CancelToken>();
  std::atomic<std::uint64_t> seen{0};
  std::atomic<std::uint64_t> total{0};
  r.progress = [&](std::uint64_t now, std::uint64_t all) {
    seen = now;
    total = all;
  };
  std::atomic<bool> done{false};
  std::thread canceller([&] {
    while (seen.load() == 0 && !done.load()) std::this_thread::yield();
    r.cancel->Cancel();
  });
  const net::Response res = net::Perform(r);
  done = true;
  canceller.join();
  EXPECT_EQ(res.error, net::Error::kCancelled);
  EXPECT_GT(seen.load(), 0u);
  EXPECT_EQ(total.load(), 4000u);
  EXPECT_LT(res.bytesReceived, 4000u);
}

TEST_F(WebClientTest, NoServerListeningIsAConnectFailure) {
  int port = 0;
  {
    dmtest::LoopbackServer gone;
    port = gone.port();
  }
  net::Request r;
  r.url = "http://127.0.0.1:" + std::to_string(port) + "/";
  EXPECT_EQ(net::Perform(r).error, net::Error::kConnect);
}

TEST_F(WebClientTest, ARefusedAddressSendsNothing) {
  net::Request r;
  r.url = "file:///etc/hostname";
  const net::Response res = net::Perform(r);
  EXPECT_EQ(res.error, net::Error::kBadAddress);
  EXPECT_EQ(server_.RequestCount(), 0u);
}

TEST_F(WebClientTest, DownloadRenamesIntoPlaceOnlyOnSuccess) {
  const std::string target = (dir_.path() / "pkg.bin").string();
  dir_.Write("pkg.bin", "previous");
  server_.Serve("/pkg", std::string(50000, 'k'));
  server_.Serve("/cut", dmtest::CannedReply::Body(std::string(100, 'c')).Announce(900));

  // A failed transfer and a 404 leave the earlier file and no side file.
  net::Request cut = Get("/cut");
  EXPECT_EQ(net::Download(cut, target).error, net::Error::kTruncated);
  EXPECT_EQ(net::Download(Get("/missing"), target).status, 404);
  EXPECT_EQ(dir_.Read("pkg.bin"), "previous");
  EXPECT_FALSE(fs::exists(target + ".part"));

  const net::Response ok = net::Download(Get("/pkg"), target);
  EXPECT_TRUE(ok.Ok());
  EXPECT_TRUE(ok.body.empty());
  EXPECT_EQ(ok.bytesReceived, 50000u);
  EXPECT_EQ(dir_.Read("pkg.bin"), std::string(50000, 'k'));
  EXPECT_FALSE(fs::exists(target + ".part"));

  EXPECT_EQ(net::Download(Get("/pkg"), (dir_.path() / "no-such-folder" / "x").string()).error, net::Error::kFile);
}

TEST_F(WebClientTest, CredentialsAndBodiesNeverReachTheTrace) {
  // "anna:hunter2" in base64.
  server_.Serve("/dav", dmtest::CannedReply::Body("secret-body-text").RequireAuthorization("Basic YW5uYTpodW50ZXIy"));
  net::Request r = Get("/dav");
  r.url = "http://anna:pa55word@127.0.0.1:" + std::to_string(server_.port()) + "/dav";
  r.user = "anna";
  r.password = "hunter2";
  r.method = "POST";
  r.body = "posted-body-text";
  EXPECT_TRUE(net::Perform(r).Ok());
  const auto got = server_.Requests();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().Header("Authorization"), "Basic YW5uYTpodW50ZXIy");
  EXPECT_EQ(got.back().body, "posted-body-text");
  const auto lines = Trace();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("net POST http://127.0.0.1:"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(" 200 "), std::string::npos) << lines[0];
  for (const char* secret : {"anna", "pa55word", "hunter2", "secret-body-text", "posted-body-text"})
    EXPECT_EQ(lines[0].find(secret), std::string::npos) << secret;
}

TEST_F(WebClientTest, BasicAuthenticationGoesAtOnceWhereTheServerIsKnownToTakeIt) {
  server_.Serve("/dav", dmtest::CannedReply::Body("calendar").RequireAuthorization("Basic YW5uYTpodW50ZXIy"));
  net::Request r = Get("/dav");
  r.user = "anna";
  r.password = "hunter2";
  r.method = "PUT";
  r.body = "put-body";
  // Not known yet: the server's challenge comes first, and tells what it takes.
  const net::Response first = net::Perform(r);
  EXPECT_TRUE(first.Ok());
  EXPECT_TRUE(first.basicAuthOnly);
  auto got = server_.Requests();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].Header("Authorization"), "");
  EXPECT_EQ(got[1].Header("Authorization"), "Basic YW5uYTpodW50ZXIy");
  // Known: one request, credentials and body sent once.
  r.basicAuthAtOnce = true;
  EXPECT_TRUE(net::Perform(r).Ok());
  got = server_.Requests();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2].Header("Authorization"), "Basic YW5uYTpodW50ZXIy");
  EXPECT_EQ(got[2].body, "put-body");
  // A server that asks for nothing says nothing of what it takes.
  server_.Serve("/open", dmtest::CannedReply::Body("open"));
  EXPECT_FALSE(net::Perform(Get("/open")).basicAuthOnly);
}

TEST_F(WebClientTest, RequestsRunOnSeveralThreadsAtOnce) {
  server_.Serve("/a", dmtest::CannedReply::Body(std::string(3000, 'a')).InPieces(1000, 20));
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      const net::Response r = net::Perform(Get("/a"));
      if (r.Ok() && r.body == std::string(3000, 'a')) ++good;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(good.load(), 4);
}

}  // namespace
