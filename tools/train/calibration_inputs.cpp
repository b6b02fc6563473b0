/*
 * Pairs the network's logits for held-out samples with their labels, ready for fitting a
 * temperature. The plain samples come first and, when asked for, one variation of each frame
 * follows. Labels are appended in the same order as the logits' rows, since only position ties the
 * two together.
 */
#include "calibration_inputs.h"

#include "trainer.h"
#include "varied_inputs.h"

// Only size and shift follow the options; every other range keeps FrameVariation's default.
FrameVariation calibration_variation(const TrainOptions& options) {
  FrameVariation day;
  day.on = true;
  day.size = options.variation.size;
  day.shift = options.variation.shift;
  return day;
}

CalibrationSamples calibration_samples(GestureNet& net, const std::vector<Sample>& samples,
                                       const std::vector<int>& held, const TrainOptions& options,
                                       uint64_t salt) {
  CalibrationSamples out;
  std::vector<int> framed;
  for (int i : held) {
    out.labels.push_back(samples[i].label);
    if (samples[i].frame) framed.push_back(i);
  }
  out.logits = logits_of(net, inputs_of(samples, held));
  if (!options.calibrate_on_variations || framed.empty()) return out;
  // Seeds of their own, apart from every epoch's variations of the training samples.
  const uint64_t seed = epoch_seed(options.seed ^ 0xca11b4a7e5ULL, static_cast<int>(salt));
  const torch::Tensor varied =
      logits_of(net, varied_inputs_of(samples, framed, calibration_variation(options), seed));
  out.logits = torch::cat({out.logits, varied});
  // Ten held samples, four with frames, end as 14 rows, 14 labels and varied = 4.
  for (int i : framed) out.labels.push_back(samples[i].label);
  out.varied = static_cast<int>(framed.size());
  return out;
}
