/*
 * Shows a tree or list of items known only by numeric ids in a Qt tree view. The model keeps just
 * the shape (one node per id, plus a map from id to node) and asks the program's callbacks for
 * each cell's text, icon and container flag whenever the view needs them, so nothing is cached.
 * Attach puts the model on a view inside a control and routes header clicks to sorting, selection
 * changes to selected and deselected notices, and expanding and collapsing to opened and closed
 * notices. Collapsing a container drops its child rows, so the program adds them again when it is
 * opened. Columns must be added for rows to show, since the model gives no index for a column that
 * does not exist.
 */
#include "host/ui/DataBrowser.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>

#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>

#include "host/ui/Control.h"

namespace host::ui {
namespace {

// One row: id is the program's item id, parent points up (the root has none), and children own the
// nodes below. Each model index carries its node as its internal pointer.
struct Node {
  uint32_t id = 0;
  Node* parent = nullptr;
  std::vector<std::unique_ptr<Node>> children;
};

// property is what itemData is asked for in each cell of this column; kIconText adds an icon to
// the text; rightAligned affects only the header.
struct Column {
  uint32_t property = 0;
  DataBrowser::ColumnKind kind = DataBrowser::ColumnKind::kText;
  QString title;
  bool rightAligned = false;
};

// The using declarations let DataBrowser's methods call the protected begin and end notifications.
// byId holds every added node except the root, whose id 0 is never put in it.
class BrowserModel : public QAbstractItemModel {
 public:
  using QAbstractItemModel::beginInsertColumns;
  using QAbstractItemModel::beginInsertRows;
  using QAbstractItemModel::beginRemoveColumns;
  using QAbstractItemModel::endInsertColumns;
  using QAbstractItemModel::endInsertRows;
  using QAbstractItemModel::endRemoveColumns;
  DataBrowser::Callbacks callbacks;
  std::vector<Column> columns;
  // data() reads ItemData.icon as an index into this vector; an index out of range shows no icon.
  std::vector<QIcon> icons;
  Node root;
  std::unordered_map<uint32_t, Node*> byId;

  // Finds the row by scanning the siblings, so the cost grows with their count. Null or the root
  // gives the invalid index, which Qt reads as the top level.
  QModelIndex IndexOf(const Node* n, int column = 0) const {
    if (n == nullptr || n == &root) return {};
    const auto& siblings = n->parent->children;
    for (size_t i = 0; i < siblings.size(); ++i) {
      if (siblings[i].get() == n) return createIndex(int(i), column, const_cast<Node*>(n));
    }
    return {};
  }
  // The reverse of IndexOf: an invalid index stands for the root, so top-level rows resolve to the
  // root as their parent.
  Node* NodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : const_cast<Node*>(&root);
  }
  // A fresh default ItemData is passed each time, so the default comes back when no callback is
  // set or the callback leaves it alone.
  ItemData Ask(uint32_t id, uint32_t property) const {
    ItemData data;
    if (callbacks.itemData) callbacks.itemData(id, property, data);
    return data;
  }

  QModelIndex index(int row, int column, const QModelIndex& parent) const override {
    const Node* p = NodeOf(parent);
    if (row < 0 || size_t(row) >= p->children.size() || column < 0 || size_t(column) >= columns.size()) return {};
    return createIndex(row, column, p->children[size_t(row)].get());
  }
  // A top-level row's parent is the root, which IndexOf turns into the invalid index.
  QModelIndex parent(const QModelIndex& child) const override {
    if (!child.isValid()) return {};
    return IndexOf(NodeOf(child)->parent);
  }
  // Only column 0 carries children, as Qt's tree views expect.
  int rowCount(const QModelIndex& parent) const override {
    if (parent.isValid() && parent.column() != 0) return 0;
    return int(NodeOf(parent)->children.size());
  }
  int columnCount(const QModelIndex&) const override { return int(columns.size()); }
  // A node with no children yet still gets an expand arrow when the callback calls it a container,
  // so opening it can prompt the program to fill it.
  bool hasChildren(const QModelIndex& parent) const override {
    if (!parent.isValid()) return !root.children.empty();
    if (parent.column() != 0) return false;
    const Node* n = NodeOf(parent);
    return !n->children.empty() || Ask(n->id, kContainerProperty).isContainer;
  }
  // Each call asks the callback anew, so a change in the program's data shows as soon as the view
  // repaints.
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || size_t(index.column()) >= columns.size()) return {};
    const Column& c = columns[size_t(index.column())];
    if (role == Qt::DisplayRole) return QString::fromStdWString(Ask(NodeOf(index)->id, c.property).text);
    if (role == Qt::DecorationRole && c.kind == DataBrowser::ColumnKind::kIconText) {
      const int icon = Ask(NodeOf(index)->id, c.property).icon;
      if (icon >= 0 && size_t(icon) < icons.size()) return icons[size_t(icon)];
    }
    return {};
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || section < 0 || size_t(section) >= columns.size()) return {};
    if (role == Qt::DisplayRole) return columns[size_t(section)].title;
    if (role == Qt::TextAlignmentRole && columns[size_t(section)].rightAligned)
      return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
  }
  // Items can be selected but not edited or dragged.
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }

  // Sorts every level under n by the same property. The stable sort keeps equal items in their
  // order, and descending swaps the arguments instead of negating the result so that ties still
  // keep that order. With no compare callback, nothing moves.
  void SortChildren(Node* n, uint32_t property, bool ascending) {
    if (callbacks.compare) {
      std::stable_sort(n->children.begin(), n->children.end(), [&](const auto& a, const auto& b) {
        return ascending ? callbacks.compare(a->id, b->id, property) : callbacks.compare(b->id, a->id, property);
      });
    }
    for (auto& c : n->children) SortChildren(c.get(), property, ascending);
  }
  // A header click arrives as a column, which is turned into that column's property.
  void sort(int column, Qt::SortOrder order) override {
    if (column < 0 || size_t(column) >= columns.size()) return;
    SortAll(columns[size_t(column)].property, order == Qt::AscendingOrder);
  }
  // Persistent indexes (selection, current item, expanded rows) are recorded as node and column
  // before the sort and rebuilt from the same nodes afterwards, so they follow their items to the
  // new rows.
  void SortAll(uint32_t property, bool ascending) {
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<std::pair<Node*, int>> nodes;
    for (const QModelIndex& i : before) nodes.emplace_back(NodeOf(i), i.column());
    SortChildren(&root, property, ascending);
    QModelIndexList after;
    for (const auto& [n, col] : nodes) after << IndexOf(n, col);
    changePersistentIndexList(before, after);
    emit layoutChanged();
  }
  // Removes the ids of the whole subtree from the map so they can be added again; the nodes
  // themselves are freed when their parent's children are cleared.
  void Forget(Node* n) {
    for (auto& c : n->children) Forget(c.get());
    byId.erase(n->id);
  }
  // Rows on their way out: their selection goes with them, which is no news.
  bool removing = false;
  // A mouse button is down on the list: a selection cleared now is the user's doing.
  // Shared with the watcher on the view, which may outlive the model.
  std::shared_ptr<bool> pressed = std::make_shared<bool>(false);
  // removing stays true during the removal so that the selection handler ignores the deselection
  // caused by rows going away.
  void RemoveChildren(Node* n) {
    if (n->children.empty()) return;
    removing = true;
    beginRemoveRows(IndexOf(n), 0, int(n->children.size()) - 1);
    for (auto& c : n->children) Forget(c.get());
    n->children.clear();
    endRemoveRows();
    removing = false;
  }
};

// Tells whether a mouse button is down on the widget it watches.
class PressWatcher : public QObject {
 public:
  // Parented on the viewport, so Qt deletes it with the viewport; the flag is shared with the
  // model.
  PressWatcher(std::shared_ptr<bool> pressed, QObject* parent) : QObject(parent), pressed_(std::move(pressed)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) *pressed_ = true;
    // The view may change the selection on the release itself: the press ends after it.
    if (event->type() == QEvent::MouseButtonRelease) {
      // The reset waits for the event loop, so a selection change the view makes while handling
      // this release still sees the button as pressed.
      QTimer::singleShot(0, this, [pressed = pressed_] { *pressed = false; });
    }
    // Returning false lets the view handle every mouse event as usual.
    return false;
  }

 private:
  std::shared_ptr<bool> pressed_;
};

// With its header hidden, the view's first column takes the width the others leave. A
// hidden header gets no resize events, so it can't stretch a column itself: it would keep the
// width it had before it was hidden, and scroll sideways a list whose rows fit.
void StretchFirstColumnUnderHiddenHeader(QTreeView* view) {
  // Example: a viewport of 400 with later columns of 80 and 60 gives column 0 a width of 260; a
  // viewport of 100 would give -40, so the header's minimum section size is used instead.
  QHeaderView* header = view->header();
  if (!header->isHidden() || header->count() == 0) return;
  int others = 0;
  for (int c = 1; c < header->count(); ++c) others += header->sectionSize(c);
  header->resizeSection(0, std::max(header->minimumSectionSize(), view->viewport()->width() - others));
}

// Parented on the viewport and fed its resize events, so the stretch follows every change in the
// view's width; it does nothing while the header is shown.
class HiddenHeaderStretch : public QObject {
 public:
  explicit HiddenHeaderStretch(QTreeView* view) : QObject(view->viewport()), view_(view) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) StretchFirstColumnUnderHiddenHeader(view_);
    return false;
  }

 private:
  QTreeView* view_;
};

}  // namespace

// The model lives as long as the DataBrowser. The QPointer becomes null if the view is deleted
// elsewhere, and ownsView is set only when Attach made the view.
struct DataBrowser::State {
  BrowserModel model;
  QPointer<QTreeView> view;
  bool ownsView = false;
};

DataBrowser::DataBrowser() : d_(std::make_unique<State>()) {}

// The model is detached first so the view stops reading a model that is about to be destroyed; a
// view that belongs to the control is left in place.
DataBrowser::~DataBrowser() {
  if (d_->view) {
    d_->view->setModel(nullptr);
    if (d_->ownsView) delete d_->view.data();
  }
}

// Returns null when the control has no widget. If the widget is not itself a tree view, a new view
// is added to its layout with no margins, and a layout is created when the widget has none.
std::unique_ptr<DataBrowser> DataBrowser::Attach(Control& control) {
  QWidget* w = control.Widget();
  if (w == nullptr) return nullptr;
  std::unique_ptr<DataBrowser> b(new DataBrowser);
  auto* view = qobject_cast<QTreeView*>(w);
  if (view == nullptr) {
    view = new QTreeView(w);
    auto* layout = w->layout() != nullptr ? w->layout() : new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    view->show();
    b->d_->ownsView = true;
  }
  b->d_->view = view;
  // One row at a time is selected as a whole, without in-place editing. Uniform row heights let
  // the view skip measuring each row.
  view->setModel(&b->d_->model);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setUniformRowHeights(true);
  view->header()->setSortIndicatorShown(true);
  view->header()->setSectionsClickable(true);
  BrowserModel* model = &b->d_->model;
  QObject::connect(view->header(), &QHeaderView::sortIndicatorChanged, view,
                   [model](int section, Qt::SortOrder order) { model->sort(section, order); });
  QItemSelectionModel* selection = view->selectionModel();
  view->viewport()->installEventFilter(new PressWatcher(model->pressed, view->viewport()));
  view->viewport()->installEventFilter(new HiddenHeaderStretch(view));
  // Each newly selected row is reported once, through its column 0 index. A deselection is
  // reported only when a mouse press cleared the whole selection and selected nothing new, and not
  // while rows are being removed; then only the first deselected row is named.
  QObject::connect(selection, &QItemSelectionModel::selectionChanged, view,
                   [model, selection](const QItemSelection& selected, const QItemSelection& deselected) {
                     for (const QModelIndex& i : selected.indexes()) {
                       if (i.column() == 0 && model->callbacks.notify)
                         model->callbacks.notify(model->NodeOf(i)->id, kItemSelected);
                     }
                     // A click on empty space clears the selection: that is news too.
                     if (!*model->pressed || model->removing || !selected.isEmpty() || deselected.isEmpty() ||
                         selection->hasSelection())
                       return;
                     for (const QModelIndex& i : deselected.indexes()) {
                       if (i.column() == 0 && model->callbacks.notify) {
                         model->callbacks.notify(model->NodeOf(i)->id, kItemDeselected);
                         return;
                       }
                     }
                   });
  QObject::connect(view, &QTreeView::expanded, view, [model](const QModelIndex& i) {
    if (model->callbacks.notify) model->callbacks.notify(model->NodeOf(i)->id, kContainerOpened);
  });
  // The children are dropped and their ids forgotten before the notice, so the program can add
  // them again on the next open.
  QObject::connect(view, &QTreeView::collapsed, view, [model](const QModelIndex& i) {
    Node* n = model->NodeOf(i);
    const uint32_t id = n->id;
    model->RemoveChildren(n);
    if (model->callbacks.notify) model->callbacks.notify(id, kContainerClosed);
  });
  return b;
}

// Replaces every callback; cells take the new ones the next time they are drawn.
void DataBrowser::SetCallbacks(Callbacks callbacks) { d_->model.callbacks = std::move(callbacks); }

// The column is appended and its 0-based index is returned. A width of 0 or less, or a missing
// view, leaves the width to the view. FitColumns then puts the stretch back on the first column.
int DataBrowser::AddColumn(uint32_t property, ColumnKind kind, const std::wstring& title, int width,
                           bool rightAlignedHeader) {
  BrowserModel& m = d_->model;
  const int at = int(m.columns.size());
  m.beginInsertColumns({}, at, at);
  m.columns.push_back({property, kind, QString::fromStdWString(title), rightAlignedHeader});
  m.endInsertColumns();
  if (d_->view && width > 0) d_->view->setColumnWidth(at, width);
  FitColumns();
  return at;
}

// Rows stay in the model but show no cells until columns are added again.
void DataBrowser::RemoveAllColumns() {
  BrowserModel& m = d_->model;
  if (m.columns.empty()) return;
  m.beginRemoveColumns({}, 0, int(m.columns.size()) - 1);
  m.columns.clear();
  m.endRemoveColumns();
}

int DataBrowser::ColumnCount() const { return int(d_->model.columns.size()); }

// Each column takes the width its content needs. The minimum width becomes that sum plus the frame
// on both sides plus a vertical scroll bar, and it never shrinks: columns of 120 and 60, a frame
// of 1 and a bar of 15 give 197. Unless grows is set, the maximum is pinned to that minimum.
void DataBrowser::FitWidthToItems(bool grows) {
  QTreeView* view = d_->view;
  if (view == nullptr) return;
  int total = 0;
  for (int c = 0; c < ColumnCount(); ++c) {
    const int width = std::max(0, static_cast<QAbstractItemView*>(view)->sizeHintForColumn(c));
    view->setColumnWidth(c, width);
    total += width;
  }
  FitColumns();
  const int bar = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
  view->setMinimumWidth(std::max(view->minimumWidth(), total + 2 * view->frameWidth() + bar));
  if (!grows) view->setMaximumWidth(view->minimumWidth());
  view->updateGeometry();
}

void DataBrowser::SetHeaderVisible(bool visible) {
  if (!d_->view) return;
  d_->view->setHeaderHidden(!visible);
  FitColumns();
}

// A flat browser draws no expand decorations for top-level rows.
void DataBrowser::SetFlat(bool flat) {
  if (QTreeView* view = d_->view.data()) view->setRootIsDecorated(!flat);
}

void DataBrowser::FitColumns() {
  // The first column takes the width the others leave, so rows that fit need no horizontal
  // scrolling.
  QTreeView* view = d_->view.data();
  if (view == nullptr || d_->model.columns.empty()) return;
  QHeaderView* header = view->header();
  header->setStretchLastSection(false);
  // A visible header stretches column 0 itself. A hidden one gets no resize events, so column 0 is
  // made interactive and sized by hand, and stretchLastSection is off so the last column takes no
  // leftover space.
  header->setSectionResizeMode(0, header->isHidden() ? QHeaderView::Interactive : QHeaderView::Stretch);
  StretchFirstColumnUnderHiddenHeader(view);
}

// Container 0 is the top level. Nothing changes when the container is unknown or any id is 0 or
// already present. New items are sorted among themselves and appended after the existing children,
// not merged into their order.
bool DataBrowser::AddItems(uint32_t container, const std::vector<uint32_t>& ids, uint32_t sortProperty) {
  BrowserModel& m = d_->model;
  Node* parent = &m.root;
  if (container != 0) {
    auto it = m.byId.find(container);
    if (it == m.byId.end()) return false;
    parent = it->second;
  }
  for (uint32_t id : ids) {
    if (id == 0 || m.byId.count(id) != 0) return false;
  }
  // An empty list succeeds once the container is known.
  if (ids.empty()) return true;
  std::vector<std::unique_ptr<Node>> fresh;
  for (uint32_t id : ids) {
    auto n = std::make_unique<Node>();
    n->id = id;
    n->parent = parent;
    fresh.push_back(std::move(n));
  }
  if (sortProperty != 0 && m.callbacks.compare) {
    std::stable_sort(fresh.begin(), fresh.end(),
                     [&](const auto& a, const auto& b) { return m.callbacks.compare(a->id, b->id, sortProperty); });
  }
  const int first = int(parent->children.size());
  m.beginInsertRows(m.IndexOf(parent), first, first + int(fresh.size()) - 1);
  for (auto& n : fresh) {
    m.byId[n->id] = n.get();
    parent->children.push_back(std::move(n));
  }
  m.endInsertRows();
  return true;
}

// Removes the top-level rows with everything below them and forgets all their ids.
void DataBrowser::RemoveAllItems() { d_->model.RemoveChildren(&d_->model.root); }

// The layout signals make the view ask for every cell again without any change to the rows.
void DataBrowser::UpdateAll() {
  BrowserModel& m = d_->model;
  emit m.layoutAboutToBeChanged();
  emit m.layoutChanged();
  if (d_->view) d_->view->viewport()->update();
}

// Counts only direct children; an unknown container gives 0.
int DataBrowser::ItemCount(uint32_t container) const {
  const BrowserModel& m = d_->model;
  if (container == 0) return int(m.root.children.size());
  auto it = m.byId.find(container);
  return it == m.byId.end() ? 0 : int(it->second->children.size());
}

// Id 0 clears the selection. The current index moves to the item without changing the selection
// again, so keyboard moves continue from it.
bool DataBrowser::SetSelection(uint32_t id, bool add) {
  if (!d_->view) return false;
  QItemSelectionModel* s = d_->view->selectionModel();
  if (id == 0) {
    s->clearSelection();
    return true;
  }
  auto it = d_->model.byId.find(id);
  if (it == d_->model.byId.end()) return false;
  const QModelIndex i = d_->model.IndexOf(it->second);
  s->select(i, (add ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) | QItemSelectionModel::Rows);
  s->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
  return true;
}

bool DataBrowser::Deselect(uint32_t id) {
  auto it = d_->model.byId.find(id);
  if (!d_->view || it == d_->model.byId.end()) return false;
  d_->view->selectionModel()->select(d_->model.IndexOf(it->second),
                                     QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
  return true;
}

// selectedRows yields the column 0 index of each fully selected row, so each id appears once.
std::vector<uint32_t> DataBrowser::Selection() const {
  std::vector<uint32_t> out;
  if (!d_->view) return out;
  for (const QModelIndex& i : d_->view->selectionModel()->selectedRows()) out.push_back(d_->model.NodeOf(i)->id);
  return out;
}

// Expanding makes the view emit expanded, which sends the opened notice through the handler set up
// in Attach.
bool DataBrowser::Open(uint32_t container) {
  auto it = d_->model.byId.find(container);
  if (!d_->view || it == d_->model.byId.end()) return false;
  d_->view->expand(d_->model.IndexOf(it->second));
  return true;
}

// Collapsing runs the collapsed handler, which drops the container's children before the closed
// notice.
bool DataBrowser::Close(uint32_t container) {
  auto it = d_->model.byId.find(container);
  if (!d_->view || it == d_->model.byId.end()) return false;
  d_->view->collapse(d_->model.IndexOf(it->second));
  return true;
}

bool DataBrowser::IsOpen(uint32_t container) const {
  auto it = d_->model.byId.find(container);
  return d_->view && it != d_->model.byId.end() && d_->view->isExpanded(d_->model.IndexOf(it->second));
}

bool DataBrowser::Sort(uint32_t property, bool ascending) {
  d_->model.SortAll(property, ascending);
  return true;
}

// Returns the number of icons after this one is added.
int DataBrowser::AddIcon(const QIcon& icon) {
  d_->model.icons.push_back(icon);
  return int(d_->model.icons.size());
}

int DataBrowser::AddIconFile(const std::wstring& path) { return AddIcon(QIcon(QString::fromStdWString(path))); }

// The file serves as the fallback only when it exists as a regular file. An empty theme name uses
// the fallback alone, and the icon is null when neither gives one.
int DataBrowser::AddThemeIcon(const std::string& themeName, const std::wstring& path) {
  const QString file = QString::fromStdWString(path);
  const QIcon fallback = !file.isEmpty() && QFileInfo(file).isFile() ? QIcon(file) : QIcon();
  return AddIcon(themeName.empty() ? fallback : QIcon::fromTheme(QString::fromStdString(themeName), fallback));
}

QTreeView* DataBrowser::View() const { return d_->view.data(); }

// Returns 0 for an unknown container or a row out of range; AddItems refuses 0 as an id, so it
// names no item.
uint32_t DataBrowser::IdAt(uint32_t container, int row) const {
  const BrowserModel& m = d_->model;
  const Node* p = &m.root;
  if (container != 0) {
    auto it = m.byId.find(container);
    if (it == m.byId.end()) return 0;
    p = it->second;
  }
  return row >= 0 && size_t(row) < p->children.size() ? p->children[size_t(row)]->id : 0;
}

}  // namespace host::ui
