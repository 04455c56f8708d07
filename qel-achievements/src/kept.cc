// The kept account read from and written to retroachievements.json, the token protected.
#include "qel_achievements/kept.h"

#include "qel_achievements/protect.h"
#include "qel_core/json/json.h"
#include "qel_storage/storage.h"

namespace qel_achievements {

namespace {

namespace json = qel_core::json;

// An object counts only with exactly two members, both strings, under these two names. An extra
// member, a missing name or a number for the token gives no value at all, not a half-filled
// account. The result holds its own copies, since the parsed document is local to parse_kept.
std::optional<Kept> of_object(json::Node root) {
  // Repeated keys count as members: {"username", "username", "token"} has three.
  if (root.size() != 2) return std::nullopt;
  const auto username = root.find("username");
  const auto token = root.find("token");
  if (!username || !token || !username->is_string() || !token->is_string()) return std::nullopt;
  return Kept{std::string(username->string()), std::string(token->string())};
}

// The array form goes by position: ["ann", "abc"] gives the user name "ann" and the token "abc".
std::optional<Kept> of_array(json::Node root) {
  if (root.size() != 2) return std::nullopt;
  std::vector<std::string> texts;
  for (const json::Node::Member& element : root.children()) {
    if (!element.value.is_string()) return std::nullopt;
    texts.emplace_back(element.value.string());
  }
  // Both indexes are in range: the size was checked to be two, and an element that is no string
  // has already returned.
  return Kept{std::move(texts[0]), std::move(texts[1])};
}

}  // namespace

// Accepts both shapes, an object or an array, and picks by the root's kind. The token comes back
// just as the file has it, so a protected one is still sealed here; read_kept opens it.
std::optional<Kept> parse_kept(std::span<const std::uint8_t> bytes) {
  const auto document = json::parse({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  if (!document) return std::nullopt;
  const json::Node root = document->root();
  if (root.is_object()) return of_object(root);
  if (root.is_array()) return of_array(root);
  return std::nullopt;
}

// Writes only the object form, so an account read from an array takes the object form at the next
// write. The token is written as given: the caller has to protect it first, as write_kept does.
std::string kept_text(const Kept& stored) {
  json::OrderedValue file = json::OrderedValue::object();
  file["username"] = stored.username;
  file["token"] = stored.token;
  return json::write_pretty(file);
}

// Each failure gives the same empty result, whether the file cannot be read, has another shape or
// holds a token that does not open, so the caller cannot tell them apart.
std::optional<Kept> read_kept(const std::filesystem::path& file,
                              const std::optional<std::filesystem::path>& key_file) {
  const auto bytes = qel_storage::read(file, kKeptFileLimit);
  if (!bytes) return std::nullopt;
  auto kept = parse_kept(*bytes);
  if (!kept) return std::nullopt;
  auto token = protect::unprotect(kept->token, key_file);
  if (!token) return std::nullopt;
  // The opened token takes the place of the sealed one, so callers see only the plain text.
  kept->token = std::move(*token);
  return kept;
}

std::expected<void, std::string> write_kept(const std::filesystem::path& file, const Kept& kept,
                                            const std::optional<std::filesystem::path>& key_file) {
  // Protecting comes before the file is touched: if the key cannot be had, the error returns and
  // the earlier file stays as it was.
  auto token = protect::protect(kept.token, key_file);
  if (!token) return std::unexpected(token.error());
  const std::string text = kept_text({kept.username, *token});
  const auto written = qel_storage::replace_private(
      file, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  if (!written) return std::unexpected(written.error().text);
  return {};
}

namespace {

constexpr std::string_view kUnlocksMember = "unlocks";

// The opened list: an array of [url, post data] pairs of strings.
std::vector<rc::rc_client_kept_unlock_t> unlocks_of(std::string_view text) {
  const auto document = json::parse(text);
  if (!document || !document->root().is_array()) return {};
  std::vector<rc::rc_client_kept_unlock_t> out;
  for (const json::Node::Member& element : document->root().children()) {
    // Reading stops at the limit, so entries after it are neither taken nor checked.
    if (out.size() == rc::kKeptLimit) break;
    const json::Node pair = element.value;
    // One malformed pair drops the whole list, the pairs already read included, rather than
    // returning part of it.
    if (!pair.is_array() || pair.size() != 2) return {};
    std::vector<std::string> texts;
    for (const json::Node::Member& part : pair.children()) {
      if (!part.value.is_string()) return {};
      texts.emplace_back(part.value.string());
    }
    out.push_back({std::move(texts[0]), std::move(texts[1])});
  }
  return out;
}

}  // namespace

// Reads JSON within JSON: the file is an object with one string member, and that string, once
// opened, is the text of the list. An empty result stands for an empty list and for a failure
// alike.
std::vector<rc::rc_client_kept_unlock_t> read_kept_unlocks(
    const std::filesystem::path& file, const std::optional<std::filesystem::path>& key_file) {
  const auto bytes = qel_storage::read(file, kKeptUnlocksFileLimit);
  if (!bytes) return {};
  const auto document = json::parse({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
  if (!document || !document->root().is_object() || document->root().size() != 1) return {};
  const auto list = document->root().find(kUnlocksMember);
  if (!list || !list->is_string()) return {};
  const auto opened = protect::unprotect(list->string(), key_file);
  if (!opened) return {};
  return unlocks_of(*opened);
}

// The whole list is sealed as one text, so neither addresses nor post data show in the file. An
// empty span does not remove the file: it stores a sealed empty array, which reads back as no
// unlocks.
std::expected<void, std::string> write_kept_unlocks(
    const std::filesystem::path& file, std::span<const rc::rc_client_kept_unlock_t> unlocks,
    const std::optional<std::filesystem::path>& key_file) {
  json::Value list = json::Value::array();
  for (const rc::rc_client_kept_unlock_t& unlock : unlocks) {
    json::Value pair = json::Value::array();
    pair.push_back(unlock.url);
    pair.push_back(unlock.post_data);
    list.push_back(std::move(pair));
  }
  auto sealed = protect::protect(json::write_compact(list), key_file);
  if (!sealed) return std::unexpected(sealed.error());
  json::OrderedValue stored = json::OrderedValue::object();
  // This must stay the only member, since read_kept_unlocks refuses an object of any other size.
  stored[std::string(kUnlocksMember)] = *sealed;
  const std::string text = json::write_pretty(stored);
  const auto written = qel_storage::replace_private(
      file, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  if (!written) return std::unexpected(written.error().text);
  return {};
}

}  // namespace qel_achievements
