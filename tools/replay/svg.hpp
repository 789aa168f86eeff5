// The timeline picture of a replay (run --svg, and the page of run --html):
// one lane per tracking identifier of faces and bodies, coloured by the real
// person with a mark at every identity switch, an overview strip of the
// whole length when the lanes show a window, and one face track's age,
// gender and user (raw, stabilised and true) in panels below.
#ifndef QOR_REPLAY_SVG_HPP
#define QOR_REPLAY_SVG_HPP

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "recording.hpp"
#include "replay.hpp"
#include "summary.hpp"

namespace qor_replay {

// Above this many identifiers the lanes show a window of the recording.
constexpr size_t kMaxLanes = 300;

struct TimelineOptions {
  int32_t track = -1;        // the face track of the panels, -1: the longest in the window
  bool faces = true;         // lanes of faces, of bodies (each when the recording holds it)
  bool bodies = true;
  double windowStart = -1;   // seconds; both -1: the whole recording, or its
  double windowEnd = -1;     // first kMaxLanes identifiers when there are more
  int64_t viewGap = 30;      // as the summary's: a return after it is no switch
  const People* people = nullptr;  // the true values of the panels
  ExecuteFlags flags = Settings::AllFlags();  // panels only for the groups that are on
};

// n colours, no two alike: hues a golden angle apart in three lightnesses,
// as CSS hsl() values.
std::vector<std::string> PersonColours(size_t n);

// Text fit for SVG and HTML markup: & < > " as entities, control
// characters other than a tab left out.
std::string EscapeMarkup(const std::string& text);

class Timeline : public FrameSink {
 public:
  Timeline(const Recording& rec, std::string title, const TimelineOptions& options);
  void Add(size_t frame, const FrameOutcome& outcome) override;
  bool HasTrack(int32_t id) const { return faceLane_.count(id) != 0; }

  // Plain SVG 1.1, 1600 x 1000; figures (may be null) go into its header.
  std::string Render(const Figures* figures) const;
  // One self-contained HTML page: the same picture drawn by its own script,
  // zoom and pan along time, a track picker, the summary table.
  std::string RenderHtml(const Figures* figures) const;

  enum { kAge, kGender, kUser, kValues };
  struct Segment {
    int64_t first, last;
    bool detected;
    int32_t truth;
  };
  struct Sample {
    int64_t frame;
    int32_t raw[kValues];     // from the detection; QOR_NO_VALUE none
    int32_t shown[kValues];   // as reported; QOR_NO_VALUE while the status is -1
    int32_t status[kValues];
    int32_t truth;            // the real person of the detection, kNoTruth none
  };
  struct Lane {
    bool body;
    int32_t id;
    int64_t frames = 0;
    std::vector<Segment> segments;
    std::vector<Sample> samples;  // faces only
  };
  struct Switch {
    int64_t frame;
    size_t lane;  // the lane the person moved to
  };

 private:
  struct Person {
    int64_t lastSeen = -1;
    size_t lastLane = 0;
  };
  struct Window {
    int64_t first, last;          // frames
    std::vector<size_t> lanes;    // lanes_ indices drawn, faces first
    bool whole;
  };
  Window PickWindow() const;
  // Render's parts, in the order they are drawn.
  struct Drawing;
  Drawing Plan() const;
  void DrawHead(const Drawing& d, const Figures* figures, std::string* out) const;
  void DrawLegend(const Drawing& d, std::string* out) const;
  void DrawOverview(const Drawing& d, std::string* out) const;
  void DrawLanes(const Drawing& d, std::string* out) const;
  void DrawPanels(const Drawing& d, std::string* out) const;
  // RenderHtml's data, in its order.
  std::string PageData(const Figures* figures) const;
  void AppendPageLanes(std::string* data) const;
  void AppendPageTrack(const Lane& lane, std::string* data) const;
  const Lane* PanelTrack(const Window& w) const;
  // The true value k (kAge...) of a person for a panel, QOR_NO_VALUE when
  // unknown.
  int32_t TrueValue(int32_t truth, int k) const;
  double Seconds(int64_t frame) const;

  const Recording& rec_;
  std::string title_;
  TimelineOptions options_;
  int64_t frames_ = 0;
  std::vector<Lane> lanes_;  // in order of first appearance
  std::unordered_map<int32_t, size_t> faceLane_, bodyLane_;
  std::unordered_map<int32_t, Person> persons_[2];
  std::vector<Switch> switches_;
  std::vector<int64_t> keptPerMinute_, switchesPerMinute_;
};

}  // namespace qor_replay

#endif  // QOR_REPLAY_SVG_HPP
