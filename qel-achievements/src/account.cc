// The achievements client's account: sign-in by password and by the kept token, the kept
// account file, sign-out, the status and the control commands.

#include <system_error>

#include "client_callbacks.h"
#include "qel_achievements/achievements.h"
#include "qel_core/text/locale/encode.h"
#include "utf8.h"

namespace qel_achievements {

namespace {

namespace json = qel_core::json;

constexpr char kEnterBoth[] = "Enter your RetroAchievements user name and password.";
constexpr char kSigningIn[] = "Signing in to RetroAchievements\u2026";
constexpr char kSignedOut[] = "Signed out of RetroAchievements.";

// Rejects a NUL in either text, since sign_in() passes both on as C strings, which end at the
// first NUL: "ab", NUL, "cd" would arrive as "ab". The position counts from 0 in the text that
// holds it, here 2.
std::optional<std::string> nul_found(std::string_view user, std::string_view password) {
  for (const std::string_view text : {user, password}) {
    if (const std::size_t at = text.find('\0'); at != std::string_view::npos) {
      return "nul byte found in provided data at position: " + std::to_string(at);
    }
  }
  return std::nullopt;
}

void remove_file(const std::optional<std::filesystem::path>& path) {
  if (!path) return;
  std::error_code ignored;
  std::filesystem::remove(*path, ignored);
}

json::Value account_json(const Account& account) {
  switch (account.state) {
    case Account::State::SignedOut:
      return "SignedOut";
    case Account::State::SigningIn:
      return "SigningIn";
    case Account::State::SignedIn:
      break;
  }
  json::Value signed_in = json::Value::object();
  signed_in["user"] = account.user;
  signed_in["score"] = account.score;
  signed_in["softcore_score"] = account.softcore_score;
  json::Value form = json::Value::object();
  form["SignedIn"] = std::move(signed_in);
  return form;
}

json::Value status_json(const Status& status) {
  json::Value form = json::Value::object();
  form["account"] = account_json(status.account);
  form["game"] = status.game;
  form["error"] = status.error ? json::Value(*status.error) : json::Value(nullptr);
  return form;
}

json::Value said(std::string_view message) {
  json::Value reply = json::Value::object();
  reply["ok"] = true;
  reply["message"] = message;
  return reply;
}

}  // namespace

// Returns the refusal's text, or nothing once the login has begun; the service's verdict comes
// later, through signed_in(). The checks stand before sign_out(), so a refused call leaves the
// present account as it was.
std::optional<std::string> Achievements::sign_in(const std::string& user,
                                                 const std::string& password) {
  const std::string_view name = qel_core::locale::trim_white_space(user);
  if (name.empty() || password.empty()) return std::string(kEnterBoth);
  if (auto refused = nul_found(name, password)) return refused;
  const std::string username(name);
  // Must come before the flag is set and before begin(): sign_out() clears signing_in_ and moves
  // each generation on, which would make this login's own completion stale.
  sign_out();
  signing_in_ = true;
  error_.reset();
  rc::rc_client_begin_login_with_password(client_.get(), username.c_str(), password.c_str(),
                                          completed, begin(Call::Login));
  return std::nullopt;
}

void Achievements::sign_out() {
  rc::rc_client_logout(client_.get());
  unlocks_pending_ = false;  // a sign-out drops the kept unlocks, those on file too
  // Calls begun before now carry the old numbers, so act_on_completions() skips their results.
  // Otherwise a login still under way could store its account again after the sign-out.
  for (std::uint64_t& generation : generations_) ++generation;
  signing_in_ = false;
  retry_at_.reset();
  kept_.reset();
  error_.reset();
  remove_file(kept_path_);
  // With a disc known, its set goes back to waiting, so that start_load() loads it after the next
  // sign-in.
  if (hash_) load_ = {Load::State::Pending, {}};
}

// Unlike sign_out(), this leaves the unlocks on file and the rcheevos client alone.
void Achievements::forget_kept() {
  const bool had = kept_.has_value();
  kept_.reset();
  if (had) remove_file(kept_path_);
}

void Achievements::signed_in(const Completion& done) {
  signing_in_ = false;
  // The service refused the credentials, so another try with them cannot help. Without kept_,
  // retry_token() and start_load() do nothing until the user signs in anew.
  if (done.result == rc::kWrongCredentials || done.result == rc::kExpiredToken) {
    forget_kept();
    error_ = "Sign-in failed: " + reason(done.result, done.message);
    return;
  }
  if (done.result != rc::kOk) {
    error_ = "Sign-in failed: " + reason(done.result, done.message);
    // Other failures say nothing against the token. Only a token login finds kept_ set here,
    // because sign_in() clears it through sign_out(), so a failed password sign-in is not
    // repeated.
    if (kept_) {
      *error_ += "; trying again in a minute.";
      retry_at_ = now() + kTokenRetry;
    }
    return;
  }
  const rc::rc_client_user_t* user = rc::rc_client_get_user_info(client_.get());
  if (user == nullptr) return;
  Kept fresh{text_of(user->username), text_of(user->token)};
  // A token login that brings back the same name and token needs no write. When writing fails the
  // sign-in still stands: kept_ is set below, and only the next start lacks the account.
  if (kept_ != fresh && kept_path_) {
    if (auto written = write_kept(*kept_path_, fresh, doors_.key_file); !written) {
      error_ =
          "Signed in, but the account could not be kept for the next start: " + written.error();
    }
  }
  kept_ = std::move(fresh);
  // Hands the file's unlocks to the client now that the login can no longer drop them. Clearing
  // the flag lets keep_unlocks_on_file() write the file again.
  if (unlocks_pending_) {
    rc::rc_client_keep_unlocks(client_.get(), unlocks_on_file_);
    unlocks_pending_ = false;
  }
  inner_->notify({.title = "Signed in as " + text_of(user->display_name),
                  .detail = "RetroAchievements \u00b7 " + std::to_string(user->score) + " points",
                  .kind = Notice::Kind::Information});
}

// Runs on each update() but begins a login only when one is due: the constructor makes it due at
// once for an account read from file, and signed_in() sets a later time after a failure.
void Achievements::retry_token() {
  if (!retry_at_ || now() < *retry_at_ || !kept_) return;
  if (kept_->username.find('\0') != std::string::npos ||
      kept_->token.find('\0') != std::string::npos) {
    return;
  }
  signing_in_ = true;
  retry_at_.reset();
  rc::rc_client_begin_login_with_token(client_.get(), kept_->username.c_str(), kept_->token.c_str(),
                                       completed, begin(Call::Login));
}

Status Achievements::status() const {
  Status status;
  const rc::rc_client_user_t* user = rc::rc_client_get_user_info(client_.get());
  if (user == nullptr) {
    // Between two token attempts no login runs, yet a kept account still shows as signing in
    // rather than signed out.
    status.account.state =
        signing_in_ || kept_ ? Account::State::SigningIn : Account::State::SignedOut;
  } else if (signing_in_) {
    status.account.state = Account::State::SigningIn;
  } else {
    status.account = {Account::State::SignedIn, text_of(user->display_name), user->score,
                      user->score_softcore};
  }
  switch (load_.state) {
    case Load::State::NoGame:
      status.game = "No game: play a disc to load its achievements.";
      break;
    case Load::State::Pending:
      // Without an account the load waits for the user. With one, start_load() begins it once the
      // login is through, so the wait is shown as loading.
      if (!kept_) {
        status.game = "Sign in to load the game's achievements.";
        break;
      }
      [[fallthrough]];
    case Load::State::Loading:
      status.game = "Loading the game's achievements\u2026";
      break;
    case Load::State::Loaded: {
      const rc::rc_client_game_t* game = rc::rc_client_get_game_info(client_.get());
      rc::rc_client_user_game_summary_t summary{};
      rc::rc_client_get_user_game_summary(client_.get(), &summary);
      status.game = text_of(game != nullptr ? game->title : nullptr) + ": " +
                    std::to_string(summary.num_unlocked_achievements) + " of " +
                    std::to_string(summary.num_core_achievements) + " achievements unlocked, " +
                    std::to_string(summary.points_unlocked) + " of " +
                    std::to_string(summary.points_core) + ".";
      break;
    }
    case Load::State::NoSuchGame:
      status.game = "RetroAchievements knows no game by this disc.";
      break;
    case Load::State::Failed:
      status.game = "The game's achievements did not load: " + load_.reason;
      break;
  }
  status.error = error_;
  return status;
}

std::optional<json::Value> Achievements::command(const json::Value& request) {
  if (!request.is_object()) return std::nullopt;
  const auto cmd = json::string_argument(request, "cmd");
  if (!cmd) return std::nullopt;
  if (*cmd == "achievements") return status_json(status());
  if (*cmd == "achievements_sign_in") {
    const std::string user(json::string_argument(request, "username").value_or(""));
    const std::string password(json::string_argument(request, "password").value_or(""));
    if (auto refused = sign_in(user, password)) {
      json::Value reply = json::Value::object();
      reply["error"] = *refused;
      return reply;
    }
    // The reply means only that the login has begun; its outcome shows in a later status, as the
    // account or the error.
    return said(kSigningIn);
  }
  if (*cmd == "achievements_sign_out") {
    sign_out();
    return said(kSignedOut);
  }
  return std::nullopt;
}

}  // namespace qel_achievements
