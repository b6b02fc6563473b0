/*
 * Draws one picture of a training run and saves it as a PNG: a loss panel, an accuracy panel and a
 * confusion matrix, side by side. write_report_image makes the white canvas, picks the loss scale
 * and hands each panel its top-left corner. The drawing helpers paint straight into that shared
 * image, so their pixel offsets must stay within the panel sizes set at the top. Both curve panels
 * use the same routine, which gets its values through small functions that pick a field of an
 * epoch.
 */
#include "report_image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "epoch_axis.h"
#include "loss_axis.h"

namespace {

const cv::Scalar kBlack(0, 0, 0);
const cv::Scalar kGrey(200, 200, 200);
const cv::Scalar kTrainColour(180, 90, 20);       // blue (BGR)
const cv::Scalar kValidationColour(20, 120, 240);  // orange
constexpr int kFont = cv::FONT_HERSHEY_SIMPLEX;
constexpr int kPanel = 400;  // each curves' panel is this wide and high
constexpr int kConfusionPanel = 440;  // the matrix's, with its column of unsure answers
constexpr int kMargin = 50;

void text(cv::Mat& image, const std::string& s, cv::Point at, double scale = 0.45,
          const cv::Scalar& colour = kBlack) {
  // putText takes at as the left end of the text's baseline, not its top corner, so callers add to
  // y to lower or centre a text.
  cv::putText(image, s, at, kFont, scale, colour, 1, cv::LINE_AA);
}

std::string format(const char* pattern, double value) {
  // pattern must take exactly one double; a result longer than 31 characters is cut, not overrun.
  char s[32];
  snprintf(s, sizeof s, pattern, value);
  return s;
}

// One value of an epoch, e.g. its training loss.
using Series = std::function<double(const EpochStats&)>;

// Curves of two series over the epochs in a panel whose top-left corner is origin.
void draw_curves(cv::Mat& image, cv::Point origin, const std::string& title,
                 const std::vector<EpochStats>& history, const Series& train,
                 const Series& validation, double top, const char* tick_format,
                 double tick_scale) {
  // For origin (0, 0) this is 330 by 275 pixels from (50, 40), so the plot ends at y 315. The 85
  // pixels left below hold the epoch numbers at 333, the word "epoch" at 355 and the legend at
  // 385.
  const cv::Rect plot(origin.x + kMargin, origin.y + 40, kPanel - kMargin - 20, kPanel - 125);
  text(image, title, {origin.x + kMargin, origin.y + 25}, 0.6);
  for (int i = 0; i <= 4; ++i) {
    // Image y grows downwards, so i = 0 is the bottom line, labelled 0, and i = 4 the top one,
    // labelled with the full scale.
    const int y = plot.y + plot.height - i * plot.height / 4;
    cv::line(image, {plot.x, y}, {plot.x + plot.width, y}, kGrey);
    text(image, format(tick_format, top * i / 4 * tick_scale), {origin.x + 5, y + 5}, 0.4);
  }
  // Drawn after the grid, so that the black frame covers the grey lines at its top and bottom.
  cv::rectangle(image, plot, kBlack);
  const int epochs = static_cast<int>(history.size());
  const auto x_of = [&](int epoch) {  // epochs count from 1
    // Multiplying before dividing puts the last epoch exactly on the right edge: of 5 epochs, the
    // third lies 2 * 330 / 4 = 165 pixels in. A single epoch goes in the middle, which also avoids
    // dividing by zero.
    return plot.x + (epochs > 1 ? (epoch - 1) * plot.width / (epochs - 1) : plot.width / 2);
  };
  for (const int e : epoch_labels(epochs)) {
    const std::string label = std::to_string(e);
    int baseline = 0;
    const int width = cv::getTextSize(label, kFont, 0.4, 1, &baseline).width;
    text(image, label, {x_of(e) - width / 2, plot.y + plot.height + 18}, 0.4);
  }
  text(image, "epoch", {plot.x + plot.width / 2 - 20, plot.y + plot.height + 40}, 0.45);
  const auto draw = [&](const Series& series, const cv::Scalar& colour) {
    std::vector<cv::Point> points;
    for (int e = 1; e <= epochs; ++e) {
      const double v = series(history[e - 1]);
      // An epoch without a finite value gets no point, and the line joins its neighbours directly.
      // It must be left out before the cast to int below, which is undefined for NaN.
      if (!std::isfinite(v)) continue;
      // Values beyond the scale are drawn on the frame's edge instead of outside the plot. top
      // must be above zero.
      const double clamped = std::clamp(v / top, 0.0, 1.0);
      points.push_back({x_of(e), plot.y + plot.height - static_cast<int>(clamped * plot.height)});
    }
    if (points.size() > 1) cv::polylines(image, points, false, colour, 2, cv::LINE_AA);
    // The dots keep a lone point visible, for which no line is drawn.
    for (const cv::Point& p : points) cv::circle(image, p, 3, colour, cv::FILLED, cv::LINE_AA);
  };
  draw(train, kTrainColour);
  draw(validation, kValidationColour);
  const int legend_y = origin.y + kPanel - 15;
  cv::line(image, {plot.x, legend_y - 4}, {plot.x + 25, legend_y - 4}, kTrainColour, 2);
  text(image, "training", {plot.x + 30, legend_y});
  // The model written after leaving sessions out trains on every sample: no validation curve.
  const bool validated = std::any_of(history.begin(), history.end(), [&](const EpochStats& e) {
    return std::isfinite(validation(e));
  });
  if (validated) {
    cv::line(image, {plot.x + 120, legend_y - 4}, {plot.x + 145, legend_y - 4},
             kValidationColour, 2);
    text(image, "validation", {plot.x + 150, legend_y});
  } else {
    text(image, "(trained on every sample)", {plot.x + 120, legend_y}, 0.4);
  }
}

// Cells shaded by their share of the row, so that every class reads the same however many
// samples it has; the last column holds the answers without a score of 0.9, as handglow
// judges a frame.
void draw_confusion(cv::Mat& image, cv::Point origin, const ConfusionMatrix& judged,
                    const std::string& samples) {
  text(image, "confusion matrix, " + samples, {origin.x + kMargin, origin.y + 25}, 0.55);
  constexpr int kColumns = kGestureClasses + 1;
  // Square cells across the panel, leaving room below for two lines of text.
  const int cell = std::min((kConfusionPanel - kMargin - 20) / kColumns,
                            (kPanel - 110) / kGestureClasses);
  // With six classes a cell is min(370 / 7, 290 / 6) = 48 pixels, so the grid ends at y 348 and
  // the two captions below it, at 368 and 390, still fit the 400 pixels.
  const cv::Point grid(origin.x + kMargin, origin.y + 60);
  for (int truth = 0; truth < kGestureClasses; ++truth) {
    const int row_total = judged.samples(truth);
    text(image, std::to_string(truth), {grid.x - 18, grid.y + truth * cell + cell / 2 + 5});
    for (int column = 0; column < kColumns; ++column) {
      // The extra column is looked up by kNotConfident, not by its own position.
      const int predicted = column < kGestureClasses ? column : ConfusionMatrix::kNotConfident;
      const int n = judged.count(truth, predicted);
      // A class without samples has a row total of 0: its shares are 0 and its cells stay pale.
      const double share = row_total ? static_cast<double>(n) / row_total : 0.0;
      const cv::Rect box(grid.x + column * cell, grid.y + truth * cell, cell, cell);
      // A share of 0 gives 255, white or nearly so; a share of 1 gives 0, full blue for a class
      // and mid-grey for unsure.
      const double shade = 255 * (1 - share);
      // Unsure answers in grey, the sure ones in blue.
      const cv::Scalar fill = predicted == ConfusionMatrix::kNotConfident
                                  ? cv::Scalar(shade / 2 + 127, shade / 2 + 127, shade / 2 + 127)
                                  : cv::Scalar(255, shade, shade);
      cv::rectangle(image, box, fill, cv::FILLED);
      cv::rectangle(image, box, kGrey);
      const std::string count = std::to_string(n);
      int baseline = 0;
      double scale = 0.45;  // smaller for counts too wide for their cell
      cv::Size size = cv::getTextSize(count, kFont, scale, 1, &baseline);
      if (size.width > cell - 6) {
        // A count 60 pixels wide in a 48-pixel cell is drawn at 0.45 * 42 / 60 = 0.315, which
        // leaves about 3 pixels on each side.
        scale *= (cell - 6.0) / size.width;
        size = cv::getTextSize(count, kFont, scale, 1, &baseline);
      }
      text(image, count, {box.x + (cell - size.width) / 2, box.y + (cell + size.height) / 2},
           scale, share > 0.6 ? cv::Scalar(255, 255, 255) : kBlack);
    }
  }
  for (int predicted = 0; predicted < kGestureClasses; ++predicted) {
    text(image, std::to_string(predicted), {grid.x + predicted * cell + cell / 2 - 4, grid.y - 8});
  }
  text(image, "unsure", {grid.x + kGestureClasses * cell + 2, grid.y - 8}, 0.4);
  const int below = grid.y + kGestureClasses * cell;
  text(image, "rows: true class, columns: the class scored 0.9 or more", {grid.x, below + 20},
       0.4);
  // Both percentages are of all samples, unsure ones included, not of the sure answers alone.
  text(image,
       "right and sure " + percent(judged.correct(), judged.total()) + " of " +
           std::to_string(judged.total()) + ", sure and wrong " +
           percent(judged.confident_wrong(), judged.total()),
       {grid.x, below + 42}, 0.45);
}

}  // namespace

bool write_report_image(const std::string& path, const std::vector<EpochStats>& history,
                        const ConfusionMatrix& judged, const std::string& samples) {
  cv::Mat image(kPanel, 2 * kPanel + kConfusionPanel, CV_8UC3, cv::Scalar(255, 255, 255));
  // One maximum over both losses, so that the two curves share a scale. Infinite or NaN losses are
  // passed over, as they would spoil the axis; it stays 0 when no loss is finite.
  double top_loss = 0;
  for (const EpochStats& e : history) {
    for (const double v : {e.train_loss, e.validation_loss}) {
      if (std::isfinite(v)) top_loss = std::max(top_loss, v);
    }
  }
  const LossAxis axis = loss_axis(top_loss);
  // Kept in a named string because draw_curves receives only a pointer into it; 2 decimals give
  // "%.2f".
  const std::string loss_format = "%." + std::to_string(axis.decimals) + "f";
  draw_curves(
      image, {0, 0}, "loss", history, [](const EpochStats& e) { return e.train_loss; },
      [](const EpochStats& e) { return e.validation_loss; }, axis.top, loss_format.c_str(), 1.0);
  // Accuracies are fractions plotted against a top of 1.0; only the tick labels are multiplied by
  // 100, giving 0% to 100% in steps of 25.
  draw_curves(
      image, {kPanel, 0}, "accuracy, best class at any score", history,
      [](const EpochStats& e) { return e.train_accuracy; },
      [](const EpochStats& e) { return e.validation_accuracy; }, 1.0, "%.0f%%", 100.0);
  draw_confusion(image, {2 * kPanel, 0}, judged, samples);
  // Encoded here, so that the file is a PNG picture whatever the path's extension.
  std::vector<uchar> png;
  // Encoding comes before the file is opened, so a false result here leaves an older report at
  // path untouched.
  if (!cv::imencode(".png", image, png)) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // Closing flushes what is still buffered, so a write that fails only then, as on a full disk,
  // shows in the state returned below. A failed open shows there too.
  out.close();
  return static_cast<bool>(out);
}
