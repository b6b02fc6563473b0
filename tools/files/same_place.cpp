#include "same_place.h"

#include <filesystem>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

bool same_place(const std::string& a, const std::string& b) {
  std::error_code error;
  if (fs::equivalent(a, b, error)) return true;
  // A path that does not resolve (a link that loops) names no place, so no other path's: two
  // such would otherwise compare as the same empty path. Reading or writing it says why.
  const auto resolved = [](const std::string& path) -> std::optional<fs::path> {
    std::error_code failed;
    const fs::path absolute = fs::absolute(path, failed);
    if (failed) return std::nullopt;
    fs::path canonical = fs::weakly_canonical(absolute, failed);
    if (failed) return std::nullopt;
    return canonical;
  };
  const auto place_a = resolved(a), place_b = resolved(b);
  return place_a && place_b && *place_a == *place_b;
}
