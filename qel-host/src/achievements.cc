// The achievements link's frame: the panel's requests in queue order, the game followed or
// ended, the notices on the overlay and the status in the panel.
#include "qel_host/achievements.h"

#include "qel_host/game.h"

namespace qel_host::achievements {

NoticeShow notice_show(Notice::Kind kind) {
  switch (kind) {
    case Notice::Kind::Events:
      return {2, 6};
    case Notice::Kind::SetCompleted:
      return {2, 8};
    case Notice::Kind::Information:
      return {3, 4};
    case Notice::Kind::Problem:
      return {1, 8};
  }
  return {3, 4};
}

PanelView panel_view(const Status& status) {
  PanelView view;
  view.game = status.game;
  view.error = status.error.value_or("");
  const Account& account = status.account;
  view.state = static_cast<std::uint32_t>(account.state);
  if (account.state != Account::State::SignedIn) return view;
  view.account =
      "Signed in as " + account.user + " \u00b7 " + std::to_string(account.score) + " points";
  if (account.softcore_score != 0) {
    view.account += " (" + std::to_string(account.softcore_score) + " softcore)";
  }
  return view;
}

HostAchievements HostAchievements::create(const std::filesystem::path& data,
                                          const ClientFactory& make) {
  return shared(make(data, std::string(kUserAgent)));
}

HostAchievements HostAchievements::shared(std::shared_ptr<Client> client) {
  return HostAchievements(std::move(client));
}

void HostAchievements::attach(Panel& panel) {
  panel.set_ra_offered(true);
  panel.on_achievements_request(requests_);
}

void HostAchievements::handle_requests(Panel* panel) {
  // Taken all at once, so that what the handling queues waits for the next frame.
  std::deque<Request> taken;
  taken.swap(*requests_);
  for (Request& request : taken) {
    if (std::holds_alternative<SignOut>(request)) {
      client_->sign_out();
      continue;
    }
    SignIn& sign_in = std::get<SignIn>(request);
    const auto failed = client_->sign_in(sign_in.user, sign_in.password);
    // The password goes with the request; it is neither kept nor logged.
    sign_in.password.clear();
    if (failed && panel) panel->set_error(*failed);
  }
}

void HostAchievements::update(game::Game* game, bool ran_frames, Panel* panel, Overlay* overlay,
                              double now) {
  handle_requests(panel);
  if (game) {
    game->follow_achievements(client_, ran_frames);
    following_ = true;
  } else {
    if (following_) client_->end();
    following_ = false;
    client_->update(nullptr, ran_frames);
  }
  for (const Notice& notice : client_->take_notices()) {
    const NoticeShow show = notice_show(notice.kind);
    if (overlay) {
      overlay->notify(show.kind, notice.title, notice.detail, notice.badge, show.seconds, now);
    }
  }
  if (panel) panel->set_achievements(panel_view(client_->status()));
}

std::optional<qel_core::json::Value> HostAchievements::command(
    const qel_core::json::Value& command) {
  return client_->command(command);
}

}  // namespace qel_host::achievements
