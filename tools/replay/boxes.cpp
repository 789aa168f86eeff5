/*
 * Turns one frame's outcome into boxes, and those into text rows. Frame finds each detection's
 * shape through the slot of the used frame and remembers it by identifier; Append calls Frame and
 * formats its boxes. Remembered shapes carry over between calls, so frame order matters.
 */
#include "boxes.hpp"

#include "mot_text.hpp"

namespace qor_replay {

void ReportedBoxes::Frame(const FrameOutcome& o, std::vector<ReportedBox>* out) {
  out->clear();
  const int32_t n = bodies_ ? o.bodyCount : o.faceCount;
  const std::vector<BoxShape>& shapes = bodies_ ? rec_.bodyShape : rec_.faceShape;
  for (int32_t i = 0; i < n; ++i) {
    int32_t detectIndex, id, x, y, size, conf;
    if (bodies_) {
      const BodyResult& b = o.bodies[i];
      detectIndex = b.detectIndex, id = b.trackingId, x = b.x, y = b.y, size = b.size, conf = b.confidence;
    } else {
      const FaceResult& f = o.faces[i];
      detectIndex = f.detectIndex, id = f.trackingId, x = f.x, y = f.y, size = f.size, conf = f.confidence;
    }
    BoxShape shape{0, 0};
    if (detectIndex >= 0 && o.used != kNoFrame) {
      const FrameSlot& s = rec_.frames[o.used];
      const size_t at = (bodies_ ? s.bodyStart : s.faceStart) + static_cast<size_t>(detectIndex);
      // An index past the shapes leaves 0 x 0, which skips the scaling below and gives a square.
      if (at < shapes.size()) shape = shapes[at];
      lastShape_[id] = shape;
    } else {
      const auto it = lastShape_.find(id);
      if (it != lastShape_.end()) shape = it->second;
    }
    int32_t w = size, h = size;
    if (shape.width > 0 && shape.height > 0) {
      // The product is 64-bit so it cannot overflow. Size 100 with shape 50 x 80 gives w = 100 *
      // 50 / 80 = 62, h = 100.
      const int64_t side = shape.width > shape.height ? shape.width : shape.height;
      w = static_cast<int32_t>(static_cast<int64_t>(size) * shape.width / side);
      h = static_cast<int32_t>(static_cast<int64_t>(size) * shape.height / side);
    }
    out->push_back(ReportedBox{id, x - w / 2, y - h / 2, w, h, conf});
  }
}

void MotResultWriter::Append(size_t frame, const FrameOutcome& outcome, std::string* out) {
  boxes_.Frame(outcome, &frame_);
  for (const ReportedBox& b : frame_) {
    tail_.assign(1, ',');
    AppendConf(&tail_, b.confidence);
    tail_ += kNoValueColumns;
    // Widening before doubling keeps large coordinates from overflowing 32 bits.
    AppendMotRow(out, static_cast<int64_t>(frame) + 1, b.id, 2 * static_cast<int64_t>(b.left),
                 2 * static_cast<int64_t>(b.top), b.width, b.height, tail_);
  }
  rows_ += static_cast<int64_t>(frame_.size());
}

}  // namespace qor_replay
