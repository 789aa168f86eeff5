// Writing JSON Lines in canonical form: keys in record order, property keys
// that hold QOR_NO_VALUE left out, t first, then w, h and truth last.
#include <string>
#include <vector>

#include "input_text.hpp"
#include "record_keys.hpp"
#include "recording.hpp"

namespace qor_replay {

namespace {

// The key goes out unescaped, so it must contain no quotes, backslashes or control characters.
void AppendKey(std::string* out, const char* key) {
  out->push_back('"');
  out->append(key);
  out->append("\":");
}

// ,"w":W,"h":H of a detection that has a shape.
void AppendShape(const std::vector<BoxShape>& shapes, size_t at, std::string* out) {
  // The pool may end before this detection or hold {0, 0} for it; both mean no shape. The leading
  // comma below is right because required keys always come first.
  if (at >= shapes.size() || shapes[at].width <= 0 || shapes[at].height <= 0) return;
  out->append(",\"w\":");
  AppendInt(out, shapes[at].width);
  out->append(",\"h\":");
  AppendInt(out, shapes[at].height);
}

void AppendTruth(int32_t truth, std::string* out) {
  // The reader gives a detection without the key this same value, so leaving it out loses nothing.
  if (truth == kNoTruth) return;
  out->append(",\"truth\":");
  AppendInt(out, truth);
}

// "bodies":[...] of a frame with bodies.
void AppendBodies(const Recording& rec, const FrameSlot& s, std::string* out) {
  out->append("\"bodies\":[");
  for (int32_t i = 0; i < s.bodyCount; ++i) {
    const size_t at = s.bodyStart + static_cast<size_t>(i);
    const FrameDetection& b = rec.bodies[at];
    if (i > 0) out->push_back(',');
    // All four are written whatever they hold, since the reader requires them.
    for (int k = 0; k < 4; ++k) {
      out->append(k == 0 ? "{\"" : ",\"");
      out->append(kBodyKeys[k]);
      out->append("\":");
      AppendInt(out, b.*kBodyMembers[k]);
    }
    AppendShape(rec.bodyShape, at, out);
    AppendTruth(rec.bodyTruth[at], out);
    out->push_back('}');
  }
  out->push_back(']');
}

// ,"expressionScore":[...] unless every score is "no value".
void AppendExpressionScore(const FrameFace& f, std::string* out) {
  bool any = false;
  // One real score is enough to write the whole list. The others then appear as the number
  // QOR_NO_VALUE, because the reader accepts only a list of exactly QOR_EXPRESSIONS values.
  for (int32_t e : f.expressionScore) any = any || e != QOR_NO_VALUE;
  if (!any) return;
  out->append(",\"expressionScore\":[");
  for (int e = 0; e < QOR_EXPRESSIONS; ++e) {
    if (e > 0) out->push_back(',');
    AppendInt(out, f.expressionScore[e]);
  }
  out->push_back(']');
}

// "faces":[...] of a frame with faces.
void AppendFaces(const Recording& rec, const FrameSlot& s, std::string* out) {
  out->append("\"faces\":[");
  for (int32_t i = 0; i < s.faceCount; ++i) {
    // Frames share one pool per kind: with faceStart 10, the frame's third face is at index 12.
    const size_t at = s.faceStart + static_cast<size_t>(i);
    const FrameFace& f = rec.faces[at];
    if (i > 0) out->push_back(',');
    out->push_back('{');
    for (int k = 0; k < kFaceKeyCount; ++k) {
      // The entry without a member pointer stands for the score list, which brings its own comma
      // and so can't be first in the table.
      if (kFaceKeys[k].member == nullptr) {
        AppendExpressionScore(f, out);
        continue;
      }
      const int32_t v = f.*kFaceKeys[k].member;
      // Required keys are written even when they hold QOR_NO_VALUE, as end_object refuses a face
      // without them.
      if (k >= kRequiredKeys && v == QOR_NO_VALUE) continue;
      // Key 0 is required and so never skipped, which makes a comma right before every later key.
      if (k > 0) out->push_back(',');
      AppendKey(out, kFaceKeys[k].name);
      AppendInt(out, v);
    }
    AppendShape(rec.faceShape, at, out);
    AppendTruth(rec.faceTruth[at], out);
    out->push_back('}');
  }
  out->push_back(']');
}

}  // namespace

// A frame without time and detections comes out as {} and a newline, which the reader takes back
// as an empty frame.
void AppendJsonFrame(const Recording& rec, size_t frame, std::string* out) {
  const FrameSlot& s = rec.frames[frame];
  out->push_back('{');
  bool first = true;
  // Any of the three parts can be the first one present, so the comma depends on what was written
  // before.
  auto sep = [&]() {
    if (!first) out->push_back(',');
    first = false;
  };
  if (s.t != kNoTime) {
    sep();
    AppendKey(out, "t");
    AppendInt(out, s.t);
  }
  if (s.bodyCount > 0) {
    sep();
    AppendBodies(rec, s, out);
  }
  if (s.faceCount > 0) {
    sep();
    AppendFaces(rec, s, out);
  }
  out->append("}\n");
}

}  // namespace qor_replay
