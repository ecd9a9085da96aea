// Clip scripts that several display types share.
#pragma once

#include <functional>

#include "preloader/ScriptWriter.h"

// vis = int(prcnt * 100 / (100 / maxw)); then for i from 1 to maxw: `shown` writes what
// segment i does when i <= vis, `hidden` what it does otherwise. The script's pool starts
// with "vis", "_parent._parent", "prcnt", "maxw", "i".
void AddSegmentRowScript(ScriptWriter& s, const std::function<void()>& shown, const std::function<void()>& hidden);

// The same with segments that are only shown and hidden: the clip `segment` + i (a text the
// pool holds) is made visible or invisible.
void AddSegmentRowScript(ScriptWriter& s, const wchar_t* segment);

// progress.ldrfg._width = maxw * _parent._parent.prcnt: a bar filled to the share loaded.
void AddBarFillScript(ScriptWriter& s);

// progress.ldrfg._width = 0: the bar starts empty. The pool holds "progress", "ldrfg", "_width".
void AddEmptyBarScript(ScriptWriter& s);

// The clip `segment` + i (texts the pool holds) shown or hidden.
void AddSegmentVisible(ScriptWriter& s, const wchar_t* segment, bool visible);

// i = i + 1, back to the loop's head; the loop's end is bound after it.
void AddNextSegment(ScriptWriter& s, ScriptWriter::Label& loop, ScriptWriter::Label& done);
