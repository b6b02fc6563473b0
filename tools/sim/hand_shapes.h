// The outline of a hand in its own frame: a palm, fingers, thumb, wrist and forearm, measured in
// spans of the open hand (1 is the width across its spread fingers). v points from the wrist to
// the fingertips, u across the palm.
#pragma once

#include <vector>

enum class Shape { flat, open, fist, two, point };

struct HandPart {
  enum Kind { ellipse, capsule } kind;
  double u1, v1;    // ellipse: centre; capsule: one end of its axis
  double u2, v2;    // ellipse: half-width and half-height; capsule: the other end
  double radius;    // capsule only
  double cooler;    // degrees below the palm: fingers and forearm read a little cooler
  double rim = 0;   // ellipse only: degrees more at its edge than at its centre, growing with
                    // the square of the distance from the centre
};

// How a hand is built beyond its shape.
struct HandBuild {
  bool arm = true;             // the wrist and a forearm long enough to leave any frame
  double finger_cooler = 0.8;  // degrees a finger reads below the palm
  double palm_rim = 0;         // degrees the palm's edge reads below its centre
  double wrist = 0;            // without the arm: a wrist this many spans long below the palm
};

// The parts of a shape, the palm first.
std::vector<HandPart> hand_parts(Shape shape, const HandBuild& build = {});

// How much cooler than the palm the point (u, v) reads, or a negative value when it lies
// outside the hand.
double hand_point(const std::vector<HandPart>& parts, double u, double v);
