#pragma once

// The achievements service as the player knows it: the web host that its accounts belong to.
// The client's host variable redirects the requests, never this name, so the panel can name
// the service without linking the client.

namespace qel_achievements {

inline constexpr char kServiceHost[] = "retroachievements.org";

}  // namespace qel_achievements
