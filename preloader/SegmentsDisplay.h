// The segments display: a row of segments that light one by one as the target loads. The
// artwork's clip "progress" holds one segment "seg1", optionally a background slot "bseg1",
// an end piece "bsege" and a background "ldrbg". The build copies "seg1" and "bseg1" into a
// row of max_segs segments, each one segment width plus the gap right of the one before; the
// clip script shows the first int(prcnt x max_segs) segments and hides the others. When the
// library movie animates its segments, each segment's own timeline plays when it appears, and
// the load script is script text compiled for the movie's version.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/WideString.h"
#include "preloader/PreloaderDisplay.h"

class DoActionTag;

class SegmentsDisplay : public ColorPairDisplay {
 public:
  SegmentsDisplay() { ResetSegments(); }

  // The display sprite is placed at exactly x, y: its origin is the artwork's top-left.
  int32_t GetWidth() const override { return 0; }
  int32_t GetHeight() const override { return 0; }
  // The row keeps the display's width whatever the count and gap: width over the row's span.
  double GetXScale() const override;
  uint16_t BuildDefinitions(SwfFileWriter& writer, BuildContext& build) override;
  void AttachScript(PlaceObject2Tag& placement, const BuildContext& build) override;
  bool ReadTypeXml(const XmlElement& element) override;
  bool WriteTypeXml(XmlWriter& writer) const override;
  // "seg_width", "seg_height", "end_width" (decimal), "animate_segs", "animate_bsegs"
  // ("true"), the colour pair and "var_hgap" (decimal); then the width of the whole row.
  void ReadTypeDescription(const MovieVariableReader& reader) override;
  bool CheckDescription(std::string& why) const override;

  static constexpr int32_t GetMaxSegsMin() { return 1; }
  static constexpr int32_t GetMaxSegsMax() { return 200; }
  // Checked setters: false, nothing changed, for a count outside 1 to 200 or a gap that
  // would put a segment at or left of the one before (gap <= -seg_width) or beyond 5000.
  bool SetMaxSegs(int32_t count);
  bool SetHgap(int32_t gap);

  int32_t GetMaxSegs() const { return maxSegs_; }
  int32_t GetHgap() const { return hgap_; }
  int32_t GetSegWidth() const { return segWidth_; }
  int32_t GetSegHeight() const { return segHeight_; }
  int32_t GetEndWidth() const { return endWidth_; }
  bool AnimatesSegments() const { return animateSegs_; }
  bool AnimatesBackgroundSegments() const { return animateBsegs_; }
  bool IsHgapEditable() const { return hgapEditable_; }
  bool HasBackgroundPanel() const { return ldrbgPresent_; }

  // The row's span in pixels as the description measures it (the display's first width)
  // and as the scale measures it; they differ when the row has an end piece (endWidth > 0).
  static int32_t DescriptionSpan(int32_t segWidth, int32_t endWidth, int32_t count, int32_t gap);
  static int32_t ScaleSpan(int32_t segWidth, int32_t endWidth, int32_t count, int32_t gap);
  // The row of `count` segments with the artwork's margins (base_width - seg_width), unscaled:
  // what the display's width stretches, and what its background panel spans.
  int64_t RowWidth(int32_t count) const;
  // The load script of animated segments, filled with the count.
  WideString AnimatedLoadScript() const;
  // A load script compiled for the SWF version; null, with the reason in `why` (a sentence
  // part that follows the display's name), when the compiler gives no actions for it.
  static std::unique_ptr<DoActionTag> CompileLoadScript(const WideString& text, int32_t version, std::string& why);
  SettingsKind GetSettingsKind() const override { return SettingsKind::kSegments; }

 protected:
  bool AdjustArtwork(DisplayArtwork& artwork, const BuildContext& build) override;

 private:
  void ResetSegments();
  // The count and gap the build uses: a value read from a project that the setters would
  // refuse is brought into range here, so no loop or depth runs past its bounds.
  int32_t UsedSegs() const;
  int32_t UsedGap() const;
  // The clip scripts AttachScript gives the placement; the load script is made for the SWF
  // version.
  void AttachLoadScript(PlaceObject2Tag& placement, int32_t version);
  void AttachFrameScript(PlaceObject2Tag& placement);

  int32_t maxSegs_ = 5;
  int32_t hgap_ = 0;
  int32_t segWidth_ = 0;
  int32_t segHeight_ = 0;
  int32_t endWidth_ = 0;
  bool animateSegs_ = false;
  bool animateBsegs_ = false;
  bool hgapEditable_ = false;
  bool ldrbgPresent_ = false;
};
