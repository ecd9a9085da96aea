/*
 * Turns the folder-change signals of a Qt file system watcher into one callback per burst of
 * changes. Each change restarts a single-shot timer, and onChange runs only when that timer fires.
 * The callback, watcher and timer share one State, which the lambdas reach through a raw pointer.
 * Watch removes and adds only the difference, so a folder kept between calls stays watched without
 * being added again.
 */
#include "host/ui/FolderWatcher.h"

#include <QFileSystemWatcher>
#include <QStringList>
#include <QTimer>
#include <utility>

#include "host/ui/Application.h"

namespace host::ui {

struct FolderWatcher::State {
  std::function<void()> onChange;
  QFileSystemWatcher watcher;
  QTimer quiet;
};

FolderWatcher::FolderWatcher(std::function<void()> onChange, int quietMs) : state_(std::make_unique<State>()) {
  EnsureApplication();
  State* s = state_.get();
  s->onChange = std::move(onChange);
  s->quiet.setSingleShot(true);
  // A negative quiet time is treated as zero, so the callback then runs on the next pass of the
  // event loop after a change.
  s->quiet.setInterval(quietMs > 0 ? quietMs : 0);
  // Each change starts the quiet spell again.
  QObject::connect(&s->watcher, &QFileSystemWatcher::directoryChanged, [s](const QString&) { s->quiet.start(); });
  QObject::connect(&s->quiet, &QTimer::timeout, [s] {
    if (s->onChange) s->onChange();
  });
}

FolderWatcher::~FolderWatcher() { state_->quiet.stop(); }

int FolderWatcher::Watch(const std::vector<std::string>& folders) {
  QStringList wanted;
  for (const std::string& folder : folders) {
    const QString path = QString::fromStdString(folder);
    // Duplicates in the input are dropped, so {"/a", "/a"} watches /a once.
    if (!wanted.contains(path)) wanted.append(path);
  }
  QStringList gone;
  for (const QString& path : state_->watcher.directories()) {
    if (!wanted.contains(path)) gone.append(path);
  }
  if (!gone.isEmpty()) state_->watcher.removePaths(gone);
  QStringList added;
  for (const QString& path : wanted) {
    if (!state_->watcher.directories().contains(path)) added.append(path);
  }
  // A folder that does not exist is refused by the watcher and left out.
  if (!added.isEmpty()) state_->watcher.addPaths(added);
  // The count is read from the watcher after adding, so folders it refused are not counted.
  return static_cast<int>(state_->watcher.directories().size());
}

std::vector<std::string> FolderWatcher::Watched() const {
  std::vector<std::string> folders;
  for (const QString& path : state_->watcher.directories()) folders.push_back(path.toStdString());
  return folders;
}

}  // namespace host::ui
