/*
 * Checks the action lists of a compiled movie. CollectMovieActionLists reads an FWS file or
 * inflates a CWS one, skips the header past the frame rectangle, and CollectTags gathers the body
 * of every tag 12, the body of every tag 59 after its first two bytes, and the tags inside tag 39
 * bodies one level deep. CheckActionList then walks one list's records with the decoder, stopping
 * at the End byte or at a record that runs past the list. A second pass checks that every Jump,
 * If, function body, With and Try lands on an action boundary inside the innermost enclosing
 * function body. Problems gather as text in a CheckResult, which Report joins one per line.
 */
#include "tests/support/ActionChecker.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

#include "tests/support/ActionDecoder.h"
#include "tests/support/MovieInflater.h"

namespace actioncheck {
namespace {

// Formats codes and offsets for messages in upper-case hexadecimal, e.g. 26 gives "0x1A".
std::string Hex(size_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%zX", v);
  return buf;
}

// Bounded reads inside one record's payload.
using Payload = actiondecode::Cursor;

// A range of the list from start up to end; the whole list is the block {0, endOffset}.
struct Block {
  size_t start;
  size_t end;  // offset just past the block
};

}  // namespace

std::string CheckResult::Report() const {
  std::string out;
  for (const std::string& p : problems) {
    out += p;
    out += '\n';
  }
  return out;
}

CheckResult CheckActionList(const std::vector<uint8_t>& bytes, const CheckOptions& options) {
  return CheckActionList(bytes.data(), bytes.size(), options);
}

// The End byte (code 0) is never decoded as a record; every other record advances pos by its full
// size, so each recorded offset is an action boundary.
CheckResult CheckActionList(const uint8_t* data, size_t size, const CheckOptions& options) {
  CheckResult r;
  size_t pos = 0;
  bool overrun = false;
  while (pos < size) {
    uint8_t code = data[pos];
    if (code == 0) {
      r.sawEnd = true;
      break;
    }
    actiondecode::Record record;
    const actiondecode::RecordStatus status = actiondecode::ReadRecord(data, size, pos, record);
    // Once a length field or payload overruns, no later offset can be trusted, so decoding stops
    // and the landing pass below is skipped.
    if (status == actiondecode::RecordStatus::kNoRoomForLength) {
      r.problems.push_back("action " + Hex(code) + " at " + Hex(pos) + ": length field runs past the list");
      overrun = true;
      break;
    }
    DecodedAction a;
    a.offset = pos;
    a.code = code;
    a.payloadLength = static_cast<uint16_t>(record.length);
    a.size = record.size;
    if (status == actiondecode::RecordStatus::kPayloadPastEnd) {
      r.problems.push_back("action " + Hex(code) + " at " + Hex(pos) + ": payload of " +
                           std::to_string(a.payloadLength) + " bytes runs past the list");
      overrun = true;
      break;
    }
    r.actions.push_back(a);
    pos += a.size;
  }
  // After an overrun the list counts as ending at its size; otherwise endOffset is the End byte's
  // offset, or the size when there is no End byte.
  r.endOffset = overrun ? size : pos;
  if (r.sawEnd) {
    // pos is the End byte's offset, e.g. size 10 with End at 7 leaves 2 trailing bytes.
    r.trailingBytes = size - pos - 1;
    if (r.trailingBytes != 0 && !options.allowTrailingBytes)
      r.problems.push_back(std::to_string(r.trailingBytes) + " bytes follow the End byte");
  } else if (options.requireEnd && !overrun) {
    r.problems.push_back("the list has no End byte");
  }
  if (overrun) return r;

  // endOffset counts as a boundary, so a block may end just past the last action.
  std::set<size_t> boundaries;
  for (const DecodedAction& a : r.actions) boundaries.insert(a.offset);
  boundaries.insert(r.endOffset);

  std::vector<Block> functions;  // open function bodies, innermost last
  // Only function bodies are pushed, so With and Try targets are checked against the innermost
  // function body or the whole list, not against each other.
  auto enclosing = [&]() -> Block { return functions.empty() ? Block{0, r.endOffset} : functions.back(); };
  // A block end (or branch target) must be an action boundary inside the enclosing block.
  auto checkLanding = [&](const DecodedAction& a, const char* what, long long target) {
    Block b = enclosing();
    // A target equal to b.end is accepted: a block may end exactly where its enclosing block ends.
    if (target < static_cast<long long>(b.start) || target > static_cast<long long>(b.end)) {
      r.problems.push_back("action " + Hex(a.code) + " at " + Hex(a.offset) + ": " + what + " lands at " +
                           std::to_string(target) + ", outside its block [" + std::to_string(b.start) + ", " +
                           std::to_string(b.end) + "]");
      return false;
    }
    if (!boundaries.count(static_cast<size_t>(target))) {
      r.problems.push_back("action " + Hex(a.code) + " at " + Hex(a.offset) + ": " + what + " lands at " +
                           std::to_string(target) + ", inside an action");
      return false;
    }
    return true;
  };
  auto malformed = [&](const DecodedAction& a) {
    r.problems.push_back("action " + Hex(a.code) + " at " + Hex(a.offset) + ": payload does not match its layout");
  };

  for (const DecodedAction& a : r.actions) {
    while (!functions.empty() && a.offset >= functions.back().end) functions.pop_back();
    const size_t after = a.offset + a.size;
    // The payload follows the one-byte code and the two-byte length.
    Payload pl{data + a.offset + 3, a.payloadLength};
    switch (a.code) {
      case 0x99:    // Jump
      case 0x9D: {  // If
        if (a.payloadLength != 2) {
          malformed(a);
          break;
        }
        // The offset is signed and counted from the next action: after 20 and offset -6 give
        // target 14.
        int16_t off = static_cast<int16_t>(pl.U16());
        checkLanding(a, a.code == 0x99 ? "Jump" : "If", static_cast<long long>(after) + off);
        break;
      }
      case 0x9B:    // DefineFunction: name, parameters
      case 0x8E: {  // DefineFunction2: name, parameters with their registers
        const bool registers = a.code == 0x8E;
        pl.String();
        uint16_t n = pl.U16();
        if (registers) {
          pl.U8();   // register count
          pl.U16();  // flags
        }
        for (uint16_t i = 0; i < n && !pl.bad; ++i) {
          if (registers) pl.U8();
          pl.String();
        }
        uint16_t codeSize = pl.U16();
        // The fields must use up exactly the payload; any leftover or missing byte is malformed.
        if (pl.bad || pl.pos != pl.n) {
          malformed(a);
          break;
        }
        // A body is opened only when its end lands validly, so a bad body does not skew later
        // checks.
        if (checkLanding(a, "function body end", static_cast<long long>(after) + codeSize))
          functions.push_back(Block{after, after + codeSize});
        break;
      }
      case 0x94: {  // With
        uint16_t blockSize = pl.U16();
        if (pl.bad) {
          malformed(a);
          break;
        }
        checkLanding(a, "With block end", static_cast<long long>(after) + blockSize);
        break;
      }
      case 0x8F: {  // Try
        uint8_t flags = pl.U8();
        uint16_t trySize = pl.U16();
        uint16_t catchSize = pl.U16();
        uint16_t finallySize = pl.U16();
        // Flag bit 0x04 selects a one-byte field in place of a string.
        if (flags & 0x04)
          pl.U8();
        else
          pl.String();
        if (pl.bad) {
          malformed(a);
          break;
        }
        // The try, catch and finally blocks follow one another: after 30 with sizes 10, 5 and 0
        // gives ends 40, 45 and 45.
        long long t = static_cast<long long>(after) + trySize;
        if (!checkLanding(a, "try block end", t)) break;
        if (!checkLanding(a, "catch block end", t + catchSize)) break;
        checkLanding(a, "finally block end", t + catchSize + finallySize);
        break;
      }
      default: break;
    }
  }
  return r;
}

namespace {

uint16_t Le16(const std::vector<uint8_t>& d, size_t at) { return static_cast<uint16_t>(d[at] | (d[at + 1] << 8)); }

uint32_t Le32(const std::vector<uint8_t>& d, size_t at) {
  return static_cast<uint32_t>(d[at]) | (static_cast<uint32_t>(d[at + 1]) << 8) |
         (static_cast<uint32_t>(d[at + 2]) << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}

void CollectTags(const std::vector<uint8_t>& d, size_t pos, size_t end, const std::string& prefix, int depth,
                 std::vector<MovieActionList>& lists) {
  // Every list is tagged with the version byte of the movie header.
  const int version = d[3];
  while (pos + 2 <= end) {
    const size_t tagStart = pos;
    uint16_t h = Le16(d, pos);
    pos += 2;
    unsigned code = h >> 6;
    // The low six bits are the length; 0x3F means a four-byte length follows, e.g. h 0x033F is tag
    // 12 in long form.
    size_t len = h & 0x3F;
    if (len == 0x3F) {
      if (pos + 4 > end) return;
      len = Le32(d, pos);
      pos += 4;
    }
    // A length past the end is clamped to the end, so a cut tag still yields what it holds.
    size_t bodyEnd = (len > end - pos) ? end : pos + len;
    const std::string where = prefix + "tag " + std::to_string(code) + " at " + Hex(tagStart);
    if (code == 12) {
      lists.push_back(
          {where, version,
           std::vector<uint8_t>(d.begin() + static_cast<long>(pos), d.begin() + static_cast<long>(bodyEnd))});
    } else if (code == 59 && bodyEnd - pos >= 2) {
      lists.push_back(
          {where, version,
           std::vector<uint8_t>(d.begin() + static_cast<long>(pos + 2), d.begin() + static_cast<long>(bodyEnd))});
    } else if (code == 39 && depth == 0 && bodyEnd - pos >= 4) {
      CollectTags(d, pos + 4, bodyEnd, where + " / ", depth + 1, lists);
    } else if (code == 0) {
      return;
    }
    pos = bodyEnd;
  }
}

}  // namespace

bool CollectMovieActionLists(const std::string& path, std::vector<MovieActionList>& lists, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.size() < 8) {
    error = "too short";
    return false;
  }
  std::vector<uint8_t> d;
  if (file[0] == 'F' && file[1] == 'W' && file[2] == 'S') {
    d = file;
  } else if (file[0] == 'C' && file[1] == 'W' && file[2] == 'S') {
    // A stream cut short or longer than declared gives what it holds.
    movieinflate::Inflated inflated = movieinflate::InflateMovie(file);
    if (inflated.status == movieinflate::InflateStatus::kTooLarge) {
      error = "declared length too large";
      return false;
    }
    if (inflated.status == movieinflate::InflateStatus::kDamaged) {
      error = "inflate failed";
      return false;
    }
    d = std::move(inflated.movie);
  } else {
    error = "not an FWS or CWS movie";
    return false;
  }
  // Byte 8 is needed to read the rectangle's bit width.
  if (d.size() < 9) {
    error = "no frame rectangle";
    return false;
  }
  // The top five bits give the field width; the rectangle takes 5 + 4 * nbits bits rounded up to
  // bytes, then four bytes follow. With nbits 15: (5 + 60 + 7) / 8 = 9, so pos = 8 + 9 + 4 = 21.
  size_t nbits = d[8] >> 3;
  size_t pos = 8 + (5 + 4 * nbits + 7) / 8 + 4;
  if (pos > d.size()) {
    error = "truncated header";
    return false;
  }
  CollectTags(d, pos, d.size(), "", 0, lists);
  return true;
}

}  // namespace actioncheck
