// Self-contained HTML pages: the timeline of run --html (Timeline::RenderHtml)
// and the sortable table of sweep --html.
#ifndef QOR_REPLAY_HTML_HPP
#define QOR_REPLAY_HTML_HPP

#include <string>
#include <vector>

namespace qor_replay {

struct SweepPageRow {
  bool front;                         // on the Pareto front
  std::vector<std::string> settings;  // the values of the settings that vary
  std::vector<double> values;         // one per metric column
  std::vector<int> decimals;
  std::vector<bool> best;             // marked best of its column
};

std::string SweepPage(const std::string& title, const std::vector<std::string>& settingNames,
                      const std::vector<std::string>& metrics, const std::vector<int>& better,
                      const std::vector<SweepPageRow>& rows);

}  // namespace qor_replay

#endif  // QOR_REPLAY_HTML_HPP
