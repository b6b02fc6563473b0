#include "hand_shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kFinger = 0.05;   // a finger's radius: about 1.8 cm of an 18 cm span
constexpr double kArmCooler = 1.2;

HandPart ellipse(double u, double v, double half_width, double half_height, double cooler = 0,
                 double rim = 0) {
  return {HandPart::ellipse, u, v, half_width, half_height, 0, cooler, rim};
}

HandPart capsule(double u1, double v1, double u2, double v2, double radius, double cooler) {
  return {HandPart::capsule, u1, v1, u2, v2, radius, cooler};
}

// The parts of one hand: fingers read `finger_cooler` below the palm.
class HandMaker {
 public:
  explicit HandMaker(const HandBuild& build) : build_(build) {}

  std::vector<HandPart> make(Shape shape) const {
    std::vector<HandPart> parts;
    switch (shape) {
      case Shape::flat:  // fingers together, as when pointing the hand somewhere
        parts = palm_and_arm();
        parts.push_back(capsule(0, 0.2, 0, 0.5, 0.19, 0.5 * build_.finger_cooler));
        parts.push_back(finger(0.22, -0.05, 20, 0.22, 0.06));
        break;
      case Shape::open:
        parts = palm_and_arm();
        parts.push_back(finger(-0.18, 0.2, -22, 0.28));
        parts.push_back(finger(-0.06, 0.22, -7, 0.36));
        parts.push_back(finger(0.06, 0.22, 7, 0.38));
        parts.push_back(finger(0.18, 0.2, 22, 0.33));
        parts.push_back(finger(0.22, -0.05, 58, 0.28, 0.06));
        break;
      case Shape::fist:
        parts = closed();
        break;
      case Shape::two:
        parts = closed();
        parts.push_back(finger(-0.05, 0.2, -20, 0.4));  // a V, about 40 degrees open
        parts.push_back(finger(0.08, 0.2, 20, 0.4));
        break;
      case Shape::point:
        parts = closed();
        parts.push_back(finger(0.07, 0.2, 0, 0.4));
        break;
    }
    return parts;
  }

 private:
  // A finger from its base, leaning by degrees toward +u.
  HandPart finger(double u, double v, double degrees, double length, double radius = kFinger) const {
    const double a = degrees * std::numbers::pi / 180;
    return capsule(u, v, u + length * std::sin(a), v + length * std::cos(a), radius,
                   build_.finger_cooler);
  }

  // The palm, and the wrist and forearm where the hand has them.
  std::vector<HandPart> palm_and_arm() const {
    std::vector<HandPart> parts{ellipse(0, 0, 0.25, 0.27, 0, build_.palm_rim)};
    if (build_.arm) {
      parts.push_back(capsule(0, -0.2, 0, -0.75, 0.12, 0.6 * kArmCooler));
      parts.push_back(capsule(0, -0.75, 0, -5.0, 0.16, kArmCooler));
    } else if (build_.wrist > 0) {
      parts.push_back(capsule(0, -0.2, 0, -0.2 - build_.wrist, 0.12, 0.6 * kArmCooler));
    }
    return parts;
  }

  // Fingers curled into the palm: a row of knuckles and the thumb over them.
  std::vector<HandPart> closed() const {
    std::vector<HandPart> parts = palm_and_arm();
    parts.push_back(ellipse(0, 0.17, 0.24, 0.12, 0.3));
    parts.push_back(finger(0.2, -0.05, -30, 0.18, 0.065));
    return parts;
  }

  HandBuild build_;
};

// How much cooler than the palm's centre the point reads in the part, or a negative value
// when it lies outside.
double cooler_in(const HandPart& part, double u, double v) {
  if (part.kind == HandPart::ellipse) {
    const double du = (u - part.u1) / part.u2, dv = (v - part.v1) / part.v2;
    const double r2 = du * du + dv * dv;
    return r2 <= 1 ? part.cooler + part.rim * r2 : -1;
  }
  const double au = part.u2 - part.u1, av = part.v2 - part.v1;
  const double t = std::clamp(((u - part.u1) * au + (v - part.v1) * av) / (au * au + av * av), 0.0, 1.0);
  const double du = u - (part.u1 + t * au), dv = v - (part.v1 + t * av);
  return du * du + dv * dv <= part.radius * part.radius ? part.cooler : -1;
}

}  // namespace

std::vector<HandPart> hand_parts(Shape shape, const HandBuild& build) {
  return HandMaker(build).make(shape);
}

double hand_point(const std::vector<HandPart>& parts, double u, double v) {
  for (const HandPart& part : parts) {
    const double cooler = cooler_in(part, u, v);
    if (cooler >= 0) return cooler;
  }
  return -1;
}
