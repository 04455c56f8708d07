#pragma once

// The host's link to the achievements client: it makes the client with the program's identity,
// lets the running game follow it (or ends the client's game when none runs), carries the
// panel's sign-in and sign-out requests to it, shows its notices on the frame-rate overlay and
// its status in the panel's Achievements section, and answers the achievements commands. Main
// thread only; the client and the request queue are shared by reference count, never across
// threads.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "qel_core/json/json.h"
#include "qel_host/achievements_client.h"

namespace qel_host::game {
class Game;
}

namespace qel_host::achievements {

inline constexpr std::string_view kUserAgent = "TessaluneOstravel/1.23";

struct SignIn {
  std::string user;
  std::string password;
  bool operator==(const SignIn&) const = default;
};
struct SignOut {
  bool operator==(const SignOut&) const = default;
};
// What the panel's Achievements section asks for.
using Request = std::variant<SignIn, SignOut>;
using Requests = std::shared_ptr<std::deque<Request>>;

// The panel's Achievements section as the host fills it.
struct PanelView {
  std::string account;
  std::string game;
  std::string error;
  std::uint32_t state = 0;  // 0 signed out, 1 signing in, 2 signed in
  bool operator==(const PanelView&) const = default;
};

// The settings panel's side of the link.
class Panel {
 public:
  virtual ~Panel() = default;
  virtual void set_ra_offered(bool offered) = 0;
  // The panel's sign-in and sign-out buttons append to the queue.
  virtual void on_achievements_request(Requests queue) = 0;
  // The error bar's text.
  virtual void set_error(const std::string& text) = 0;
  virtual void set_achievements(const PanelView& view) = 0;
};

// The frame-rate overlay's achievement notices: kind 1, 2 or 3.
class Overlay {
 public:
  virtual ~Overlay() = default;
  virtual void notify(std::uint32_t kind, const std::string& title, const std::string& detail,
                      const std::optional<std::vector<std::uint8_t>>& badge, double seconds,
                      double now) = 0;
};

// The overlay's notice kind and display seconds for a client notice.
struct NoticeShow {
  std::uint32_t kind = 0;
  double seconds = 0;
  bool operator==(const NoticeShow&) const = default;
};
NoticeShow notice_show(Notice::Kind kind);
// The account line, game line, error line and state of a status.
PanelView panel_view(const Status& status);

class HostAchievements {
 public:
  // The client made with the data directory and the user agent.
  static HostAchievements create(const std::filesystem::path& data, const ClientFactory& make);
  static HostAchievements shared(std::shared_ptr<Client> client);

  std::shared_ptr<Client> client() const { return client_; }
  void attach(Panel& panel);
  // Once per frame; `ran_frames` tells whether the game ran a frame since the last update, and
  // `now` is the time in seconds since the view started.
  void update(game::Game* game, bool ran_frames, Panel* panel, Overlay* overlay, double now);
  std::optional<qel_core::json::Value> command(const qel_core::json::Value& command);

  const Requests& requests() const { return requests_; }
  bool following() const { return following_; }

 private:
  explicit HostAchievements(std::shared_ptr<Client> client)
      : client_(std::move(client)), requests_(std::make_shared<std::deque<Request>>()) {}
  void handle_requests(Panel* panel);

  std::shared_ptr<Client> client_;
  Requests requests_;
  bool following_ = false;
};

}  // namespace qel_host::achievements
