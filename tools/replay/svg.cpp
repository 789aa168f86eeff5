/*
 * Turns a replay into one SVG picture in two phases: frames are gathered first, then drawn. Add
 * files every reported face under its tracking identifier, once as a merged bar segment and once
 * as a sample of raw and reported values; Render reads that store and changes nothing. Frames must
 * arrive in ascending order, because segments are joined by comparing with the frame before and
 * the drawing helpers walk forward only. The helpers work in pixels: an Axis maps frames to x, a
 * Scale maps values to y, and StepPath joins both into a line.
 */
#include "svg.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace qor_replay {

namespace {

// All sizes are SVG user units, one per pixel at the drawn size. The plot gets 1200 - 110 - 20 =
// 1070 of them, which is the width that every axis is spread over.
constexpr double kWidth = 1200;
constexpr double kLeft = 110;   // room for the lane labels
constexpr double kRight = 20;
constexpr double kPlot = kWidth - kLeft - kRight;

// Ten colours told apart easily, one per real person (repeating after ten).
const char* const kPalette[] = {"#4e79a7", "#f28e2b", "#e15759", "#76b7b2", "#59a14f",
                                "#edc948", "#b07aa1", "#ff9da7", "#9c755f", "#17becf"};
// Must match the number of entries in kPalette: Render writes one style class per colour and picks
// a person's class by the remainder, so person 13 shares colour 3.
constexpr int kColours = 10;
const char* const kNoTruthColour = "#5a6b7d";

// Rounds to a tenth and drops a trailing ".0", which keeps the file small: 12.34 becomes "12.3"
// and 12.0 becomes "12".
std::string Num(double v) {
  char buf[32];
  snprintf(buf, sizeof(buf), "%.1f", v);
  std::string s = buf;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

// Makes text fit for XML content and quoted attributes. Control characters other than tab are
// dropped, line breaks included, since XML 1.0 forbids most of them even when escaped. The cast to
// unsigned matters where char is signed: without it the bytes of UTF-8 letters would be negative
// and vanish.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
    }
  }
  return out;
}

// Only the text is escaped; cls goes in as it is and must be a plain class name or empty. y is the
// baseline of the text, not its top.
std::string Text(double x, double y, const std::string& text, const char* cls) {
  return "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" class=\"" + cls + "\">" + Escape(text) + "</text>\n";
}

// A step of 1, 2 or 5 times a power of ten giving about `count` ticks.
double NiceStep(double span, int count) {
  // The step is the first candidate not below span / count, so ticks may be fewer than asked: a
  // span of 300 with count 10 gives raw 30, p 10 and a step of 50. A raw of 0 is replaced by 1
  // because its logarithm has no finite value.
  const double raw = span / count;
  const double p = std::pow(10.0, std::floor(std::log10(raw > 0 ? raw : 1)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * p >= raw) return m * p;
  }
  // Reached only if rounding in the logarithm or the power leaves even 10 * p a shade below raw.
  return 10 * p;
}

// Maps frames first..last onto the plot's width.
struct Axis {
  // Both ends are inclusive and a frame occupies a width, so X(last + 1) is the right edge of the
  // plot. For frames 0 to 106 each is 10 wide: frame 106 starts at 1170 and ends at 1180. The + 1
  // in the span also prevents a division by zero when first equals last.
  int64_t first, last;
  double X(double frame) const {
    const double span = static_cast<double>(last - first + 1);
    return kLeft + (frame - static_cast<double>(first)) * kPlot / span;
  }
};

// The tick values from lo to hi, `step` apart. Counted from the first one
// rather than summed: far from zero a sum of small steps stops growing (times
// of a recording may be anything up to 2^63 ms), and a step gives at most
// about ten ticks, so the count is bounded too.
std::vector<double> TickValues(double lo, double hi, double step) {
  std::vector<double> out;
  // The first multiple of step at or above lo, counted in steps: lo 3 and step 5 give 1, so the
  // ticks begin at 5.
  const double first = std::ceil(lo / step);
  for (int k = 0; k <= 20; ++k) {
    const double v = (first + k) * step;
    if (v > hi) break;
    out.push_back(v);
  }
  return out;
}

// Ticks and their labels along an axis: frames, or seconds when the
// recording has times.
std::string Ticks(const Recording& rec, const Axis& axis, double y, bool seconds) {
  // With seconds set, the axis ends are used as indices into rec.frames, so they must be real
  // frames; Render asks for seconds only when at least one frame was added.
  std::string out;
  out += "<line x1=\"" + Num(kLeft) + "\" y1=\"" + Num(y) + "\" x2=\"" + Num(kLeft + kPlot) + "\" y2=\"" +
         Num(y) + "\" class=\"axis\"/>\n";
  if (!seconds) {
    const double step = NiceStep(static_cast<double>(axis.last - axis.first + 1), 10);
    for (double f : TickValues(static_cast<double>(axis.first), static_cast<double>(axis.last), step)) {
      const double x = axis.X(f);
      out += "<line x1=\"" + Num(x) + "\" y1=\"" + Num(y) + "\" x2=\"" + Num(x) + "\" y2=\"" + Num(y + 4) + "\" class=\"axis\"/>\n";
      out += Text(x, y + 15, Num(f), "tick");
    }
    return out;
  }
  const double t0 = static_cast<double>(rec.frames[static_cast<size_t>(axis.first)].t) / 1000.0;
  const double t1 = static_cast<double>(rec.frames[static_cast<size_t>(axis.last)].t) / 1000.0;
  // Frames that all carry the same time give a span of 0; a span of 1 second stands in so that the
  // step stays positive.
  const double step = NiceStep(t1 - t0 > 0 ? t1 - t0 : 1, 10);
  // The cursor is kept from tick to tick. Tick values ascend, so it never has to go back and the
  // whole axis costs one pass over the frames.
  size_t f = static_cast<size_t>(axis.first);
  for (double t : TickValues(t0, t1, step)) {
    // The first frame at or after the tick's time.
    while (f < static_cast<size_t>(axis.last) && static_cast<double>(rec.frames[f].t) < t * 1000.0) ++f;
    // The tick sits at the start of a frame, not between frames. The x axis stays linear in
    // frames, so second marks are unevenly spaced where the frame rate varied.
    const double x = axis.X(static_cast<double>(f));
    out += "<line x1=\"" + Num(x) + "\" y1=\"" + Num(y) + "\" x2=\"" + Num(x) + "\" y2=\"" + Num(y + 4) + "\" class=\"axis\"/>\n";
    out += Text(x, y + 15, Num(t), "tick");
  }
  return out;
}

// A step line decimated to the pixel: within one pixel column only the
// first, least, greatest and last values are drawn.
std::string StepPath(const std::vector<std::pair<int64_t, int32_t>>& points, const Axis& axis,
                     double (*yOf)(int32_t, const void*), const void* ctx) {
  // Points must be sorted by frame. Each round of the loop consumes all points of one pixel
  // column, so the path's length depends on the plot's width and not on the length of the
  // recording.
  std::string d;
  bool open = false;
  int64_t lastFrame = 0;
  double lastY = 0;
  size_t i = 0;
  while (i < points.size()) {
    const long column = static_cast<long>(std::floor(axis.X(static_cast<double>(points[i].first))));
    // These are y positions, which grow downwards: lo is the highest point on the picture and so
    // the greatest value.
    double first = yOf(points[i].second, ctx), lo = first, hi = first, last = first;
    const int64_t startFrame = points[i].first;
    int64_t endFrame = startFrame;
    size_t j = i + 1;
    while (j < points.size() && static_cast<long>(std::floor(axis.X(static_cast<double>(points[j].first)))) == column) {
      const double y = yOf(points[j].second, ctx);
      lo = std::min(lo, y);
      hi = std::max(hi, y);
      last = y;
      endFrame = points[j].first;
      ++j;
    }
    const double x = axis.X(static_cast<double>(startFrame));
    // A gap of more than one frame breaks the line.
    if (!open || startFrame > lastFrame + 1) {
      d += "M" + Num(x) + " " + Num(first);
    } else {
      // Carry the old value across to this column, then jump vertically to the new one, which
      // gives the square corner of a step.
      d += "L" + Num(x) + " " + Num(lastY) + "L" + Num(x) + " " + Num(first);
    }
    // One vertical stroke covers the column's whole range and returns to the last value, where the
    // next column picks up. Short spikes thus survive the decimation.
    if (lo != hi) d += "L" + Num(x) + " " + Num(lo) + "L" + Num(x) + " " + Num(hi) + "L" + Num(x) + " " + Num(last);
    // The value is held to the end of its frame, so even a lone sample has a visible length.
    const double xEnd = axis.X(static_cast<double>(endFrame + 1));
    d += "L" + Num(xEnd) + " " + Num(last);
    open = true;
    lastFrame = endFrame;
    lastY = last;
    i = j;
  }
  return d;
}

// Vertical placement of one panel. levels must be sorted ascending, as YOf finds a value by binary
// search; max is read only while levels is empty.
struct Scale {
  double top, height;
  std::vector<int32_t> levels;  // categorical values bottom to top; empty: 0..max
  int32_t max;
};

// The untyped ctx must point to a Scale; the signature is the one StepPath expects.
double YOf(int32_t v, const void* ctx) {
  const Scale& s = *static_cast<const Scale*>(ctx);
  // Linear, with 0 at the bottom: on a panel 90 high with max 75, the value 25 lies 60 below the
  // top.
  if (s.levels.empty()) return s.top + s.height - s.height * v / s.max;
  const size_t n = s.levels.size();
  const size_t k = static_cast<size_t>(std::lower_bound(s.levels.begin(), s.levels.end(), v) - s.levels.begin());
  // Levels get equal slots whatever their distance, and a value sits in the middle of its slot.
  // Two levels on a height of 90 lie 67.5 and 22.5 below the top, so identifiers such as 3 and
  // 9000 remain readable side by side.
  return s.top + s.height - s.height * (static_cast<double>(k) + 0.5) / static_cast<double>(n);
}

}  // namespace

// The recording is held by reference and read again in Render, so it must outlive the timeline.
Timeline::Timeline(const Recording& rec, std::string title, int32_t track)
    : rec_(rec), title_(std::move(title)), track_(track) {}

void Timeline::Add(size_t frame, const FrameOutcome& o) {
  const int64_t f = static_cast<int64_t>(frame);
  frames_ = f + 1;
  // The detections behind an outcome belong to frame o.used, which need not be the frame being
  // added; without one, no face can count as detected.
  const FrameSlot* used = o.used != kNoFrame ? &rec_.frames[o.used] : nullptr;
  for (int32_t i = 0; i < o.faceCount; ++i) {
    const FaceResult& r = o.faces[i];
    auto found = lane_.find(r.trackingId);
    if (found == lane_.end()) {
      // The map stores an index because lanes_ may move its elements when it grows. The size is
      // taken before the push, so it is the new lane's index.
      found = lane_.emplace(r.trackingId, lanes_.size()).first;
      lanes_.push_back(Lane{r.trackingId, 0, {}, {}});
    }
    Lane& lane = lanes_[found->second];
    ++lane.frames;
    const bool detected = r.detectIndex >= 0 && used != nullptr;
    // detectIndex counts within the used frame; adding faceStart gives the place in the
    // recording-wide arrays. With faceStart 40 and detectIndex 2, the face and its truth are at
    // 42.
    const size_t at = detected ? used->faceStart + static_cast<size_t>(r.detectIndex) : 0;
    int32_t truth = detected ? rec_.faceTruth[at] : kNoTruth;
    // A kept object keeps the colour of its last detection.
    if (!detected && !lane.segments.empty()) truth = lane.segments.back().truth;
    // A segment grows only while it is unbroken and of one style. A missed frame, a change between
    // detected and kept, or another real person starts a new one.
    if (!lane.segments.empty() && lane.segments.back().last == f - 1 &&
        lane.segments.back().detected == detected && lane.segments.back().truth == truth) {
      lane.segments.back().last = f;
    } else {
      lane.segments.push_back(Segment{f, f, detected, truth});
    }
    Sample s;
    s.frame = f;
    const FrameFace* raw = detected ? &rec_.faces[at] : nullptr;
    s.raw[0] = raw != nullptr ? raw->age : QOR_NO_VALUE;
    s.raw[1] = raw != nullptr ? raw->gender : QOR_NO_VALUE;
    // An unrecognised face counts as no raw value, so the grey user line has a gap there instead
    // of a level of its own.
    s.raw[2] = raw != nullptr && raw->userId != QOR_NOT_RECOGNISED ? raw->userId : QOR_NO_VALUE;
    s.status[0] = r.ageStatus;
    s.status[1] = r.genderStatus;
    s.status[2] = r.recognitionStatus;
    // A property without a status has nothing to show, whatever its value field holds.
    s.shown[0] = r.ageStatus != QOR_STATUS_NONE ? r.age : QOR_NO_VALUE;
    s.shown[1] = r.genderStatus != QOR_STATUS_NONE ? r.gender : QOR_NO_VALUE;
    s.shown[2] = r.recognitionStatus != QOR_STATUS_NONE ? r.userId : QOR_NO_VALUE;
    lane.samples.push_back(s);
  }
}

std::string Timeline::Render() const {
  const bool seconds = rec_.HasTime() && frames_ > 0;
  const size_t n = lanes_.size();
  // Lanes are 12 high up to 53 tracks, then share 640 between them: 100 tracks get 6.4 each. The
  // floor of 0.05 keeps the height above zero for huge counts.
  const double laneHeight = n == 0 ? 12 : std::min(12.0, std::max(640.0 / static_cast<double>(n), 0.05));
  const double top = 70;
  const double lanesHeight = std::max(laneHeight * static_cast<double>(n), 24.0);
  // With no frames added the axis covers frame 0 alone, so an empty replay still yields a valid
  // picture.
  const Axis all{0, std::max<int64_t>(frames_ - 1, 0)};

  // The track of the lower panels.
  const Lane* chosen = nullptr;
  // A requested track must match by identifier. Otherwise the lane with the most frames wins, and
  // the earliest one on a tie because the comparison is strict.
  for (const Lane& l : lanes_) {
    if (track_ >= 0 ? l.id == track_ : chosen == nullptr || l.frames > chosen->frames) chosen = &l;
  }
  const double panelTop = top + lanesHeight + 60;
  const double panelHeight = 90, panelGap = 40;
  const double height = panelTop + 3 * (panelHeight + panelGap) + 60;

  std::set<int32_t> people;
  for (const Lane& l : lanes_) {
    for (const Segment& s : l.segments) {
      if (s.truth != kNoTruth) people.insert(s.truth);
    }
  }

  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + Num(kWidth) + "\" height=\"" +
         Num(height) + "\" viewBox=\"0 0 " + Num(kWidth) + " " + Num(height) + "\">\n";
  out += "<style type=\"text/css\"><![CDATA[\n"
         "text{font-family:sans-serif;font-size:11px;fill:#222}\n"
         ".title{font-size:14px;font-weight:bold}.tick{text-anchor:middle;font-size:10px}\n"
         ".label{text-anchor:end;font-size:9px}.axis{stroke:#444;stroke-width:1}\n"
         ".k{fill-opacity:0.3}.raw{fill:none;stroke:#999;stroke-width:1}\n"
         ".shown{fill:none;stroke:#c0392b;stroke-width:1.6}.settled{fill:#59a14f;fill-opacity:0.18}\n";
  for (int c = 0; c < kColours; ++c) out += ".p" + std::to_string(c) + "{fill:" + kPalette[c] + "}";
  out += ".pn{fill:" + std::string(kNoTruthColour) + "}\n]]></style>\n";
  out += "<rect x=\"0\" y=\"0\" width=\"" + Num(kWidth) + "\" height=\"" + Num(height) + "\" fill=\"#fff\"/>\n";
  out += Text(10, 22, title_, "title");

  // Legend.
  double lx = kLeft;
  out += "<rect x=\"" + Num(lx) + "\" y=\"34\" width=\"18\" height=\"9\" class=\"pn\"/>\n";
  out += Text(lx + 22, 43, "detected", "");
  lx += 80;
  out += "<rect x=\"" + Num(lx) + "\" y=\"34\" width=\"18\" height=\"9\" class=\"pn k\"/>\n";
  out += Text(lx + 22, 43, "kept while undetected", "");
  lx += 150;
  if (!people.empty()) {
    out += Text(lx, 43, "colour: real person", "");
    lx += 112;
    int shown = 0;
    for (int32_t p : people) {
      // Twelve people are listed; the thirteenth is replaced by the dots.
      if (shown++ == 12) {
        out += Text(lx, 43, "...", "");
        break;
      }
      out += "<rect x=\"" + Num(lx) + "\" y=\"34\" width=\"9\" height=\"9\" class=\"p" + std::to_string(p % kColours) + "\"/>\n";
      out += Text(lx + 11, 43, std::to_string(p), "");
      lx += 14 + 7 * static_cast<double>(std::to_string(p).size());
    }
  }

  // Upper panel: one lane per tracking identifier.
  out += "<text x=\"12\" y=\"" + Num(top + lanesHeight / 2) + "\" transform=\"rotate(-90 12 " +
         Num(top + lanesHeight / 2) + ")\" style=\"text-anchor:middle\">tracking identifier</text>\n";
  // Labels need about 10 units of height: lanes of 12 are all labelled, lanes of 6.4 every second
  // one.
  const size_t labelEvery = static_cast<size_t>(std::ceil(10.0 / std::max(laneHeight, 0.01)));
  for (size_t i = 0; i < n; ++i) {
    const Lane& l = lanes_[i];
    const double y = top + laneHeight * static_cast<double>(i);
    if (i % labelEvery == 0) out += Text(kLeft - 6, y + std::min(laneHeight, 10.0) - 1, std::to_string(l.id), "label");
    out += "<g id=\"lane-" + std::to_string(l.id) + "\"><title>track " + std::to_string(l.id) + "</title>\n";
    // Bars merged to the pixel: runs of one style closer than a pixel join.
    double runX = -1, runEnd = -1;
    std::string runClass;
    auto flush = [&]() {
      if (runX < 0) return;
      out += "<rect x=\"" + Num(runX) + "\" y=\"" + Num(y) + "\" width=\"" + Num(std::max(runEnd - runX, 0.5)) +
             "\" height=\"" + Num(std::max(laneHeight * 0.8, 1.0)) + "\" class=\"" + runClass + "\"/>\n";
      runX = -1;
    };
    for (const Segment& s : l.segments) {
      const std::string cls = std::string(s.truth == kNoTruth ? "pn" : "p" + std::to_string(s.truth % kColours)) +
                              (s.detected ? "" : " k");
      const double x0 = all.X(static_cast<double>(s.first));
      const double x1 = all.X(static_cast<double>(s.last + 1));
      if (runX >= 0 && cls == runClass && x0 - runEnd < 1.0) {
        runEnd = x1;
        continue;
      }
      // A sliver of another style inside a pixel is drawn over by its run.
      if (runX >= 0 && x1 - x0 < 0.3) {
        runEnd = std::max(runEnd, x1);
        continue;
      }
      flush();
      runX = x0;
      runEnd = x1;
      runClass = cls;
    }
    // The last run has no successor to trigger its drawing.
    flush();
    out += "</g>\n";
  }
  const double axisY = top + lanesHeight + 6;
  out += Ticks(rec_, all, axisY, seconds);
  out += Text(kLeft + kPlot / 2, axisY + 30, seconds ? "time (s)" : "frame", "tick");

  // Lower panels: one track's age, gender and user, raw and stabilised.
  if (chosen == nullptr && track_ >= 0) {
    out += Text(10, panelTop - 18, "track " + std::to_string(track_) + " does not occur in this replay", "");
  }
  if (chosen != nullptr && !chosen->samples.empty()) {
    // The lower panels span just this track's life, so a short track is stretched to the full
    // width while the red box shows where it lies above.
    const Axis span{chosen->samples.front().frame, chosen->samples.back().frame};
    const double row = top + laneHeight * static_cast<double>(lane_.at(chosen->id));
    out += "<rect x=\"" + Num(all.X(static_cast<double>(span.first)) - 1) + "\" y=\"" + Num(row - 1) + "\" width=\"" +
           Num(all.X(static_cast<double>(span.last + 1)) - all.X(static_cast<double>(span.first)) + 2) +
           "\" height=\"" + Num(std::max(laneHeight, 2.0) + 2) + "\" fill=\"none\" stroke=\"#c0392b\"/>\n";
    out += Text(10, panelTop - 18,
                "track " + std::to_string(chosen->id) + ", frames " + std::to_string(span.first) + " to " +
                    std::to_string(span.last) + ": grey raw estimate, red stabilised, green band settled or held",
                "");
    const char* names[3] = {"age (years)", "gender", "user"};
    for (int k = 0; k < 3; ++k) {
      Scale scale{panelTop + k * (panelHeight + panelGap), panelHeight, {}, 75};
      if (k > 0) {
        std::set<int32_t> levels;
        for (const Sample& s : chosen->samples) {
          if (s.raw[k] != QOR_NO_VALUE) levels.insert(s.raw[k]);
          if (s.shown[k] != QOR_NO_VALUE) levels.insert(s.shown[k]);
        }
        // Both gender levels are present even if only one occurred, which keeps their positions
        // comparable between pictures.
        if (k == 1) levels.insert({0, 1});
        scale.levels.assign(levels.begin(), levels.end());
      }
      out += "<rect x=\"" + Num(kLeft) + "\" y=\"" + Num(scale.top) + "\" width=\"" + Num(kPlot) + "\" height=\"" +
             Num(panelHeight) + "\" fill=\"#f7f7f7\"/>\n";
      // Settled spans.
      int64_t from = -1;
      // Goes one past the last sample, where on is false, to close a span still open at the end.
      // samples[i - 1] is read only with a span open, hence never at index 0.
      for (size_t i = 0; i <= chosen->samples.size(); ++i) {
        const bool on = i < chosen->samples.size() && chosen->samples[i].status[k] >= QOR_STATUS_SETTLED &&
                        (from < 0 || chosen->samples[i].frame == chosen->samples[i - 1].frame + 1);
        if (on && from < 0) from = chosen->samples[i].frame;
        if (!on && from >= 0) {
          const int64_t to = chosen->samples[i - 1].frame;
          out += "<rect x=\"" + Num(span.X(static_cast<double>(from))) + "\" y=\"" + Num(scale.top) + "\" width=\"" +
                 Num(span.X(static_cast<double>(to + 1)) - span.X(static_cast<double>(from))) + "\" height=\"" +
                 Num(panelHeight) + "\" class=\"settled\"/>\n";
          // A span can also end at a gap in the frames while the new sample is itself settled; it
          // then opens the next span. Settled frames 10 to 14 and 20 to 25 give two bands, not one
          // across the gap.
          from = i < chosen->samples.size() && chosen->samples[i].status[k] >= QOR_STATUS_SETTLED ? chosen->samples[i].frame : -1;
        }
      }
      // Raw goes first, so that the stabilised line is painted over it.
      for (int which = 0; which < 2; ++which) {
        std::vector<std::pair<int64_t, int32_t>> points;
        for (const Sample& s : chosen->samples) {
          const int32_t v = which == 0 ? s.raw[k] : s.shown[k];
          if (v != QOR_NO_VALUE) points.emplace_back(s.frame, v);
        }
        if (points.empty()) continue;
        out += "<path d=\"" + StepPath(points, span, YOf, &scale) + "\" class=\"" + (which == 0 ? "raw" : "shown") + "\"/>\n";
      }
      // Value labels.
      if (k == 0) {
        for (int32_t a : {0, 25, 50, 75}) out += Text(kLeft - 6, YOf(a, &scale) + 3, std::to_string(a), "label");
      } else {
        // Thins the labels to at most eight: 20 levels give a stride of 3 and 7 labels.
        const size_t every = scale.levels.size() > 8 ? scale.levels.size() / 8 + 1 : 1;
        for (size_t i = 0; i < scale.levels.size(); i += every) {
          const int32_t v = scale.levels[i];
          out += Text(kLeft - 6, YOf(v, &scale) + 3, k == 2 && v == -1 ? "none (-1)" : std::to_string(v), "label");
        }
      }
      out += "<text x=\"12\" y=\"" + Num(scale.top + panelHeight / 2) + "\" transform=\"rotate(-90 12 " +
             Num(scale.top + panelHeight / 2) + ")\" style=\"text-anchor:middle\">" + names[k] + "</text>\n";
      out += Ticks(rec_, span, scale.top + panelHeight, seconds);
    }
    out += Text(kLeft + kPlot / 2, panelTop + 3 * (panelHeight + panelGap) + 4, seconds ? "time (s)" : "frame", "tick");
  }
  out += "</svg>\n";
  return out;
}

}  // namespace qor_replay
