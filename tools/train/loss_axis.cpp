#include "loss_axis.h"

#include <algorithm>
#include <cmath>

// A quarter of the top is a round step, so that each label is its gridline's value: a top of
// the largest loss itself labelled 0.0275 as "0.03". A little headroom keeps the largest
// point off the frame.
LossAxis loss_axis(double largest) {
  if (!std::isfinite(largest) || largest <= 0) return {1.0, 2};
  const double needed = largest * 1.05 / 4;
  const double power = std::pow(10.0, std::floor(std::log10(needed)));
  for (const double mantissa : {1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0, 10.0}) {
    const double step = mantissa * power;
    if (step < needed) continue;
    const int decimals = static_cast<int>(-std::floor(std::log10(step) + 1e-9)) +
                         (mantissa == 1.5 || mantissa == 2.5 ? 1 : 0);
    return {4 * step, std::max(0, decimals)};
  }
  return {40 * power, 0};  // not reached: a mantissa of 10 is always enough
}
