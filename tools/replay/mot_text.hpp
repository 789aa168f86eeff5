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

// One row as read.
struct MotRow {
  long frame;
  long id;
  double left, top, width, height, conf;
  size_t line;
};

// Adds the rows of content's lines, the first of them line firstLine; rows
// below options.motMinConf are left out. Throws BadInput.
void ParseMotRows(const std::string& name, std::string_view content, const ReadOptions& options,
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
