// SVG path data parsed into absolute moves, lines, cubic curves and closes.
#include "qel_toolkit/path.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

namespace qel_toolkit {
namespace {

// A cursor over the text, which it views without copying, so the text must outlive it. A failed
// number() or flag() consumes nothing but separators, which lets an error give the offset of the
// bad token.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  void skip_separators() {
    while (pos_ < text_.size() &&
           (std::isspace(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == ','))
      ++pos_;
  }
  bool at_end() {
    skip_separators();
    return pos_ >= text_.size();
  }
  // Looks at one character only: a lone '-' counts as a number here, and number() then refuses it.
  bool next_is_number() {
    skip_separators();
    if (pos_ >= text_.size()) return false;
    char c = text_[pos_];
    return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
  }
  // Has no bounds check: at_end() must have returned false just before, which also leaves pos_ on
  // a character that is no separator.
  char command() { return text_[pos_++]; }
  std::size_t position() const { return pos_; }

  // Finds the number's extent by hand, since path data may run numbers together: "10-5" is 10 then
  // -5, and "0.5.5" is 0.5 then .5.
  std::optional<float> number() {
    skip_separators();
    std::size_t start = pos_;
    if (pos_ < text_.size() && (text_[pos_] == '-' || text_[pos_] == '+')) ++pos_;
    bool digits = false;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])))
      pos_++, digits = true;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])))
        pos_++, digits = true;
    }
    if (!digits) {
      pos_ = start;
      return std::nullopt;
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      // An 'e' with no digits after it is not an exponent: the cursor returns to it, and the
      // number ends before it.
      std::size_t mark = pos_++;
      if (pos_ < text_.size() && (text_[pos_] == '-' || text_[pos_] == '+')) ++pos_;
      bool exponent = false;
      while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])))
        pos_++, exponent = true;
      if (!exponent) pos_ = mark;
    }
    std::string copy(text_.substr(start, pos_ - start));
    // from_chars refuses a leading plus sign.
    if (copy[0] == '+') copy.erase(0, 1);
    float value = 0;
    auto [end, error] = std::from_chars(copy.data(), copy.data() + copy.size(), value);
    // A number too large for a float, such as 1e40, fails here like a malformed one.
    if (error != std::errc() || !std::isfinite(value)) {
      pos_ = start;
      return std::nullopt;
    }
    return value;
  }

  // An arc flag is one character, 0 or 1, with or without a separator after it.
  std::optional<bool> flag() {
    // Taking a single character matters where flags are packed: "0110" is flag 0, flag 1, then the
    // number 10, where number() would swallow it whole.
    skip_separators();
    if (pos_ < text_.size() && (text_[pos_] == '0' || text_[pos_] == '1'))
      return text_[pos_++] == '1';
    return std::nullopt;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

Point add(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }

// Endpoint arc to cubic curves (SVG's conversion from endpoint to centre parameters).
void arc_to(std::vector<PathCommand>& out, Point from, float rx, float ry, float angle_degrees,
            bool large, bool sweep, Point to) {
  if (from == to) return;
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  if (rx == 0 || ry == 0) {
    out.push_back({PathVerb::Line, {to}});
    return;
  }
  // Half the chord, turned by -phi into the ellipse's own axes. With the chord's middle as origin,
  // the arc starts at (x1, y1) and ends at (-x1, -y1).
  double phi = angle_degrees * std::numbers::pi / 180.0;
  double cos_phi = std::cos(phi), sin_phi = std::sin(phi);
  double dx = (from.x - to.x) / 2.0, dy = (from.y - to.y) / 2.0;
  double x1 = cos_phi * dx + sin_phi * dy;
  double y1 = -sin_phi * dx + cos_phi * dy;
  double lambda = (x1 * x1) / (double(rx) * rx) + (y1 * y1) / (double(ry) * ry);
  double rxd = rx, ryd = ry;
  // Above 1 the radii are too short to reach both ends, so both grow until they just do. From
  // (0,0) to (10,0) with radii of 1, lambda is 25 and the radii become 5.
  if (lambda > 1) {
    rxd *= std::sqrt(lambda);
    ryd *= std::sqrt(lambda);
  }
  double numerator = rxd * rxd * ryd * ryd - rxd * rxd * y1 * y1 - ryd * ryd * x1 * x1;
  double denominator = rxd * rxd * y1 * y1 + ryd * ryd * x1 * x1;
  // After such growth the numerator is zero but for rounding, which may leave it slightly
  // negative; max keeps the root from giving NaN.
  double factor = denominator == 0 ? 0 : std::sqrt(std::max(0.0, numerator / denominator));
  // Two ellipses pass through both ends; the sign picks the centre that fits the two flags.
  if (large == sweep) factor = -factor;
  double cx1 = factor * rxd * y1 / ryd;
  double cy1 = -factor * ryd * x1 / rxd;
  double cx = cos_phi * cx1 - sin_phi * cy1 + (from.x + to.x) / 2.0;
  double cy = sin_phi * cx1 + cos_phi * cy1 + (from.y + to.y) / 2.0;
  // The signed angle from u to v, between -pi and pi.
  auto angle_of = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  double theta = angle_of(1, 0, (x1 - cx1) / rxd, (y1 - cy1) / ryd);
  double delta = angle_of((x1 - cx1) / rxd, (y1 - cy1) / ryd, (-x1 - cx1) / rxd, (-y1 - cy1) / ryd);
  // The angle alone does not tell which way round to go: a full turn is added or taken off so that
  // sweep runs with growing angles, and its absence with falling ones.
  if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
  if (sweep && delta < 0) delta += 2 * std::numbers::pi;

  // Each cubic spans a quarter turn at most. The 1e-9 keeps a half turn that rounding has pushed
  // just over pi at two cubics instead of three.
  int segments = static_cast<int>(std::ceil(std::fabs(delta) / (std::numbers::pi / 2) - 1e-9));
  segments = std::max(segments, 1);
  double step = delta / segments;
  // The handle length as a multiple of the tangent, about 0.5523 for a quarter turn. It is
  // negative when step is, so the handles follow the direction of travel.
  double k = 4.0 / 3.0 * std::tan(step / 4);
  // The ellipse at parameter t, and its tangent there, rotated by phi.
  auto on_ellipse = [&](double t) {
    double x = rxd * std::cos(t), y = ryd * std::sin(t);
    return std::pair{cos_phi * x - sin_phi * y + cx, sin_phi * x + cos_phi * y + cy};
  };
  auto tangent = [&](double t) {
    double x = -rxd * std::sin(t), y = ryd * std::cos(t);
    return std::pair{cos_phi * x - sin_phi * y, sin_phi * x + cos_phi * y};
  };
  auto to_point = [](double x, double y) {
    return Point{static_cast<float>(x), static_cast<float>(y)};
  };
  for (int i = 0; i < segments; ++i) {
    double a = theta + step * i, b = a + step;
    auto [ax, ay] = on_ellipse(a);
    auto [bx, by] = on_ellipse(b);
    auto [tax, tay] = tangent(a);
    auto [tbx, tby] = tangent(b);
    Point c1 = to_point(ax + k * tax, ay + k * tay);
    Point c2 = to_point(bx - k * tbx, by - k * tby);
    // The last cubic ends on the given point itself, not the computed one, so rounding leaves no
    // gap before the next command.
    Point end = i + 1 == segments ? to : to_point(bx, by);
    out.push_back({PathVerb::Cubic, {c1, c2, end}});
  }
}

}  // namespace

// On an error, the commands parsed before it stay in the result beside the error.
PathData parse_path(std::string_view text) {
  PathData result;
  if (text.size() > kMaxPathText) {
    result.error = Error{"path data is longer than 1 MiB"};
    return result;
  }
  Reader reader(text);
  // start is where a close returns to. last_control matters only to S and T, which mirror it.
  Point current, start, last_control;
  char previous = 0;
  auto fail = [&](std::string message) {
    result.error = Error{std::move(message) + " at offset " + std::to_string(reader.position())};
  };
  while (!reader.at_end()) {
    if (result.commands.size() >= kMaxPathCommands) {
      result.error = Error{"path data holds more than 65536 commands"};
      break;
    }
    char letter = reader.command();
    char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    bool relative = letter != upper;
    static constexpr std::string_view kCommands = "MLHVCSQTAZ";
    if (kCommands.find(upper) == std::string_view::npos) {
      fail(std::string("path data has an unknown command '") + letter + "'");
      break;
    }
    if (previous == 0 && upper != 'M') {
      fail("path data does not start with a move");
      break;
    }
    // A close takes no numbers, so a digit after it is read as an unknown command. Drawing may go
    // on without a new move, from the subpath's start.
    if (upper == 'Z') {
      result.commands.push_back({PathVerb::Close, {}});
      current = start;
      last_control = current;
      previous = upper;
      continue;
    }
    // first forces one pass, so a command with no numbers at all fails instead of being ignored.
    bool first = true;
    bool ok = true;
    // A command repeats while numbers follow it (a move's repeats are lines).
    while (first || reader.next_is_number()) {
      // Relative points are measured from current, which changes only once a whole set is read:
      // all three points of a 'c' share one origin.
      auto coordinate = [&]() -> std::optional<Point> {
        auto x = reader.number();
        auto y = x ? reader.number() : std::nullopt;
        if (!x || !y) return std::nullopt;
        Point p{*x, *y};
        return relative ? add(p, current) : p;
      };
      PathCommand command;
      if (upper == 'M' || upper == 'L' || upper == 'T') {
        auto p = coordinate();
        if (!p) {
          ok = false;
          break;
        }
        if (upper == 'M' && first) {
          command = {PathVerb::Move, {*p}};
          start = *p;
          last_control = *p;
        } else if (upper == 'T') {
          // Mirrors the last quadratic's control about the current point: after "M0 0 Q5 10 10 0",
          // a T uses (15, -10). With no quadratic before it, the control is the current point and
          // the curve is straight.
          Point control =
              (previous == 'Q' || previous == 'T')
                  ? Point{2 * current.x - last_control.x, 2 * current.y - last_control.y}
                  : current;
          // A quadratic as a cubic: each handle lies two thirds of the way from its end to the
          // control.
          command = {PathVerb::Cubic,
                     {{current.x + 2.0f / 3 * (control.x - current.x),
                       current.y + 2.0f / 3 * (control.y - current.y)},
                      {p->x + 2.0f / 3 * (control.x - p->x), p->y + 2.0f / 3 * (control.y - p->y)},
                      *p}};
          // Keeps the quadratic's control, not a cubic handle, because the next T mirrors this
          // point.
          last_control = control;
        } else {
          command = {PathVerb::Line, {*p}};
          last_control = *p;
        }
        current = *p;
      } else if (upper == 'H' || upper == 'V') {
        auto value = reader.number();
        if (!value) {
          ok = false;
          break;
        }
        Point p = current;
        (upper == 'H' ? p.x : p.y) =
            *value + (relative ? (upper == 'H' ? current.x : current.y) : 0);
        command = {PathVerb::Line, {p}};
        current = last_control = p;
      } else if (upper == 'C' || upper == 'S') {
        std::optional<Point> c1;
        if (upper == 'C') {
          c1 = coordinate();
        } else {
          c1 = (previous == 'C' || previous == 'S')
                   ? Point{2 * current.x - last_control.x, 2 * current.y - last_control.y}
                   : current;
        }
        auto c2 = c1 ? coordinate() : std::nullopt;
        auto end = c2 ? coordinate() : std::nullopt;
        if (!end) {
          ok = false;
          break;
        }
        command = {PathVerb::Cubic, {*c1, *c2, *end}};
        last_control = *c2;
        current = *end;
      } else if (upper == 'Q') {
        auto control = coordinate();
        auto end = control ? coordinate() : std::nullopt;
        if (!end) {
          ok = false;
          break;
        }
        command = {
            PathVerb::Cubic,
            {{current.x + 2.0f / 3 * (control->x - current.x),
              current.y + 2.0f / 3 * (control->y - current.y)},
             {end->x + 2.0f / 3 * (control->x - end->x), end->y + 2.0f / 3 * (control->y - end->y)},
             *end}};
        last_control = *control;
        current = *end;
      } else {  // 'A'
        auto rx = reader.number();
        auto ry = rx ? reader.number() : std::nullopt;
        auto angle = ry ? reader.number() : std::nullopt;
        auto large = angle ? reader.flag() : std::nullopt;
        auto sweep = large ? reader.flag() : std::nullopt;
        auto end = sweep ? coordinate() : std::nullopt;
        if (!end) {
          ok = false;
          break;
        }
        // arc_to appends its own commands, none or several, so this branch updates the state
        // itself and skips the push below.
        arc_to(result.commands, current, *rx, *ry, *angle, *large, *sweep, *end);
        current = last_control = *end;
        first = false;
        previous = upper;
        continue;
      }
      result.commands.push_back(command);
      // Leaves what remains to the outer loop, which reports the limit if there is more text; a
      // path that ends exactly at the limit is accepted.
      if (result.commands.size() >= kMaxPathCommands) break;
      first = false;
      previous = upper == 'M' ? 'L' : upper;
    }
    if (!ok) {
      fail(std::string("path data has a bad or missing number for '") + letter + "'");
      break;
    }
  }
  return result;
}

}  // namespace qel_toolkit
