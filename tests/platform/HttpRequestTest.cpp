/*
 * Exercises HttpRequest against a loopback HTTP server that each fixture test starts afresh. Each
 * test sets the server's canned reply, builds a request for a URL on that server and sends it. It
 * then checks the status, the collected body and the raw request text the server recorded.
 * Synchronous sends go through Send(true), Get and Post. Asynchronous posts complete through the
 * main-loop queue, so those tests drain the queue themselves. Tests without the fixture cover
 * requests that must fail before any connection, and the hand-off of a URL to the desktop opener.
 */
#include "platform/HttpRequest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "host/DesktopOpener.h"
#include "host/MainLoopQueue.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/WaitUntil.h"

namespace {

class HttpRequestTest : public ::testing::Test {
 protected:
  // A server that fails to start aborts the test, since every fixture test needs it to answer.
  void SetUp() override { ASSERT_TRUE(server_.Start()); }
  // Each char becomes one wchar_t, so only single-byte ASCII URL text converts faithfully.
  std::wstring Url(const std::string& path = "/") const {
    const std::string u = server_.Url(path);
    return std::wstring(u.begin(), u.end());
  }
  LoopbackHttpServer server_;
};

std::string Response(const HttpRequest& r) {
  // GetResponseData may be null when nothing arrived, and that case is read as an empty string.
  // The explicit length bounds the copy so that embedded zero bytes survive.
  return std::string(r.GetResponseData() ? r.GetResponseData() : "", r.GetResponseLength());
}

TEST_F(HttpRequestTest, GetCollectsTheWholeBody) {
  std::string big(2500000, '\0');
  // The pattern is i*7 truncated to char: index 37 gives 259, stored as 3, and index 0 gives a
  // zero byte. The body is therefore checked as binary data, not text.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  // A short body, an empty body and the large one go through the same server in turn.
  for (const std::string& body : {std::string("hello"), std::string(), big}) {
    server_.SetReply({200, body});
    HttpRequest r(Url("/file").c_str(), HttpRequest::kGet);
    EXPECT_TRUE(r.Send(true)) << r.GetLastError();
    EXPECT_EQ(r.GetStatus(), 200);
    EXPECT_EQ(Response(r), body);
  }
  // rfind at position 0 is a prefix test: it matches only if the recorded request starts with this
  // request line.
  EXPECT_EQ(server_.Requests().back().rfind("GET /file HTTP/1.1\r\n", 0), 0u);
}

TEST_F(HttpRequestTest, PostSendsFieldsInOrderAndTheBody) {
  server_.SetReply({200, "answer"});
  HttpRequest r(Url("/post").c_str(), HttpRequest::kPost);
  // The fields are added in reverse alphabetical order, so the check below proves they go out in
  // call order and are not sorted.
  r.AddHeaderField("X-Second", "2");
  r.AddHeaderField("X-First", "1");
  // Nine bytes including a NUL and 0xFF; the explicit length keeps the string from stopping at the
  // NUL.
  const std::string body = std::string("a=1&b=\0\xff", 9);
  r.SetBody(body.data(), body.size());
  ASSERT_TRUE(r.Send(true)) << r.GetLastError();
  EXPECT_EQ(Response(r), "answer");
  const std::string seen = server_.Requests().back();
  EXPECT_EQ(seen.rfind("POST /post HTTP/1.1\r\n", 0), 0u);
  EXPECT_LT(seen.find("X-Second: 2"), seen.find("X-First: 1"));
  // The body must be the last bytes the server saw.
  EXPECT_EQ(seen.substr(seen.size() - body.size()), body);
  // A field that would add lines of its own is refused before anything is sent.
  const size_t before = server_.Requests().size();
  HttpRequest injected(Url("/post").c_str(), HttpRequest::kPost);
  injected.AddHeaderField("X-A", "1\r\nX-Injected: 2");
  EXPECT_FALSE(injected.Post());
  // An unchanged request count shows that no request reached the server.
  EXPECT_EQ(server_.Requests().size(), before);
  // An empty answer is no answer for a POST.
  server_.SetReply({200, ""});
  EXPECT_FALSE(r.Post());
}

TEST_F(HttpRequestTest, FailuresAreReportedAsFailures) {
  struct Case {
    const char* what;
    LoopbackHttpServer::Reply reply;
  };
  // In the truncated case the third value, 1000, is larger than the nine-byte body actually sent.
  const Case cases[] = {
      {"not found", {404, "missing"}},
      {"server error", {500, "oops"}},
      {"redirect not followed", {302, ""}},
      {"truncated body", {200, "only part", 1000}},
  };
  for (const auto& c : cases) {
    server_.SetReply(c.reply);
    HttpRequest get(Url().c_str(), HttpRequest::kGet);
    // Both methods are checked for every case, and GET must also leave a non-empty error text.
    EXPECT_FALSE(get.Send(true)) << c.what;
    EXPECT_FALSE(get.GetLastError().empty()) << c.what;
    HttpRequest post(Url().c_str(), HttpRequest::kPost);
    EXPECT_FALSE(post.Send(true)) << c.what;
  }
  // What arrived of a truncated body is kept.
  server_.SetReply({200, "only part", 1000});
  HttpRequest r(Url().c_str(), HttpRequest::kGet);
  EXPECT_FALSE(r.Get());
  EXPECT_EQ(Response(r), "only part");
}

TEST_F(HttpRequestTest, TimeOutEndsASlowExchange) {
  server_.SetReply({200, "late", -1, 3000});
  HttpRequest r(Url().c_str(), HttpRequest::kGet);
  // With these timeouts the Get must give up well before the slow reply. The bound below allows
  // 2500 ms, less than the 3000 given to the server.
  r.SetTimeouts(1000, 300);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(r.Get());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
  EXPECT_FALSE(r.GetLastError().empty());
}

TEST(HttpRequest, BadRequestsFailBeforeSending) {
  // A null URL fails at Send.
  HttpRequest none(nullptr, HttpRequest::kGet);
  EXPECT_FALSE(none.Send(true));
  HttpRequest method2(L"http://127.0.0.1:1/", 2);
  EXPECT_FALSE(method2.SendSync());
  HttpRequest asyncGet(L"http://127.0.0.1:1/", HttpRequest::kGet);
  // The test expects SendAsync to refuse a GET outright instead of starting it.
  EXPECT_FALSE(asyncGet.SendAsync());
  // A numbered URL text that the bundle lacks becomes its digits, which fail harmlessly.
  HttpRequest numbered(987654, HttpRequest::kGet);
  EXPECT_EQ(numbered.GetUrl(), "987654");
  EXPECT_FALSE(numbered.Get());
  // A file: URL fails and leaves no response data.
  HttpRequest file(L"file:///etc/hostname", HttpRequest::kGet);
  EXPECT_FALSE(file.Get());
  EXPECT_EQ(file.GetResponseLength(), 0u);
}

TEST_F(HttpRequestTest, PostAsyncDeliversOnTheMainLoop) {
  server_.SetReply({200, "async answer"});
  auto& queue = host::MainLoopQueue::Instance();
  // Leftover tasks from earlier tests are cleared so the call counts below start from zero.
  queue.Drain();
  HttpRequest r(Url().c_str(), HttpRequest::kPost);
  r.SetBody("x", 1);
  int calls = 0;
  bool result = false;
  ASSERT_TRUE(r.PostAsync([&](bool ok) {
    ++calls;
    result = ok;
  }));
  EXPECT_TRUE(r.IsPending());
  EXPECT_FALSE(r.PostAsync());  // one at a time
  // Nothing is delivered outside the main loop's drain.
  const auto drain = [&] {
    // Waits up to 100 ms for queued work and runs it on this thread, which acts as the main loop.
    if (queue.WaitForTasks(100)) queue.Drain();
  };
  // Polls until the callback has run, for at most ten seconds, draining the queue between polls.
  testutil::WaitUntil([&] { return calls != 0; }, std::chrono::seconds(10), drain);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(result);
  EXPECT_FALSE(r.IsPending());
  EXPECT_EQ(Response(r), "async answer");
  // Send(false) starts the same for a POST; a failure is delivered too.
  server_.SetReply({503, "busy"});
  ASSERT_TRUE(r.PostAsync([&](bool ok) {
    ++calls;
    result = ok;
  }));
  // calls != 1 waits for the second delivery.
  testutil::WaitUntil([&] { return calls != 1; }, std::chrono::seconds(10), drain);
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(result);
  EXPECT_EQ(r.GetStatus(), 503);
}

TEST_F(HttpRequestTest, DestroyingAPendingRequestCancelsIt) {
  // The slow reply keeps the request pending when r is destroyed at the closing brace.
  server_.SetReply({200, "never seen", -1, 5000});
  auto& queue = host::MainLoopQueue::Instance();
  queue.Drain();
  bool called = false;
  const auto start = std::chrono::steady_clock::now();
  {
    HttpRequest r(Url().c_str(), HttpRequest::kPost);
    ASSERT_TRUE(r.PostAsync([&](bool) { called = true; }));
  }
  // Destruction must not wait for the slow reply.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
  // Draining afterwards runs anything that was queued; the callback must not be among it.
  queue.Drain();
  EXPECT_FALSE(called);
}

TEST(HttpRequest, OpenInBrowserUsesTheDesktopOpener) {
  std::string opened;
  // Replaces the opener so that no real browser starts; the lambda records the target and reports
  // success.
  host::SetDesktopOpenerForTesting([&](const std::string& target) {
    opened = target;
    return true;
  });
  HttpRequest r(L"https://example.invalid/help?x=1", HttpRequest::kGet);
  EXPECT_TRUE(r.OpenInBrowser());
  EXPECT_EQ(opened, "https://example.invalid/help?x=1");
  HttpRequest empty(nullptr, HttpRequest::kGet);
  EXPECT_FALSE(empty.OpenInBrowser());
  // Clears the test opener so later tests do not use it.
  host::SetDesktopOpenerForTesting({});
}

}  // namespace
