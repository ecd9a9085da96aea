#include "publish/InstallerArchive.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Checksum.h"
#include "tests/publish/InstallerScratch.h"

namespace {

using installertest::ListTree;
using installertest::ReadBytes;
using installertest::Scratch;
using installertest::WriteBytes;

std::string Le32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return s;
}

std::string Trailer(uint32_t length, uint32_t kind) { return Le32(length) + Le32(kind); }

std::string WideField(const std::wstring& name) {
  std::string s;
  for (wchar_t c : name) s += Le32(static_cast<uint32_t>(c));
  return s + Le32(static_cast<uint32_t>(name.size()));
}

const std::string kMagic("\xFF\xEE\x51\x58", 4);

// An archive made by hand: the empty first record, the payload and its trailer, the magic.
std::string OneRecordArchive(const std::string& payload, uint32_t kind) {
  return Trailer(0, 0) + payload + Trailer(static_cast<uint32_t>(payload.size()), kind) + kMagic;
}

TEST(InstallerArchiveFields, EncodersWriteTheirBytesAndCounts) {
  struct Case {
    const char* what;
    std::string bytes;
    size_t count;
    std::string expected;
  };
  std::vector<Case> cases;
  {
    std::string out;
    size_t n = WriteArchiveU32(out, 0x12345678);
    cases.push_back({"word", out, n, std::string("\x78\x56\x34\x12", 4)});
  }
  {
    std::string out;
    size_t n = WriteArchiveU8(out, 0xAB);
    cases.push_back({"byte", out, n, "\xAB"});
  }
  {
    std::string out;
    size_t n = WriteArchiveBlob(out, "xyz", 3);
    cases.push_back({"blob", out, n, "xyz" + Le32(3)});
  }
  {
    std::string out;
    size_t n = WriteArchiveBlob(out, nullptr, 0);
    cases.push_back({"empty blob", out, n, Le32(0)});
  }
  {
    std::string out;
    size_t n = WriteArchiveWideString(out, L"a\u00e9\U0001F600");
    cases.push_back({"wide string", out, n, Le32('a') + Le32(0xE9) + Le32(0x1F600) + Le32(3)});
  }
  {
    std::string out;
    size_t n = WriteArchiveRecordHeader(out, 7, 0x100);
    cases.push_back({"trailer", out, n, Le32(0x100) + Le32(7)});
  }
  for (const Case& c : cases) {
    EXPECT_EQ(c.bytes, c.expected) << c.what;
    EXPECT_EQ(c.count, c.expected.size()) << c.what;
  }
}

TEST(InstallerArchiveFields, OnlyPlainFileNamesAreWritten) {
  struct Case {
    std::wstring name;
    bool plain;
  };
  const std::vector<Case> cases = {
      {L"Read Me.rtf", true},
      {std::wstring(255, L'n'), true},
      {std::wstring(256, L'n'), false},  // its count would not fit the byte the format keeps
      // At most 255 bytes in UTF-8, a file name's limit: what is written can be extracted.
      {std::wstring(85, L'\u20AC'), true},                       // 255 bytes
      {std::wstring(128, L'\u00E9'), false},                     // 128 characters, 256 bytes
      {std::wstring(127, L'\u00E9') + L"x", true},               // 255 bytes
      {std::wstring(64, static_cast<wchar_t>(0x1F600)), false},  // 256 bytes
      {L"", false},
      {L".", false},
      {L"..", false},
      {L"...", true},
      {L"../evil", false},
      {L"a/b", false},
      {L"/abs", false},
      {std::wstring(L"a\0b", 3), false},
      {std::wstring(1, static_cast<wchar_t>(0xD800)), false},
      {std::wstring(1, static_cast<wchar_t>(0x110000)), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name.size();
    std::string out;
    EXPECT_EQ(WriteArchiveWideString(out, c.name) != 0, c.plain) << c.name.size();
    if (!c.plain) {
      EXPECT_TRUE(out.empty());
    }
  }
}

TEST(InstallerArchiveFields, LineEndsBecomeCrLf) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\rb\nc\r\nd", "a\r\nb\r\nc\r\nd"},  // 8 bytes become 10
      {"end\r", "end\r\n"},
      {"\n\n", "\r\n\r\n"},
      {"\r\r\n", "\r\n\r\n"},
      {"\n\r", "\r\n\r\n"},
      {"", ""},
      {"plain", "plain"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ConvertLineEndsToCrLf(in), out) << in;
}

class InstallerArchiveTest : public ::testing::Test {
 protected:
  std::string Source(const std::string& name, const std::string& bytes) {
    const std::string path = scratch_ / name;
    WriteBytes(path, bytes);
    return path;
  }
  WideString W(const std::string& path) { return Utf8ToWide(path); }

  Scratch scratch_;
};

TEST_F(InstallerArchiveTest, RecordsHaveTheirPayloadLayoutAndLength) {
  const std::string text = "line one\nline two\r\n";
  const std::string textPath = Source("Read Me.rtf", text);
  const std::string descPath = Source("desc.xml", "<installer />");

  {  // uncompressed content: blob, flag 0, name, trailer
    InstallerContentRecord r;
    r.SetPath(W(textPath));
    r.SetCompressed(false);
    std::string out;
    ASSERT_TRUE(r.Write(out));
    const std::string payload = text + Le32(static_cast<uint32_t>(text.size())) + '\0' + WideField(L"Read Me.rtf");
    EXPECT_EQ(out, payload + Trailer(static_cast<uint32_t>(payload.size()), 2));
    EXPECT_EQ(r.PayloadLength(), payload.size());
  }
  {  // compressed content: payload = (n + 4) + 1 + (4 x count + 4), the compressed blob included
    InstallerContentRecord r;
    r.SetPath(W(textPath));
    std::string out;
    ASSERT_TRUE(r.Write(out));
    size_t n = 0;
    ASSERT_TRUE(CompressToNewBuffer(text.data(), text.size(), n));
    EXPECT_EQ(r.PayloadLength(), (n + 4) + 1 + (4 * 11 + 4));
    EXPECT_EQ(out.size(), r.PayloadLength() + 8u);
    EXPECT_EQ(out[n + 4], '\x01');
  }
  {  // read-me: line ends converted before compression
    InstallerReadMeRecord r;
    r.SetPath(W(textPath));
    std::string out;
    ASSERT_TRUE(r.Write(out));
    uint32_t blobLength = 0;
    std::memcpy(&blobLength, out.data() + out.size() - 8 - 4 - 44 - 1 - 4, 4);
    size_t length = 0;
    auto plain = UncompressToNewBuffer(out.data(), blobLength, length);
    ASSERT_TRUE(plain);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(plain.get()), length), "line one\r\nline two\r\n");
  }
  {  // description and configuration: a blob, n + 4
    InstallerFileRecord d;
    InstallerConfigRecord c;
    d.SetPath(W(descPath));
    c.SetPath(W(descPath));
    std::string out;
    ASSERT_TRUE(d.Write(out));
    ASSERT_TRUE(c.Write(out));
    const std::string blob = "<installer />" + Le32(13);
    EXPECT_EQ(out, blob + Trailer(17, 1) + blob + Trailer(17, 6));
  }
  {  // picture 300 x 200 at 24 bits: blob of 180,000 bytes, payload 16 more
    InstallerPictureRecord p;
    ASSERT_TRUE(p.Picture().Allocate(300, 200, 24));
    std::memset(p.Picture().Pixels(), 0x5A, p.Picture().Size());
    std::string out;
    ASSERT_TRUE(p.Write(out));
    EXPECT_EQ(p.PayloadLength(), 180000u + 16);
    EXPECT_EQ(out.substr(180000, 24), Le32(180000) + Le32(24) + Le32(200) + Le32(300) + Trailer(180016, 7));
  }
  {  // the base record: the trailer alone
    InstallerRecord r;
    std::string out;
    ASSERT_TRUE(r.Write(out));
    EXPECT_EQ(out, Trailer(0, 0));
  }
}

TEST_F(InstallerArchiveTest, RecordsWithoutTheirSourceFailAndWriteNothing) {
  InstallerContentRecord content;
  content.SetPath(W(scratch_ / "missing.txt"));
  InstallerFileRecord file;
  file.SetPath(W(scratch_ / "missing.dat"));
  InstallerPictureRecord empty;
  std::string out;
  EXPECT_FALSE(content.Write(out));
  EXPECT_FALSE(file.Write(out));
  EXPECT_FALSE(empty.Write(out));
  EXPECT_TRUE(out.empty());

  // An archive with a failed record is not put in place; the old file stays.
  const std::string archivePath = Source("old.arc", "old");
  InstallerArchiveWriter writer;
  ASSERT_TRUE(writer.Open(W(archivePath)));
  EXPECT_FALSE(writer.Add(content));
  EXPECT_FALSE(writer.Finish());
  EXPECT_EQ(ReadBytes(archivePath), "old");
}

// A full archive: the description, two content files (one stored plain), the picture, then the
// configuration, read-me and licence last.
class InstallerArchiveRoundTrip : public InstallerArchiveTest {
 protected:
  void SetUp() override {
    desc_ = "<installer steps=\"0\" >\n</installer>\n";
    first_ = std::string(5000, 'q') + "tail";
    second_ = std::string("\0\1\2\3binary", 10);
    InstallerFileRecord d;
    d.SetPath(W(Source("installer.xml", desc_)));
    InstallerContentRecord c1;
    c1.SetPath(W(Source("Read Me.rtf", first_)));
    InstallerContentRecord c2;
    c2.SetPath(W(Source("data1.dat", second_)));
    c2.SetCompressed(false);
    InstallerPictureRecord p;
    ASSERT_TRUE(p.Picture().Allocate(3, 2, 24));
    for (size_t i = 0; i < p.Picture().Size(); ++i) p.Picture().Pixels()[i] = static_cast<uint8_t>(i * 7);
    InstallerConfigRecord cfg;
    cfg.SetPath(W(Source("cfg", std::string("\x66\0\0\0", 4))));
    InstallerReadMeRecord rm;
    rm.SetPath(W(Source("notes.txt", "a\rb\nc\r\nd")));
    InstallerLicenseRecord li;
    li.SetPath(W(Source("terms.txt", "free\n")));

    path_ = scratch_ / "setup.arc";
    InstallerArchiveWriter w;
    ASSERT_TRUE(w.Open(W(path_)));
    for (InstallerRecord* r : std::vector<InstallerRecord*>{&d, &c1, &c2, &p, &cfg, &rm, &li}) ASSERT_TRUE(w.Add(*r));
    ASSERT_TRUE(w.Finish());
    out_ = scratch_ / "out";
    ASSERT_TRUE(archive_.Open(W(path_)));
    archive_.SetExtractFolder(W(out_));
  }

  std::string desc_, first_, second_, path_, out_;
  InstallerArchive archive_;
};

TEST_F(InstallerArchiveRoundTrip, ReadAllExtractsEveryFileAndIndexesTheRecords) {
  ASSERT_TRUE(archive_.ReadAll()) << archive_.Error();
  EXPECT_EQ(ListTree(out_), (std::vector<std::string>{"License.txt", "Read Me.rtf", "ReadMe.txt", "data1.dat",
                                                      "icd0.dat", "installer.dat"}));
  EXPECT_EQ(ReadBytes(out_ + "/installer.dat"), desc_);
  EXPECT_EQ(ReadBytes(out_ + "/Read Me.rtf"), first_);
  EXPECT_EQ(ReadBytes(out_ + "/data1.dat"), second_);
  EXPECT_EQ(ReadBytes(out_ + "/ReadMe.txt"), "a\r\nb\r\nc\r\nd");
  EXPECT_EQ(ReadBytes(out_ + "/License.txt"), "free\r\n");
  EXPECT_EQ(ReadBytes(out_ + "/icd0.dat"), std::string("\x66\0\0\0", 4));

  // Contents in reading order: the last written first.
  ASSERT_EQ(archive_.Contents().size(), 2u);
  const auto* last = dynamic_cast<const InstallerContentRecord*>(archive_.Contents().front().record.get());
  const auto* earlier = dynamic_cast<const InstallerContentRecord*>(archive_.Contents().back().record.get());
  ASSERT_TRUE(last && earlier);
  EXPECT_EQ(last->Name(), L"data1.dat");
  EXPECT_FALSE(last->Compressed());
  EXPECT_EQ(earlier->Name(), L"Read Me.rtf");
  EXPECT_TRUE(earlier->Compressed());
  ASSERT_TRUE(archive_.Description() && archive_.ReadMe() && archive_.License() && archive_.Picture());
  const auto& picture = static_cast<const InstallerPictureRecord&>(*archive_.Picture()->record).Picture();
  ASSERT_EQ(picture.Width(), 3u);
  ASSERT_EQ(picture.Height(), 2u);
  ASSERT_EQ(picture.BitsPerPixel(), 24);
  for (size_t i = 0; i < picture.Size(); ++i) EXPECT_EQ(picture.Pixels()[i], static_cast<uint8_t>(i * 7));
  // The description's offset is where its payload ends: right after the empty first record.
  EXPECT_EQ(archive_.Description()->offset, 8u + desc_.size() + 4);
  EXPECT_EQ(archive_.Position(), 0u);  // the empty first record's trailer was the last thing read
}

TEST_F(InstallerArchiveRoundTrip, ReadTrailingTextsExtractsOnlyTheTextsWrittenLast) {
  ASSERT_TRUE(archive_.ReadTrailingTexts()) << archive_.Error();
  EXPECT_EQ(ListTree(out_), (std::vector<std::string>{"License.txt", "ReadMe.txt", "icd0.dat"}));
  EXPECT_FALSE(archive_.ReadMe());
  EXPECT_FALSE(archive_.Picture());
  EXPECT_TRUE(archive_.Contents().empty());
}

TEST_F(InstallerArchiveRoundTrip, ReadAllButContentsStepsOverTheContentFiles) {
  ASSERT_TRUE(archive_.ReadAllButContents()) << archive_.Error();
  EXPECT_EQ(ListTree(out_), (std::vector<std::string>{"License.txt", "ReadMe.txt", "icd0.dat", "installer.dat"}));
  EXPECT_TRUE(archive_.Contents().empty());
  EXPECT_FALSE(archive_.Description());
  ASSERT_TRUE(archive_.Picture());
  // Having stepped over both content records it landed on the description's trailer (the
  // description was extracted) and went on to the empty first record.
  EXPECT_EQ(archive_.Position(), 0u);
}

// Every name the writer takes, the reader extracts: names of up to 255 bytes.
TEST_F(InstallerArchiveTest, EveryNameWrittenIsExtracted) {
  const std::string e = "\xC3\xA9", euro = "\xE2\x82\xAC";
  auto times = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const std::string names[] = {std::string(255, 'n'), times(euro, 85), times(e, 127) + "x", std::string(244, 'm'),
                               "short.dat"};
  for (const std::string& name : names) {
    ASSERT_LE(name.size(), 255u);
    InstallerContentRecord record;
    record.SetPath(W(Source(name, "bytes of " + name)));
    const std::string archivePath = scratch_ / "names.arc";
    InstallerArchiveWriter writer;
    ASSERT_TRUE(writer.Open(W(archivePath)));
    ASSERT_TRUE(writer.Add(record)) << name.size();
    ASSERT_TRUE(writer.Finish());
    InstallerArchive archive;
    ASSERT_TRUE(archive.Open(W(archivePath)));
    const std::string out = scratch_ / ("out-" + std::to_string(name.size()));
    archive.SetExtractFolder(W(out));
    EXPECT_TRUE(archive.ReadAll()) << name.size() << " bytes: error " << archive.Error();
    EXPECT_EQ(ReadBytes(out + "/" + name), "bytes of " + name) << name.size();
  }
}

TEST_F(InstallerArchiveTest, ReadTrailingTextsStopsAtAContentRecord) {
  InstallerReadMeRecord rm;
  rm.SetPath(W(Source("r.txt", "r")));
  InstallerContentRecord c;
  c.SetPath(W(Source("c.bin", "c")));
  const std::string path = scratch_ / "a.arc";
  InstallerArchiveWriter w;
  ASSERT_TRUE(w.Open(W(path)));
  ASSERT_TRUE(w.Add(rm));
  ASSERT_TRUE(w.Add(c));
  ASSERT_TRUE(w.Finish());

  InstallerArchive a;
  ASSERT_TRUE(a.Open(W(path)));
  a.SetExtractFolder(W(scratch_ / "out"));
  EXPECT_TRUE(a.ReadTrailingTexts());
  EXPECT_TRUE(ListTree(scratch_ / "out").empty());
  // The position is at the content record's first byte, just after the read-me's trailer.
  EXPECT_EQ(a.Position(), ReadBytes(path).size() - 4 - 8 - c.PayloadLength());
}

TEST_F(InstallerArchiveTest, HostileArchivesAreRefusedWithoutWritingOutsideTheFolder) {
  const std::string okName = WideField(L"ok.txt");
  const std::string small = "hello" + Le32(5);
  struct Case {
    const char* what;
    std::string bytes;
    int error;
  };
  const std::vector<Case> cases = {
      {"last byte of the magic off by one", Trailer(0, 0) + std::string("\xFF\xEE\x51\x59", 4), kArchiveNotAnArchive},
      {"empty file", "", kArchiveNotAnArchive},
      {"magic only in the middle", kMagic + "x", kArchiveNotAnArchive},
      {"traversing name", OneRecordArchive(small + '\0' + WideField(L"../escaped.txt"), 2), kArchiveDamaged},
      {"name with a slash", OneRecordArchive(small + '\0' + WideField(L"sub/x"), 2), kArchiveDamaged},
      {"dot-dot name", OneRecordArchive(small + '\0' + WideField(L".."), 2), kArchiveDamaged},
      {"empty name", OneRecordArchive(small + '\0' + WideField(L""), 2), kArchiveDamaged},
      {"name with NUL", OneRecordArchive(small + '\0' + WideField(std::wstring(L"a\0b", 3)), 2), kArchiveDamaged},
      {"name count of 256", OneRecordArchive(small + '\0' + WideField(std::wstring(256, L'n')), 2), kArchiveDamaged},
      {"name count beyond the record", OneRecordArchive(small + '\0' + Le32('a') + Le32(9), 2), kArchiveDamaged},
      {"flag byte 2", OneRecordArchive(small + '\2' + okName, 2), kArchiveDamaged},
      {"blob count beyond the record", OneRecordArchive("hello" + Le32(0xFFFFFFF0) + '\0' + okName, 2),
       kArchiveDamaged},
      {"blob count reaching into the record before", OneRecordArchive("hello" + Le32(6) + '\0' + okName, 2),
       kArchiveDamaged},
      {"record length beyond the file", Trailer(0xFFFFFF00, 1) + kMagic, kArchiveDamaged},
      {"payload longer than its fields", OneRecordArchive("junk" + small, 1), kArchiveDamaged},
      {"trailer cut short", std::string("\0\0\0", 3) + Le32(1) + kMagic, kArchiveDamaged},
      {"compressed flag on plain bytes", OneRecordArchive(small + '\1' + okName, 2), kArchiveDamaged},
      {"picture larger than its blob", OneRecordArchive(small + Le32(24) + Le32(1000) + Le32(1000), 7),
       kArchiveDamaged},
      {"picture of 16 bits", OneRecordArchive(std::string(6, 'p') + Le32(6) + Le32(16) + Le32(1) + Le32(3), 7),
       kArchiveDamaged},
      {"picture too large to exist", OneRecordArchive(small + Le32(32) + Le32(0xFFFFFFFF) + Le32(0xFFFFFFFF), 7),
       kArchiveDamaged},
  };
  for (const Case& c : cases) {
    Scratch root;
    const std::string out = root / "deep";
    InstallerArchive a;
    a.OpenBytes(c.bytes);
    a.SetExtractFolder(W(out));
    EXPECT_FALSE(a.ReadAll()) << c.what;
    EXPECT_EQ(a.Error(), c.error) << c.what;
    EXPECT_TRUE(a.Contents().empty()) << c.what;
    const auto tree = ListTree(root.Path());
    EXPECT_TRUE(tree.empty() || tree == std::vector<std::string>{"deep/"}) << c.what << ": " << tree.size();
  }
}

TEST_F(InstallerArchiveTest, AWellFormedHandMadeArchiveReads) {
  // The same layout as the hostile table's cases, with every field right, so those cases fail
  // for the one fault each holds.
  InstallerArchive a;
  a.OpenBytes(OneRecordArchive("hello" + Le32(5) + '\0' + WideField(L"ok.txt"), 2));
  a.SetExtractFolder(W(scratch_ / "out"));
  ASSERT_TRUE(a.ReadAll()) << a.Error();
  EXPECT_EQ(ReadBytes(scratch_ / "out/ok.txt"), "hello");

  // An archive with no empty first record ends cleanly at the file's start.
  a.OpenBytes("hello" + Le32(5) + Trailer(9, 1) + kMagic);
  EXPECT_TRUE(a.ReadAll()) << a.Error();
  EXPECT_EQ(ReadBytes(scratch_ / "out/installer.dat"), "hello");
}

TEST_F(InstallerArchiveTest, AnExtractedFileThatCannotBeWrittenIsReported) {
  // The extraction folder's place is taken by a file.
  const std::string blocked = Source("blocked", "x");
  InstallerArchive a;
  a.OpenBytes(OneRecordArchive("hello" + Le32(5), 1));
  a.SetExtractFolder(W(blocked));
  EXPECT_FALSE(a.ReadAll());
  EXPECT_EQ(a.Error(), kArchiveExtractFailed);
}

// The zlib stream of `size` zero bytes, made a piece at a time (never holding the zeros whole).
std::string CompressedZeros(uint64_t size) {
  z_stream zs{};
  EXPECT_EQ(deflateInit(&zs, Z_BEST_COMPRESSION), Z_OK);
  const std::vector<unsigned char> zeros(64 << 10);
  std::vector<unsigned char> piece(64 << 10);
  std::string out;
  uint64_t left = size;
  int ret = Z_OK;
  do {
    const size_t take = static_cast<size_t>(std::min<uint64_t>(left, zeros.size()));
    zs.next_in = const_cast<unsigned char*>(zeros.data());
    zs.avail_in = static_cast<uInt>(take);
    left -= take;
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    do {
      zs.next_out = piece.data();
      zs.avail_out = static_cast<uInt>(piece.size());
      ret = deflate(&zs, flush);
      out.append(reinterpret_cast<char*>(piece.data()), piece.size() - zs.avail_out);
    } while (zs.avail_out == 0);
  } while (left > 0 || ret != Z_STREAM_END);
  deflateEnd(&zs);
  return out;
}

// A content record's payload: the blob, the flag, the name.
std::string ContentPayload(const std::string& blob, bool compressed, const std::wstring& name) {
  return blob + Le32(static_cast<uint32_t>(blob.size())) + (compressed ? '\1' : '\0') + WideField(name);
}

// An archive source of `zeros` zero bytes that are never stored, followed by real bytes; it
// keeps the largest single read asked of it and the bytes read in all.
class SparseSource : public ArchiveSource {
 public:
  SparseSource(uint64_t zeros, std::string tail, size_t* largestRead, uint64_t* totalRead)
      : zeros_(zeros), tail_(std::move(tail)), largestRead_(largestRead), totalRead_(totalRead) {}
  uint64_t Size() const override { return zeros_ + tail_.size(); }
  bool ReadAt(uint64_t offset, void* out, size_t count) override {
    if (offset > Size() || count > Size() - offset) return false;
    *largestRead_ = std::max(*largestRead_, count);
    *totalRead_ += count;
    auto* p = static_cast<char*>(out);
    for (size_t i = 0; i < count; ++i) {
      const uint64_t at = offset + i;
      p[i] = at < zeros_ ? '\0' : tail_[static_cast<size_t>(at - zeros_)];
    }
    return true;
  }

 private:
  uint64_t zeros_;
  std::string tail_;
  size_t* largestRead_;
  uint64_t* totalRead_;
};

// Archives that declare or hold more than the reader may extract are refused as too large
// before (stored) or as soon as (compressed) they pass the limit; the source is read a piece at
// a time; nothing is left of a refused file. The limits are set small, so every case shows
// what an archive a thousand times larger would get.
TEST_F(InstallerArchiveTest, ArchivesLargerThanTheLimitsAreRefusedAndReadAPieceAtATime) {
  constexpr uint64_t kFile = 256 << 10;   // limit of one file
  constexpr uint64_t kTotal = 384 << 10;  // limit of the reading in all
  const std::string bomb = CompressedZeros(16 << 20);
  ASSERT_LT(bomb.size(), 20000u);  // a ratio of about a thousand
  const std::string atLimit = CompressedZeros(kFile);
  const std::string pastLimit = CompressedZeros(kFile + 1);
  const std::string stored(kFile, 's');
  const std::string nearLimit = CompressedZeros(kFile - 1000);
  struct Case {
    const char* what;
    uint64_t zeros;      // a stored blob of that many unstored zero bytes comes first
    std::string tail;    // the archive's bytes after it
    int error;           // 0: read
    std::string detail;  // what ErrorDetail() names
  };
  const auto archive = [](const std::string& records) { return Trailer(0, 0) + records + kMagic; };
  const auto record = [](const std::string& payload, uint32_t kind) {
    return payload + Trailer(static_cast<uint32_t>(payload.size()), kind);
  };
  const uint64_t huge = uint64_t{600} << 20;
  const std::vector<Case> cases = {
      {"stored file at the limit", 0, archive(record(ContentPayload(stored, false, L"a.bin"), 2)), 0, ""},
      {"stored file one byte past the limit", 0, archive(record(ContentPayload(stored + "s", false, L"a.bin"), 2)),
       kArchiveTooLarge, "\"a.bin\" is larger"},
      // The count is true: 600 MiB are there to read, and none of them is.
      {"stored file of 600 MiB", huge,
       Le32(static_cast<uint32_t>(huge)) + '\0' + WideField(L"big.bin") +
           Trailer(static_cast<uint32_t>(huge + 4 + 1 + 4 * 7 + 4), 2) + kMagic,
       kArchiveTooLarge, "\"big.bin\" is larger"},
      {"description of 600 MiB", huge,
       Le32(static_cast<uint32_t>(huge)) + Trailer(static_cast<uint32_t>(huge + 4), 1) + kMagic, kArchiveTooLarge,
       "\"installer.dat\" is larger"},
      {"stored count beyond its record", 0, archive(record("abc" + Le32(0x7FFFFFFF) + '\0' + WideField(L"a.bin"), 2)),
       kArchiveDamaged, ""},
      {"compressed file at the limit", 0, archive(record(ContentPayload(atLimit, true, L"a.bin"), 2)), 0, ""},
      {"compressed file one byte past the limit", 0, archive(record(ContentPayload(pastLimit, true, L"a.bin"), 2)),
       kArchiveTooLarge, "\"a.bin\" is larger"},
      {"a bomb: 16 MiB from a few kilobytes", 0, archive(record(ContentPayload(bomb, true, L"bomb.bin"), 2)),
       kArchiveTooLarge, "\"bomb.bin\" is larger"},
      {"compressed stream cut short", 0,
       archive(record(ContentPayload(atLimit.substr(0, atLimit.size() / 2), true, L"cut.bin"), 2)), kArchiveDamaged,
       ""},
      {"two files within the limit passing the total", 0,
       archive(record(ContentPayload(nearLimit, true, L"one.bin"), 2) +
               record(ContentPayload(nearLimit, true, L"two.bin"), 2)),
       kArchiveTooLarge, "the files extracted would pass the limit of 393216 bytes in all, at \"one.bin\""},
      {"picture larger than the limit", 0,
       archive(record(std::string(300 * 300 * 4, 'p') + Le32(300 * 300 * 4) + Le32(32) + Le32(300) + Le32(300), 7)),
       kArchiveTooLarge, "the picture of 360000 bytes is larger"},
  };
  for (const Case& c : cases) {
    Scratch root;
    size_t largestRead = 0;
    uint64_t totalRead = 0;
    InstallerArchive a;
    a.OpenSource(std::make_unique<SparseSource>(c.zeros, c.tail, &largestRead, &totalRead));
    a.SetExtractFolder(W(root / "out"));
    a.SetLimits(kFile, kTotal);
    EXPECT_EQ(a.ReadAll(), c.error == 0) << c.what;
    EXPECT_EQ(a.Error(), c.error) << c.what;
    EXPECT_EQ(a.ErrorDetail().substr(0, c.detail.size()), c.detail) << c.what << ": " << a.ErrorDetail();
    // The blobs are read in pieces no larger than the inflater's, and only as far as needed.
    EXPECT_LE(largestRead, kInflateStreamChunk) << c.what;
    EXPECT_LT(totalRead, uint64_t{2} << 20) << c.what;
    if (c.error == kArchiveTooLarge) {
      // Only files wholly extracted before the refusal are there (the first of two).
      const auto tree = ListTree(root / "out");
      const bool onlyEarlier = tree.empty() || tree == std::vector<std::string>{"two.bin"};
      EXPECT_TRUE(onlyEarlier) << c.what << ": " << tree.size();
    }
  }
}

// Extracting a large compressed file takes no more memory than a small one: it is inflated and
// written a piece at a time.
TEST_F(InstallerArchiveTest, ExtractingALargeFileKeepsMemoryBounded) {
  constexpr uint64_t kSize = uint64_t{96} << 20;
  const std::string bytes = Trailer(0, 0) + [&] {
    const std::string payload = ContentPayload(CompressedZeros(kSize), true, L"zeros.bin");
    return payload + Trailer(static_cast<uint32_t>(payload.size()), 2);
  }() + kMagic;
  rusage before{};
  ASSERT_EQ(::getrusage(RUSAGE_SELF, &before), 0);
  InstallerArchive a;
  a.OpenBytes(bytes);
  a.SetExtractFolder(W(scratch_ / "out"));
  ASSERT_TRUE(a.ReadAll()) << a.Error();
  rusage after{};
  ASSERT_EQ(::getrusage(RUSAGE_SELF, &after), 0);
  EXPECT_EQ(std::filesystem::file_size(scratch_ / "out/zeros.bin"), kSize);
  // The peak resident size grew by far less than the file (ru_maxrss is in kilobytes).
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 << 10) << after.ru_maxrss << " from " << before.ru_maxrss;
}

// The content filter steps over the content files it does not want, without reading them: a
// damaged or oversized one that is not wanted does not stop the reading.
TEST_F(InstallerArchiveTest, ContentFilesNotWantedAreSteppedOver) {
  const std::string payloadWanted = ContentPayload("wanted", false, L"want.bin");
  const std::string payloadBomb = ContentPayload(CompressedZeros(4 << 20), true, L"other.bin");
  const std::string payloadCut = ContentPayload("\x78\x9c\x01", true, L"cut.bin");
  const std::string bytes = Trailer(0, 0) + payloadWanted + Trailer(static_cast<uint32_t>(payloadWanted.size()), 2) +
                            payloadBomb + Trailer(static_cast<uint32_t>(payloadBomb.size()), 2) + payloadCut +
                            Trailer(static_cast<uint32_t>(payloadCut.size()), 2) + kMagic;
  InstallerArchive a;
  a.OpenBytes(bytes);
  a.SetExtractFolder(W(scratch_ / "out"));
  a.SetLimits(1 << 20, 1 << 20);
  a.SetContentFilter([](const std::wstring& name) { return name == L"want.bin"; });
  ASSERT_TRUE(a.ReadAll()) << a.Error() << " " << a.ErrorDetail();
  EXPECT_EQ(ListTree(scratch_ / "out"), std::vector<std::string>{"want.bin"});
  ASSERT_EQ(a.Contents().size(), 1u);
  EXPECT_EQ(static_cast<const InstallerContentRecord&>(*a.Contents().front().record).Name(), L"want.bin");
  EXPECT_EQ(a.Position(), 0u);
}

}  // namespace
