// The pages of run --html and sweep --html: one self-contained file each,
// the data as JSON in the page and a script of its own that draws it; no
// network access, nothing loaded from elsewhere.
#include "html.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "svg.hpp"

namespace qor_replay {

namespace {

// Text inside a <script> block: "</" would end it.
std::string ScriptSafe(std::string s) {
  // In JSON the pair "</" can only stand inside a string, where "\/" reads back as "/", so the
  // parsed data is unchanged. The search resumes behind the inserted backslash.
  for (size_t at = s.find("</"); at != std::string::npos; at = s.find("</", at + 2)) s.replace(at, 2, "<\\/");
  return s;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed and
    // would fall into the control character branch. They are copied as they are, so the text has
    // to be UTF-8, the charset the page declares.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char buf[8];
      snprintf(buf, sizeof(buf), "\\u%04x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonNumber(double v, int decimals) {
  // JSON has no NaN or infinity. The page scripts test for null and show a dash or an empty cell
  // instead.
  if (std::isnan(v) || std::isinf(v)) return "null";
  char buf[64];
  // Prints two digits more than the figure's own decimals and then drops trailing zeros and a bare
  // point: 0.5 with 4 decimals goes from 0.500000 to 0.5, and 12 with 0 decimals from 12.00 to 12.
  snprintf(buf, sizeof(buf), "%.*f", decimals + 2, v);
  std::string s = buf;
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

// One series of a track: change points [index, value, ...], or, when
// shorter and every value lies in -1..88, one character per frame (a raw
// age jitters every frame: a character beats a change point of eight).
std::string Series(const std::vector<int32_t>& values) {
  // Both forms are built and the shorter wins. The values 25, 25, 26 give the points [0,25,2,26],
  // 11 characters, against the 5 of the quoted string ">>?", so the string is used. The script's
  // expand() reads either form back and has to change together with this function.
  std::string points = "[";
  bool dense = true;
  for (size_t i = 0; i < values.size(); ++i) {
    const int32_t v = values[i];
    // The range follows from printable ASCII: -1 becomes code 36 and 88 becomes 126, the last
    // printable one. A single value outside it sends the whole series to change points; a missing
    // value has a code of its own and does not.
    if (v != QOR_NO_VALUE && (v < -1 || v > 88)) dense = false;
    // Index 0 is written even when its value is missing, so a series that is not empty starts with
    // a point. Later entries appear only where the value differs from the one before.
    if (i > 0 && v == values[i - 1]) continue;
    points += (points.size() > 1 ? "," : "") + std::to_string(i) + "," + (v == QOR_NO_VALUE ? std::string("null") : std::to_string(v));
  }
  points += "]";
  // The 2 stands for the quotes. A tie goes to the change points: four equal values 25 cost 6
  // characters either way and give [0,25]. An empty series returns [] here.
  if (!dense || values.size() + 2 >= points.size()) return points;
  std::string chars = "\"";
  for (int32_t v : values) {
    if (v == QOR_NO_VALUE) {
      chars += '!';
    } else {
      // Codes from 92 up move by one to skip the backslash: 54 becomes 91, 55 becomes 93. With the
      // quote at 34 below the range too, the string needs no escaping. The neighbours 23 and 10 do
      // yield "</", which ScriptSafe rewrites when the page is put together and JSON.parse
      // restores.
      const int code = 37 + v;  // 36 for -1
      chars += static_cast<char>(code >= 92 ? code + 1 : code);
    }
  }
  return chars + "\"";
}

// Shared by both pages. The short class names (k, raw, shown, true, settled, sw, ov, ovk, win,
// front) are set by the scripts below, so a rename has to be made in both places. A closing
// parenthesis followed by a double quote would end the raw literal, here and in the scripts.
const char kPageStyle[] = R"(
body{font-family:sans-serif;font-size:13px;color:#222;margin:12px;background:#fff}
h1{font-size:17px;margin:0 0 6px}
#controls{margin:6px 0}#controls button{margin-right:4px}
table{border-collapse:collapse;margin-top:10px}td,th{border:1px solid #ccc;padding:2px 6px;text-align:right}
th{background:#eee;cursor:pointer}td:first-child,th:first-child{text-align:left}
svg text{font-family:sans-serif;font-size:11px;fill:#222}
.tick{text-anchor:middle;font-size:10px}.label{text-anchor:end;font-size:9px}.axis{stroke:#444;stroke-width:1}
.k{fill-opacity:0.3}.raw{fill:none;stroke:#999;stroke-width:1}.shown{fill:none;stroke:#c0392b;stroke-width:1.6}
.true{fill:none;stroke:#1f4e9c;stroke-width:1.4;stroke-dasharray:5 3}.settled{fill:#59a14f;fill-opacity:0.18}
.sw{fill:#000}.ov{fill:#888}.ovk{fill:#bbb}.win{fill:#c0392b;fill-opacity:0.12;stroke:#c0392b}
tr.front td:first-child{font-weight:bold}
)";

// Draws the lanes of the frames in view, the overview of the whole length,
// and the panels of the picked track, from the data in #data.
const char kTimelineScript[] = R"(
(function () {
  'use strict';
  var D = JSON.parse(document.getElementById('data').textContent);
  var NS = 'http://www.w3.org/2000/svg';
  var W = 1600, LEFT = 110, RIGHT = 20, PLOT = W - LEFT - RIGHT, MAXLANES = 300;
  var view = {first: D.window[0], last: D.window[1]};
  var track = D.track;
  function el(name, attrs, parent) {
    var e = document.createElementNS(NS, name);
    for (var k in attrs) e.setAttribute(k, attrs[k]);
    if (parent) parent.appendChild(e);
    return e;
  }
  function text(parent, x, y, s, cls) {
    var t = el('text', {x: x, y: y}, parent);
    if (cls) t.setAttribute('class', cls);
    t.textContent = s;
    return t;
  }
  function seconds(f) { return D.t0 + f * D.dt; }
  function niceStep(span, count) {
    var raw = span / count, p = Math.pow(10, Math.floor(Math.log10(raw > 0 ? raw : 1)));
    var ms = [1, 2, 5, 10];
    for (var i = 0; i < ms.length; i++) if (ms[i] * p >= raw) return ms[i] * p;
    return 10 * p;
  }
  function ticks(g, first, last, y) {
    el('line', {x1: LEFT, y1: y, x2: LEFT + PLOT, y2: y, 'class': 'axis'}, g);
    var s0 = seconds(first), s1 = seconds(last), step = niceStep(Math.max(s1 - s0, 1e-9), 10);
    for (var k = 0, v = Math.ceil(s0 / step) * step; v <= s1 && k <= 20; k++, v = (Math.ceil(s0 / step) + k) * step) {
      var f = (v - D.t0) / D.dt, x = LEFT + (f - first) * PLOT / (last - first + 1);
      el('line', {x1: x, y1: y, x2: x, y2: y + 4, 'class': 'axis'}, g);
      text(g, x, y + 15, String(+v.toFixed(3)), 'tick');
    }
  }
  // Lanes in view: those with a segment in it, faces first, at most MAXLANES.
  function lanesInView() {
    var out = [];
    for (var pass = 0; pass < 2; pass++) {
      for (var i = 0; i < D.lanes.length && out.length < MAXLANES; i++) {
        var l = D.lanes[i];
        if (l[0] !== pass) continue;
        var s = l[2];
        if (s.length && s[0] <= view.last && s[s.length - 2] >= view.first) out.push(i);
      }
    }
    return out;
  }
  function drawLanes() {
    var svg = document.getElementById('lanes');
    while (svg.firstChild) svg.removeChild(svg.firstChild);
    var shown = lanesInView(), n = shown.length, room = 520;
    var h = n ? Math.min(24, Math.max(room / n, 0.05)) : 12;
    var span = view.last - view.first + 1;
    function X(f) { return LEFT + (f - view.first) * PLOT / span; }
    var y = 4, yOf = {}, bodies = false;
    for (var j = 0; j < n; j++) {
      var l = D.lanes[shown[j]];
      if (l[0] === 1 && !bodies) { bodies = true; if (j > 0) y += 8; }
      yOf[shown[j]] = y;
      var g = el('g', {id: 'lane-' + (l[0] ? 'b' : '') + l[1], 'class': 'lane'}, svg);
      el('title', {}, g).textContent = (l[0] ? 'body ' : 'face ') + l[1];
      if (h >= 8 || j % Math.ceil(10 / h) === 0) text(svg, LEFT - 6, y + Math.min(h, 10) - 1, (l[0] ? 'body ' : '') + l[1], 'label');
      var s = l[2];
      for (var k = 0; k < s.length; k += 3) {
        var a = s[k], b = s[k + 1], c = s[k + 2];
        if (b < view.first || a > view.last) continue;
        var x0 = X(Math.max(a, view.first)), x1 = X(Math.min(b, view.last) + 1);
        var colour = c >> 1, kept = c & 1;
        el('rect', {x: x0.toFixed(1), y: y.toFixed(2), width: Math.max(x1 - x0, 0.5).toFixed(1),
                    height: Math.max(h * 0.8, 1).toFixed(2), fill: colour > 0 ? D.colours[colour - 1] : '#5a6b7d',
                    'class': kept ? 'k' : 'd'}, g);
      }
      y += h;
    }
    var marks = el('g', {id: 'switches'}, svg);
    for (var m = 0; m < D.switches.length; m += 2) {
      var f = D.switches[m], lane = D.switches[m + 1];
      if (f < view.first || f > view.last || !(lane in yOf)) continue;
      el('rect', {x: (X(f) - 1).toFixed(1), y: (yOf[lane] - 2).toFixed(1), width: 2, height: Math.max(h, 1) + 3, 'class': 'sw'}, marks);
    }
    var axisY = Math.max(y, 28) + 6;
    ticks(svg, view.first, view.last, axisY);
    text(svg, LEFT + PLOT / 2, axisY + 30, 'time (s)', 'tick');
    svg.setAttribute('height', axisY + 40);
    document.getElementById('viewinfo').textContent = 'lanes: ' + seconds(view.first).toFixed(1) + ' s to ' +
      seconds(view.last).toFixed(1) + ' s, ' + n + ' identifiers' + (n === MAXLANES ? ' (the first ' + MAXLANES + ')' : '');
    drawOverview();
    fillPicker(shown);
  }
  function drawOverview() {
    var svg = document.getElementById('overview');
    while (svg.firstChild) svg.removeChild(svg.firstChild);
    var o = D.overview, m = o.kept.length, maxK = 1, maxS = 1;
    for (var i = 0; i < m; i++) { maxK = Math.max(maxK, o.kept[i]); maxS = Math.max(maxS, o.switches[i]); }
    text(svg, LEFT - 6, 16, 'switches/min', 'label');
    text(svg, LEFT - 6, 42, 'kept/min', 'label');
    var bw = Math.max(PLOT / Math.max(m, 1) - 0.5, 0.5), half = 22;
    for (var k = 0; k < m; k++) {
      var x = LEFT + PLOT * k / m, hs = half * o.switches[k] / maxS, hk = half * o.kept[k] / maxK;
      if (hs > 0) el('rect', {x: x, y: 2 + half - hs, width: bw, height: hs, 'class': 'ov'}, svg);
      if (hk > 0) el('rect', {x: x, y: 50 - hk, width: bw, height: hk, 'class': 'ovk'}, svg);
    }
    var all = D.frames, X = function (f) { return LEFT + f * PLOT / all; };
    el('rect', {id: 'window', x: X(view.first), y: 0, width: Math.max(X(view.last + 1) - X(view.first), 1), height: 52, 'class': 'win'}, svg);
    ticks(svg, 0, all - 1, 54);
  }
  function fillPicker(shown) {
    var pick = document.getElementById('track');
    while (pick.firstChild) pick.removeChild(pick.firstChild);
    var ids = [];
    for (var j = 0; j < shown.length; j++) {
      var l = D.lanes[shown[j]];
      if (l[0] === 0 && D.tracks[l[1]]) ids.push(l[1]);
    }
    if (track !== null && ids.indexOf(track) < 0 && D.tracks[track]) ids.unshift(track);
    for (var i = 0; i < ids.length; i++) {
      var opt = document.createElement('option');
      opt.value = ids[i];
      opt.textContent = 'face track ' + ids[i] + ' (' + D.tracks[ids[i]].n + ' frames)';
      if (ids[i] === track) opt.selected = true;
      pick.appendChild(opt);
    }
  }
  // A series stored as change points [index, value, ...] over the track's
  // frames, or as a string of one character per frame ('!' none, else the
  // value + 1 as a code from 36 up, 92 skipped).
  function expand(changes, n) {
    var out = new Array(n), v = null, c = 0;
    if (typeof changes === 'string') {
      for (var i = 0; i < n; i++) {
        var code = changes.charCodeAt(i);
        out[i] = code === 33 ? null : (code > 92 ? code - 1 : code) - 37;
      }
      return out;
    }
    for (var i = 0; i < n; i++) {
      while (c < changes.length && changes[c] === i) { v = changes[c + 1]; c += 2; }
      out[i] = v;
    }
    return out;
  }
  function drawPanels() {
    var svg = document.getElementById('panels');
    while (svg.firstChild) svg.removeChild(svg.firstChild);
    var t = track === null ? null : D.tracks[track];
    if (!t) { svg.setAttribute('height', 0); return; }
    var frames = [];
    for (var r = 0; r < t.runs.length; r += 2) for (var f = t.runs[r]; f < t.runs[r] + t.runs[r + 1]; f++) frames.push(f);
    var n = frames.length, first = frames[0], last = frames[n - 1], span = last - first + 1;
    function X(f) { return LEFT + (f - first) * PLOT / span; }
    text(svg, 10, 14, 'face track ' + track + ', ' + seconds(first).toFixed(1) + ' s to ' + seconds(last).toFixed(1) +
         ' s: grey raw estimate, red stabilised, blue dashed true value, green band settled or held', '');
    var names = ['age', 'gender', 'user'], titles = ['age (years)', 'gender', 'user'], top = 30, H = 86;
    for (var k = 0; k < 3; k++) {
      if (!D.panels[k]) continue;
      var raw = expand(t.raw[k], n), shown = expand(t.shown[k], n), status = expand(t.status[k], n), truth = expand(t.truth[k], n);
      var levels = null;
      if (k > 0) {
        var set = {};
        [raw, shown, truth].forEach(function (a) { a.forEach(function (v) { if (v !== null) set[v] = true; }); });
        if (k === 1) { set[0] = true; set[1] = true; }
        levels = Object.keys(set).map(Number).sort(function (a, b) { return a - b; });
      }
      var Y = (function (lv, topY) {
        return function (v) {
          if (!lv) return topY + H - H * v / 75;
          return topY + H - H * (lv.indexOf(v) + 0.5) / lv.length;
        };
      })(levels, top);
      var g = el('g', {id: 'panel-' + names[k], 'class': 'panel'}, svg);
      el('rect', {x: LEFT, y: top, width: PLOT, height: H, fill: '#f7f7f7'}, g);
      for (var i = 0; i < n;) {
        if (status[i] === null || status[i] < 1) { i++; continue; }
        var j = i;
        while (j + 1 < n && status[j + 1] >= 1 && frames[j + 1] === frames[j] + 1) j++;
        el('rect', {x: X(frames[i]), y: top, width: X(frames[j] + 1) - X(frames[i]), height: H, 'class': 'settled'}, g);
        i = j + 1;
      }
      [[raw, 'raw'], [shown, 'shown'], [truth, 'true']].forEach(function (series) {
        var a = series[0], d = '', open = false, lastY = 0, col = -1;
        for (var i = 0; i < n; i++) {
          if (a[i] === null) { open = false; continue; }
          var x = X(frames[i]), y = Y(a[i]), c = Math.floor(x);
          if (open && frames[i] !== frames[i - 1] + 1) open = false;
          if (!open) d += 'M' + x.toFixed(1) + ' ' + y.toFixed(1);
          else if (c !== col || y !== lastY) d += 'L' + x.toFixed(1) + ' ' + lastY.toFixed(1) + 'L' + x.toFixed(1) + ' ' + y.toFixed(1);
          open = true; lastY = y; col = c;
          if (i + 1 === n || a[i + 1] === null || frames[i + 1] !== frames[i] + 1) d += 'L' + X(frames[i] + 1).toFixed(1) + ' ' + y.toFixed(1);
        }
        if (d) el('path', {d: d, 'class': series[1]}, g);
      });
      if (!levels) [0, 25, 50, 75].forEach(function (v) { text(g, LEFT - 6, Y(v) + 3, String(v), 'label'); });
      else {
        var every = levels.length > 8 ? Math.floor(levels.length / 8) + 1 : 1;
        for (var q = 0; q < levels.length; q += every) text(g, LEFT - 6, Y(levels[q]) + 3, k === 2 && levels[q] === -1 ? 'none (-1)' : String(levels[q]), 'label');
      }
      var ty = el('text', {x: 12, y: top + H / 2, transform: 'rotate(-90 12 ' + (top + H / 2) + ')', style: 'text-anchor:middle'}, g);
      ty.textContent = titles[k];
      ticks(g, first, last, top + H);
      top += H + 34;
    }
    svg.setAttribute('height', top);
  }
  function drawTable() {
    var body = document.getElementById('summary-rows');
    D.figures.forEach(function (f) {
      var tr = document.createElement('tr');
      [f[1], f[2] === null ? '-' : String(f[2]), f[3] === null ? '' : String(f[3]), f[0]].forEach(function (v) {
        var td = document.createElement('td');
        td.textContent = v;
        tr.appendChild(td);
      });
      body.appendChild(tr);
    });
  }
  function zoom(factor, centre) {
    var span = view.last - view.first + 1, c = centre === undefined ? (view.first + view.last) / 2 : centre;
    var half = Math.max(Math.min(span * factor, D.frames) / 2, 5);
    var a = Math.round(c - half), b = Math.round(c + half);
    if (a < 0) { b -= a; a = 0; }
    if (b > D.frames - 1) { a -= b - (D.frames - 1); b = D.frames - 1; }
    view.first = Math.max(a, 0); view.last = b;
    drawLanes();
  }
  function pan(share) {
    var span = view.last - view.first + 1, d = Math.round(span * share);
    d = Math.max(-view.first, Math.min(d, D.frames - 1 - view.last));
    view.first += d; view.last += d;
    drawLanes();
  }
  document.getElementById('zoom-in').onclick = function () { zoom(0.5); };
  document.getElementById('zoom-out').onclick = function () { zoom(2); };
  document.getElementById('left').onclick = function () { pan(-0.25); };
  document.getElementById('right').onclick = function () { pan(0.25); };
  document.getElementById('whole').onclick = function () { view.first = 0; view.last = D.frames - 1; drawLanes(); };
  document.getElementById('track').onchange = function (e) { track = Number(e.target.value); drawPanels(); };
  var lanes = document.getElementById('lanes'), drag = null;
  lanes.addEventListener('wheel', function (e) {
    e.preventDefault();
    var r = lanes.getBoundingClientRect(), f = view.first + (e.clientX - r.left - LEFT) / PLOT * (view.last - view.first + 1);
    zoom(e.deltaY < 0 ? 0.8 : 1.25, f);
  });
  lanes.addEventListener('mousedown', function (e) { drag = e.clientX; });
  window.addEventListener('mouseup', function (e) {
    if (drag === null) return;
    var dx = e.clientX - drag;
    drag = null;
    if (Math.abs(dx) > 3) pan(-dx / PLOT);
  });
  document.getElementById('overview').addEventListener('click', function (e) {
    var r = this.getBoundingClientRect(), f = (e.clientX - r.left - LEFT) / PLOT * D.frames;
    var span = view.last - view.first + 1;
    view.first = Math.max(0, Math.round(f - span / 2)); view.last = Math.min(D.frames - 1, view.first + span - 1);
    drawLanes();
  });
  var start = performance.now();
  drawTable();
  drawLanes();
  drawPanels();
  document.body.setAttribute('data-drawn-ms', Math.round(performance.now() - start));
  document.body.setAttribute('data-ready-ms', Math.round(performance.now()));
})();
)";

// Draws the sweep table and sorts it on a header click. Only order, a list of row indexes, is
// rearranged; the data stays as it came. The first click on a column puts the better end first,
// ascending where it has no direction, and a second click on the same column reverses it. Null
// cells stay last both ways, because they are handled before the direction applies, and equal
// cells keep the order of the rows. Setting cells are strings and compare as text, metric cells as
// numbers.
const char kSweepScript[] = R"(
(function () {
  'use strict';
  var D = JSON.parse(document.getElementById('data').textContent);
  var head = document.getElementById('head'), body = document.getElementById('rows');
  var order = D.rows.map(function (r, i) { return i; }), sortBy = -1, descending = false;
  D.columns.forEach(function (c, i) {
    var th = document.createElement('th');
    th.textContent = c[0];
    th.title = c[1] > 0 ? 'higher is better' : c[1] < 0 ? 'lower is better' : '';
    th.onclick = function () {
      descending = sortBy === i ? !descending : c[1] > 0;
      sortBy = i;
      order.sort(function (a, b) {
        var x = D.rows[a].cells[i], y = D.rows[b].cells[i];
        if (x === y) return a - b;
        if (x === null) return 1;
        if (y === null) return -1;
        return (x < y ? -1 : 1) * (descending ? -1 : 1);
      });
      draw();
    };
    head.appendChild(th);
  });
  function draw() {
    while (body.firstChild) body.removeChild(body.firstChild);
    order.forEach(function (r) {
      var row = D.rows[r], tr = document.createElement('tr');
      if (row.front) tr.className = 'front';
      row.cells.forEach(function (v, i) {
        var td = document.createElement('td');
        td.textContent = (i === 0 ? (row.front ? '+ ' : '') : '') + (v === null ? '-' : String(v)) + (row.best[i] ? '*' : '');
        tr.appendChild(td);
      });
      body.appendChild(tr);
    });
  }
  draw();
})();
)";

// The title is escaped here, but bodyHtml goes in as it is, so callers escape whatever they put
// into it.
std::string Page(const std::string& title, const std::string& bodyHtml, const std::string& data, const char* script) {
  std::string out = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>" + EscapeMarkup(title) +
                    "</title>\n<style>" + kPageStyle + "</style></head>\n<body>\n" + bodyHtml;
  // The data block and the body's elements have to come before the script, which runs as soon as
  // it is parsed and looks them up by id at once. The type application/json keeps the browser from
  // running the data.
  out += "<script id=\"data\" type=\"application/json\">" + ScriptSafe(data) + "</script>\n";
  // The script is inserted without ScriptSafe, so its source must not contain a closing script
  // tag, not even inside a string or comment.
  out += "<script>" + std::string(script) + "</script>\n</body></html>\n";
  return out;
}

}  // namespace

// The page's data, one JSON object: the frames and their times, the
// window, the track of the panels, the colours, lanes, switches and
// overview, every face track's series, the summary figures.
std::string Timeline::PageData(const Figures* figures) const {
  // The keys written below are read by name in kTimelineScript, and the arrays by position, so a
  // change of order here needs the same change there.
  const Window w = PickWindow();
  std::string d = "{";
  // An empty recording is given as one frame, since the script divides by this number when it
  // places the overview's window.
  d += "\"frames\":" + std::to_string(std::max<int64_t>(frames_, 1));
  // Seconds as a line through the first and last frame's times.
  const double t0 = Seconds(0), t1 = Seconds(std::max<int64_t>(frames_ - 1, 0));
  // The script computes a time as t0 + f * dt, so dt is the mean frame interval: 301 frames over
  // 10 s give 10/300. It gets 9 decimals because its rounding error is multiplied by the frame
  // number; at 3 decimals, frame 100000 could be off by up to half a second. With fewer than two
  // frames there is no interval to measure, and 1/30 keeps the tick marks from dividing by zero.
  d += ",\"t0\":" + JsonNumber(t0, 3) + ",\"dt\":" + JsonNumber(frames_ > 1 ? (t1 - t0) / static_cast<double>(frames_ - 1) : 1.0 / 30, 9);
  // Both ends are inclusive: the script takes last - first + 1 as the span.
  d += ",\"window\":[" + std::to_string(w.first) + "," + std::to_string(w.last) + "]";
  // Null when there is no track to show; the script then sets the panels' height to 0.
  const Lane* track = PanelTrack(w);
  d += ",\"track\":" + (track != nullptr ? std::to_string(track->id) : std::string("null"));
  // One switch each for age, gender and user, in the order of the script's panel index k. Only a
  // flag of exactly 1 turns its panel on.
  d += ",\"panels\":[" + std::to_string(options_.flags.age == 1 ? 1 : 0) + "," + std::to_string(options_.flags.gender == 1 ? 1 : 0) +
       "," + std::to_string(options_.flags.recognition == 1 ? 1 : 0) + "]";
  AppendPageLanes(&d);
  d += ",\"tracks\":{";
  bool firstTrack = true;
  for (const Lane& l : lanes_) {
    // Skipping lanes without samples is a precondition of AppendPageTrack, which reads samples[0].
    // The picker offers only identifiers found in this object, so body lanes and empty ones do not
    // appear there.
    if (l.body || l.samples.empty()) continue;
    if (!firstTrack) d += ",";
    firstTrack = false;
    AppendPageTrack(l, &d);
  }
  d += "},\"figures\":[";
  // Without figures the list stays empty and the page's table has a header only.
  if (figures != nullptr) {
    for (size_t i = 0; i < figures->metrics.size(); ++i) {
      const Metric& m = figures->metrics[i];
      // Order: key, label, value, raw input. The table shows them as label, value, raw, key. A NaN
      // value turns into a dash there, a NaN raw input into an empty cell.
      d += std::string(i ? "," : "") + "[" + JsonString(m.key) + "," + JsonString(m.label) + "," +
           JsonNumber(m.value, m.decimals) + "," + JsonNumber(m.raw, m.decimals) + "]";
    }
  }
  d += "]}";
  return d;
}

// Colours, one per real person of the whole recording; the lanes, the
// switches and the overview.
void Timeline::AppendPageLanes(std::string* data) const {
  std::string& d = *data;
  // Numbers people from 1 in the order their segments are met; 0 is left for segments without a
  // known person, which the script paints in one fixed grey. The numbering covers all lanes, not
  // just the window, so a person keeps the colour while the view is moved.
  std::map<int32_t, size_t> colour;
  for (const Lane& l : lanes_) {
    for (const Segment& s : l.segments) {
      // colour.size() + 1 is worked out before the insertion, and emplace leaves an existing entry
      // alone. People met as 7, 3, 7 get 7 -> 1 and 3 -> 2.
      if (s.truth != kNoTruth) colour.emplace(s.truth, colour.size() + 1);
    }
  }
  d += ",\"colours\":[";
  const std::vector<std::string> palette = PersonColours(colour.size());
  // Entry i belongs to colour number i + 1; the script looks up colours[colour - 1].
  for (size_t i = 0; i < palette.size(); ++i) d += (i ? "," : "") + JsonString(palette[i]);
  d += "]";
  // Lanes: [body, id, [first, last, colour << 1 | kept, ...]].
  d += ",\"lanes\":[";
  // Each lane is written, even one without segments, because the switches below refer to lanes by
  // their position in this list. Leaving one out would move the marks to other lanes.
  for (size_t i = 0; i < lanes_.size(); ++i) {
    const Lane& l = lanes_[i];
    d += std::string(i ? "," : "") + "[" + (l.body ? "1," : "0,") + std::to_string(l.id) + ",[";
    for (size_t k = 0; k < l.segments.size(); ++k) {
      // The script decides whether a lane is in view from the start of its first segment and the
      // end of its last, so the segments have to be in time order. The end frame is inclusive.
      const Segment& s = l.segments[k];
      // at() finds the person, as the loop above entered each one from these same segments.
      const size_t c = s.truth == kNoTruth ? 0 : colour.at(s.truth);
      // Colour and kept flag share one number: colour 2 on a segment without detection gives 2 * 2
      // + 1 = 5, which the script splits into 5 >> 1 = 2 and 5 & 1 = 1.
      d += (k ? "," : "") + std::to_string(s.first) + "," + std::to_string(s.last) + "," +
           std::to_string(c * 2 + (s.detected ? 0 : 1));
    }
    d += "]]";
  }
  d += "],\"switches\":[";
  for (size_t i = 0; i < switches_.size(); ++i) {
    // Flat pairs of frame and lane index, which the script walks in steps of two.
    d += (i ? "," : "") + std::to_string(switches_[i].frame) + "," + std::to_string(switches_[i].lane);
  }
  // The script takes the number of bars from kept and reads switches at the same indexes, so both
  // lists need the same length.
  d += "],\"overview\":{\"kept\":[";
  for (size_t i = 0; i < keptPerMinute_.size(); ++i) d += (i ? "," : "") + std::to_string(keptPerMinute_[i]);
  d += "],\"switches\":[";
  for (size_t i = 0; i < switchesPerMinute_.size(); ++i) d += (i ? "," : "") + std::to_string(switchesPerMinute_[i]);
  d += "]}";
}

// A face track: its frames as runs [start, length], each series as change
// points [index, value] over those frames (null: no value).
void Timeline::AppendPageTrack(const Lane& l, std::string* data) const {
  std::string& d = *data;
  d += "\"" + std::to_string(l.id) + "\":{\"n\":" + std::to_string(l.samples.size()) + ",\"runs\":[";
  // Needs at least one sample, which the caller has checked, and samples in ascending frame order.
  // Frames 4, 5, 6, 9, 10 come out as [4,3,9,2].
  int64_t runStart = l.samples[0].frame, runLength = 0;
  bool firstRun = true;
  // Runs one step past the last sample so that the final run is written too. The size test stands
  // first in both conditions and keeps that extra step from reading beyond the end.
  for (size_t i = 0; i <= l.samples.size(); ++i) {
    if (i < l.samples.size() && l.samples[i].frame == runStart + runLength) {
      ++runLength;
      continue;
    }
    d += (firstRun ? "" : ",") + std::to_string(runStart) + "," + std::to_string(runLength);
    firstRun = false;
    if (i < l.samples.size()) {
      runStart = l.samples[i].frame;
      runLength = 1;
    }
  }
  d += "]";
  // These are the property names the script reads from a track. The position in this array selects
  // the source in the chain of conditions below.
  const char* names[4] = {"raw", "shown", "status", "truth"};
  for (int series = 0; series < 4; ++series) {
    d += std::string(",\"") + names[series] + "\":[";
    for (int k = 0; k < kValues; ++k) {
      // One entry per sample, not per frame of the recording: frames in which the track is absent
      // take no space, and the script puts the values back in place with the help of the runs.
      std::vector<int32_t> values(l.samples.size());
      for (size_t i = 0; i < l.samples.size(); ++i) {
        const Sample& s = l.samples[i];
        // Raw, shown and status values are stored in the sample; the true one is looked up from
        // the person the sample belongs to. The series for value k lands at position k, where the
        // script pairs it with panel k.
        values[i] = series == 0 ? s.raw[k] : series == 1 ? s.shown[k] : series == 2 ? s.status[k] : TrueValue(s.truth, k);
      }
      d += std::string(k ? "," : "") + Series(values);
    }
    d += "]";
  }
  d += "}";
}

// Writes only the skeleton; lanes, overview, panels and table rows are drawn by the script when
// the page opens. The script finds the elements by the ids given here and attaches its handlers
// without checking for null, so a missing id would stop it.
std::string Timeline::RenderHtml(const Figures* figures) const {
  std::string body = "<h1>" + EscapeMarkup(title_) + "</h1>\n";
  body += "<div id=\"controls\"><button id=\"zoom-in\">zoom in</button><button id=\"zoom-out\">zoom out</button>"
          "<button id=\"left\">&larr;</button><button id=\"right\">&rarr;</button><button id=\"whole\">whole length</button>"
          " <select id=\"track\"></select> <span id=\"viewinfo\"></span></div>\n";
  body += "<div>whole length: switches and kept objects per minute, the lanes' window in red (click to move it)</div>\n";
  // The width matches W in the script. There is no viewBox, so one drawing unit is one pixel,
  // which the script relies on when it turns a click or wheel position into a frame. This height
  // stays fixed, whereas the script resets those of the lanes and the panels.
  body += "<svg id=\"overview\" xmlns=\"http://www.w3.org/2000/svg\" width=\"1600\" height=\"74\"></svg>\n";
  body += "<div>one lane per tracking identifier, coloured by the real person (pale: kept while undetected; black mark: "
          "identity switch); wheel or buttons to zoom, drag to pan</div>\n";
  body += "<svg id=\"lanes\" xmlns=\"http://www.w3.org/2000/svg\" width=\"1600\" height=\"560\"></svg>\n";
  body += "<svg id=\"panels\" xmlns=\"http://www.w3.org/2000/svg\" width=\"1600\" height=\"0\"></svg>\n";
  // The header cells follow the order in which drawTable fills a row.
  body += "<table id=\"summary\"><thead><tr><th>figure</th><th>value</th><th>raw input</th><th>key</th></tr></thead>"
          "<tbody id=\"summary-rows\"></tbody></table>\n";
  // The title is passed on unescaped because Page escapes it itself; escaping it here as well
  // would show the entities in the browser's title.
  return Page(title_, body, PageData(figures), kTimelineScript);
}

// Columns are the settings first, then the metrics, and each row follows the same order. The
// vectors run in parallel without size checks: better needs an entry for each metric, and a row's
// decimals one for each of its values.
std::string SweepPage(const std::string& title, const std::vector<std::string>& settingNames,
                      const std::vector<std::string>& metrics, const std::vector<int>& better,
                      const std::vector<SweepPageRow>& rows) {
  std::string d = "{\"columns\":[";
  // Counts columns across both loops, so the comma is right even when there are no settings at
  // all.
  size_t c = 0;
  // Direction 0: the header gets no hint on what is better, and a first click sorts upwards.
  for (const std::string& s : settingNames) d += std::string(c++ ? "," : "") + "[" + JsonString(s) + ",0]";
  for (size_t m = 0; m < metrics.size(); ++m) {
    d += std::string(c++ ? "," : "") + "[" + JsonString(metrics[m]) + "," + std::to_string(better[m]) + "]";
  }
  d += "],\"rows\":[";
  for (size_t r = 0; r < rows.size(); ++r) {
    const SweepPageRow& row = rows[r];
    d += std::string(r ? "," : "") + "{\"front\":" + (row.front ? "true" : "false") + ",\"cells\":[";
    size_t k = 0;
    // Settings go out as strings, exactly as given, and metrics as numbers, with null for a value
    // that is NaN.
    for (const std::string& v : row.settings) d += std::string(k++ ? "," : "") + JsonString(v);
    for (size_t m = 0; m < row.values.size(); ++m) d += std::string(k++ ? "," : "") + JsonNumber(row.values[m], row.decimals[m]);
    d += "],\"best\":[";
    // One flag for each cell, so the script can use a single index for cells and best; setting
    // cells get 0. Two settings and best marks 1, 0, 1 give [0,0,1,0,1]. The comparison has to
    // come before the subtraction, which would wrap around for the setting columns.
    for (size_t i = 0; i < row.settings.size() + row.best.size(); ++i) {
      d += std::string(i ? "," : "") + (i >= row.settings.size() && row.best[i - row.settings.size()] ? "1" : "0");
    }
    d += "]}";
  }
  d += "]}";
  // This legend explains the marks that kSweepScript adds: the star from best, the plus sign in
  // the first cell from front. Both are taken from the rows as passed in; nothing is ranked here.
  std::string body = "<h1>" + EscapeMarkup(title) + "</h1>\n<div>click a column to sort by it; * best of a column that has "
                     "a direction; + on the front: no other row at least as good in every starred column (the cost "
                     "left out) and better in one</div>\n<table id=\"sweep\"><thead><tr id=\"head\"></tr></thead>"
                     "<tbody id=\"rows\"></tbody></table>\n";
  return Page(title, body, d, kSweepScript);
}

}  // namespace qor_replay
