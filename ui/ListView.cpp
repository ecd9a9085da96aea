/*
 * Keeps a list's data itself, as columns_ and rows_ of cells, and shows it through a host
 * DataBrowser that pulls cell text by callback. Browser item ids are a row index plus 1 and
 * property ids a column index plus 1. After rows are inserted or columns rebuilt, each change ends
 * in UpdateAll so the browser asks again. Selection notifications from the browser come back out
 * of the selection signal as the selected row or as null.
 */
#include "ui/ListView.h"

#include "host/ui/Control.h"
#include "host/ui/DataBrowser.h"
#include "platform/WideTextBuffer.h"
#include "ui/MessageFormat.h"

using host::ui::DataBrowser;

ListView::ListView() = default;

ListView::~ListView() {
  // Items are removed from the browser while it still exists, and then the browser goes.
  RemoveAllRows();
  browser_.reset();
}

bool ListView::Create(DialogWindow& window, int number, const UiRect& bounds) {
  // Each step must succeed in turn: base control, pane, registration, then OnAttach.
  if (!DialogControl::Create(window, number, bounds, WideString())) return false;
  if (!MakeControl(window, host::ui::Control::kPane, bounds, WideString())) return false;
  if (!Register(window, number)) return false;
  return OnAttach();
}

bool ListView::OnAttach() {
  if (!Live()) return false;
  browser_ = DataBrowser::Attach(*control_);
  if (!browser_) return false;
  DataBrowser::Callbacks callbacks;
  callbacks.itemData = [this](uint32_t id, uint32_t property, host::ui::ItemData& data) {
    // Property 0 has no cell; ids map back by subtracting 1, so item 1, property 1 reads
    // rows_[0][0].
    const Cell* c = property == 0 ? nullptr : CellAt(int(id) - 1, int(property) - 1);
    if (c == nullptr || !c->hasText) return false;
    data.text = c->text;
    return true;
  };
  // A cell without text sorts as an empty text, so the order is a strict one.
  callbacks.compare = [this](uint32_t a, uint32_t b, uint32_t property) {
    const Cell* ca = CellAt(int(a) - 1, int(property) - 1);
    const Cell* cb = CellAt(int(b) - 1, int(property) - 1);
    const std::wstring empty;
    return (ca != nullptr ? ca->text : empty).compare(cb != nullptr ? cb->text : empty) < 0;
  };
  // A deselection, or a row outside rows_, is told as null. selected_ is a member, so the pointer
  // handed to slots stays valid after Emit; only its row is set, not its text.
  callbacks.notify = [this](uint32_t id, int message) {
    if (message == host::ui::kItemDeselected) {
      selection_.Emit(nullptr);
      return;
    }
    if (message != host::ui::kItemSelected) return;
    const int row = int(id) - 1;
    if (CellAt(row, 0) == nullptr) {
      selection_.Emit(nullptr);
      return;
    }
    selected_ = ListViewItem();
    selected_.row = row;
    selection_.Emit(&selected_);
  };
  browser_->SetCallbacks(std::move(callbacks));
  browser_->SetHeaderVisible(true);
  browser_->SetFlat(true);
  // Columns stored before the browser existed are added now, all left-aligned.
  for (size_t i = 0; i < columns_.size(); ++i) AddBrowserColumn(columns_[i], int(i), false);
  return true;
}

const ListView::Cell* ListView::CellAt(int row, int column) const {
  // Null for any negative or out-of-range row or column, including a column past a short row's
  // end.
  if (row < 0 || size_t(row) >= rows_.size() || column < 0 || size_t(column) >= rows_[size_t(row)].size())
    return nullptr;
  return &rows_[size_t(row)][size_t(column)];
}

void ListView::AddBrowserColumn(const StoredColumn& c, int position, bool rightAligned) {
  if (!browser_) return;
  // The title reaches the browser only when kListColumnHasTitle is set.
  browser_->AddColumn(uint32_t(position + 1), DataBrowser::ColumnKind::kText,
                      (c.flags & kListColumnHasTitle) != 0 ? c.title : WideString(), c.width, rightAligned);
}

namespace {

WideString TitleOf(const ListViewColumn& column) {
  std::wstring format;
  // A literal title wins over a string number; the text is run through FormatMessage with no
  // arguments and kept raw if that fails.
  if (column.title != nullptr) {
    format = column.title;
  } else if (column.titleString != 0) {
    WideTextBuffer text(column.titleString);
    if (text.GetText() != nullptr) format = text.GetText();
  }
  std::wstring out;
  if (!ui::FormatMessage(format, {}, out)) out = format;
  return out;
}

}  // namespace

int ListView::AppendColumn(const ListViewColumn& column, bool keep) {
  StoredColumn c;
  c.flags = column.flags;
  c.flags2 = column.flags2;
  // Without kListColumnHasWidth the width is 100.
  c.width = (column.flags & kListColumnHasWidth) != 0 ? column.width : 100;
  c.title = TitleOf(column);
  AddBrowserColumn(c, int(columns_.size()), false);
  // Without keep the column reaches only the browser: it is not stored, rows are not widened, and
  // the result is the index of the last stored column.
  if (keep) {
    columns_.push_back(c);
    for (auto& row : rows_) row.resize(columns_.size());
    RefreshAllRows();
  }
  return int(columns_.size()) - 1;
}

int ListView::InsertColumn(int position, const ListViewColumn& column) {
  if (position < 0) position = 0;
  // A position at or past the end appends, and the asked position is returned.
  if (size_t(position) >= columns_.size()) {
    AppendColumn(column, true);
    return position;
  }
  StoredColumn c;
  c.flags = column.flags;
  c.flags2 = column.flags2;
  c.width = (column.flags & kListColumnHasWidth) != 0 ? column.width : 100;
  c.title = TitleOf(column);
  columns_.insert(columns_.begin() + position, c);
  for (auto& row : rows_) {
    // Rows shorter than the position get no inserted cell; resize then pads every row to the new
    // column count.
    if (size_t(position) <= row.size()) row.insert(row.begin() + position, Cell());
    row.resize(columns_.size());
  }
  if (browser_) {
    // The browser's columns are rebuilt from the start so their property ids again equal column
    // index plus 1; here kListColumnTitleRight right-aligns a column.
    browser_->RemoveAllColumns();
    for (size_t i = 0; i < columns_.size(); ++i)
      AddBrowserColumn(columns_[i], int(i), (columns_[i].flags2 & kListColumnTitleRight) != 0);
  }
  RefreshAllRows();
  return position;
}

int ListView::InsertRow(const ListViewItem& item) {
  // Returns -1 before anything is stored when there is no browser or it refuses the item; the new
  // id is the new row count, since ids stand for positions.
  if (!browser_ || !browser_->AddItems(0, {uint32_t(rows_.size() + 1)}, 0)) return -1;
  // Every row has at least one cell, even with no columns.
  std::vector<Cell> row(std::max<size_t>(columns_.size(), 1));
  if ((item.flags & kListItemText) != 0) {
    row[0].hasText = true;
    row[0].text = item.text;
  }
  if ((item.flags & kListItemNumber) != 0) row[0].number = item.number;
  // The row goes where asked within 0..count: row 10 of a 3-row list lands at 3.
  const int at = std::clamp(item.row, 0, int(rows_.size()));
  rows_.insert(rows_.begin() + at, std::move(row));
  RefreshAllRows();
  return at;
}

bool ListView::SetCell(const ListViewItem& item) {
  if (CellAt(item.row, item.column) == nullptr) return false;
  Cell& c = rows_[size_t(item.row)][size_t(item.column)];
  // Only the fields named in flags change; setting text marks the cell as having text.
  if ((item.flags & kListItemText) != 0) {
    c.hasText = true;
    c.text = item.text;
  }
  if ((item.flags & kListItemNumber) != 0) c.number = item.number;
  if (browser_) browser_->UpdateAll();
  return true;
}

bool ListView::GetCell(ListViewItem& item) const {
  const Cell* c = CellAt(item.row, item.column);
  if (c == nullptr) return false;
  // A cell never given text reads back as an empty text.
  if ((item.flags & kListItemText) != 0) item.text = c->hasText ? c->text : WideString();
  if ((item.flags & kListItemNumber) != 0) item.number = c->number;
  return true;
}

int ListView::GetSelectedRow() const {
  if (!browser_) return -1;
  const std::vector<uint32_t> s = browser_->Selection();
  // The first selected id is turned back into a row (id 1 is row 0); -1 with no selection or no
  // browser.
  return s.empty() ? -1 : int(s.front()) - 1;
}

bool ListView::SetRowSelected(int row, bool select) {
  if (!browser_) return false;
  if (select)
    browser_->SetSelection(uint32_t(row + 1), true);
  else
    browser_->Deselect(uint32_t(row + 1));
  RefreshAllRows();
  return true;
}

int ListView::RefreshAllRows() {
  if (browser_) browser_->UpdateAll();
  return int(rows_.size());
}

bool ListView::RemoveAllRows() {
  if (browser_) browser_->RemoveAllItems();
  rows_.clear();
  return true;
}

bool ListView::SortByColumn(int column, bool ascending) {
  // The browser sorts through the compare callback on property column+1; false for a bad column or
  // no browser.
  return browser_ && column >= 0 && size_t(column) < columns_.size() && browser_->Sort(uint32_t(column + 1), ascending);
}
