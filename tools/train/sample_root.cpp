#include "sample_root.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "image_header.h"
#include "input_file.h"
#include "printable.h"
#include "recording_root.h"
#include "repeated_sessions.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr int kSide = 40;

// The class a directory name stands for, or -1: exactly "0" to "5".
int class_of(const std::string& name) {
  // The length is tested first, so an empty name never reaches name[0] and "05" is no class.
  if (name.size() != 1 || name[0] < '0' || name[0] >= '0' + kGestureClasses) return -1;
  return name[0] - '0';
}

// Capture numbers its files 1000.jpg down to 0.jpg: numbered names go in number order, the
// rest after them by name, so that the order (and a seeded split) never depends on the disk.
struct FileOrder {
  // The number a file's name stands for without its extension, or -1 when it is not a plain
  // number.
  static long long number(const fs::path& path) {
    const std::string stem = path.stem().string();
    long long value = 0;
    const auto [end, error] = std::from_chars(stem.data(), stem.data() + stem.size(), value);
    // The whole stem must be digits: "12a" stops early and gives -1, as do an empty stem, a
    // negative number and one too large for long long.
    if (error != std::errc() || end != stem.data() + stem.size() || value < 0) return -1;
    return value;
  }
  bool operator()(const fs::path& a, const fs::path& b) const {
    const long long na = number(a), nb = number(b);
    // When just one of the two is numbered, it goes first.
    if ((na < 0) != (nb < 0)) return na >= 0;
    if (na != nb) return na < nb;
    // Names with equal numbers, such as 7.jpg and 07.jpg, and names without a number are told
    // apart by the full file name, which keeps the order strict as sort requires.
    return a.filename() < b.filename();
  }
};

// Lists a directory in FileOrder, because the file system gives its entries in no fixed order.
std::vector<fs::path> sorted_entries(const fs::path& dir) {
  std::error_code error;
  fs::directory_iterator it(dir, error);
  if (error) throw SampleRootError("cannot read " + printable(dir.string()) + ": " + error.message());
  std::vector<fs::path> entries;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) throw SampleRootError("cannot read " + printable(dir.string()) + ": " + error.message());
    entries.push_back(it->path());
  }
  std::sort(entries.begin(), entries.end(), FileOrder());
  return entries;
}

// Why a file is not a usable sample, or "" when it is one.
std::string check_picture(const cv::Mat& picture) {
  if (picture.empty()) return "not a readable image";
  if (picture.rows != kSide || picture.cols != kSide || picture.channels() != 1 ||
      picture.depth() != CV_8U) {
    std::ostringstream reason;
    reason << "a " << picture.cols << "x" << picture.rows << " image with " << picture.channels()
           << (picture.channels() == 1 ? " channel" : " channels");
    if (picture.depth() != CV_8U) reason << " of more than 8 bits";
    reason << ", 40x40 with one 8-bit channel expected";
    return reason.str();
  }
  return "";
}

// A sample is a few kilobytes; a picture file of more is no sample.
constexpr size_t kMaxPictureBytes = 4 << 20;

// Why a header says the picture is no sample, or "": checked before any pixel is decoded.
std::string check_header(const ImageHeader& header) {
  // A header with three channels passes here; check_picture then judges the channels of the
  // decoded picture.
  if (header.width == kSide && header.height == kSide && header.bits == 8 &&
      (header.channels == 1 || header.channels == 3)) {
    return "";
  }
  std::ostringstream reason;
  reason << "a " << header.width << "x" << header.height << " image with " << header.channels
         << (header.channels == 1 ? " channel" : " channels") << " of " << header.bits
         << " bits by its header, 40x40 with one 8-bit channel expected";
  return reason.str();
}

cv::Mat read_picture(const fs::path& path, std::string& reason) {
  cv::Mat picture;
  try {
    RegularInput in(path.string(), kMaxPictureBytes, "a sample picture");
    ImageHeader header;
    if (!read_image_header(in.fd(), header, reason)) return {};
    reason = check_header(header);
    if (!reason.empty()) return {};
    // The header's reader shares the descriptor's offset: the picture is read from the start.
    if (lseek(in.fd(), 0, SEEK_SET) != 0) {
      reason = std::string("cannot be read: ") + strerror(errno);
      return {};
    }
    std::vector<uchar> bytes(in.size() + 1);
    bytes.resize(in.read(reinterpret_cast<char*>(bytes.data()), bytes.size()));
    if (header.jpeg && !jpeg_is_whole(bytes)) {
      reason = "a JPEG cut short: no end-of-image marker follows its picture data";
      return {};
    }
    picture = cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
  } catch (const InputError& e) {
    reason = e.why();
    return {};
  } catch (const cv::Exception& e) {
    reason = "not a readable image (" + e.msg + ")";
    return {};
  }
  reason = check_picture(picture);
  return picture;
}

// Capture's files 1000.jpg to 0.jpg in the order written; other names after them, in order.
constexpr long long kFirstWritten = 1000;

// A capture's name under a prefix, as takes gathered into one directory are renamed
// ("take1-1000.jpg"): the prefix, and the capture's number, or none.
std::optional<std::pair<std::string, long long>> renamed_capture(const fs::path& path) {
  const std::string stem = path.stem().string();
  const size_t digits = stem.find_last_not_of("0123456789") + 1;
  if (digits == 0 || digits == stem.size() || stem.size() - digits > 4) return std::nullopt;
  long long number = 0;
  std::from_chars(stem.data() + digits, stem.data() + stem.size(), number);
  if (number > kFirstWritten) return std::nullopt;
  return std::make_pair(stem.substr(0, digits), number);
}

// Where each prefix's capture lies in the order written: the takes one after another, in the
// order of their prefixes, after the directory's own capture. A take is a prefix with a file
// of capture's first number, 1000: other tools' numbered names keep their name order.
std::map<std::string, int> take_places(const std::vector<fs::path>& entries) {
  std::map<std::string, int> places;
  for (const fs::path& entry : entries) {
    const auto renamed = renamed_capture(entry);
    if (renamed && renamed->second == kFirstWritten) places.emplace(renamed->first, 0);
  }
  int place = kFirstWritten + 1;
  for (auto& [prefix, first] : places) {
    first = place;
    place += kFirstWritten + 1;
  }
  return places;
}

void read_class(const fs::path& dir, int label, SampleRoot& root) {
  const size_t before = root.samples.size();
  const std::vector<fs::path> entries = sorted_entries(dir);
  const std::map<std::string, int> takes = take_places(entries);
  // The next place for a file that capture did not name
  int later = static_cast<int>(kFirstWritten + 1 + takes.size() * (kFirstWritten + 1));
  int recorded = 0;  // frames of the directory's frame files so far
  for (const fs::path& entry : entries) {
    // Hidden, as ls hides them: capture's half-written ".N.jpg.tmp-XXXXXX" left by a power cut.
    if (entry.filename().string().starts_with('.')) continue;
    std::error_code error;
    if (fs::is_directory(entry, error)) {
      root.nested_directories.push_back(entry.string());
      continue;
    }
    // FIFOs, sockets, devices and links to nothing are named, never opened.
    if (const std::string why = not_regular_reason(entry.string()); !why.empty()) {
      root.skipped_files.push_back({entry.string(), why});
      continue;
    }
    if (is_recording(entry)) {
      read_recording(entry, label, root, &recorded);
      continue;
    }
    std::string reason;
    const cv::Mat picture = read_picture(entry, reason);
    if (!reason.empty()) {
      root.skipped_files.push_back({entry.string(), reason});
      continue;
    }
    const long long number = FileOrder::number(entry);
    const auto renamed = renamed_capture(entry);
    const auto take = renamed ? takes.find(renamed->first) : takes.end();
    const int written = number >= 0 && number <= kFirstWritten
                            ? static_cast<int>(kFirstWritten - number)
                        : take != takes.end()
                            ? take->second + static_cast<int>(kFirstWritten - renamed->second)
                            : later++;
    root.samples.push_back({entry.string(), label, to_silhouette(picture), written});
    ++root.per_class[label];
  }
  if (root.samples.size() == before) root.empty_classes.push_back(dir.string());
}

}  // namespace

cv::Mat to_silhouette(const cv::Mat& picture) {
  cv::Mat silhouette;
  // THRESH_BINARY sets only values above the threshold to 255: 129 becomes 255, while 128 becomes
  // 0.
  cv::threshold(picture, silhouette, 128, 255, cv::THRESH_BINARY);
  return silhouette;
}

SampleRoot read_sample_root(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) {
    throw SampleRootError("no such directory: " + printable(path));
  }
  if (error) {
    // A link that loops is said so, as among the samples (not_regular_reason).
    const std::string why = error == std::errc::too_many_symbolic_link_levels
                                ? not_regular_reason(path)
                                : error.message();
    throw SampleRootError("cannot read " + printable(path) + ": " + why);
  }
  if (!fs::is_directory(status)) throw SampleRootError("not a directory: " + printable(path));
  SampleRoot root;
  std::array<fs::path, kGestureClasses> class_dirs;
  for (const fs::path& entry : sorted_entries(path)) {
    const int label = class_of(entry.filename().string());
    if (!fs::is_directory(entry, error)) {
      // A class's name on a link to nothing, a link that loops or a file: its samples are missing.
      if (label >= 0) {
        const std::string why = not_regular_reason(entry.string());
        root.skipped_files.push_back({entry.string(), why.empty() ? "a file, not a class directory" : why});
      }
      continue;
    }
    if (label < 0) {
      root.skipped_directories.push_back(entry.string());
    } else {
      class_dirs[label] = entry;
    }
  }
  for (int label = 0; label < kGestureClasses; ++label) {
    if (!class_dirs[label].empty()) read_class(class_dirs[label], label, root);
  }
  root.sessions.push_back(path);
  return root;
}

SampleRoot read_sessions(const std::vector<std::string>& paths, const std::string& program,
                         std::ostream& out) {
  SampleRoot merged;
  for (const std::string& path : paths) {
    SampleRoot root = read_sample_root(path);
    report_skipped(root, program, out);
    require_samples(root, path);  // first: a root without class directories is told so
    warn_recordings_in_two_classes(root, program, out);
    render_recordings(root, path, program, std::cout, out);
    const int session = static_cast<int>(merged.sessions.size());
    for (Sample& sample : root.samples) {
      sample.session = session;
      merged.samples.push_back(std::move(sample));
    }
    for (int label = 0; label < kGestureClasses; ++label) {
      merged.per_class[label] += root.per_class[label];
    }
    merged.sessions.push_back(path);
  }
  return merged;
}

void require_samples(const SampleRoot& root, const std::string& path) {
  if (root.samples.empty()) {
    throw SampleRootError("no samples in " + printable(path) +
                          ": expected directories 0 to 5 of 40x40 one-channel images or frame files");
  }
}

void report_skipped(const SampleRoot& root, const std::string& program, std::ostream& out) {
  for (const std::string& dir : root.skipped_directories) {
    out << program << ": skipping directory " << printable(dir) << ": not a class directory (0 to 5)\n";
  }
  for (const std::string& dir : root.nested_directories) {
    out << program << ": skipping directory " << printable(dir)
        << ": a directory inside a class directory, whose files are not read\n";
  }
  for (const SkippedFile& file : root.skipped_files) {
    out << program << ": warning: skipping " << printable(file.path) << ": " << printable(file.reason)
        << "\n";
  }
  if (!root.skipped_files.empty()) {
    out << program << ": warning: " << root.skipped_files.size()
        << " damaged or unreadable file(s) skipped\n";
  }
  for (const std::string& dir : root.empty_classes) {
    out << program << ": warning: " << printable(dir) << " holds no usable sample\n";
  }
}

std::string class_counts(const SampleRoot& root) {
  std::ostringstream text;
  for (int label = 0; label < kGestureClasses; ++label) {
    text << (label ? ", " : "") << "class " << label << ": " << root.per_class[label];
  }
  return text.str();
}
