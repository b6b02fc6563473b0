/*
 * Prints results from a ConfusionMatrix, either as one line for a session or as the full report.
 * Both take their percentages over all judged samples, so answers that were not confident count
 * against the accuracy without counting as wrong.
 */
#include "headline.h"

void print_session_figure(std::ostream& out, const std::string& session,
                          const ConfusionMatrix& judged) {
  out << "  " << session << ": right with a score of 0.9 or more " << judged.correct() << " of "
      << judged.total() << " (" << percent(judged.correct(), judged.total())
      << "), confident and wrong " << judged.confident_wrong() << " ("
      << percent(judged.confident_wrong(), judged.total()) << ")\n";
}

void print_headline(std::ostream& out, const ConfusionMatrix& judged, const std::string& meaning) {
  out << "confusion matrix of the validation samples (rows: true class, columns: predicted "
         "class):\n";
  // With the not-confident column shown, each row adds up to the samples figure printed per class
  // below.
  judged.print(out, true);
  out << "validation accuracy per class, right with a score of 0.9 or more:\n";
  judged.print_per_class(out);
  out << "validation accuracy: right with a score of 0.9 or more, as handglow counts it: "
      << judged.correct() << " of " << judged.total() << " ("
      << percent(judged.correct(), judged.total()) << ")\n"
      << confident_wrong_line(judged) << "\n"
      << meaning << "\n";
}
