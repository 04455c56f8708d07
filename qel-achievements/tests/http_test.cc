/*
 * Exercises the HTTP transport end to end against a service on the loopback interface. A request
 * enters through server_call or straight through a worker's request sender, is performed on the
 * worker's thread, and comes back through the worker's response receiver, where complete hands it
 * to the callback. Tests script the service's answer before sending, then check both what the
 * service saw and what came back. Each test spawns its own worker as a local, so its channel ends
 * are gone before the fixture's teardown expects the thread to have ended.
 */
#include "qel_achievements/http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "qel_achievements/server_call.h"
#include "qel_testkit/loopback_service.h"
#include "transport_fixture.h"

namespace http_test {
namespace {

using namespace std::chrono_literals;
using qel_achievements::complete;
using qel_achievements::Inner;
using qel_achievements::server_call;
namespace http = qel_achievements::http;
namespace rc = qel_achievements::rc;
using Service = qel_testkit::LoopbackService;
using Framing = Service::Answer::Framing;
using qel_achievements::testing::closed_port;
using qel_achievements::testing::kBound;
using qel_achievements::testing::UnsignedTlsService;
using qel_achievements::testing::workers_alive;
using qel_achievements::testing::workers_end;

constexpr char kUserAgent[] = "TessaluneOstravel/1.23 (Linux) rcheevos/10.6";
// The parenthesis opened here closes only after the reason, so tests check this prefix and the
// final ")" separately.
constexpr std::string_view kUnreachable = "RetroAchievements could not be reached (";

// What a completion callback was given.
struct Answered {
  int calls = 0;
  int status = 0;
  std::string body;
  std::size_t length = 0;
  bool terminated = false;
};

// Copies the body out, so the test can look at it after the response is gone. The terminator check
// reads the byte at index body_length, one past the body: for a body of 2 bytes that is body[2],
// for an empty one body[0]. The data pointer must be an Answered that still lives when the
// callback runs.
void record(const rc::ServerResponse* response, void* data) {
  auto& answered = *static_cast<Answered*>(data);
  answered.calls++;
  answered.status = response->http_status_code;
  answered.length = response->body_length;
  answered.body.assign(response->body, response->body_length);
  answered.terminated = response->body[response->body_length] == '\0';
}

std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The rcheevos client as the transport sees it: its user data holds the request sender.
struct Client {
  // The user data is the address of the inner member, so it is set in the constructor's body, once
  // both members exist. On the way out the destructor's body destroys the rcheevos client first
  // and inner goes after it, so the pointer never outlives its target during teardown.
  explicit Client(http::RequestSender requests) : inner{std::move(requests)} {
    rc::rc_client_set_userdata(client, &inner);
  }
  ~Client() { rc::rc_client_destroy(client); }
  // A copy would destroy the same rcheevos client twice, and its user data would still point into
  // the first object.
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  Inner inner;
  rc::rc_client_t* client = rc::rc_client_create(nullptr, server_call);
};

class Transport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { qel_achievements::testing::bypass_proxies(); }
  // Runs after the test body's locals are destroyed but before the service member is, so a worker
  // finishing its last request still has a service to talk to.
  void TearDown() override { EXPECT_TRUE(workers_end()) << "the worker outlived its senders"; }

  std::string url(const std::string& path) const { return service.host() + path; }

  // One server call through server_call, the worker and complete.
  Answered call(http::Worker& worker, const rc::ServerRequest& request) {
    Answered answered;
    Client client(worker.requests);
    server_call(&request, record, &answered, client.client);
    auto response = worker.responses.receive_for(kBound);
    EXPECT_TRUE(response.has_value()) << "no answer came back";
    if (response) {
      EXPECT_TRUE(complete(*response));
    }
    return answered;
  }

  Service service;
};

TEST_F(Transport, ServerCallsGoOutAsRcheevosBuiltThem) {
  struct Case {
    const char* name;
    const char* post_data;
    const char* content_type;
    std::string method;
    // Empty when the request must carry no Content-Type header at all.
    std::optional<std::string> sent_type;
    std::string sent_body;
  };
  // The GET row passes a content type on purpose: without post data it must not be sent. In the
  // last row the byte FF, which no UTF-8 text contains, becomes the three bytes EF BF BD of
  // U+FFFD, so a body of 3 bytes goes out as 5.
  const Case cases[] = {
      {"a post without a content type is a form", "r=login&u=player", nullptr, "POST",
       "application/x-www-form-urlencoded", "r=login&u=player"},
      {"a post keeps its own content type", "{\"r\":1}", "application/json", "POST",
       "application/json", "{\"r\":1}"},
      {"no post data is a GET without a body", nullptr, "application/json", "GET", std::nullopt,
       ""},
      {"malformed UTF-8 goes out replaced", "r=\xff", nullptr, "POST",
       "application/x-www-form-urlencoded", "r=\xEF\xBF\xBD"},
  };
  auto worker = http::spawn(kUserAgent);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The request holds bare pointers, so the address needs a named string that lives through the
    // call.
    const std::string address = url("/dorequest.php?n=1");
    const Answered answered = call(worker, {address.c_str(), c.post_data, c.content_type});
    EXPECT_EQ(answered.calls, 1);
    EXPECT_EQ(answered.status, 404);  // nothing scripted
    // The call has waited for its answer, so the last request the service saw is this row's.
    const auto sent = service.requests().back();
    EXPECT_EQ(sent.method, c.method);
    EXPECT_EQ(sent.target, "/dorequest.php?n=1");
    EXPECT_EQ(sent.header("Content-Type"), c.sent_type);
    EXPECT_EQ(sent.body, c.sent_body);
    EXPECT_EQ(sent.header("User-Agent"), kUserAgent);
  }
}

TEST_F(Transport, AnswersReachTheCallbackAsServed) {
  struct Case {
    const char* name;
    Service::Answer answer;
  };
  // Rows without a status are compared with the default of Answer. The chunked and close framings
  // state no total length in advance, so the length given to the callback has to come from the
  // bytes received.
  const Case cases[] = {
      {"401 with a JSON body", {.status = 401, .body = R"({"Success":false,"Error":"no"})"}},
      {"200 with an empty body", {.status = 200, .body = ""}},
      {"500 with text", {.status = 500, .body = "down", .content_type = "text/plain"}},
      {"a chunked body", {.body = std::string(150'000, 'c'), .framing = Framing::kChunked}},
      {"a body ended by the close", {.body = "{\"Success\":true}", .framing = Framing::kClose}},
  };
  auto worker = http::spawn(kUserAgent);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service.answer_r("ping", c.answer);
    const std::string address = url("/dorequest.php");
    const Answered answered = call(worker, {address.c_str(), "r=ping", nullptr});
    EXPECT_EQ(answered.calls, 1);
    EXPECT_EQ(answered.status, c.answer.status);
    EXPECT_EQ(answered.length, c.answer.body.size());
    EXPECT_EQ(answered.body, c.answer.body);
    // Holds for the empty body as well, where the length is 0 and the terminator is the first
    // byte.
    EXPECT_TRUE(answered.terminated);
  }
}

TEST_F(Transport, BodiesPastTheirLimitGetNoAnswer) {
  struct Case {
    const char* name;
    bool image;
    std::size_t size;
    Framing framing;
    bool accepted;
  };
  // The limits are inclusive: 10 x 1,048,576 = 10,485,760 bytes pass for a server answer and
  // 10,485,761 do not; a badge may have 1,048,576. The chunked and close rows announce no size, so
  // there the excess shows only while the body arrives.
  const Case cases[] = {
      {"a server answer of 10 MiB", false, 10'485'760, Framing::kLength, true},
      {"a server answer one byte more", false, 10'485'761, Framing::kLength, false},
      {"the same in chunks", false, 10'485'761, Framing::kChunked, false},
      {"a badge of 1 MiB", true, 1'048'576, Framing::kLength, true},
      {"a badge one byte more", true, 1'048'577, Framing::kLength, false},
      {"the same ended by the close", true, 1'048'577, Framing::kClose, false},
  };
  auto worker = http::spawn(kUserAgent);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Service::Answer answer{.body = std::string(c.size, 'b'), .framing = c.framing};
    http::Request request;
    // The badge is asked for without a Post and matched by its path; the server request is a form
    // whose r picks the scripted answer.
    if (c.image) {
      service.answer_path("/Badge/00123.png", answer);
      request = {url("/Badge/00123.png"), std::nullopt, http::Image{"badge"}};
    } else {
      service.answer_r("patch", answer);
      request = {url("/dorequest.php"), http::Post{"application/x-www-form-urlencoded", "r=patch"},
                 http::Server{}};
    }
    // Sent as a copy, because request.reply is compared once more at the end of the row.
    ASSERT_TRUE(worker.requests.send(request));
    const auto response = worker.responses.receive_for(kBound);
    ASSERT_TRUE(response.has_value());
    if (c.accepted) {
      EXPECT_EQ(response->status, 200);
      EXPECT_EQ(response->body.size(), c.size);
    } else {
      // Nothing of the oversized body is passed on. A refused badge gives "RetroAchievements could
      // not be reached (the answer is larger than 1048576 bytes)" in its place.
      EXPECT_EQ(response->status, -2);
      EXPECT_EQ(text(response->body), std::string(kUnreachable) + "the answer is larger than " +
                                          std::to_string(c.image ? 1'048'576 : 10'485'760) +
                                          " bytes)");
    }
    // Compares only which alternative the reply holds, not its contents; it must match for refused
    // answers too.
    EXPECT_EQ(response->reply.index(), request.reply.index());
  }
}

TEST_F(Transport, ExchangesWithoutAnAnswerComeBackAsRetryableFailures) {
  struct Case {
    const char* name;
    std::string url;
    std::string why;  // part of curl's description
    bool held;        // the service never answers
  };
  service.answer_r("cut", {.body = std::string(5000, 'x'), .cut_after = 100});
  service.answer_r("late", {.body = "{}", .held = true});
  // Each reason is searched for as a part of the message. "rotocol" leaves out its first letter
  // and so matches with or without a capital.
  const Case cases[] = {
      {"a body cut by the close", url("/dorequest.php?cut"), "transfer closed", false},
      {"nothing listening", "http://127.0.0.1:" + std::to_string(closed_port()) + "/dorequest.php",
       "Failed to connect", false},
      {"no address", "", "URL", false},
      {"a scheme other than HTTP", "file:///etc/hostname", "rotocol", false},
      {"no answer within the limit", url("/dorequest.php?late"), "timed out", true},
  };
  // The limit shortened for the held answer alone, so that it ends the exchange at once; the
  // others keep the whole limit, however long a busy machine takes to close or refuse them.
  auto worker = http::spawn(kUserAgent);
  auto impatient = http::spawn(kUserAgent, 150ms);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes what follows the question mark, so "...?cut" gives "cut" and picks that scripted
    // answer. Without one, find returns npos, adding 1 wraps to 0, and the whole address becomes
    // r; those rows never reach the service, so the value does not matter there.
    const std::string r = c.url.substr(c.url.find('?') + 1);
    auto& used = c.held ? impatient : worker;
    ASSERT_TRUE(used.requests.send(
        {c.url, http::Post{"application/x-www-form-urlencoded", "r=" + r}, http::Server{}}));
    const auto response = used.responses.receive_for(kBound);
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status, -2);
    const std::string body = text(response->body);
    EXPECT_TRUE(body.starts_with(kUnreachable) && body.ends_with(")")) << body;
    EXPECT_NE(body.find(c.why), std::string::npos) << body;
  }
  // The held row ran with 150 ms, so the full limit is checked by its value alone.
  EXPECT_EQ(http::kRequestLimit, 30s);
}

// However well it answers, a service whose certificate no authority signed gets no exchange.
TEST_F(Transport, AServiceWithACertificateNoAuthoritySignedIsNotReached) {
  const UnsignedTlsService tls(qel_achievements::testing::json_answer("{\"Success\":true}"));
  ASSERT_TRUE(tls.ready());
  auto worker = http::spawn(kUserAgent);
  ASSERT_TRUE(worker.requests.send({tls.host() + "/dorequest.php",
                                    http::Post{"application/x-www-form-urlencoded", "r=login"},
                                    http::Server{}}));
  const auto response = worker.responses.receive_for(kBound);
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->status, -2);
  const std::string body = text(response->body);
  EXPECT_TRUE(body.starts_with(kUnreachable)) << body;
  // Any failed connection gives the same status and prefix; only this text shows that the
  // certificate was the cause.
  EXPECT_NE(body.find("SSL certificate problem"), std::string::npos) << body;
}

// The first answer is held while both requests are queued. A worker that sent them side by side
// would let the second arrive before the first was answered, which the last check would catch.
TEST_F(Transport, PerformsOneRequestAtATimeInQueueOrder) {
  service.answer_r("first", {.body = "1", .held = true});
  service.answer_r("second", {.body = "2"});
  auto worker = http::spawn(kUserAgent);
  for (const char* r : {"first", "second"}) {
    // The Image reply serves as a tag here, although the request is a post: its url names the
    // request, so each answer can be matched to what was asked.
    ASSERT_TRUE(worker.requests.send(
        {url("/dorequest.php"),
         http::Post{"application/x-www-form-urlencoded", std::string("r=") + r}, http::Image{r}}));
  }
  ASSERT_TRUE(service.wait_for_arrivals(1));
  service.release();
  for (const char* body : {"1", "2"}) {
    const auto response = worker.responses.receive_for(kBound);
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(text(response->body), body);
    EXPECT_EQ(std::get<http::Image>(response->reply).url,
              body == std::string("1") ? "first" : "second");
  }
  const auto seen = service.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].form("r"), "first");
  EXPECT_GT(seen[1].arrived, seen[0].answered)
      << "the second request went out before the first's answer";
}

TEST_F(Transport, RequestsQueuedBeforeTheClientGoesAreStillPerformedAndNeverAnswered) {
  service.answer_r("award", {.body = "{}", .held = true});
  auto worker = http::spawn(kUserAgent);
  Answered answered;
  {
    // Moved rather than copied, so that resetting the client also drops the sender the worker was
    // spawned with.
    auto client = std::make_unique<Client>(std::move(worker.requests));
    const std::string address = url("/dorequest.php");
    for (const char* post : {"r=award&a=1", "r=award&a=2", "r=award&a=3"}) {
      const rc::ServerRequest request{address.c_str(), post, nullptr};
      server_call(&request, record, &answered, client->client);
    }
    // With the first request held at the service, the other two are still queued when both channel
    // ends go away.
    ASSERT_TRUE(service.wait_for_arrivals(1));
    // The client goes: its sender first, then the response receiver.
    client.reset();
    // Moving the receiver into this block destroys it at the closing brace, while worker itself
    // lives on to the end of the test.
    auto gone = std::move(worker.responses);
  }
  service.release();
  ASSERT_TRUE(service.wait_for_finished(3));
  const auto seen = service.requests();
  ASSERT_EQ(seen.size(), 3u);
  // The posts were numbered 1 to 3 in sending order, so index 0 must carry a=1; a nonzero answered
  // shows that the exchange was carried through.
  for (std::size_t i = 0; i < seen.size(); i++) {
    EXPECT_EQ(seen[i].form("a"), std::to_string(i + 1));
    EXPECT_GT(seen[i].answered, 0u);
  }
  EXPECT_TRUE(workers_end());
  // Looked at once the worker has ended, when it can no longer cause a late callback.
  EXPECT_EQ(answered.calls, 0);
}

TEST_F(Transport, DropsCallsOfAClientWithoutUserDataOrWorker) {
  auto worker = http::spawn(kUserAgent);
  Answered answered;
  const std::string dropped = url("/dorequest.php?dropped");
  const rc::ServerRequest lost{dropped.c_str(), "r=lost", nullptr};
  rc::rc_client_t* bare = rc::rc_client_create(nullptr, server_call);
  // A client fresh from rc_client_create has no user data, so server_call finds no sender; the
  // next call passes no client at all.
  server_call(&lost, record, &answered, bare);
  rc::rc_client_destroy(bare);
  server_call(&lost, record, &answered, nullptr);
  {
    // A sender whose receiver is gone, as when the worker has ended.
    auto [requests, receiver] = qel_achievements::channel<http::Request>();
    { auto ended = std::move(receiver); }
    // The receiver is already destroyed here, so this client has user data and a sender, but
    // sending must fail.
    Client orphan(std::move(requests));
    server_call(&lost, record, &answered, orphan.client);
  }
  const std::string address = url("/dorequest.php");
  // An ordinary call afterwards shows that the service is reachable, so its single recorded
  // request proves that the three lost ones were never sent.
  const Answered kept = call(worker, {address.c_str(), "r=kept", nullptr});
  EXPECT_EQ(kept.calls, 1);
  const auto seen = service.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].form("r"), "kept");
  EXPECT_EQ(answered.calls, 0);
}

TEST_F(Transport, TheWorkerThreadCarriesItsName) {
  // Threads are counted by what is alive in the process, so one left over from an earlier test
  // would show up here.
  EXPECT_EQ(workers_alive(), 0);
  auto worker = http::spawn(kUserAgent);
  EXPECT_EQ(workers_alive(), 1);
  // Linux keeps at most 15 characters of a thread's name, so the 17 of "retroachievements" are cut
  // to "retroachievemen".
  EXPECT_EQ(std::string(http::kThreadName), std::string("retroachievements").substr(0, 15));
}

}  // namespace
}  // namespace http_test
