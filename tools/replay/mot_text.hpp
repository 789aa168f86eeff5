// MOTChallenge text: `frame,id,left,top,width,height,conf,...` rows, read as
// detections (faces or bodies) and written from a recording's detections.
#ifndef QOR_REPLAY_MOT_TEXT_HPP
#define QOR_REPLAY_MOT_TEXT_HPP

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "recording.hpp"

namespace qor_replay {

// One row as read: frame,id,left,top,width,height[,conf[,class]], a
// missing conf or class 1.
struct MotRow {
  long frame;
  long id;
  double left, top, width, height, conf;
  int32_t cls;
  size_t line;
};

// What a reader of rows asks for: recordings skip rows below a conf, ground
// truth reads the class column too and names a refused column without its
// text.
struct MotReading {
  double minConf = -1e300;  // rows of a lower conf are left out
  bool withClass = false;   // the class column is read (else it is 1)
  bool quoteFields = true;  // a refused field's text is in the message
};

// Adds the rows of content's lines, the first of them line firstLine: each
// frame a number from 1 to 10000000, each id and class an integer; blank
// lines are passed over, a \r before the newline dropped. Throws BadInput
// ("NAME:LINE: ...").
void ParseMotRows(const std::string& name, std::string_view content, const MotReading& reading,
                  size_t firstLine, std::vector<MotRow>* rows);

// Sorts rows by frame, keeping the file's order within a frame.
void SortMotRows(std::vector<MotRow>* rows);

// Adds frames first..last (numbered from 1) of rows sorted by frame, from
// row *next on; a frame no row names is an empty frame. Throws BadInput for
// a frame of more than 35 rows.
void BuildMotFrames(const std::string& name, const std::vector<MotRow>& rows, size_t* next, long first,
                    long last, const ReadOptions& options, Recording* out);
// Every frame up to the largest number of rows sorted by frame.
Recording BuildMot(const std::string& name, const std::vector<MotRow>& rows, const ReadOptions& options);

// The columns after conf of a row of detections or tracked output: the
// class, visibility and 3D position the tool has no value for.
constexpr const char* kNoValueColumns = ",-1,-1,-1\n";

// The rows of frame `frame` of rec, numbered `number` (from 0) in the file:
// its bodies or its faces, each box of its detection's shape.
void AppendMotFrame(const Recording& rec, size_t frame, size_t number, bool bodies, std::string* out);

// Appends a MOTChallenge row: frame,id,left,top,width,height, then tail (the
// columns after height, each behind its comma, and the newline). The corner
// is given twice over, twiceLeft = 2 * left, as the corner of an odd-sized
// box lies on a half pixel, written "x.5".
void AppendMotRow(std::string* out, int64_t frame, int64_t id, int64_t twiceLeft, int64_t twiceTop,
                  int32_t width, int32_t height, std::string_view tail);

// Appends the conf column of a MOTChallenge row: a confidence on the 0..1
// scale, three decimals.
void AppendConf(std::string* out, int32_t confidence);

}  // namespace qor_replay

#endif  // QOR_REPLAY_MOT_TEXT_HPP
