// The transport against curl's own client on the same stand-in, and the disc hash through a
// CHD against rcheevos's own reader on the cue sheet. Run side by side and compare.
#include <benchmark/benchmark.h>
#include <rcheevos/rc_consoles.h>
#include <rcheevos/rc_hash.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "qel_achievements/disc_hash.h"
#include "qel_achievements/http.h"
#include "qel_achievements/server_call.h"
#include "qel_disc/source.h"
#include "qel_testkit/disc/cue_writer.h"
#include "qel_testkit/disc/disc_builder.h"
#include "qel_testkit/loopback_service.h"
#include "qel_testkit/temp_dir.h"

namespace achievements_bench {
namespace {

namespace kit = qel_testkit::disc;
namespace http = qel_achievements::http;
namespace rc = qel_achievements::rc;
using Clock = std::chrono::steady_clock;

constexpr int kRequests = 1000;

qel_testkit::LoopbackService& service() {
  static qel_testkit::LoopbackService the_service(
      {.requests = 1'000'000, .lifetime = std::chrono::seconds(600)});
  // Runs once, on the first call. Both transport benchmarks call service() before they start a
  // worker or a curl process, so the proxy names are already gone from the environment either one
  // sees.
  static const bool scripted = [] {
    // Both clients go straight to the stand-in, whatever proxy the environment names.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
      ::unsetenv(name);
    }
    the_service.answer_r("ping", {.body = R"({"Success":true})"});
    return true;
  }();
  (void)scripted;
  return the_service;
}

// Only status 200 adds one, so a request answered with any other status leaves the total short of
// kRequests and the benchmark reports an error.
void counted(const rc::ServerResponse* response, void* data) {
  *static_cast<int*>(data) += response->http_status_code == 200;
}

// kRequests round trips, one after another: server_call, the worker, the stand-in, complete.
void BM_ServerCallRoundTrips(benchmark::State& state) {
  const std::string url = service().host() + "/dorequest.php";
  auto worker = http::spawn("qel-bench/1.0");
  // The client keeps a bare pointer to this as its userdata, so it has to outlive the client.
  qel_achievements::Inner inner{worker.requests};
  rc::rc_client_t* client = rc::rc_client_create(nullptr, qel_achievements::server_call);
  rc::rc_client_set_userdata(client, &inner);
  const rc::ServerRequest request{url.c_str(), "r=ping", nullptr};
  std::vector<double> trips;
  for (auto _ : state) {
    int answered = 0;
    // Emptied per iteration, so the median reported at the end covers the last iteration's 1000
    // trips, not all five.
    trips.clear();
    for (int i = 0; i < kRequests; i++) {
      const auto start = Clock::now();
      qel_achievements::server_call(&request, counted, &answered, client);
      auto response = worker.responses.receive();
      qel_achievements::complete(*response);
      trips.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    if (answered != kRequests) state.SkipWithError("a request failed");
  }
  rc::rc_client_destroy(client);
  // Puts the element at index 500 of the 1000 where a full sort would, which is all a median
  // needs. With an even count this is the upper of the two middle values.
  std::nth_element(trips.begin(), trips.begin() + trips.size() / 2, trips.end());
  state.counters["median_us"] = trips[trips.size() / 2];
}
BENCHMARK(BM_ServerCallRoundTrips)->Unit(benchmark::kMillisecond)->Iterations(5);

// One curl run making the same requests over one connection.
void BM_CurlRun(benchmark::State& state) {
  std::string command = QEL_CURL_PROGRAM;
  command += " -s -d r=ping '" + service().host();
  // curl expands the bracketed range into 1000 URLs within one process; the single quotes keep the
  // shell from reading the brackets and question mark as a pattern. The measured time also
  // includes starting the shell and curl.
  command += "/dorequest.php?n=[1-" + std::to_string(kRequests) + "]' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
  }
}
BENCHMARK(BM_CurlRun)->Unit(benchmark::kMillisecond)->Iterations(5);

// A disc with a 2 MiB boot executable as a cue sheet and a CHD.
const qel_testkit::TempDir& large_disc() {
  static qel_testkit::TempDir folder;
  static const bool written = [] {
    // The payload is 2048 bytes short of 2 MiB because the PS-X EXE header takes up 2048 bytes in
    // front of it.
    const kit::Bytes image =
        kit::DiscBuilder()
            .boot("SLUS_000.01", kit::ps_x_exe(kit::pattern(2 * 1024 * 1024 - 2048, 5)))
            .build();
    kit::write_file(folder / "disc.bin", image);
    kit::write_text(folder / "disc.cue", kit::cue_sheet({{"disc.bin", {{}}}}));
    // The cue sheet names disc.bin and chdman reads both, so they are written first. A returned
    // value means the conversion failed; the cue benchmarks do not need the CHD.
    return !kit::chdman_createcd(folder / "disc.cue", folder / "disc.chd").has_value();
  }();
  (void)written;
  return folder;
}

void BM_DiscHash(benchmark::State& state, const char* image) {
  const auto path = large_disc() / image;
  for (auto _ : state) {
    auto source = qel_disc::source::open_path(path);
    if (!source) return state.SkipWithError("no CHD");
    auto hash = qel_achievements::disc_hash(**source);
    if (!hash) return state.SkipWithError(hash.error().c_str());
    benchmark::DoNotOptimize(hash);
  }
}
BENCHMARK_CAPTURE(BM_DiscHash, chd, "disc.chd")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DiscHash, cue, "disc.cue")->Unit(benchmark::kMillisecond);

void BM_RcheevosReaderOnCue(benchmark::State& state) {
  const auto path = large_disc() / "disc.cue";
  for (auto _ : state) {
    std::array<char, 33> hash{};
    // Hashing a disc image goes through rcheevos's registered CD reader, so one has to be
    // installed before the call below.
    rc_hash_init_default_cdreader();
    if (rc_hash_generate_from_file(hash.data(), RC_CONSOLE_PLAYSTATION, path.c_str()) == 0) {
      return state.SkipWithError("no hash");
    }
    benchmark::DoNotOptimize(hash);
  }
}
BENCHMARK(BM_RcheevosReaderOnCue)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace achievements_bench
