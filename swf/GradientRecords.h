// The body shared by the shape and the morph gradients: one byte of spread mode,
// interpolation mode and record count, then the records.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "swf/SwfBitWriter.h"
#include "swf/SwfReader.h"

// Reads the head and its records in place of the old ones; `prepare` readies each new record
// before it reads.
template <typename Record, typename Prepare>
void ReadGradientRecords(SwfReader& reader, uint8_t& spreadMode, uint8_t& interpolationMode,
                         std::vector<std::unique_ptr<Record>>& records, Prepare&& prepare) {
  records.clear();
  const uint8_t head = reader.ReadU8();
  spreadMode = static_cast<uint8_t>(head >> 6);
  interpolationMode = static_cast<uint8_t>((head >> 4) & 0x03);
  const int count = head & 0x0F;
  for (int i = 0; i < count && !reader.HasOverrun(); ++i) {
    auto record = std::make_unique<Record>();
    prepare(*record);
    record->Read(reader);
    records.push_back(std::move(record));
  }
}

// Writes the head and at most `maxRecords` records, the most its count holds.
template <typename Record>
void WriteGradientRecords(SwfBitWriter& writer, uint8_t spreadMode, uint8_t interpolationMode,
                          const std::vector<std::unique_ptr<Record>>& records, size_t maxRecords) {
  const size_t count = std::min(records.size(), maxRecords);
  writer.WriteU8(static_cast<uint8_t>((spreadMode & 0x03) << 6 | (interpolationMode & 0x03) << 4 | count));
  for (size_t i = 0; i < count; ++i) records[i]->Write(writer);
}
