/*
 * Writes the counts of a ConfusionMatrix as text to the stream it is given; nothing is judged
 * here, so the matrix must already hold confident classes or none. Right answers and confident
 * mistakes are both shares of the same total, and the unsure samples are what the two percentages
 * leave over. The headline's meaning is the caller's own sentence, printed as it stands.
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
  judged.print(out, true);
  out << "validation accuracy per class, right with a score of 0.9 or more:\n";
  judged.print_per_class(out);
  out << "validation accuracy: right with a score of 0.9 or more, as handglow counts it: "
      << judged.correct() << " of " << judged.total() << " ("
      << percent(judged.correct(), judged.total()) << ")\n"
      << confident_wrong_line(judged) << "\n"
      << meaning << "\n";
}

void print_few_sure_hint(std::ostream& out, const ConfusionMatrix& judged) {
  constexpr double kFewSure = 0.5;
  // Exactly half is enough to stay silent: 50 right of 100 print nothing, 49 print the hint.
  // Confident mistakes and unsure answers lower the figure alike, so either can bring the hint on.
  if (judged.total() == 0 || judged.correct() >= kFewSure * judged.total()) return;
  out << "few sure answers: handglow acts on a frame only at a score of 0.9 or more, which this "
         "model gives to few frames of a session it has not seen. Poses told apart by where the "
         "hand is (left, centre, right, raised, lowered) are recognised far more surely than "
         "shapes of a hand held at one place; a shape shows more of its outline held nearer the "
         "sensor; each further session adds a few sure answers\n";
}
