/*
 * Gathers a replay frame by frame into one lane per tracking identifier and draws the result as a
 * single SVG picture. Timeline::Add needs the frames in ascending order, because it extends the
 * last segment of a lane and notes when each real person was last seen. Render then has Plan fix
 * the window, the colours and the layout in one Drawing, and the Draw functions read that and
 * append their markup to a shared string. Positions along the width come from an Axis, so bars,
 * ticks and curves on the same axis agree on where a frame lies.
 */
#include "svg.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace qor_replay {

namespace {

constexpr double kWidth = 1600;
constexpr double kHeight = 1000;
constexpr double kLeft = 110;   // room for the lane labels
constexpr double kRight = 20;
// 1600 - 110 - 20 leaves 1470 units for the frames.
constexpr double kPlot = kWidth - kLeft - kRight;
const char* const kNoTruthColour = "#5a6b7d";

std::string Num(double v) {
  char buf[32];
  snprintf(buf, sizeof(buf), "%.1f", v);
  std::string s = buf;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

// Only the text is escaped. The class goes into the attribute as it is, so it must be a plain
// class name; an empty one leaves the default text style.
std::string Text(double x, double y, const std::string& text, const char* cls) {
  return "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" class=\"" + cls + "\">" + EscapeMarkup(text) + "</text>\n";
}

// A step of 1, 2 or 5 times a power of ten giving about `count` ticks.
double NiceStep(double span, int count) {
  // For a span of 1800 and 10 ticks, raw is 180 and p is 100; 1 * 100 is too small, so the step
  // becomes 200.
  const double raw = span / count;
  // A span of zero has no logarithm; 1 is used instead, and the step then comes out as 1.
  const double p = std::pow(10.0, std::floor(std::log10(raw > 0 ? raw : 1)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * p >= raw) return m * p;
  }
  // Reached only when rounding in the logarithm or the power leaves raw just above the last
  // candidate.
  return 10 * p;
}

// Maps frames first..last onto the plot's width.
struct Axis {
  // Both ends are inclusive, so the span counts the last frame too: X(last + 1) is the right edge
  // of the plot, and an axis of a single frame does not divide by zero. With frames 0 to 99, frame
  // 50 lies at 110 + 50 * 1470 / 100 = 845.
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
  // The first tick as a count of steps: with lo 7 and step 5 it is 2, so the ticks start at 10.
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
  // Recorded times are in milliseconds and the ticks in seconds. Both ends of the axis must be
  // valid indices into rec.frames when seconds is set.
  const double t0 = static_cast<double>(rec.frames[static_cast<size_t>(axis.first)].t) / 1000.0;
  const double t1 = static_cast<double>(rec.frames[static_cast<size_t>(axis.last)].t) / 1000.0;
  const double step = NiceStep(t1 - t0 > 0 ? t1 - t0 : 1, 10);
  // The ticks ascend, so this index only moves forward and one walk over the frames serves them
  // all.
  size_t f = static_cast<size_t>(axis.first);
  for (double t : TickValues(t0, t1, step)) {
    // The first frame at or after the tick's time.
    while (f < static_cast<size_t>(axis.last) && static_cast<double>(rec.frames[f].t) < t * 1000.0) ++f;
    // The axis is linear in frames and not in time, so the tick goes to the frame that was found.
    // Where frames are unevenly timed, the ticks are unevenly spaced.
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
  // The points must be in ascending frame order. yOf turns a value into a y coordinate and gets
  // ctx passed through untouched, which lets one function draw linear and categorical scales.
  std::string d;
  bool open = false;
  int64_t lastFrame = 0;
  double lastY = 0;
  size_t i = 0;
  while (i < points.size()) {
    // Each pass takes all the points of one pixel column. On an axis of 14700 frames a frame is
    // 0.1 wide, so about ten frames fall together and the path's length is bounded by the plot's
    // width, not by the recording.
    const long column = static_cast<long>(std::floor(axis.X(static_cast<double>(points[i].first))));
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
      // The old level is carried on to this column before the jump, which gives an upright step
      // instead of a slope between the two values.
      d += "L" + Num(x) + " " + Num(lastY) + "L" + Num(x) + " " + Num(first);
    }
    // The whole swing within the column is drawn as one upright stroke that ends at the last
    // value, so a spike narrower than a pixel still shows.
    if (lo != hi) d += "L" + Num(x) + " " + Num(lo) + "L" + Num(x) + " " + Num(hi) + "L" + Num(x) + " " + Num(last);
    // A value holds for the full width of its frame, so even a lone sample leaves a short dash.
    const double xEnd = axis.X(static_cast<double>(endFrame + 1));
    d += "L" + Num(xEnd) + " " + Num(last);
    open = true;
    // Gaps are judged from here, between columns; one that lies inside a column does not break the
    // line.
    lastFrame = endFrame;
    lastY = last;
    i = j;
  }
  return d;
}

// Handed to YOf through StepPath's ctx pointer, so it must outlive that call.
struct Scale {
  double top, height;
  // Must be sorted and free of duplicates, because YOf finds a value's place by binary search.
  std::vector<int32_t> levels;  // categorical values bottom to top; empty: 0..max
  // Used as a divisor when levels is empty, so it must not be zero then.
  int32_t max;
};

double YOf(int32_t v, const void* ctx) {
  const Scale& s = *static_cast<const Scale*>(ctx);
  // SVG's y grows downwards, hence the subtraction from the bottom edge. With height 86 and max
  // 75, the value 25 lies 57.3 below the top.
  if (s.levels.empty()) return s.top + s.height - s.height * v / s.max;
  const size_t n = s.levels.size();
  const size_t k = static_cast<size_t>(std::lower_bound(s.levels.begin(), s.levels.end(), v) - s.levels.begin());
  // Each level sits in the middle of an equal band. With the levels 0 and 1 and height 86, 0 lies
  // 64.5 below the top and 1 lies 21.5 below it.
  return s.top + s.height - s.height * (static_cast<double>(k) + 0.5) / static_cast<double>(n);
}

}  // namespace

std::vector<std::string> PersonColours(size_t n) {
  static const int kLightness[3] = {42, 58, 30};
  std::vector<std::string> out;
  std::set<std::string> used;
  for (size_t k = 0; out.size() < n; ++k) {
    // Steps of the golden angle keep successive hues far apart however many are asked for. The
    // first three are 0.0, 137.5 and 275.0, with lightness 42, 58 and 30.
    const double hue = std::fmod(static_cast<double>(k) * 137.50776405, 360.0);
    char buf[48];
    snprintf(buf, sizeof(buf), "hsl(%.1f,%d%%,%d%%)", hue, k % 3 == 2 ? 55 : 68, kLightness[k % 3]);
    // Hues are rounded to a tenth, so two can come out alike. A repeat is skipped and the loop
    // counts accepted colours, which keeps the result at n distinct ones.
    if (used.insert(buf).second) out.push_back(buf);
  }
  return out;
}

Timeline::Timeline(const Recording& rec, std::string title, const TimelineOptions& options)
    : rec_(rec), title_(std::move(title)), options_(options) {
  // A kind with no detections is switched off only if the other kind has some; for a recording
  // without either, both options stay as asked.
  if (rec.faces.empty() && !rec.bodies.empty()) options_.faces = false;
  if (rec.bodies.empty() && !rec.faces.empty()) options_.bodies = false;
}

double Timeline::Seconds(int64_t frame) const {
  // A recording without times counts 30 frames a second.
  if (frame >= 0 && static_cast<size_t>(frame) < rec_.frames.size() && rec_.frames[static_cast<size_t>(frame)].t != kNoTime) {
    // Decided for each frame on its own: one without a time, or outside the recording, gets its
    // number divided by 30, so frame 90 is at 3 s.
    return static_cast<double>(rec_.frames[static_cast<size_t>(frame)].t) / 1000.0;
  }
  return static_cast<double>(frame) / 30.0;
}

void Timeline::Add(size_t frame, const FrameOutcome& o) {
  const int64_t f = static_cast<int64_t>(frame);
  // The length of the replay follows from the highest frame given last, not from a count of calls.
  frames_ = f + 1;
  // The outcome names the frame whose detections it used, which need not be this one. The detect
  // indices below count within that frame; without one, nothing is treated as detected.
  const FrameSlot* used = o.used != kNoFrame ? &rec_.frames[o.used] : nullptr;
  // Times below zero are counted in minute 0, since a negative value must not be cast to an
  // unsigned one.
  const size_t minute = static_cast<size_t>(std::max(0.0, Seconds(f) / 60.0));
  // The limit, about 69 days, keeps one huge time from demanding huge vectors. Minutes beyond it
  // are not counted, which is why each increment below checks the size first. Both vectors grow
  // together and DrawOverview relies on their equal length.
  if (minute < 100000 && keptPerMinute_.size() <= minute) {
    keptPerMinute_.resize(minute + 1, 0);
    switchesPerMinute_.resize(minute + 1, 0);
  }
  for (int kind = 0; kind < 2; ++kind) {
    const bool body = kind == 1;
    if (!(body ? options_.bodies : options_.faces)) continue;
    const int32_t n = body ? o.bodyCount : o.faceCount;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t id = body ? o.bodies[i].trackingId : o.faces[i].trackingId;
      const int32_t detectIndex = body ? o.bodies[i].detectIndex : o.faces[i].detectIndex;
      // Faces and bodies have separate maps, since the same number may occur in both as different
      // objects.
      auto& index = body ? bodyLane_ : faceLane_;
      auto found = index.find(id);
      if (found == index.end()) {
        // The size before the push is the new lane's index. Lanes are therefore ordered by first
        // appearance, which PickWindow needs when it cuts at kMaxLanes, and they are referred to
        // by index because the vector may move as it grows.
        found = index.emplace(id, lanes_.size()).first;
        lanes_.push_back(Lane{body, id, 0, {}, {}});
      }
      const size_t laneIndex = found->second;
      Lane& lane = lanes_[laneIndex];
      ++lane.frames;
      const bool detected = detectIndex >= 0 && used != nullptr;
      // Detections of all frames lie in one flat array: with faceStart 120 and detectIndex 2, the
      // entry is 122. The 0 is a filler that is not read for kept objects.
      const size_t at = detected ? (body ? used->bodyStart : used->faceStart) + static_cast<size_t>(detectIndex) : 0;
      int32_t truth = detected ? (body ? rec_.bodyTruth : rec_.faceTruth)[at] : kNoTruth;
      // A kept object keeps the colour of its last detection.
      if (!detected && !lane.segments.empty()) truth = lane.segments.back().truth;
      // A segment grows only while the frames are adjacent and both state and person stay the
      // same. Detected in frames 10 to 12 and kept in 13 and 14 gives two segments, 10 to 12 and
      // 13 to 14.
      if (!lane.segments.empty() && lane.segments.back().last == f - 1 &&
          lane.segments.back().detected == detected && lane.segments.back().truth == truth) {
        lane.segments.back().last = f;
      } else {
        lane.segments.push_back(Segment{f, f, detected, truth});
      }
      // Counts objects times frames: one object kept for 30 frames adds 30.
      if (!detected && minute < keptPerMinute_.size()) ++keptPerMinute_[minute];
      if (detected && truth != kNoTruth) {
        Person& p = persons_[kind][truth];
        // A switch is a known person turning up in another lane soon after the last detection.
        // With a viewGap of 30 and a last sighting at frame 100, a new lane at frame 130 counts
        // and one at 131 does not. Kept frames do not renew lastSeen.
        if (p.lastSeen >= 0 && f - p.lastSeen <= options_.viewGap && p.lastLane != laneIndex) {
          switches_.push_back(Switch{f, laneIndex});
          if (minute < switchesPerMinute_.size()) ++switchesPerMinute_[minute];
        }
        p.lastSeen = f;
        p.lastLane = laneIndex;
      }
      // Only faces have the values shown in the panels, so bodies store no samples.
      if (body) continue;
      const FaceResult& r = o.faces[i];
      Sample s;
      s.frame = f;
      s.truth = truth;
      const FrameFace* raw = detected ? &rec_.faces[at] : nullptr;
      s.raw[kAge] = raw != nullptr ? raw->age : QOR_NO_VALUE;
      s.raw[kGender] = raw != nullptr ? raw->gender : QOR_NO_VALUE;
      // An unrecognised raw user becomes a missing value and leaves a gap in the raw curve. The
      // stabilised user below is not filtered this way, so the same value can appear as a level of
      // its own there.
      s.raw[kUser] = raw != nullptr && raw->userId != QOR_NOT_RECOGNISED ? raw->userId : QOR_NO_VALUE;
      s.status[kAge] = r.ageStatus;
      s.status[kGender] = r.genderStatus;
      s.status[kUser] = r.recognitionStatus;
      // With no status the result's value is ignored, so the stabilised curve breaks instead of
      // showing a meaningless number.
      s.shown[kAge] = r.ageStatus != QOR_STATUS_NONE ? r.age : QOR_NO_VALUE;
      s.shown[kGender] = r.genderStatus != QOR_STATUS_NONE ? r.gender : QOR_NO_VALUE;
      s.shown[kUser] = r.recognitionStatus != QOR_STATUS_NONE ? r.userId : QOR_NO_VALUE;
      lane.samples.push_back(s);
    }
  }
}

Timeline::Window Timeline::PickWindow() const {
  Window w{0, std::max<int64_t>(frames_ - 1, 0), {}, true};
  // A negative bound counts as not given: a missing start becomes 0 and a missing end lies beyond
  // any time. At 30 frames a second, 10 s to 20 s selects frames 300 to 600, both included.
  if (options_.windowStart >= 0 || options_.windowEnd >= 0) {
    const double start = std::max(options_.windowStart, 0.0);
    const double end = options_.windowEnd >= 0 ? options_.windowEnd : 1e300;
    // The search stops at the last frame, so a start beyond the end still leaves a window of one
    // frame.
    int64_t first = 0;
    while (first < frames_ - 1 && Seconds(first) < start) ++first;
    int64_t last = first;
    while (last + 1 < frames_ && Seconds(last + 1) <= end) ++last;
    w.first = first;
    w.last = last;
    w.whole = first == 0 && last == frames_ - 1;
  } else if (lanes_.size() > kMaxLanes) {
    // The first kMaxLanes identifiers: up to the frame before the next one starts.
    w.last = lanes_[kMaxLanes].segments.front().first - 1;
    w.whole = false;
  }
  // Two passes put all faces before the bodies. Plan and DrawLanes rely on this order when they
  // start the bodies' part at the first body they meet.
  for (int kind = 0; kind < 2; ++kind) {
    for (size_t i = 0; i < lanes_.size(); ++i) {
      const Lane& l = lanes_[i];
      if (l.body != (kind == 1) || l.segments.empty()) continue;
      // Compares the lane's full extent with the window, so an identifier absent during the window
      // but seen before and after it still gets a lane, without bars.
      if (l.segments.front().first <= w.last && l.segments.back().last >= w.first) w.lanes.push_back(i);
    }
  }
  return w;
}

const Timeline::Lane* Timeline::PanelTrack(const Window& w) const {
  if (options_.track >= 0) {
    // A requested track is looked up in the whole replay, even outside the window; if it does not
    // exist, the null result leaves out the panels.
    const auto it = faceLane_.find(options_.track);
    return it == faceLane_.end() ? nullptr : &lanes_[it->second];
  }
  const Lane* chosen = nullptr;
  for (size_t i : w.lanes) {
    // The longest face lane wins, measured over the whole replay and not just the window. On a tie
    // the earlier one stays.
    if (!lanes_[i].body && (chosen == nullptr || lanes_[i].frames > chosen->frames)) chosen = &lanes_[i];
  }
  return chosen;
}

namespace {

// The few figures the picture's header shows, those the summary holds.
std::string HeaderFigures(const Figures* figures) {
  if (figures == nullptr) return std::string();
  static const char* const kKeys[] = {"frames",     "faces.ids",   "faces.switches", "faces.idf1", "bodies.ids",
                                      "bodies.switches", "bodies.idf1", "gt.HOTA",   "gt.MOTA",    "gt.IDF1",
                                      "gt.IDSW",    "flicker.age", "age_mae",        "user_error", "coverage.user"};
  std::string out;
  for (const char* key : kKeys) {
    const Metric* m = figures->Find(key);
    // A figure that is missing or has no value is left out, so the header lists just what this
    // replay can tell, in the order of kKeys.
    if (m == nullptr || std::isnan(m->value)) continue;
    char buf[64];
    snprintf(buf, sizeof(buf), "%.*f", m->decimals, m->value);
    out += (out.empty() ? "" : "   ") + std::string(key) + " " + buf;
  }
  return out;
}

}  // namespace

std::string EscapeMarkup(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // XML 1.0 forbids most control characters even when escaped, so they are dropped, and line
        // breaks with them. The cast matters: where char is signed, the bytes of non-ASCII UTF-8
        // are negative and would be lost.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
    }
  }
  return out;
}

int32_t Timeline::TrueValue(int32_t truth, int k) const {
  const People* people = options_.people;
  // No people, no known person or no entry for them all give a missing value, so the true curve is
  // simply not drawn there.
  if (people == nullptr || truth == kNoTruth) return QOR_NO_VALUE;
  const auto it = people->find(truth);
  if (it == people->end()) return QOR_NO_VALUE;
  return k == kAge ? it->second.age : k == kGender ? it->second.gender : it->second.userId;
}

// What the parts of the picture share: the window, the colours, the track
// of the panels and the layout.
struct Timeline::Drawing {
  Window w;
  bool seconds;
  Axis axis;
  // The number is both the index into palette and the one in the style class: person number 3 is
  // drawn with class p3.
  std::map<int32_t, size_t> colour;  // one per real person in the lanes drawn
  std::vector<std::string> palette;
  // Points into lanes_, so a Drawing is only good until the next Add, which may move the lanes.
  const Lane* track;
  bool panelOn[kValues];
  int panels;
  // Layout, top to bottom: title, figures, legend, overview, lanes, panels.
  double overviewTop, overviewHeight, lanesTop, panelHeight, panelGap, panelsHeight;
  double gapBetweenKinds, laneHeight;
  // By lanes_ index: where each lane drawn lies, and whether it is drawn.
  std::vector<double> laneY;
  std::vector<char> inWindow;
  double lanesEnd;  // below the last lane
};

Timeline::Drawing Timeline::Plan() const {
  Drawing d;
  d.w = PickWindow();
  // Ticks reads the times of the axis's end frames, so an empty replay must not ask for seconds.
  d.seconds = rec_.HasTime() && frames_ > 0;
  d.axis = Axis{d.w.first, d.w.last};
  // Colours: one per real person in the lanes drawn, in order of appearance.
  for (size_t i : d.w.lanes) {
    for (const Segment& s : lanes_[i].segments) {
      // The size is read before the insertion, so people are numbered 0, 1, 2 as they appear, and
      // a known one keeps its number. The window test must match the one in DrawLanes, whose
      // lookup would throw for a person not entered here.
      if (s.truth != kNoTruth && s.last >= d.w.first && s.first <= d.w.last) d.colour.emplace(s.truth, d.colour.size());
    }
  }
  d.palette = PersonColours(d.colour.size());
  d.track = PanelTrack(d.w);
  d.panelOn[kAge] = options_.flags.age == 1;
  d.panelOn[kGender] = options_.flags.gender == 1;
  d.panelOn[kUser] = options_.flags.recognition == 1;
  d.panels = 0;
  // Without a track no panel is counted, and the lanes get that room instead.
  for (bool on : d.panelOn) d.panels += on && d.track != nullptr ? 1 : 0;
  d.overviewTop = 96;
  d.overviewHeight = d.w.whole ? 0 : 48;
  // The lanes start at 96 when the whole replay is shown, and at 96 + 48 + 34 = 178 below an
  // overview.
  d.lanesTop = d.overviewTop + (d.w.whole ? 0 : d.overviewHeight + 34);
  d.panelHeight = 86;
  d.panelGap = 34;
  d.panelsHeight = d.panels * (d.panelHeight + d.panelGap);
  // With an overview and three panels, 1000 - 178 - 64 - 390 leaves 368; 46 lanes of one kind are
  // then 8 high each.
  const double lanesRoom = kHeight - d.lanesTop - 64 - (d.panels > 0 ? d.panelsHeight + 30 : 0);
  const size_t n = d.w.lanes.size();
  const bool bothKinds = options_.faces && options_.bodies;
  d.gapBetweenKinds = bothKinds ? 8 : 0;
  // Few lanes are capped at 24 so they do not turn into slabs; the lower bound keeps the height
  // positive however many there are.
  d.laneHeight = n == 0 ? 12 : std::min(24.0, std::max((lanesRoom - d.gapBetweenKinds) / static_cast<double>(n), 0.05));
  // The lanes top down, faces first, the bodies behind a gap.
  d.laneY.assign(lanes_.size(), 0);
  d.inWindow.assign(lanes_.size(), 0);
  double y = d.lanesTop;
  bool bodiesStarted = false;
  for (size_t k = 0; k < n; ++k) {
    const size_t i = d.w.lanes[k];
    if (lanes_[i].body && !bodiesStarted) {
      bodiesStarted = true;
      // Without a face lane above, there is nothing to set the bodies apart from.
      if (k > 0) y += d.gapBetweenKinds;
    }
    d.laneY[i] = y;
    d.inWindow[i] = 1;
    y += d.laneHeight;
  }
  d.lanesEnd = y;
  return d;
}

// The document's head, its style (a class per person's colour), the title
// and the figures.
void Timeline::DrawHead(const Drawing& d, const Figures* figures, std::string* text) const {
  std::string& out = *text;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + Num(kWidth) + "\" height=\"" +
         Num(kHeight) + "\" viewBox=\"0 0 " + Num(kWidth) + " " + Num(kHeight) + "\">\n";
  out += "<style type=\"text/css\"><![CDATA[\n"
         "text{font-family:sans-serif;font-size:11px;fill:#222}\n"
         ".title{font-size:15px;font-weight:bold}.tick{text-anchor:middle;font-size:10px}\n"
         ".label{text-anchor:end;font-size:9px}.axis{stroke:#444;stroke-width:1}\n"
         ".k{fill-opacity:0.3}.raw{fill:none;stroke:#999;stroke-width:1}\n"
         ".shown{fill:none;stroke:#c0392b;stroke-width:1.6}.true{fill:none;stroke:#1f4e9c;stroke-width:1.4;stroke-dasharray:5 3}\n"
         ".settled{fill:#59a14f;fill-opacity:0.18}.sw{fill:#000}.ov{fill:#888}.ovk{fill:#bbb}.win{fill:#c0392b;fill-opacity:0.12;stroke:#c0392b}\n";
  // DrawLanes builds the same class names from the colour numbers, so the two must stay in step;
  // pn is for objects with no known person.
  for (size_t c = 0; c < d.palette.size(); ++c) out += ".p" + std::to_string(c) + "{fill:" + d.palette[c] + "}";
  out += ".pn{fill:" + std::string(kNoTruthColour) + "}\n]]></style>\n";
  out += "<rect x=\"0\" y=\"0\" width=\"" + Num(kWidth) + "\" height=\"" + Num(kHeight) + "\" fill=\"#fff\"/>\n";
  out += Text(10, 22, title_, "title");
  out += "<g id=\"figures\">" + Text(10, 44, HeaderFigures(figures), "") + "</g>\n";

}

void Timeline::DrawLegend(const Drawing& d, std::string* text) const {
  std::string& out = *text;
  // The entries advance by fixed widths, so a longer caption needs a larger step after it.
  double lx = kLeft;
  const double ly = 70;
  out += "<rect x=\"" + Num(lx) + "\" y=\"" + Num(ly - 9) + "\" width=\"18\" height=\"9\" class=\"pn\"/>\n";
  out += Text(lx + 22, ly, "detected", "");
  lx += 80;
  out += "<rect x=\"" + Num(lx) + "\" y=\"" + Num(ly - 9) + "\" width=\"18\" height=\"9\" class=\"pn k\"/>\n";
  out += Text(lx + 22, ly, "kept while undetected", "");
  lx += 150;
  out += "<rect x=\"" + Num(lx) + "\" y=\"" + Num(ly - 11) + "\" width=\"2\" height=\"13\" class=\"sw\"/>\n";
  out += Text(lx + 8, ly, "identity switch", "");
  lx += 110;
  if (!d.colour.empty()) {
    out += Text(lx, ly, std::to_string(d.colour.size()) + " real people, one colour each", "");
  }
  if (!d.w.whole) {
    // The label class anchors text at its end, so this line grows leftwards from the right margin.
    out += Text(kWidth - kRight, ly, "lanes: " + Num(Seconds(d.w.first)) + " s to " + Num(Seconds(d.w.last)) + " s of " +
                                        Num(Seconds(frames_ - 1)) + " s (" + std::to_string(d.w.lanes.size()) + " of " +
                                        std::to_string(lanes_.size()) + " identifiers)",
                "label");
  }
}

// Overview of the whole length, drawn when the lanes show a window of it:
// switches and kept objects per minute, the window marked.
void Timeline::DrawOverview(const Drawing& d, std::string* text) const {
  std::string& out = *text;
  // A separate axis over all frames, as d.axis covers only the window.
  const Axis whole{0, std::max<int64_t>(frames_ - 1, 0)};
  const size_t minutes = keptPerMinute_.size();
  // Starting at 1 avoids a division by zero when nothing was kept or switched. The two rows are
  // scaled separately, so their heights cannot be compared.
  int64_t maxKept = 1, maxSwitches = 1;
  for (size_t m = 0; m < minutes; ++m) {
    maxKept = std::max(maxKept, keptPerMinute_[m]);
    maxSwitches = std::max(maxSwitches, switchesPerMinute_[m]);
  }
  out += "<g id=\"overview\">\n";
  out += Text(kLeft - 6, d.overviewTop + 14, "switches/min", "label");
  out += Text(kLeft - 6, d.overviewTop + 40, "kept/min", "label");
  // Half of 48 less 2 gives rows 22 high. Switches stand on the base of the upper row, kept
  // objects on that of the lower; 5 switches with a maximum of 10 give a bar of 11.
  const double half = d.overviewHeight / 2 - 2;
  for (size_t m = 0; m < minutes; ++m) {
    const double x0 = kLeft + kPlot * static_cast<double>(m) / static_cast<double>(minutes);
    // Sixty minutes give bars 24 wide with a gap of 0.5. The minimum keeps bars visible in very
    // long replays.
    const double bw = std::max(kPlot / static_cast<double>(minutes) - 0.5, 0.5);
    const double hs = half * static_cast<double>(switchesPerMinute_[m]) / static_cast<double>(maxSwitches);
    const double hk = half * static_cast<double>(keptPerMinute_[m]) / static_cast<double>(maxKept);
    if (hs > 0) out += "<rect x=\"" + Num(x0) + "\" y=\"" + Num(d.overviewTop + half - hs) + "\" width=\"" + Num(bw) + "\" height=\"" + Num(hs) + "\" class=\"ov\"/>\n";
    if (hk > 0) out += "<rect x=\"" + Num(x0) + "\" y=\"" + Num(d.overviewTop + d.overviewHeight - hk) + "\" width=\"" + Num(bw) + "\" height=\"" + Num(hk) + "\" class=\"ovk\"/>\n";
  }
  // At least 1 wide, so a short window in a long replay can still be found.
  out += "<rect x=\"" + Num(whole.X(static_cast<double>(d.w.first))) + "\" y=\"" + Num(d.overviewTop - 2) + "\" width=\"" +
         Num(std::max(whole.X(static_cast<double>(d.w.last + 1)) - whole.X(static_cast<double>(d.w.first)), 1.0)) +
         "\" height=\"" + Num(d.overviewHeight + 4) + "\" class=\"win\"/>\n";
  out += Ticks(rec_, whole, d.overviewTop + d.overviewHeight + 2, d.seconds);
  out += "</g>\n";
}

// Lanes: one per tracking identifier, faces first, then bodies; the
// identity switches over them and the time axis below.
void Timeline::DrawLanes(const Drawing& d, std::string* text) const {
  std::string& out = *text;
  bool bodiesStarted = false;
  // Labels need about 10 units of height: lanes 3 high are labelled every fourth, lanes of 10 or
  // more each.
  const size_t labelEvery = static_cast<size_t>(std::ceil(10.0 / std::max(d.laneHeight, 0.01)));
  size_t drawn = 0;  // of the lane's kind: labels count from each kind's first lane
  for (size_t i : d.w.lanes) {
    const Lane& l = lanes_[i];
    if (l.body && !bodiesStarted) {
      bodiesStarted = true;
      drawn = 0;
    }
    const double y = d.laneY[i];
    if (drawn % labelEvery == 0) {
      out += Text(kLeft - 6, y + std::min(d.laneHeight, 10.0) - 1, (l.body ? "body " : "") + std::to_string(l.id), "label");
    }
    // The b in the id keeps face 7 and body 7 apart, as ids must be unique in a document. Viewers
    // show the title as a tooltip.
    out += "<g id=\"lane-" + std::string(l.body ? "b" : "") + std::to_string(l.id) + "\"><title>" +
           (l.body ? "body " : "face ") + std::to_string(l.id) + "</title>\n";
    // Bars merged to the pixel: runs of one style closer than a pixel join.
    double runX = -1, runEnd = -1;
    std::string runClass;
    // Writes the open run and closes it. It has to run before another run starts and once more
    // after the last segment, or that bar would be missing.
    auto flush = [&]() {
      if (runX < 0) return;
      out += "<rect x=\"" + Num(runX) + "\" y=\"" + Num(y) + "\" width=\"" + Num(std::max(runEnd - runX, 0.5)) +
             "\" height=\"" + Num(std::max(d.laneHeight * 0.8, 1.0)) + "\" class=\"" + runClass + "\"/>\n";
      runX = -1;
    };
    for (const Segment& s : l.segments) {
      if (s.last < d.w.first || s.first > d.w.last) continue;
      const std::string cls = std::string(s.truth == kNoTruth ? "pn" : "p" + std::to_string(d.colour.at(s.truth))) +
                              (s.detected ? "" : " k");
      const double x0 = d.axis.X(static_cast<double>(std::max(s.first, d.w.first)));
      const double x1 = d.axis.X(static_cast<double>(std::min(s.last, d.w.last) + 1));
      // At 0.1 per frame, two bars of one style 8 frames apart leave a gap of 0.8 and become one
      // rectangle.
      if (runX >= 0 && cls == runClass && x0 - runEnd < 1.0) {
        runEnd = x1;
        continue;
      }
      // A sliver of another style inside a pixel is drawn over by its run.
      if (runX >= 0 && x1 - x0 < 0.3) {
        // The run keeps its own style and only grows over the sliver. At the start of a lane no
        // run is open, so a sliver there begins one itself.
        runEnd = std::max(runEnd, x1);
        continue;
      }
      flush();
      runX = x0;
      runEnd = x1;
      runClass = cls;
    }
    flush();
    out += "</g>\n";
    ++drawn;
  }
  out += "<g id=\"switches\">\n";
  for (const Switch& s : switches_) {
    // The lane test is needed as well as the frame test, because laneY is just 0 for lanes that
    // are not drawn.
    if (s.frame < d.w.first || s.frame > d.w.last || !d.inWindow[s.lane]) continue;
    out += "<rect x=\"" + Num(d.axis.X(static_cast<double>(s.frame)) - 1) + "\" y=\"" + Num(d.laneY[s.lane] - 2) +
           "\" width=\"2\" height=\"" + Num(std::max(d.laneHeight, 1.0) + 3) + "\" class=\"sw\"/>\n";
  }
  out += "</g>\n";
  // Keeps room for the upright caption and the axis when there are few lanes or none.
  const double lanesBottom = std::max(d.lanesEnd, d.lanesTop + 24);
  out += "<text x=\"12\" y=\"" + Num((d.lanesTop + lanesBottom) / 2) + "\" transform=\"rotate(-90 12 " +
         Num((d.lanesTop + lanesBottom) / 2) + ")\" style=\"text-anchor:middle\">tracking identifier</text>\n";
  const double axisY = lanesBottom + 6;
  out += Ticks(rec_, d.axis, axisY, d.seconds);
  out += Text(kLeft + kPlot / 2, axisY + 30, d.seconds ? "time (s)" : "frame", "tick");
}

// Panels: one face track's age, gender and user; raw, stabilised, true.
void Timeline::DrawPanels(const Drawing& d, std::string* text) const {
  std::string& out = *text;
  if (d.track != nullptr && !d.track->samples.empty() && d.panels > 0) {
    // The panels have an axis of their own over the track's whole life, so they do not line up
    // with the lanes above when a window is shown.
    const Axis span{d.track->samples.front().frame, d.track->samples.back().frame};
    // A requested track may lie outside the window; it then has panels but no lane to frame.
    if (d.inWindow[faceLane_.at(d.track->id)]) {
      out += "<rect x=\"" + Num(d.axis.X(static_cast<double>(std::max(span.first, d.w.first))) - 1) + "\" y=\"" +
             Num(d.laneY[faceLane_.at(d.track->id)] - 1) + "\" width=\"" +
             Num(d.axis.X(static_cast<double>(std::min(span.last, d.w.last) + 1)) - d.axis.X(static_cast<double>(std::max(span.first, d.w.first))) + 2) +
             "\" height=\"" + Num(std::max(d.laneHeight, 2.0) + 2) + "\" fill=\"none\" stroke=\"#c0392b\"/>\n";
    }
    // The panels are placed from the bottom edge: three of them take 360, so the first starts at
    // 600.
    double top = kHeight - d.panelsHeight - 40;
    out += Text(10, top - 14,
                "face track " + std::to_string(d.track->id) + ", " + (d.seconds ? Num(Seconds(span.first)) + " s to " + Num(Seconds(span.last)) + " s"
                                                                      : "frames " + std::to_string(span.first) + " to " + std::to_string(span.last)) +
                    ": grey raw estimate, red stabilised, blue dashed true value, green band settled or held",
                "");
    const char* names[kValues] = {"age (years)", "gender", "user"};
    for (int k = 0; k < kValues; ++k) {
      if (!d.panelOn[k]) continue;
      Scale scale{top, d.panelHeight, {}, 75};
      if (k != kAge) {  // categorical: the values that occur, evenly spaced
        // The set sorts the values and removes duplicates, as Scale needs. Raw, stabilised and
        // true values all go in, so that whatever is plotted below has a level.
        std::set<int32_t> levels;
        for (const Sample& s : d.track->samples) {
          if (s.raw[k] != QOR_NO_VALUE) levels.insert(s.raw[k]);
          if (s.shown[k] != QOR_NO_VALUE) levels.insert(s.shown[k]);
          const int32_t t = TrueValue(s.truth, k);
          if (t != QOR_NO_VALUE) levels.insert(t);
        }
        // Both values get a level even if only one occurs, so the curve keeps the same place from
        // track to track.
        if (k == kGender) levels.insert({0, 1});
        scale.levels.assign(levels.begin(), levels.end());
      }
      out += "<g id=\"panel-" + std::string(k == kAge ? "age" : k == kGender ? "gender" : "user") + "\">\n";
      out += "<rect x=\"" + Num(kLeft) + "\" y=\"" + Num(scale.top) + "\" width=\"" + Num(kPlot) + "\" height=\"" +
             Num(d.panelHeight) + "\" fill=\"#f7f7f7\"/>\n";
      int64_t from = -1;
      // Runs one past the last sample, so a band still open there is closed too. The sample before
      // i exists whenever from is set.
      for (size_t i = 0; i <= d.track->samples.size(); ++i) {
        const bool on = i < d.track->samples.size() && d.track->samples[i].status[k] >= QOR_STATUS_SETTLED &&
                        (from < 0 || d.track->samples[i].frame == d.track->samples[i - 1].frame + 1);
        if (on && from < 0) from = d.track->samples[i].frame;
        if (!on && from >= 0) {
          const int64_t to = d.track->samples[i - 1].frame;
          out += "<rect x=\"" + Num(span.X(static_cast<double>(from))) + "\" y=\"" + Num(scale.top) + "\" width=\"" +
                 Num(span.X(static_cast<double>(to + 1)) - span.X(static_cast<double>(from))) + "\" height=\"" +
                 Num(d.panelHeight) + "\" class=\"settled\"/>\n";
          // A band may end at a gap with this sample settled again. Settled in frames 10 to 14 and
          // 20 to 25, the first band closes at 14 and the next opens at 20 in the same pass.
          from = i < d.track->samples.size() && d.track->samples[i].status[k] >= QOR_STATUS_SETTLED ? d.track->samples[i].frame : -1;
        }
      }
      // Later curves are painted over earlier ones, so the true value ends up on top and the raw
      // one at the back.
      for (int which = 0; which < 3; ++which) {
        std::vector<std::pair<int64_t, int32_t>> points;
        for (const Sample& s : d.track->samples) {
          const int32_t v = which == 0 ? s.raw[k] : which == 1 ? s.shown[k] : TrueValue(s.truth, k);
          // Missing values are left out, and StepPath turns the jump in frame numbers into a
          // break.
          if (v != QOR_NO_VALUE) points.emplace_back(s.frame, v);
        }
        if (points.empty()) continue;
        out += "<path d=\"" + StepPath(points, span, YOf, &scale) + "\" class=\"" +
               (which == 0 ? "raw" : which == 1 ? "shown" : "true") + "\"/>\n";
      }
      if (k == kAge) {
        for (int32_t a : {0, 25, 50, 75}) out += Text(kLeft - 6, YOf(a, &scale) + 3, std::to_string(a), "label");
      } else {
        // Keeps the labels from crowding: 20 levels give a step of 3 and so 7 labels.
        const size_t every = scale.levels.size() > 8 ? scale.levels.size() / 8 + 1 : 1;
        for (size_t i = 0; i < scale.levels.size(); i += every) {
          const int32_t v = scale.levels[i];
          out += Text(kLeft - 6, YOf(v, &scale) + 3, k == kUser && v == -1 ? "none (-1)" : std::to_string(v), "label");
        }
      }
      out += "<text x=\"12\" y=\"" + Num(scale.top + d.panelHeight / 2) + "\" transform=\"rotate(-90 12 " +
             Num(scale.top + d.panelHeight / 2) + ")\" style=\"text-anchor:middle\">" + names[k] + "</text>\n";
      out += Ticks(rec_, span, scale.top + d.panelHeight, d.seconds);
      out += "</g>\n";
      top += d.panelHeight + d.panelGap;
    }
  } else if (options_.track >= 0) {
    out += Text(10, kHeight - 20, "track " + std::to_string(options_.track) + " does not occur in this replay", "");
  }
}

// Needs all frames to have been added. SVG paints in document order, so the frame that DrawPanels
// puts round the chosen lane has to come after the lanes.
std::string Timeline::Render(const Figures* figures) const {
  const Drawing d = Plan();
  std::string out;
  DrawHead(d, figures, &out);
  DrawLegend(d, &out);
  if (!d.w.whole) DrawOverview(d, &out);
  DrawLanes(d, &out);
  DrawPanels(d, &out);
  out += "</svg>\n";
  return out;
}

}  // namespace qor_replay
