// The request worker: the service's HTTP exchanges over libcurl on its own thread, one at a time
// and in order, each answer bounded and sent back.
#include "qel_achievements/http.h"

#include <curl/curl.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace qel_achievements::http {

namespace {

struct Download {
  std::vector<std::uint8_t> body;
  std::size_t limit = 0;
  bool too_large = false;
};

std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& download = *static_cast<Download*>(user);
  const std::size_t length = size * count;
  if (length > download.limit - download.body.size()) {
    download.too_large = true;
    return 0;  // curl ends the transfer
  }
  download.body.insert(download.body.end(), data, data + length);
  return length;
}

Response failure(Reply reply, std::string_view description) {
  std::string text = "RetroAchievements could not be reached (";
  text.append(description).append(")");
  return Response{{text.begin(), text.end()}, std::move(reply), kNoAnswer};
}

// One curl handle for the thread's life, so that a connection is kept from one request to the
// next.
class Agent {
 public:
  Agent(std::string user_agent, std::chrono::milliseconds limit)
      : handle_(curl_easy_init()), user_agent_(std::move(user_agent)), limit_(limit) {}
  ~Agent() {
    if (handle_ != nullptr) curl_easy_cleanup(handle_);
  }
  Agent(const Agent&) = delete;
  Agent& operator=(const Agent&) = delete;

  Response perform(Request request);

 private:
  void set_common(Download& download, char* error);

  CURL* handle_;
  std::string user_agent_;
  std::chrono::milliseconds limit_;
};

void Agent::set_common(Download& download, char* error) {
  // The reset drops the last request's method, body and headers; its connection stays open.
  curl_easy_reset(handle_);
  curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle_, CURLOPT_USERAGENT, user_agent_.c_str());
  curl_easy_setopt(handle_, CURLOPT_TIMEOUT_MS, static_cast<long>(limit_.count()));
  curl_easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(handle_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(download.limit));
  curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, write_body);
  curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &download);
}

Response Agent::perform(Request request) {
  if (handle_ == nullptr) return failure(std::move(request.reply), "the HTTP client did not start");
  Download download{.limit = body_limit(request.reply)};
  char error[CURL_ERROR_SIZE] = {};
  set_common(download, error);
  curl_easy_setopt(handle_, CURLOPT_URL, request.url.c_str());

  curl_slist* headers = nullptr;
  if (request.post) {
    const std::string& type = request.post->content_type;
    if (type.find_first_of("\r\n") != std::string::npos) {
      return failure(std::move(request.reply), "the content type is not one header line");
    }
    headers = curl_slist_append(headers, ("Content-Type: " + type).c_str());
    // No wait for an interim answer before a large body.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle_, CURLOPT_POST, 1L);
    curl_easy_setopt(handle_, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.post->body.size()));
    curl_easy_setopt(handle_, CURLOPT_POSTFIELDS, request.post->body.data());
  } else {
    curl_easy_setopt(handle_, CURLOPT_HTTPGET, 1L);
  }
  const CURLcode code = curl_easy_perform(handle_);
  curl_slist_free_all(headers);

  if (download.too_large || code == CURLE_FILESIZE_EXCEEDED) {
    return failure(std::move(request.reply),
                   "the answer is larger than " + std::to_string(download.limit) + " bytes");
  }
  if (code != CURLE_OK) {
    return failure(std::move(request.reply), error[0] != '\0' ? error : curl_easy_strerror(code));
  }
  long status = 0;
  curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
  return Response{std::move(download.body), std::move(request.reply),
                  static_cast<std::int32_t>(status)};
}

void run(Receiver<Request> requests, Sender<Response> responses, std::string user_agent,
         std::chrono::milliseconds limit) {
  Agent agent(std::move(user_agent), limit);
  while (auto request = requests.receive()) {
    // Once the client is gone its answers are dropped, but every queued request still goes out.
    responses.send(agent.perform(std::move(*request)));
  }
}

}  // namespace

std::size_t body_limit(const Reply& reply) {
  return std::holds_alternative<Image>(reply) ? kImageBodyLimit : kServerBodyLimit;
}

Worker spawn(std::string user_agent, std::chrono::milliseconds limit) {
  static std::once_flag curl_ready;
  std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  auto [requests, to_perform] = channel<Request>();
  auto [answers, responses] = channel<Response>();
  try {
    std::thread worker(run, std::move(to_perform), std::move(answers), std::move(user_agent),
                       limit);
    // Named from here, so that it carries its name once spawn returns.
    pthread_setname_np(worker.native_handle(), kThreadName);
    worker.detach();
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "qel-achievements: the requests' thread starts: %s\n", error.what());
    std::abort();
  }
  return Worker{std::move(requests), std::move(responses)};
}

}  // namespace qel_achievements::http
