// What a build holds of its target at most, against the same build of a small target: of a
// target loaded at run time only its first frame, whatever follows it; of a merged target the
// inflated movie once, however well it was compressed.
//
// The binary replaces the global operator new and delete (AllocationHooks.h).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/WideString.h"
#include "preloader/PreloaderBuilder.h"
#include "preloader/PreloaderData.h"
#include "script/ScriptCompiler.h"
#include "swf/ControlTags.h"
#include "tests/preloader/ProjectTestSupport.h"
#include "tests/preloader/TargetFiles.h"
#include "tests/preloader/allocation/AllocationHooks.h"
#include "tests/support/Scratch.h"

namespace {

using targetfiles::Bytes;

// The most the build of the target at `path` held at once beyond what was held before it.
size_t PeakOfBuild(const projecttest::ScratchDir& dir, const std::string& target, TargetType type) {
  PreloaderData project;
  project.SetTargetUrl(dir.Path(target));
  project.SetTargetType(type);
  PreloaderBuilder builder;
  const size_t before = allocationhooks::bytesHeld.load();
  allocationhooks::ResetPeak();
  EXPECT_TRUE(builder.Build(dir.Path("out.swf"), project, true)) << builder.GetError();
  EXPECT_TRUE(builder.GetWarnings().empty()) << builder.GetWarnings()[0];
  return allocationhooks::peakHeld.load() - before;
}

// A first frame that stops the movie, then `rest`.
Bytes StoppingTarget(const Bytes& rest) {
  movietest::TagList firstFrame;
  firstFrame.push_back(CompileScriptToDoAction(L"stop();", 7));
  firstFrame.push_back(std::make_unique<ShowFrameTag>());
  return targetfiles::Movie(firstFrame, rest);
}

TEST(TargetReadingAllocation, ARunTimeTargetCostsTheBuildItsFirstFrameOnly) {
  projecttest::ScratchDir dir;
  constexpr size_t kRest = size_t{48} << 20;
  {
    // After the first frame a second one of 48 MB, compressed to a few hundred kilobytes.
    Bytes rest = targetfiles::LongTag(kSwfTagDefineBinaryData, Bytes(kRest));
    rest.insert(rest.end(), {0x40, 0x00, 0x00, 0x00});  // ShowFrame, End
    ASSERT_TRUE(testutil::WriteFile(dir.Native("large.swf"), targetfiles::Compressed(StoppingTarget(rest))));
    ASSERT_TRUE(testutil::WriteFile(dir.Native("small.swf"),
                                    targetfiles::Compressed(StoppingTarget(Bytes{0x40, 0x00, 0x00, 0x00}))));
  }
  const size_t small = PeakOfBuild(dir, "small.swf", kTargetExternal7);
  const size_t large = PeakOfBuild(dir, "large.swf", kTargetExternal7);
  EXPECT_LT(large, small + (size_t{1} << 20))
      << "the build of a 48 MB target held " << large << " bytes at most, of a small one " << small;
}

TEST(TargetReadingAllocation, AMergeHoldsAHighlyCompressedTargetOnce) {
  projecttest::ScratchDir dir;
  constexpr size_t kBody = size_t{32} << 20;
  size_t length = 0;
  {
    // One frame of 32 MB of zeros, compressed about 1000 to 1.
    Bytes frame = targetfiles::LongTag(kSwfTagDefineBinaryData, Bytes(kBody));
    frame.insert(frame.end(), {0x40, 0x00, 0x00, 0x00});  // ShowFrame, End
    const Bytes movie = targetfiles::Movie({}, frame, 1);
    length = movie.size();
    const Bytes compressed = targetfiles::Compressed(movie);
    ASSERT_LT(compressed.size() * 500, length);
    ASSERT_TRUE(testutil::WriteFile(dir.Native("large.swf"), compressed));
    ASSERT_TRUE(testutil::WriteFile(dir.Native("small.swf"),
                                    targetfiles::Compressed(targetfiles::Movie({}, Bytes{0x40, 0x00, 0x00, 0x00}, 1))));
  }
  const size_t small = PeakOfBuild(dir, "small.swf", kTargetMerge);
  const size_t large = PeakOfBuild(dir, "large.swf", kTargetMerge);
  EXPECT_LT(large, small + length * 13 / 10)
      << "the merge of a " << length << "-byte movie held " << large << " bytes at most, of a small one " << small;
}

}  // namespace
