// File choosers: the type popup entries and where they go, which items each chooser lists,
// the reply of a chooser, relocation folders, and a real chooser driven by keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "UiTestSupport.h"
#include "host/ui/FileChooser.h"
#include "platform/WideString.h"
#include "tests/support/Scratch.h"
#include "ui/FileDialog.h"

using namespace ui;

namespace {

std::vector<std::wstring> Labels(const FileTypeFilterList& list) {
  std::vector<std::wstring> out;
  for (size_t i = 0; i < list.Count(); ++i) out.push_back(list.At(int(i))->label);
  return out;
}

TEST(FileTypeFilterList, InsertsAtTheIndexItIsGiven) {
  struct Case {
    int index;
    std::vector<std::wstring> labels;
  };
  const Case cases[] = {
      {-1, {L"new", L"a", L"b"}}, {0, {L"new", L"a", L"b"}},  {1, {L"a", L"new", L"b"}},
      {2, {L"a", L"b", L"new"}},  {99, {L"a", L"b", L"new"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    for (int form = 0; form < 3; ++form) {
      FileTypeFilterList list;
      const OSType png = MakeFourCC("PNGf");
      list.AddFileTypeFilter(png, L"a", 5);
      list.AddFilterGroup(L"b", 1, &png, 5);
      if (form == 0) list.AddFileTypeFilter(png, L"new", c.index);
      if (form == 1) list.AddFilterGroup(L"new", 1, &png, c.index);
      if (form == 2) {
        list.AddAllFilesFilter(c.index);
        std::vector<std::wstring> expected = c.labels;
        for (auto& l : expected) {
          if (l == L"new") l = L"All Files";
        }
        EXPECT_EQ(Labels(list), expected);
        continue;
      }
      EXPECT_EQ(Labels(list), c.labels);
    }
  }
}

TEST(FileTypeFilterList, ImagePresetsListTheGroupEachTypeAndAllFiles) {
  FileTypeFilterList list;
  list.AddImageFilters();
  EXPECT_EQ(Labels(list), (std::vector<std::wstring>{L"All Images", L"Bitmap", L"GIF", L"JPEG", L"PICT", L"PNG",
                                                     L"Photoshop", L"TIFF", L"Targa", L"All Files"}));
  ASSERT_EQ(list.At(0)->records.size(), 8u);
  EXPECT_EQ(list.At(3)->records[0].extensions, (std::vector<WideString>{L"jpg", L"jpeg"}));
  // A type without a description gets an empty label and no extensions.
  list.AddFileTypeFilter(MakeFourCC("zzzz"), nullptr, -1);
  EXPECT_EQ(list.At(0)->label, L"");
  EXPECT_TRUE(list.At(0)->records[0].extensions.empty());
}

TEST(FileChooserFilter, ListsItemsByTypeOrExtensionAndAlwaysFolders) {
  FileTypeFilterList movies;
  movies.AddSwfMovieFilters();
  struct Case {
    const wchar_t* name;
    bool folder;
    const char* type;
    bool shownAsMovie, shownAsAllFiles, shownByMissingEntry;
  };
  const Case cases[] = {
      {L"Movies", true, nullptr, true, true, true},       {L"x.swf", false, nullptr, true, true, false},
      {L"X.SWF", false, nullptr, true, true, false},      {L"typed", false, "SWFL", true, true, false},
      {L"x.png", false, "PNGf", false, true, false},      {L"swf", false, nullptr, false, true, false},
      {L"x.swf.bak", false, nullptr, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + std::wcslen(c.name)));
    const OSType type = c.type ? MakeFourCC(*reinterpret_cast<const char(*)[5]>(c.type)) : 0;
    EXPECT_EQ(FileFilterShows(&movies, 0, c.name, c.folder, type), c.shownAsMovie);
    EXPECT_EQ(FileFilterShows(&movies, 1, c.name, c.folder, type), c.shownAsAllFiles);
    EXPECT_EQ(FileFilterShows(&movies, -1, c.name, c.folder, type), c.shownByMissingEntry);
    EXPECT_TRUE(FileFilterShows(nullptr, 0, c.name, c.folder, type));
  }
}

TEST(FileChooserFilter, RelocationListsOnlyTheWantedNameInAnyCase) {
  EXPECT_TRUE(RelocationFilterShows(L"a.png", L"A.PNG", false));
  EXPECT_TRUE(RelocationFilterShows(L"a.png", L"a.png", false));
  EXPECT_FALSE(RelocationFilterShows(L"a.png", L"a.png.bak", false));
  EXPECT_FALSE(RelocationFilterShows(L"a.png", L"b.png", false));
  EXPECT_TRUE(RelocationFilterShows(L"a.png", L"anything", true));
}

TEST(FileDialog, SaveNameGetsTheDefaultExtensionOnlyForAChoiceOutsideTheList) {
  WideString name = L"movie.txt";
  FileDialog::NameForFilterChoice(0, L"swf", name);
  EXPECT_EQ(name, L"movie.txt");
  FileDialog::NameForFilterChoice(-1, L"swf", name);
  EXPECT_EQ(name, L"movie.swf");
}

struct ChooserAnswer {
  host::ui::ChooserSpec asked;
  int calls = 0;
  explicit ChooserAnswer(host::ui::ChooserResult answer) {
    host::ui::SetFileChooserResponder([this, answer](const host::ui::ChooserSpec& spec, host::ui::Window*) {
      asked = spec;
      ++calls;
      return answer;
    });
  }
  ~ChooserAnswer() { host::ui::SetFileChooserResponder(nullptr); }
};

TEST(FileDialog, ReplyHoldsEveryChosenPathAndTheFilterInEffect) {
  FileTypeFilterList list;
  list.AddSwfMovieFilters();
  FileDialogOptions options;
  options.filters = &list;
  options.selectedFilter = 1;
  options.allowMultiple = true;
  options.title = L"Open";
  ChooserAnswer answer({true, {L"/a/1.swf", L"/a/2.swf", L"/a/3.swf"}, 0});
  OpenFileDialog dialog;
  FileDialogResult reply;
  EXPECT_TRUE(dialog.Run(reply, nullptr, &options));
  EXPECT_EQ(answer.asked.filterLabels, (std::vector<std::wstring>{L"Flash Animation", L"All Files"}));
  EXPECT_EQ(answer.asked.filterIndex, 1);
  EXPECT_TRUE(answer.asked.allowMultiple);
  EXPECT_EQ(answer.asked.title, L"Open");
  ASSERT_TRUE(answer.asked.accept);
  EXPECT_FALSE(answer.asked.accept(L"/nowhere/x.png", L"x.png", 0));
  EXPECT_TRUE(answer.asked.accept(L"/nowhere/x.png", L"x.png", 1));
  EXPECT_TRUE(reply.chosen);
  EXPECT_EQ(reply.count, 3);
  EXPECT_EQ(reply.path, L"/a/1.swf");
  EXPECT_EQ(reply.morePaths, (std::vector<WideString>{L"/a/2.swf", L"/a/3.swf"}));
  EXPECT_EQ(reply.filterIndex, 0);
}

// A save chooser opens in the folder it is given, and a name typed without an extension gets
// the default one; a name with an extension of its own keeps it.
TEST(FileDialog, ASavedNameWithoutExtensionGetsTheDefaultOne) {
  const struct {
    const wchar_t* typed;
    const wchar_t* saved;
  } cases[] = {{L"/p/intro", L"/p/intro.plw"},
               {L"/p/intro.plw", L"/p/intro.plw"},
               {L"/p/intro.v2", L"/p/intro.v2"},
               {L"/p.d/intro", L"/p.d/intro.plw"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.typed));
    FileDialogOptions options;
    options.defaultExtension = L"plw";
    options.defaultName = L"intro.plw";
    options.folder = L"/p";
    ChooserAnswer answer({true, {c.typed}, 0});
    SaveFileDialog dialog;
    FileDialogResult reply;
    ASSERT_TRUE(dialog.Run(reply, nullptr, &options));
    EXPECT_EQ(answer.asked.folder, L"/p");
    EXPECT_EQ(answer.asked.defaultName, L"intro.plw");
    EXPECT_EQ(answer.asked.defaultSuffix, L"plw");
    EXPECT_EQ(reply.path, c.saved);
  }
}

TEST(FileDialog, CancelOrAnItemWithoutAPath) {
  FileDialogResult reply;
  reply.path = L"/kept";
  {
    ChooserAnswer answer({false, {}, 0});
    SaveFileDialog dialog;
    EXPECT_FALSE(dialog.Run(reply, nullptr, nullptr));
    EXPECT_FALSE(reply.chosen);
    EXPECT_EQ(reply.path, L"/kept");
    EXPECT_EQ(answer.asked.kind, host::ui::ChooserKind::kSave);
  }
  {
    // The other items are still taken, and the chosen flag tells the caller so.
    ChooserAnswer answer({true, {L"", L"/b/2.swf"}, 0});
    OpenFileDialog dialog;
    EXPECT_FALSE(dialog.Run(reply, nullptr, nullptr));
    EXPECT_TRUE(reply.chosen);
    EXPECT_EQ(reply.count, 1);
    EXPECT_EQ(reply.path, L"/b/2.swf");
  }
}

// The shared scratch folder, with files made in sub-folders of it.
class TempDir : public testutil::ScratchFolder {
 public:
  TempDir() : ScratchFolder("plenwick-chooser") {}
  std::filesystem::path Touch(const std::string& rel) const {
    std::filesystem::create_directories((path() / rel).parent_path());
    (void)testutil::WriteFile(*this / rel, "x");
    return path() / rel;
  }
  std::filesystem::path path() const { return Path(); }
};

TEST(RelocationFolders, TheFirstRememberedFolderHoldingTheNameWins) {
  TempDir dir;
  const auto inB = dir.Touch("b/pic.png");
  const auto inC = dir.Touch("c/pic.png");
  dir.Touch("a/other.png");
  ClearRelocationFolders();
  WideString out;
  EXPECT_FALSE(FindInRelocationFolders(L"/gone/pic.png", out));
  RememberRelocationFolder((dir.path() / "a/other.png").wstring());
  RememberRelocationFolder(inC.wstring());
  RememberRelocationFolder(inB.wstring());
  ASSERT_TRUE(FindInRelocationFolders(L"/gone/pic.png", out));
  EXPECT_EQ(out, inC.wstring());
  ClearRelocationFolders();
}

// A real chooser: the relocation title, the typed name and the accept key.
TEST(FileDialog, RealChooserReturnsTheTypedFile) {
  TempDir dir;
  const auto wanted = dir.Touch("Pic.PNG");
  bool seen = false;
  std::wstring title;
  uitest::Soon(
      [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
          auto* d = qobject_cast<QFileDialog*>(w);
          if (d == nullptr || !d->isVisible()) continue;
          seen = true;
          title = d->windowTitle().toStdWString();
          d->setDirectory(QString::fromStdString(dir.path().string()));
          auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
          if (edit == nullptr) return;
          edit->setText(QStringLiteral("Pic.PNG"));
          QTest::keyClick(edit, Qt::Key_Return);
        }
      },
      100);
  RelocateFileDialog relocate;
  WideString out;
  EXPECT_TRUE(relocate.Run(L"/gone/pic.png", out, nullptr));
  EXPECT_TRUE(seen);
  EXPECT_EQ(title, L"Please Relocate: pic.png");
  EXPECT_EQ(out, wanted.wstring());
}

// The chooser on screen, if one is.
QFileDialog* ShownFileChooser() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* f = qobject_cast<QFileDialog*>(w); f != nullptr && f->isVisible()) return f;
  }
  return nullptr;
}

// A real chooser, open or save: a type that no file of the folder has still lists the
// folder's folders, and choosing "All Files" in the type popup lists the files too.
TEST(FileDialog, RealChooserTypePopupKeepsFoldersListed) {
  TempDir dir;
  dir.Touch("Sub Folder/inner.swf");
  dir.Touch("picture.png");
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "save" : "open");
    QStringList first, afterAllFiles;
    QString popupEntry;
    uitest::Soon(
        [&] {
          QFileDialog* d = ShownFileChooser();
          if (d == nullptr) return;
          auto* list = d->findChild<QListView*>(QStringLiteral("listView"));
          auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
          if (list == nullptr || types == nullptr) {
            d->reject();
            return;
          }
          auto listed = [list] {
            QStringList names;
            for (int r = 0; r < list->model()->rowCount(list->rootIndex()); ++r)
              names << list->model()->index(r, 0, list->rootIndex()).data().toString();
            names.sort();
            return names;
          };
          d->setDirectory(QString::fromStdString(dir.path().string()));
          (void)QTest::qWaitFor([&] { return listed().contains(QStringLiteral("Sub Folder")); }, 5000);
          first = listed();
          types->setFocus();
          QTest::keyClick(types, Qt::Key_Down);
          popupEntry = types->currentText();
          (void)QTest::qWaitFor([&] { return listed().size() == 2; }, 5000);
          afterAllFiles = listed();
          QTest::keyClick(d, Qt::Key_Escape);
        },
        100);
    FileTypeFilterList movies;
    movies.AddSwfMovieFilters();
    FileDialogOptions options;
    options.filters = &movies;
    OpenFileDialog open;
    SaveFileDialog saveAs;
    FileDialog& dialog = save ? static_cast<FileDialog&>(saveAs) : open;
    FileDialogResult reply;
    EXPECT_FALSE(dialog.Run(reply, nullptr, &options));
    EXPECT_FALSE(reply.chosen);
    EXPECT_EQ(first, QStringList{QStringLiteral("Sub Folder")});
    EXPECT_TRUE(popupEntry.startsWith(QStringLiteral("All Files")));
    EXPECT_EQ(afterAllFiles, (QStringList{QStringLiteral("Sub Folder"), QStringLiteral("picture.png")}));
  }
}

// The visible save chooser on the folder, once shown: its name typed and Return pressed.
QFileDialog* TypeIntoChooser(const std::filesystem::path& folder, const QString& name) {
  QFileDialog* d = ShownFileChooser();
  if (d == nullptr) return nullptr;
  d->setDirectory(QString::fromStdString(folder.string()));
  auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (edit == nullptr) return nullptr;
  edit->setText(name);
  QTest::keyClick(edit, Qt::Key_Return);
  return d;
}

// The chooser's question whether to replace a file, where it asks one: its text, and Yes once
// it takes an answer.
void AnswerYes(QFileDialog& d, QString& asked) {
  QMessageBox* question = d.findChild<QMessageBox*>();
  if (question == nullptr) return;
  asked = question->text();
  (void)QTest::qWaitFor([&] { return question->button(QMessageBox::Yes)->isEnabled(); }, 5000);
  question->button(QMessageBox::Yes)->click();
}

// Runs a save chooser that needs the extension "swf": whether it closed on a name.
bool RunNeedingSwf(FileDialogResult& reply) {
  FileDialogOptions options;
  options.defaultExtension = L"swf";
  options.extensionRequired = true;
  SaveFileDialog dialog;
  return dialog.Run(reply, nullptr, &options);
}

// A chooser that needs its extension adds it to a name typed with another one, so that a file
// named as something else is neither asked about nor written over; a name with the extension in
// any case, or with none, is taken as it always was. Where that file is there, the question
// names it. Blanks typed before or after a name are no part of it.
TEST(FileDialog, ANameWithAnotherExtensionGetsTheNeededOneToo) {
  TempDir dir;
  dir.Touch("note.txt");
  dir.Touch("kept.txt.swf");
  const struct {
    const char* typed;
    const char* chosen;
    bool asks;
  } cases[] = {
      {"note.txt", "note.txt.swf", false},     {"Movie.SWF", "Movie.SWF", false}, {"plain", "plain.swf", false},
      {"kept.txt", "kept.txt.swf", true},      {"x.swf ", "x.swf", false},        {" plain  ", "plain.swf", false},
      {"kept.txt.swf\t", "kept.txt.swf", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    QString asked;
    uitest::Soon(
        [&] {
          QFileDialog* d = TypeIntoChooser(dir.path(), QString::fromLatin1(c.typed));
          if (d == nullptr) return;
          AnswerYes(*d, asked);
        },
        100);
    FileDialogResult reply;
    ASSERT_TRUE(RunNeedingSwf(reply));
    EXPECT_EQ(reply.path, (dir.path() / c.chosen).wstring());
    EXPECT_EQ(asked.startsWith(QString::fromLatin1(c.chosen) + QStringLiteral(" already exists")), c.asks)
        << asked.toStdString();
  }
}

// A file picked in the list, the focus left there or on the chooser's button, is held to the
// needed extension as a typed name is: the name gets it, and the file picked is neither asked
// about nor written over; where the name with the extension is there, the question names it.
TEST(FileDialog, AFilePickedInTheListGetsTheNeededExtensionToo) {
  TempDir dir;
  dir.Touch("note.txt");
  dir.Touch("kept.txt");
  dir.Touch("kept.txt.swf");
  const struct {
    const char* picked;
    const char* chosen;
    bool asks;
  } cases[] = {{"note.txt", "note.txt.swf", false}, {"kept.txt", "kept.txt.swf", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picked);
    QString named, asked;
    uitest::Soon(
        [&] {
          QFileDialog* d = ShownFileChooser();
          if (d == nullptr) return;
          // The view shown: the list, or the one with details.
          QAbstractItemView* list = d->findChild<QListView*>(QStringLiteral("listView"));
          if (list != nullptr && !list->isVisible())
            list = d->findChild<QAbstractItemView*>(QStringLiteral("treeView"));
          auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
          auto* buttons = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
          if (list == nullptr || edit == nullptr || buttons == nullptr) {
            d->reject();
            return;
          }
          d->setDirectory(QString::fromStdString(dir.path().string()));
          QModelIndex item;
          (void)QTest::qWaitFor(
              [&] {
                for (int r = 0; r < list->model()->rowCount(list->rootIndex()); ++r) {
                  const QModelIndex i = list->model()->index(r, 0, list->rootIndex());
                  if (i.data().toString() == QString::fromLatin1(c.picked)) item = i;
                }
                return item.isValid();
              },
              5000);
          if (!item.isValid()) {
            d->reject();
            return;
          }
          // The focus a person's click gives the list.
          list->setFocus(Qt::MouseFocusReason);
          list->scrollTo(item);
          QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
          named = edit->text();
          QAbstractButton* save = buttons->buttons().isEmpty() ? nullptr : buttons->button(QDialogButtonBox::Save);
          if (save == nullptr) {
            d->reject();
            return;
          }
          QTest::mouseClick(save, Qt::LeftButton);
          AnswerYes(*d, asked);
        },
        100);
    FileDialogResult reply;
    ASSERT_TRUE(RunNeedingSwf(reply));
    EXPECT_EQ(named, QString::fromLatin1(c.picked)) << "the click did not pick the file";
    EXPECT_EQ(WideToUtf8(reply.path), (dir.path() / c.chosen).string());
    EXPECT_EQ(asked.startsWith(QString::fromLatin1(c.chosen) + QStringLiteral(" already exists")), c.asks)
        << asked.toStdString();
  }
}

// The question whether to replace a file shows that it does not yet take an answer: its buttons
// are disabled as it comes up, and enabled, its default one focused, once it does.
TEST(FileDialog, TheReplaceQuestionShowsWhenItTakesAnAnswer) {
  TempDir dir;
  dir.Touch("movie.swf");
  bool disabledFirst = false, enabledThen = false, focused = false;
  uitest::Soon(
      [&] {
        QFileDialog* d = TypeIntoChooser(dir.path(), QStringLiteral("movie.swf"));
        if (d == nullptr) return;
        QMessageBox* question = d->findChild<QMessageBox*>();
        if (question == nullptr) return;
        QAbstractButton* yes = question->button(QMessageBox::Yes);
        QAbstractButton* no = question->button(QMessageBox::No);
        disabledFirst = !yes->isEnabled() && !no->isEnabled();
        enabledThen = QTest::qWaitFor([&] { return yes->isEnabled() && no->isEnabled(); }, 5000);
        focused = no->hasFocus();
        no->click();
        d->reject();
      },
      100);
  FileDialogOptions options;
  options.defaultExtension = L"swf";
  SaveFileDialog dialog;
  FileDialogResult reply;
  EXPECT_FALSE(dialog.Run(reply, nullptr, &options));
  EXPECT_TRUE(disabledFirst);
  EXPECT_TRUE(enabledThen);
  EXPECT_TRUE(focused);
}

}  // namespace
