// The cost of each stage of a pass, one at a time, with Google Benchmark.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <opencv2/imgproc.hpp>
#include <string>

#include "gesture.h"
#include "panel.h"
#include "sensor.h"
#include "sensor_frame.h"
#include "silhouette.h"

namespace {

void BM_RenderFrame(benchmark::State& state) {
  color_init();
  unsigned char bytes[128];
  sensor_frame(bytes);
  // Everything above this loop runs untimed, so the palette and the input bytes cost the result
  // nothing.
  for (auto _ : state) {
    render_frame(bytes);
    benchmark::DoNotOptimize(bgr_data);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RenderFrame);

void BM_Silhouette(benchmark::State& state) {
  color_init();
  unsigned char bytes[128];
  sensor_frame(bytes);
  render_frame(bytes);
  cv::Mat silhouette(40, 40, CV_8UC3);
  for (auto _ : state) {
    // Wraps bgr_data without copying it; 120 is the row stride, 40 pixels of 3 bytes. The header
    // is made inside the loop, so its small cost is counted.
    const cv::Mat frame(40, 40, CV_8UC3, bgr_data, 120);
    make_silhouette(frame, silhouette);
    benchmark::DoNotOptimize(silhouette.data);
  }
}
BENCHMARK(BM_Silhouette);

void BM_HandleData(benchmark::State& state) {
  std::string model = std::string(SOURCE_DIR) + "/models/hand.tflite";
  // Without a model there is nothing to time: the error is reported for this benchmark alone and
  // the others still run.
  if (model_init(model.data()) != 0) {
    state.SkipWithError("models/hand.tflite does not load");
    return;
  }
  color_init();
  unsigned char bytes[128];
  sensor_frame(bytes);
  render_frame(bytes);
  cv::Mat silhouette;
  make_silhouette(cv::Mat(40, 40, CV_8UC3, bgr_data, 120), silhouette);
  for (auto _ : state) benchmark::DoNotOptimize(handle_data(silhouette));
}
BENCHMARK(BM_HandleData);

void BM_DrawImage(benchmark::State& state) {
  // cv::Mat takes rows before columns, so this canvas is 350 wide and 150 high.
  matrix_color = cv::Mat(150, 350, CV_8UC3, cv::Scalar(255, 255, 255));
  curIndex = 1;
  for (auto _ : state) {
    draw_image(0, 1);  // selects bar 1 again: the whole redraw, every time
  }
}
BENCHMARK(BM_DrawImage);

}  // namespace

int main(int argc, char** argv) {
  // The final 0 keeps a platform already set in the environment. This has to come before the first
  // window is made, since Qt reads the variable when it starts.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);  // the panel's window needs no display here
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
