#include "output_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "gesture.h"
#include "output_file.h"
#include "printable.h"
#include "same_place.h"
#include "temporary_directory.h"

namespace fs = std::filesystem;

namespace {

// The directory a path's file will lie in, its links resolved as far as they exist: a link at
// the path itself is not followed, as the rename that writes the file replaces the link.
fs::path directory_of(const std::string& path) {
  std::error_code error;
  return fs::weakly_canonical(fs::absolute(path, error).parent_path(), error);
}

void check_not_among_samples(const std::string& path, const std::vector<std::string>& roots) {
  const fs::path dir = directory_of(path);
  for (const std::string& root : roots) {
    for (int label = 0; label < kGestureClasses; ++label) {
      const fs::path class_dir = fs::path(root) / std::to_string(label);
      std::error_code error;
      if (!fs::is_directory(class_dir, error)) continue;
      // Only the directory the file lies in directly is compared, so a path in a subdirectory of a
      // class directory passes.
      if (fs::equivalent(dir, class_dir, error)) {
        throw OutputRefused("cannot write " + printable(path) + ": it lies in " +
                            printable(class_dir.string()) +
                            ", a class directory of the samples; write it elsewhere");
      }
    }
  }
}

}  // namespace

std::string fold_model_path(const std::string& dir, int session) {
  return (fs::path(dir) / ("fold-" + std::to_string(session + 1) + ".tflite")).string();
}

std::string fold_file_path(const std::string& fold_models, int session) {
  if (!fold_models.empty()) return fold_model_path(fold_models, session);
  const std::string dir = temporary_directory();  // as mktemp reads TMPDIR: empty is unset
  struct stat status{};
  const int error = stat(dir.c_str(), &status) != 0 ? errno : S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
  if (error != 0) {
    throw OutputRefused("cannot write the held-out sessions' models in the temporary directory " +
                        printable(dir) + ": " + strerror(error) +
                        "; set TMPDIR to a directory that takes files, or keep them with "
                        "--fold-models=DIR");
  }
  return (fs::path(dir) / ("handglow-train-" + std::to_string(getpid()) + "-fold.tflite")).string();
}

void check_train_outputs(const std::string& model, const std::string& picture,
                         const std::vector<std::string>& roots, const std::string& fold_models,
                         bool leaves_sessions_out) {
  check_output(model);
  check_output(picture);
  // Found wanting only once every fold has trained, it would waste them all.
  if (leaves_sessions_out && fold_models.empty()) check_output(fold_file_path("", 0));
  if (same_place(model, picture)) {
    throw OutputRefused("cannot write " + printable(model) +
                        ": the model and its picture (--png) need two different paths");
  }
  check_not_among_samples(model, roots);
  check_not_among_samples(picture, roots);
  if (fold_models.empty()) return;
  for (int session = 0; session < static_cast<int>(roots.size()); ++session) {
    // Its directory is made only once the folds are trained: the path alone is judged here.
    const std::string fold = fold_model_path(fold_models, session);
    if (const std::string why = output_refusal(fold); !why.empty()) {
      throw OutputRefused("cannot write " + printable(fold) + ": " + why);
    }
    for (const auto& [other, what] : {std::pair{model, "the model"}, std::pair{picture, "its picture (--png)"}}) {
      if (same_place(fold, other)) {
        throw OutputRefused("cannot write " + printable(fold) + ": a fold model (--fold-models) and " +
                            what + " need two different paths");
      }
    }
    check_not_among_samples(fold, roots);
  }
}
