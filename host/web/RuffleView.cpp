/*
 * Shows a Ruffle player in a web engine view and serves it all through its own scheme: the
 * generated page, Ruffle's files, the movie bytes, and files of the movie's folder. The page's
 * reports come back as marked console messages, which OnConsole turns into the view's callbacks.
 * RegisterPlayerScheme has to run before the web engine starts. Play stores the movie and its
 * folder and then loads the page. The scheme handler reads Page, Movie, RuffleFolder and Folder
 * only when the page asks for them, so frame-mode settings made before Play are part of the page
 * it gets.
 */
#include "host/web/RuffleView.h"

#include <QApplication>
#include <QBuffer>
#include <QChildEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

namespace host::web {

namespace {

// The page's script hard-codes the same scheme and host, and the handler refuses every other host,
// so these two must stay in step with kPage.
constexpr char kScheme[] = "plenwick";
constexpr char kHost[] = "player";
// Console messages of the page that carry a report start with this mark.
constexpr char kMark[] = "\x01plenwick:";

// The page. Qt 6.4 lets a page fetch() only from network schemes, while XMLHttpRequest works
// with ours; Ruffle fetches its code and the movie, so fetch() is answered through XHR for
// addresses of our scheme.
const char kPage[] = R"html(<!doctype html>
<html><head><meta charset="utf-8"><title>player</title>
<style>html,body{margin:0;height:100%;overflow:hidden;background:#000}
#box{width:100%;height:100%}#box>*{width:100%;height:100%;display:block}/*box*/</style>
<script>
(function () {
  const nativeFetch = window.fetch.bind(window);
  window.fetch = function (input, init) {
    const address = new URL(typeof input === 'string' ? input : (input && input.url) || String(input),
                            document.baseURI).href;
    if (!address.startsWith('plenwick:')) return nativeFetch(input, init);
    return new Promise(function (resolve, reject) {
      const x = new XMLHttpRequest();
      x.open('GET', address);
      x.responseType = 'arraybuffer';
      x.onload = function () {
        const r = new Response(x.response, {status: x.status || 200,
            headers: {'Content-Type': x.getResponseHeader('Content-Type') || 'application/octet-stream'}});
        Object.defineProperty(r, 'url', {value: address});
        resolve(r);
      };
      x.onerror = function () { reject(new TypeError('cannot load ' + address)); };
      x.send();
    });
  };
})();
/*frames*/
const MARK = '\x01plenwick:';
function report(kind, value) { console.log(MARK + kind + JSON.stringify(value)); }
let menuShown = true;
document.addEventListener('contextmenu', function (e) {
  if (!menuShown) { e.preventDefault(); e.stopImmediatePropagation(); }
}, true);
window.plenwickMenu = function (on) { menuShown = on; };
window.plenwickScale = function (on, w, h) {
  const p = document.querySelector('#box>*');
  if (!p) return;
  p.style.width = on ? '100%' : w + 'px';
  p.style.height = on ? '100%' : h + 'px';
};
window.RufflePlayer = window.RufflePlayer || {};
window.RufflePlayer.config = {
  publicPath: 'plenwick://player/ruffle/', polyfills: false, autoplay: 'on', unmuteOverlay: 'hidden',
  splashScreen: false, preloader: false, letterbox: 'on', warnOnUnsupportedContent: false,
  showSwfDownload: false, openUrlMode: 'deny', allowScriptAccess: true, logLevel: 'error',
  preferredRenderer: 'canvas',/*config*/
};
</script>
<script src="plenwick://player/ruffle/ruffle.js"></script>
</head><body><div id="box"></div>
<script>
(function () {
  try {
    const player = window.RufflePlayer.newest().createPlayer();
    document.getElementById('box').appendChild(player);
    player.addEventListener('loadedmetadata', function () {
      const md = player.ruffle().metadata;
      if (md) report('S', [md.width, md.height]);
    });
    player.ruffle().addFSCommandHandler(function (command, argument) {
      report('C', [String(command), String(argument)]);
      return true;
    });
    player.ruffle().load({url: 'plenwick://player/movie.swf', base: 'plenwick://player/files/'}).then(
      function () { player.ruffle().traceObserver = function (m) { report('T', String(m)); }; },
      function (e) { report('E', String(e)); });
  } catch (e) {
    report('E', String(e));
  }
})();
</script></body></html>
)html";

// Added to the page in frame mode. The page's clock stands still: animation frames and
// performance.now() move only when plenwickFrame asks for more frames of the movie. The player
// runs a frame of the movie whenever the time gathered since its last one reaches a frame's
// period; the clock is moved on by whole periods, with half a period to spare, so that each
// step runs exactly one frame.
const char kFrameScript[] = R"js(
(function () {
  let now = 0, nextId = 1, callbacks = new Map();
  window.requestAnimationFrame = function (cb) { const id = nextId++; callbacks.set(id, cb); return id; };
  window.cancelAnimationFrame = function (id) { callbacks.delete(id); };
  performance.now = function () { return now; };
  // Moves the clock on and runs the animation frames asked for; false when none was.
  function tick(ms) {
    if (callbacks.size === 0) return false;
    now += ms;
    const due = callbacks;
    callbacks = new Map();
    for (const cb of due.values()) cb(now);
    return true;
  }
  let primed = false, framesRun = 0;
  // Runs the movie until `count` frames have run, then answers the picture as a PNG data
  // address; 'E:' and a reason when it can't, 'W' when the player is not ready yet.
  window.plenwickFrame = function (count) {
    const player = document.querySelector('#box>*');
    const md = player && player.ruffle().metadata;
    if (!md) return 'E:the movie is not loaded';
    const period = 1000 / (md.frameRate > 0 ? md.frameRate : 12);
    if (count < framesRun) return 'E:the movie is past that frame';
    if (!primed) {
      if (!tick(0)) return 'W';  // the player has not asked for its first animation frame yet
      primed = true;
    }
    while (framesRun < count) {
      if (!tick(framesRun === 0 ? period * 1.5 : period)) return 'E:the player asks for no frames';
      framesRun++;
    }
    const canvas = player.shadowRoot && player.shadowRoot.querySelector('canvas');
    return canvas ? canvas.toDataURL('image/png') : 'E:the player draws no picture';
  };
})();
)js";

// Chosen by the path's suffix, which is case-sensitive: "ruffle.js" gives text/javascript, and a
// file with an unknown suffix is sent as plain bytes. Browsers compile streamed WebAssembly only
// when it comes as application/wasm.
QByteArray MimeType(const QString& path) {
  if (path.endsWith(".js")) return "text/javascript";
  if (path.endsWith(".wasm")) return "application/wasm";
  if (path.endsWith(".swf")) return "application/x-shockwave-flash";
  if (path.endsWith(".html")) return "text/html";
  if (path.endsWith(".xml")) return "text/xml";
  if (path.endsWith(".txt")) return "text/plain";
  return "application/octet-stream";
}

// The file for `relative` inside `root`: refused when it would lie outside, or is no file.
QString FileInside(const QString& root, const QString& relative) {
  // Canonical paths resolve "..", symlinks and missing files: a base of /r with "../etc/x" gives
  // /etc/x, which fails the prefix test. The added "/" keeps a sibling such as /r2 from matching
  // /r. An empty relative path gives the base itself and is refused too.
  if (root.isEmpty()) return {};
  const QString base = QFileInfo(root).canonicalFilePath();
  const QString path = QFileInfo(QDir(base).filePath(relative)).canonicalFilePath();
  if (base.isEmpty() || path.isEmpty() || !path.startsWith(base + "/")) return {};
  return QFileInfo(path).isFile() ? path : QString();
}

// Parented to the view and installed only on its profile, so it answers requests of that view's
// page alone.
class SchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  explicit SchemeHandler(RuffleView* view) : QWebEngineUrlSchemeHandler(view), view_(view) {}

  // Four kinds of address are served; anything else, including a path in a known folder that can't
  // be read, fails as not found.
  void requestStarted(QWebEngineUrlRequestJob* job) override {
    const QUrl url = job->requestUrl();
    if (url.host() != kHost) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    const QString path = url.path();
    if (path == "/index.html") {
      Reply(job, "text/html", view_->Page());
    } else if (path == "/movie.swf") {
      Reply(job, "application/x-shockwave-flash", view_->Movie());
    } else if (path.startsWith("/ruffle/")) {
      // mid(8) drops "/ruffle/" and mid(7) drops "/files/": "/ruffle/core.wasm" becomes
      // "core.wasm" inside the Ruffle folder.
      ReplyFile(job, FileInside(view_->RuffleFolder(), path.mid(8)));
    } else if (path.startsWith("/files/")) {
      ReplyFile(job, FileInside(view_->Folder(), path.mid(7)));
    } else {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    }
  }

 private:
  // The buffer is the job's child, so it goes when the job does. It holds the bytes as they were
  // at the request, so a later Play can't change a reply that is under way.
  static void Reply(QWebEngineUrlRequestJob* job, const QByteArray& type, const QByteArray& bytes) {
    auto* buffer = new QBuffer(job);
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    job->reply(type, buffer);
  }
  // The whole file is read into memory at once. An empty path is what FileInside gives for a
  // refused address.
  static void ReplyFile(QWebEngineUrlRequestJob* job, const QString& path) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    Reply(job, MimeType(path), file.readAll());
  }

  RuffleView* view_;
};

// Every console message goes to OnConsole, whatever its level; OnConsole ignores the ones without
// the mark that report() adds.
class ReportingPage : public QWebEnginePage {
 public:
  ReportingPage(QWebEngineProfile* profile, RuffleView* view) : QWebEnginePage(profile, view), view_(view) {}

 protected:
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&) override {
    view_->OnConsole(message);
  }

 private:
  RuffleView* view_;
};

}  // namespace

// Runs its body only once, however often the plug-in is initialised. Custom schemes have to be
// registered before the web engine starts. Shared OpenGL contexts can only be asked for before the
// application object exists, so that step is skipped when one already does.
void RegisterPlayerScheme() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  QWebEngineUrlScheme scheme(kScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                  QWebEngineUrlScheme::CorsEnabled | QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
  QWebEngineUrlScheme::registerScheme(scheme);
  if (QCoreApplication::instance() == nullptr) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// Audio may start without a click, because the page autoplays the movie. The widget's own context
// menu is turned off; the page's menu is switched by plenwickMenu.
RuffleView::RuffleView(const QString& ruffleFolder, QWidget* parent) : QWidget(parent), ruffleFolder_(ruffleFolder) {
  profile_ = new QWebEngineProfile(this);  // off the record: nothing is kept on disk
  profile_->installUrlSchemeHandler(kScheme, new SchemeHandler(this));
  profile_->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  view_ = new QWebEngineView(this);
  view_->setPage(new ReportingPage(profile_, this));
  view_->setContextMenuPolicy(Qt::NoContextMenu);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
}

// Returns at once when nothing changes. The filter and the focus connection are added only when
// focus is turned off, and both check takesFocus_ first, so turning focus back on makes them do
// nothing. When focus moves into the view, it goes back to the widget it came from if that widget
// is outside the view and in the same window; otherwise it is simply cleared.
void RuffleView::SetTakesFocus(bool takes) {
  if (takes == takesFocus_) return;
  takesFocus_ = takes;
  if (!takes) {
    // The web engine makes its own widgets inside the view as the page loads, and may give
    // them the focus itself: each one is caught as it comes, and a focus that moves into the
    // view anyway goes back where it was.
    view_->installEventFilter(this);
    QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
      if (takesFocus_ || now == nullptr || !isAncestorOf(now)) return;
      if (old != nullptr && !isAncestorOf(old) && old->window() == window())
        old->setFocus(Qt::OtherFocusReason);
      else
        now->clearFocus();
    });
  }
  ApplyFocusPolicy();
}

// Reaches only the widgets that exist now; widgets the engine makes later are handled in
// eventFilter.
void RuffleView::ApplyFocusPolicy() {
  // The engine's widget that shows the page is the view's focus proxy and takes the keys.
  const Qt::FocusPolicy policy = takesFocus_ ? Qt::StrongFocus : Qt::NoFocus;
  view_->setFocusPolicy(policy);
  for (QWidget* w : view_->findChildren<QWidget*>()) w->setFocusPolicy(policy);
  if (!takesFocus_ && isAncestorOf(QApplication::focusWidget())) QApplication::focusWidget()->clearFocus();
}

// Each new widget child of the engine view, and every widget inside it, gets NoFocus. This runs on
// both ChildAdded and ChildPolished, so the policy is set again once the child is polished. The
// event is always passed on and never swallowed.
bool RuffleView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && !takesFocus_ &&
      (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished)) {
    QObject* child = static_cast<QChildEvent*>(event)->child();
    if (child->isWidgetType()) {
      auto* w = static_cast<QWidget*>(child);
      w->setFocusPolicy(Qt::NoFocus);
      for (QWidget* inner : w->findChildren<QWidget*>()) inner->setFocusPolicy(Qt::NoFocus);
    }
  }
  return QWidget::eventFilter(watched, event);
}

RuffleView::~RuffleView() {
  // The page goes before its profile. The profile goes here too, not with this widget's
  // children: ending it can still hand a pending request to the scheme handler, which reads
  // this view's members, and those are gone once this body has run.
  QWebEnginePage* page = view_->page();
  // The page's parent is this widget, not view_, so deleting view_ leaves the page alone; the page
  // is then deleted by hand, before the profile it was made with.
  delete view_;
  view_ = nullptr;
  delete page;
  delete profile_;
  profile_ = nullptr;
}

// The movie and folder must be stored before the page loads, because the handler serves them as
// the page asks for them. Each call reloads the page, so the player starts over and the page's
// menu and clock state are reset.
void RuffleView::Play(const QByteArray& movie, const QString& folder) {
  movie_ = movie;
  folder_ = folder;
  view_->setUrl(QUrl(QString("%1://%2/index.html").arg(kScheme, kHost)));
}

// Takes effect at the next page load, because the page text is built only when index.html is
// requested.
void RuffleView::SetFrameMode(int width, int height, bool transparent) {
  frameMode_ = true;
  frameWidth_ = width;
  frameHeight_ = height;
  transparent_ = transparent;
}

// The placeholders are comments in kPage: the frame script goes in before Ruffle's config, and
// wmode joins the config object. The size rule comes later in the style, so it overrides the 100%
// size: 320 by 240 gives "#box>*{width:320px;height:240px}". Outside frame mode the placeholders
// stay as comments that do nothing.
QByteArray RuffleView::Page() const {
  QByteArray page(kPage);
  if (frameMode_) {
    page.replace("/*frames*/", kFrameScript);
    if (transparent_) page.replace("/*config*/", " wmode: 'transparent',");
    page.replace("/*box*/", QString("#box>*{width:%1px;height:%2px}").arg(frameWidth_).arg(frameHeight_).toUtf8());
  }
  return page;
}

// The callback gets the script's result, such as plenwickFrame's PNG data address, 'W' or an 'E:'
// reason.
void RuffleView::RunScript(const QString& script, std::function<void(const QVariant&)> done) {
  view_->page()->runJavaScript(script, std::move(done));
}

void RuffleView::SetScaling(bool scale) {
  scaling_ = scale;
  ApplyScaling();
}

// Uses the movie's stage size once the page has reported it, and the widget's size before then.
// With scaling off and a stage of 550 by 400, the page gets plenwickScale(false, 550, 400) and the
// player is drawn at 550px by 400px; with scaling on, it fills the box.
void RuffleView::ApplyScaling() {
  const int w = stageWidth_ > 0 ? stageWidth_ : width();
  const int h = stageHeight_ > 0 ? stageHeight_ : height();
  RunScript(QString("plenwickScale(%1, %2, %3)").arg(scaling_ ? "true" : "false").arg(w).arg(h));
}

// Acts only on the page loaded now: a reload starts again with the menu shown.
void RuffleView::SetMenu(bool show) { RunScript(QString("plenwickMenu(%1)").arg(show ? "true" : "false")); }

void RuffleView::RunScript(const QString& script) { view_->page()->runJavaScript(script); }

// sizeof kMark counts the closing NUL, so the kind letter sits at sizeof - 1 and the JSON starts
// at sizeof. "\x01plenwick:S[550,400]" gives kind 'S' and "[550,400]". The JSON is wrapped in
// brackets so that a bare string from 'T' or 'E' still parses as an array of one value; anything
// else is dropped.
void RuffleView::OnConsole(const QString& message) {
  if (!message.startsWith(kMark)) return;
  const QChar kind = message.at(static_cast<int>(sizeof kMark) - 1);
  const QByteArray json = message.mid(static_cast<int>(sizeof kMark)).toUtf8();
  const QJsonDocument doc = QJsonDocument::fromJson("[" + json + "]");
  if (!doc.isArray() || doc.array().size() != 1) return;
  const QJsonValue value = doc.array().at(0);
  if (kind == 'T' && onTrace) {
    onTrace(value.toString());
  } else if (kind == 'C' && onCommand) {
    onCommand(value.toArray().at(0).toString(), value.toArray().at(1).toString());
  } else if (kind == 'S') {
    // Without scaling, the player is set to the stage size at once, before onStageSize is told
    // about it.
    stageWidth_ = value.toArray().at(0).toInt();
    stageHeight_ = value.toArray().at(1).toInt();
    if (!scaling_) ApplyScaling();
    if (onStageSize) onStageSize(stageWidth_, stageHeight_);
  } else if (kind == 'E' && onFailure) {
    onFailure(value.toString());
  }
}

}  // namespace host::web
