// Raw records: the magic "QORREC01", the record size and a reserved word
// (little-endian int32), then FrameResult records exactly as in memory.
#ifndef QOR_REPLAY_RAW_RECORDS_HPP
#define QOR_REPLAY_RAW_RECORDS_HPP

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "recording.hpp"

namespace qor_replay {

constexpr char kRawMagic[8] = {'Q', 'O', 'R', 'R', 'E', 'C', '0', '1'};
constexpr size_t kRawHeaderBytes = 16;
constexpr int32_t kRawRecordBytes = static_cast<int32_t>(sizeof(FrameResult));

// Throws BadInput "NAME:frame 0: ..." for a short header or another record size.
void CheckRawHeader(const std::string& name, std::string_view header);
// Adds record i, its bytes at p: `left` of them (a whole record or fewer).
// Throws BadInput for a truncated record or a count outside 0 to 35.
void AddRawRecord(const std::string& name, size_t i, const char* p, size_t left, Recording* rec);
// A whole file of raw records.
Recording ParseRaw(const std::string& name, std::string_view content);

// The header; frame's record, zero past its counts.
void AppendRawHeader(std::string* out);
void AppendRawFrame(const Recording& rec, size_t frame, std::string* out);

}  // namespace qor_replay

#endif  // QOR_REPLAY_RAW_RECORDS_HPP
