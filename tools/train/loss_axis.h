// The loss axis of the training picture: a top and the decimals of its four gridlines' labels.
#pragma once

struct LossAxis {
  double top;    // the axis' top; gridlines at each quarter of it
  int decimals;  // enough to print each gridline's value exactly
};

// An axis over losses up to largest (not finite or not above 0: the axis of 0 to 1).
LossAxis loss_axis(double largest);
