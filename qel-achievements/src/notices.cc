// The achievements client's notices: rcheevos's events turned into notices, each achievement's
// badge fetched once through the worker, and the queue handed out in order, held for a few
// seconds while a badge is on its way.

#include <array>

#include "client_callbacks.h"
#include "qel_achievements/achievements.h"
#include "utf8.h"

namespace qel_achievements {

namespace {

constexpr std::size_t kBadgeAddressBuffer = 512;
// Both bounds are the fields' own sizes, so they follow the struct's declaration if it changes.
constexpr std::size_t kTrackerText = sizeof(rc::rc_client_leaderboard_t::tracker_value);
constexpr std::size_t kProgressText = sizeof(rc::rc_client_achievement_t::measured_progress);

using Kind = Notice::Kind;

// The unlocked badge's address, when it is a web address.
std::optional<std::string> badge_url(const rc::rc_client_achievement_t& achievement) {
  std::array<char, kBadgeAddressBuffer> buffer{};
  if (rc::rc_client_achievement_get_image_url(&achievement, rc::kAchievementUnlocked, buffer.data(),
                                              buffer.size()) != rc::kOk) {
    return std::nullopt;
  }
  std::string url = text_of(buffer.data(), buffer.size());
  // Both http and https addresses pass, as only the prefix is compared. Without an address the
  // notice still goes out, just with no badge to wait for.
  if (url.size() < 4 || !url.starts_with("http")) return std::nullopt;
  return url;
}

// The address travels beside the notice because the image is not there yet; take_notices fills in
// the badge later. Only a triggered achievement sets an address.
struct Made {
  Notice notice;
  std::optional<std::string> badge_url;
};

// Gives no value for event types that have no notice here, and for an event whose achievement,
// leaderboard, error or subset pointer is null, so no case reads through a null one.
std::optional<Made> notice_of(const rc::rc_client_event_t& happened, rc::rc_client_t* client) {
  const auto* achievement = happened.achievement;
  const auto* leaderboard = happened.leaderboard;
  const auto made = [](std::string title, std::string detail, Kind kind) {
    return Made{{.title = std::move(title), .detail = std::move(detail), .kind = kind}, {}};
  };
  switch (happened.type) {
    case rc::kEventAchievementTriggered: {
      if (achievement == nullptr) return std::nullopt;
      Made unlock = made(text_of(achievement->title),
                         text_of(achievement->description) + " \u00b7 " +
                             std::to_string(achievement->points) + " points",
                         Kind::Events);
      unlock.badge_url = badge_url(*achievement);
      return unlock;
    }
    case rc::kEventLeaderboardStarted:
      if (leaderboard == nullptr) return std::nullopt;
      return made(text_of(leaderboard->title), "Leaderboard attempt started", Kind::Information);
    case rc::kEventLeaderboardFailed:
      if (leaderboard == nullptr) return std::nullopt;
      return made(text_of(leaderboard->title), "Leaderboard attempt failed", Kind::Information);
    case rc::kEventLeaderboardSubmitted:
      if (leaderboard == nullptr) return std::nullopt;
      return made(text_of(leaderboard->title),
                  "Submitted " + text_of(leaderboard->tracker_value, kTrackerText),
                  Kind::Information);
    // Showing and updating are handled alike, so each update makes a notice of its own.
    case rc::kEventProgressIndicatorShow:
    case rc::kEventProgressIndicatorUpdate:
      if (achievement == nullptr) return std::nullopt;
      return made(text_of(achievement->title),
                  "Progress " + text_of(achievement->measured_progress, kProgressText),
                  Kind::Information);
    case rc::kEventGameCompleted: {
      // The game is asked of the client, not taken from the event, and may be null, which is why
      // the title is guarded.
      const rc::rc_client_game_t* game = rc::rc_client_get_game_info(client);
      return made("Completed " + text_of(game != nullptr ? game->title : nullptr),
                  "Every achievement unlocked", Kind::SetCompleted);
    }
    case rc::kEventServerError:
      if (happened.server_error == nullptr) return std::nullopt;
      return made("RetroAchievements refused a request",
                  text_of(happened.server_error->api) + ": " +
                      text_of(happened.server_error->error_message),
                  Kind::Problem);
    case rc::kEventDisconnected:
      return made("RetroAchievements unreachable", "Unlocks are kept and sent once it answers.",
                  Kind::Problem);
    case rc::kEventReconnected:
      return made("RetroAchievements reached again", "Kept unlocks sent.", Kind::Information);
    case rc::kEventSubsetCompleted:
      if (happened.subset == nullptr) return std::nullopt;
      return made("Completed " + text_of(happened.subset->title),
                  "Every achievement of the set unlocked", Kind::SetCompleted);
    default:
      return std::nullopt;
  }
}

}  // namespace

void event(const rc::rc_client_event_t* happened, rc::rc_client_t* client) {
  auto* inner = static_cast<Inner*>(rc::rc_client_get_userdata(client));
  // The client's userdata has to be an Inner or null; with null the event is dropped.
  if (inner == nullptr || happened == nullptr) return;
  if (auto made = notice_of(*happened, client)) {
    inner->notify(std::move(made->notice), std::move(made->badge_url));
  }
}

// Hands out notices from the front until one must wait for its badge. With A ready, B still
// fetching and C without a badge, the call returns A alone; B and C stay for a later call, so C
// never overtakes B.
std::vector<Notice> Achievements::take_notices() {
  std::deque<Held> queue = std::exchange(inner_->held, {});
  std::vector<Notice> out;
  while (!queue.empty()) {
    Held& held = queue.front();
    if (held.badge_url) {
      // Only the first notice with a given address makes a new entry and sends a request. A later
      // one with the same badge finds the entry and shares its state and image.
      auto [filed, fresh] = badges_.try_emplace(*held.badge_url);
      if (fresh) {
        inner_->requests.send(
            {.url = *held.badge_url, .post = std::nullopt, .reply = http::Image{*held.badge_url}});
      }
      const Badge& badge = filed->second;
      if (badge.state == Badge::State::Ready) {
        held.notice.badge = *badge.image;
      } else if (badge.state == Badge::State::Fetching) {
        // A clock that reads earlier than the queuing holds it too.
        if (now() - held.queued_at < kBadgeWait) {
          // Puts back the waiting notice and all behind it. The assignment replaces whatever
          // inner_->held has by then, so nothing called in this loop may queue a notice.
          inner_->held = std::move(queue);
          return out;
        }
      }
    }
    // Reached with a ready badge, with none to fetch, after the wait has run out, or in a state
    // that is neither ready nor fetching; in the last two the notice carries no image.
    out.push_back(std::move(held.notice));
    queue.pop_front();
  }
  return out;
}

}  // namespace qel_achievements
