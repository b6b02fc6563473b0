// The trainer's headline: its validation samples judged as handglow judges a frame (the right
// class with a score of 0.9 or more), the confidently wrong share beside it, and what the figure
// can be expected to predict.
#pragma once

#include <ostream>
#include <string>

#include "confusion.h"

// One held-out session's line: "  ROOT: right with a score of 0.9 or more N of M (X%), confident
// and wrong K (Y%)".
void print_session_figure(std::ostream& out, const std::string& session,
                          const ConfusionMatrix& judged);

// The confusion matrix with its "not confident" column, the accuracy per class, then
// "validation accuracy: right with a score of 0.9 or more: N of M (X%)",
// "confident and wrong: N of M (X%)" and meaning on a line of its own.
void print_headline(std::ostream& out, const ConfusionMatrix& judged, const std::string& meaning);

// Below half the samples right and sure: a line of what tends to raise the figure, from what
// sessions of other days showed (places against shapes, the hand's distance, more sessions).
void print_few_sure_hint(std::ostream& out, const ConfusionMatrix& judged);
