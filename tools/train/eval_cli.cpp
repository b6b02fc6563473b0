// handglow-eval's command line: every option, its help and its checks.
#include "eval_cli.h"

#include "repeated_sessions.h"
#include "tool_command_line.h"

namespace {

const cli::HelpLayout kLayout{
    .usage = "usage: handglow-eval MODEL.tflite SAMPLE_ROOT... [--window=L,H|auto]",
    .description =
        "Scores every sample of the SAMPLE_ROOTs (directories 0 to 5 of 40x40 one-channel images,\n"
        "merged class by class) with the model, as handglow does: an answer is correct when its\n"
        "best class is the right one with a score of 0.9 or more. Frame files in the roots are\n"
        "rendered over handglow's window L,H, or each root over its own (auto: handglow-window's\n"
        "choice from that root's recordings alone). The window the model was trained over is\n"
        "printed, and a window that does not suit it warned about. Each class directory is also\n"
        "played in its frames' order through handglow's confirmation rule, as a hand held still in\n"
        "that shape before a handglow started for it (a recording's frame read 18 times, as its\n"
        "loop reads the sensor, a captured sample once), and the gestures it would confirm after\n"
        "its first confident frame are counted.",
    .column = 21,
};

// Both the help text and the parsing go through this function, so an option added here appears in
// both. The callback and the path list hold references to options and paths, which must therefore
// outlive the parse.
void define(CLI::App& app, EvalOptions& options, std::vector<std::string>& paths) {
  cli::set_conventions(app, kLayout);
  app.add_option_function<std::string>(
         "--window", [&options](const std::string& text) { options.window = parse_window_option(text); },
         "render the roots' frame files over the window L,H, or each root\n"
         "over its own (auto)")
      ->type_name("L,H|auto")->check(cli::rule([](const std::string& text) {
        // Asks the same parser as the callback above, so a text it cannot read is turned down with
        // a reason and does not silently leave the window unset.
        return parse_window_option(text) ? "" : window_option_fault(text);
      }));
  // All positional arguments land in one list in the order given; parse_eval_options splits it
  // afterwards.
  app.add_option("PATH", paths);  // MODEL.tflite SAMPLE_ROOT...
}

}  // namespace

std::string eval_usage() { return cli::help_text(define); }

EvalOptions parse_eval_options(const std::vector<std::string>& args) {
  EvalOptions options;
  std::vector<std::string> paths;
  options.help = cli::parse_into(define, args, cli::Command::none, options, paths).help;
  // Returns before the paths are checked, so that --help works without a model or a root.
  if (options.help) return options;
  if (paths.size() < 2) throw cli::UsageError("expected a model and a sample root");
  // The first path is the model and the rest are roots: "m.tflite a b" scores m.tflite on a and b.
  options.model = paths[0];
  options.roots.assign(paths.begin() + 1, paths.end());
  // Scored twice, a session's samples would count twice in every figure.
  if (const auto twice = root_given_twice(options.roots)) throw cli::UsageError(*twice);
  return options;
}
