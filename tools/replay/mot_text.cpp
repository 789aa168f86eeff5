// Reading and writing MOTChallenge text.
#include "mot_text.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "input_text.hpp"
#include "record_keys.hpp"

namespace qor_replay {

namespace {

// Frames up to the largest number become frames, empty where no row names
// them, and the scores count frames: a bound keeps a stray number from asking
// for terabytes.
constexpr double kMaxMotFrame = 10000000;  // 92 hours at 30 fps
constexpr size_t kMotColumns = 8;          // frame,id,left,top,width,height,conf,class
const char* const kMotColumnNames[kMotColumns] = {"frame", "id",     "left", "top",
                                                  "width", "height", "conf", "class"};

bool ParseNumber(const std::string& field, double* out) {
  // strtod finds nothing to convert in an empty field and stops at its end, which the test below
  // would accept as the number 0.
  if (field.empty()) return false;
  char* end = nullptr;
  // strtod sets errno on failure but does not clear it on success, so an older error would refuse
  // a good number.
  errno = 0;
  *out = strtod(field.c_str(), &end);
  // The whole field must be used up, so "12px" is refused; errno catches "1e400", and isfinite
  // catches "inf" and "nan", which strtod accepts.
  return errno == 0 && *end == '\0' && std::isfinite(*out);
}

// The range is symmetric, so -2147483648 is refused.
bool IsInt32(double v) { return v == std::floor(v) && std::fabs(v) <= 2147483647.0; }

int32_t Clamp(double v, int32_t lo, int32_t hi, int64_t* clamped) {
  // Halves round up: 2.5 becomes 3 and -2.5 becomes -2. The limits are tested on the double, as
  // converting one beyond int32 is undefined. Rounding comes first, so 1000.4 against a limit of
  // 1000 is not counted as clamped.
  const double r = std::floor(v + 0.5);
  if (r < lo) {
    ++*clamped;
    return lo;
  }
  if (r > hi) {
    ++*clamped;
    return hi;
  }
  return static_cast<int32_t>(r);
}

// The comma-separated fields of a line, blanks around each taken off.
std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t comma = line.find(',', start);
    std::string f = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const size_t a = f.find_first_not_of(" \t");
    const size_t b = f.find_last_not_of(" \t");
    // Empty fields are kept, since a field's position is its meaning: "1, 2,,3" gives four fields,
    // the third empty, and a comma at the end adds an empty last one.
    fields.push_back(a == std::string::npos ? std::string() : f.substr(a, b - a + 1));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return fields;
}

// The numbers of a row, frame, id and class checked; `where` is "NAME:LINE: ".
MotRow ReadRow(const std::string& where, const std::vector<std::string>& fields, const MotReading& reading) {
  if (fields.size() < 6) {
    throw BadInput(where + std::to_string(fields.size()) +
                   " fields, expected at least frame,id,left,top,width,height");
  }
  // Always throws. Field k must exist when its text is quoted; this holds for the class too, as a
  // column not read keeps 1 and passes its check.
  auto refuse = [&](size_t k, const std::string& what) {
    throw BadInput(where + kMotColumnNames[k] + ": " +
                   (reading.quoteFields ? "\"" + Abridged(fields[k]) + "\" is " : std::string()) + what);
  };
  double v[kMotColumns] = {0, 0, 0, 0, 0, 0, 1, 1};
  const size_t columns = reading.withClass ? kMotColumns : kMotColumns - 1;
  // An absent conf or class keeps its 1, but one present and empty is refused as not a number.
  // Columns beyond those wanted are ignored unread.
  for (size_t k = 0; k < columns && k < fields.size(); ++k) {
    if (!ParseNumber(fields[k], &v[k])) refuse(k, "not a number");
  }
  // Runs before the casts to long, which would silently drop a fraction.
  if (v[0] < 1 || v[0] != std::floor(v[0]) || v[0] > kMaxMotFrame) {
    refuse(0, "not a frame number from 1 to " + std::to_string(static_cast<long>(kMaxMotFrame)));
  }
  if (!IsInt32(v[1])) refuse(1, "not an integer");
  if (!IsInt32(v[7])) refuse(7, "not an integer");
  return MotRow{static_cast<long>(v[0]), static_cast<long>(v[1]), v[2], v[3], v[4], v[5], v[6],
                static_cast<int32_t>(v[7]), 0};
}

// A row's box as a detection, its values brought into the accepted ranges.
FrameDetection DetectionOf(const MotRow& row, int64_t* clamped) {
  FrameDetection d;
  // The corner becomes a centre: left 10 and width 5 give 12.5, rounded to 13. One row can add up
  // to four to clamped, one for each value changed.
  d.x = Clamp(row.left + row.width / 2, QOR_POS_MIN, QOR_POS_MAX, clamped);
  d.y = Clamp(row.top + row.height / 2, QOR_POS_MIN, QOR_POS_MAX, clamped);
  d.size = Clamp(std::max(row.width, row.height), QOR_SIZE_MIN, QOR_SIZE_MAX, clamped);
  d.confidence = Clamp(row.conf * 1000.0, QOR_CONF_MIN, QOR_CONF_MAX, clamped);
  return d;
}

// No direction estimate in this format: a frontal face of confidence 0, so
// that frames pass validation and no property sample counts.
FrameFace FaceOf(const FrameDetection& d) {
  FrameFace face = EmptyFace();
  face.x = d.x;
  face.y = d.y;
  face.size = d.size;
  face.confidence = d.confidence;
  face.dirLR = face.dirUD = face.dirRoll = 0;
  face.dirConfidence = 0;
  return face;
}

// Adds frame f from the rows at *next that name it.
void AddRowsFrame(const std::string& name, const std::vector<MotRow>& rows, size_t* next, long f,
                  bool bodies, Recording* rec) {
  FrameResult frame;
  memset(&frame, 0, sizeof(frame));
  int32_t truth[QOR_MAX_FACES];
  // Gets one shape per detection, in the same order, since AppendMotFrame looks up both by one
  // index.
  std::vector<BoxShape>& shapes = bodies ? rec->bodyShape : rec->faceShape;
  int64_t unused = 0;  // clamped shapes: their sizes are counted already
  // A reference, so the caller's cursor moves on past the rows used here.
  size_t& r = *next;
  int32_t n = 0;
  for (; r < rows.size() && rows[r].frame == f; ++r) {
    const MotRow& row = rows[r];
    // Tested before slot n is written: truth holds QOR_MAX_FACES entries, and one more row would
    // write past its end.
    if (n == QOR_MAX_FACES) {
      throw BadInput(name + ":" + std::to_string(row.line) + ": frame " + std::to_string(f) +
                     " has more than 35 " + (bodies ? "bodies" : "faces"));
    }
    const FrameDetection d = DetectionOf(row, &rec->clampedValues);
    // Any negative identifier, such as the -1 of detection files, means that no true identity is
    // known.
    truth[n] = row.id >= 0 ? static_cast<int32_t>(row.id) : kNoTruth;
    // The shape within the sizes a detection can have, as the size is:
    // a side of 1e12 fits no int32.
    shapes.push_back(BoxShape{Clamp(row.width, 1, QOR_SIZE_MAX, &unused),
                              Clamp(row.height, 1, QOR_SIZE_MAX, &unused)});
    if (bodies) {
      frame.bodies.body[n] = d;
    } else {
      frame.faces.face[n] = FaceOf(d);
    }
    ++n;
  }
  if (bodies) {
    frame.bodies.bodyCount = n;
    rec->AddFrame(frame, kNoTime, nullptr, truth);
  } else {
    frame.faces.faceCount = n;
    rec->AddFrame(frame, kNoTime, truth, nullptr);
  }
}

// twice / 2 exactly: reading a half-pixel corner back must give the same
// centre.
void AppendHalf(std::string* out, int64_t twice) {
  // A centre of 13 and a width of 5 give twice = 21, written "10.5"; reading that adds 2.5 and
  // yields 13 again.
  if (twice % 2 == 0) {
    AppendInt(out, twice / 2);
    return;
  }
  // The sign is written by hand because -1 / 2 is 0 in integers: -0.5 would come out as "0.5".
  if (twice < 0) {
    out->push_back('-');
    twice = -twice;
  }
  AppendInt(out, twice / 2);
  out->append(".5");
}

}  // namespace

void ParseMotRows(const std::string& name, std::string_view content, const MotReading& reading,
                  size_t firstLine, std::vector<MotRow>* rows) {
  size_t lineNo = firstLine - 1;
  size_t pos = 0;
  while (pos < content.size()) {
    size_t nl = content.find('\n', pos);
    // The last line may lack its newline.
    if (nl == std::string::npos) nl = content.size();
    std::string line(content.substr(pos, nl - pos));
    pos = nl + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A text returned here is the reason to refuse the line; the test comes before the line is
    // split or converted.
    const std::string bound = LineBound(line.data(), line.data() + line.size());
    if (!bound.empty()) throw BadInput(name + ":" + std::to_string(lineNo) + ": " + bound);
    // Blank lines have been counted by now, so later messages still name the right line.
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    MotRow row = ReadRow(name + ":" + std::to_string(lineNo) + ": ", SplitFields(line), reading);
    // Filtered only after ReadRow has checked it, so a malformed row is refused even if its conf
    // is too low to be kept.
    if (row.conf < reading.minConf) continue;
    row.line = lineNo;
    rows->push_back(row);
  }
}

void SortMotRows(std::vector<MotRow>* rows) {
  // Ground-truth files are ordered by identifier, detection files by frame.
  std::stable_sort(rows->begin(), rows->end(),
                   [](const MotRow& a, const MotRow& b) { return a.frame < b.frame; });
}

void BuildMotFrames(const std::string& name, const std::vector<MotRow>& rows, size_t* next, long first,
                    long last, const ReadOptions& options, Recording* rec) {
  for (long f = first; f <= last; ++f) {
    // The row at *next must not belong to a frame before first: the cursor would never pass it,
    // and every frame would come out empty. As the caller holds the cursor, a later call can go on
    // from last + 1.
    if (*next < rows.size() && rows[*next].frame == f) {
      AddRowsFrame(name, rows, next, f, options.motAsBodies, rec);
      continue;
    }
    // No row names it: an empty frame, made without a whole record.
    FrameSlot empty;
    // The starts are where the next detection will go, so they keep rising from frame to frame
    // even across empty frames.
    empty.faceStart = static_cast<uint32_t>(rec->faces.size());
    empty.bodyStart = static_cast<uint32_t>(rec->bodies.size());
    rec->frames.push_back(empty);
  }
}

Recording BuildMot(const std::string& name, const std::vector<MotRow>& rows, const ReadOptions& options) {
  Recording rec;
  size_t next = 0;
  // The last row has the largest frame number only because the rows are sorted. Without rows the
  // range is 1 to 0, and the recording has no frames.
  BuildMotFrames(name, rows, &next, 1, rows.empty() ? 0 : rows.back().frame, options, &rec);
  return rec;
}

void AppendMotFrame(const Recording& rec, size_t i, size_t number, bool bodies, std::string* out) {
  const FrameSlot& s = rec.frames[i];
  const int32_t n = bodies ? s.bodyCount : s.faceCount;
  const std::vector<BoxShape>& shapes = bodies ? rec.bodyShape : rec.faceShape;
  std::string tail;
  for (int32_t k = 0; k < n; ++k) {
    const size_t at = (bodies ? s.bodyStart : s.faceStart) + static_cast<size_t>(k);
    FrameDetection d;
    if (bodies) {
      d = rec.bodies[at];
    } else {
      const FrameFace& f = rec.faces[at];
      d = FrameDetection{f.x, f.y, f.size, f.confidence};
    }
    // A detection without a usable shape, because the list is too short or a side is 0, is written
    // as a square of its size.
    int32_t w = d.size, h = d.size;
    if (at < shapes.size() && shapes[at].width > 0 && shapes[at].height > 0) {
      w = shapes[at].width;
      h = shapes[at].height;
    }
    tail.assign(1, ',');
    AppendConf(&tail, d.confidence);
    tail += kNoValueColumns;
    // Twice the centre less the side is twice the corner, exact in integers; widening to int64
    // first keeps the doubling from overflowing.
    AppendMotRow(out, static_cast<int64_t>(number) + 1, (bodies ? rec.bodyTruth : rec.faceTruth)[at],
                 2 * static_cast<int64_t>(d.x) - w, 2 * static_cast<int64_t>(d.y) - h, w, h, tail);
  }
}

void AppendMotRow(std::string* out, int64_t frame, int64_t id, int64_t twiceLeft, int64_t twiceTop,
                  int32_t width, int32_t height, std::string_view tail) {
  AppendInt(out, frame);
  out->push_back(',');
  AppendInt(out, id);
  out->push_back(',');
  AppendHalf(out, twiceLeft);
  out->push_back(',');
  AppendHalf(out, twiceTop);
  out->push_back(',');
  AppendInt(out, width);
  out->push_back(',');
  AppendInt(out, height);
  out->append(tail);
}

void AppendConf(std::string* out, int32_t confidence) {
  // Widened so that the negation cannot overflow, even for the smallest int32.
  const int64_t c = confidence;
  const int64_t m = c < 0 ? -c : c;
  // The sign goes out apart from the digits, as the whole part of -5 is 0: it is written "-0.005",
  // while 870 gives "0.870" and 1000 "1.000".
  if (c < 0) out->push_back('-');
  AppendInt(out, m / 1000);
  out->push_back('.');
  out->push_back(static_cast<char>('0' + m % 1000 / 100));
  out->push_back(static_cast<char>('0' + m % 100 / 10));
  out->push_back(static_cast<char>('0' + m % 10));
}

}  // namespace qor_replay
