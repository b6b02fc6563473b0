// Calibration: a temperature that divides the logits before the softmax, fitted on samples of
// sessions that the scoring model never saw, so that a score of 0.9 or more stays a sure one
// on another day. Written into the model by dividing the dense layer's weights and bias by it:
// the same operators, the same tensors.
#pragma once

#include <vector>

// The most a fit may choose: beyond it hardly any score reaches 0.9.
inline constexpr double kMaxTemperature = 20;
// A wrong answer given with a score of 0.9 or more costs as much as this many right ones gain.
// More than the odds such a score states (9, for 0.9 against 0.1): a right answer is one of
// many in a hold, while handglow's loop reads each frame 18 times, so that a single sure wrong
// frame confirms a wrong gesture. On simulated sessions left out, 9 let one model in seven
// show such gestures on the next day; 30 none of 48, for a third fewer sure answers.
inline constexpr double kWrongCost = 30;

// logits: n rows of `classes` values; labels: n classes. Of the temperatures from 1 to
// kMaxTemperature (200 steps, evenly spaced in their logarithm), the one at which the answers
// that handglow acts on (the best class with a score of 0.9 or more) are right most often less
// kWrongCost times as often wrong; the lowest such. 1 for no samples, and never below 1: a model
// is never made surer than it was trained to be. The same logits give the same temperature.
double fit_temperature(const std::vector<float>& logits, const std::vector<int>& labels,
                       int classes);
// The same for an ensemble: members[m] holds member m's logits of the same samples, and an
// answer is the mean of the members' scores, each member's logits divided by the temperature.
double fit_ensemble_temperature(const std::vector<std::vector<float>>& members,
                                const std::vector<int>& labels, int classes);

// The most that a held-out session may be confidently wrong at the temperature that
// fit_temperature_each_session chooses: a wrong gesture in one frame of 20.
inline constexpr double kSessionWrongBound = 0.05;

// As fit_temperature, with sessions[i] the held-out session of sample i: the best of the
// temperatures at which no session's samples are confidently wrong more than
// kSessionWrongBound of the time; where none keeps them all so, the one whose worst session is
// least often confidently wrong (the lowest such).
double fit_temperature_each_session(const std::vector<float>& logits,
                                    const std::vector<int>& labels,
                                    const std::vector<int>& sessions, int classes);
double fit_ensemble_temperature_each_session(const std::vector<std::vector<float>>& members,
                                             const std::vector<int>& labels,
                                             const std::vector<int>& sessions, int classes);

// The answers that handglow acts on, right and wrong, of an ensemble's mean scores with each
// member's logits divided by temperature.
struct SureAnswers {
  int right = 0, wrong = 0;
};
SureAnswers sure_answers_at(const std::vector<std::vector<float>>& members,
                            const std::vector<int>& labels, int classes, double temperature);
