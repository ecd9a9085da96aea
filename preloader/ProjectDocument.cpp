#include "preloader/ProjectDocument.h"

#include <cstring>

#include "platform/Paths.h"
#include "platform/XmlDocument.h"
#include "platform/XmlWriter.h"
#include "preloader/BuildPaths.h"
#include "preloader/PreloaderData.h"
#include "preloader/ProjectTypes.h"

namespace {

void SetError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

bool WriteDocument(const WideString& path, const PreloaderData& project, const XmlWriterOptions& options, bool withRoot,
                   std::string* error) {
  XmlWriter w;
  if (!w.Open(path, options, true)) {
    SetError(error, std::string("cannot create the file: ") + std::strerror(w.LastError() != 0 ? w.LastError() : EIO));
    return false;
  }
  if (withRoot) w.WriteRaw(L"<plenwick version_major=\"1\" version_minor=\"210\">\n");
  project.WriteXml(w);
  if (withRoot) w.WriteRaw(L"</plenwick>\n");
  if (!w.Close()) {
    SetError(error, std::string("cannot write the file: ") + std::strerror(w.LastError() != 0 ? w.LastError() : EIO));
    return false;
  }
  return true;
}

// The folder a project file's relative paths are read in: its own, taken whole as the system
// finds it, however the project was named ("../proj/p.plw").
WideString PathsFolderOf(const WideString& document) {
  return GetParentFolderPath(MakeWholePath(FromWorkingFolder(document)), true);
}

// Reads every "preloader_data" child of the element, in order (the last one decides).
void ReadProjectElements(const XmlElement& parent, PreloaderData& project) {
  for (const XmlElement& child : parent.ChildElements()) {
    if (child.GetName() == L"preloader_data") project.ReadXml(child);
  }
}

}  // namespace

const host::xml::Limits& ProjectDocumentLimits() {
  static const host::xml::Limits limits = [] {
    host::xml::Limits l;
    l.maxInputBytes = 8u * 1024 * 1024;
    l.maxNodes = 100000;
    l.maxAttributes = 256;
    l.maxValueBytes = 1024 * 1024;
    l.maxTreeBytes = 64u * 1024 * 1024;
    return l;
  }();
  return limits;
}

bool SaveProjectFile(const WideString& path, const PreloaderData& project, std::string* error) {
  XmlWriterOptions options;
  options.fileType = kProjectFileType;
  options.creator = kProjectFileCreator;
  return WriteDocument(path, project, options, true, error);
}

bool SaveProjectFileAsWritten(const WideString& path, const PreloaderData& project, std::string* error) {
  const projectxml::NumbersAsWritten spelled(project.GetNumberSpellings());
  return SaveProjectFile(path, project, error);
}

bool OpenProjectFile(const WideString& path, PreloaderData& project, std::string* error) {
  XmlDocument document(ProjectDocumentLimits());
  if (!document.Load(path)) {
    SetError(error, document.LastError());
    return false;
  }
  XmlElement root;
  if (!document.GetRootElement(root)) {
    SetError(error, "the document is empty");
    return false;
  }
  // The project root: the first "plenwick" inside the header element, or the root itself
  // when the file starts with an XML declaration instead of the header element.
  XmlElement projectRoot;
  if (root.GetName() == L"plenwick") {
    projectRoot = root;
  } else {
    for (const XmlElement& child : root.ChildElements()) {
      if (child.GetName() == L"plenwick") {
        projectRoot = child;
        break;
      }
    }
  }
  if (projectRoot.IsEmpty()) {
    SetError(error, "the file is no project");
    return false;
  }
  // A relative path (a project written by hand, or moved with its movies) names a file beside
  // the project, wherever the program was started; the project's folder is taken whole, as the
  // system finds it, however the project was named ("../proj/p.plw").
  document.SetPathsFolder(PathsFolderOf(path));
  ReadProjectElements(projectRoot, project);
  // A file keeps the rows that were selected when it was saved; a selection that names no
  // element of its list (a file written elsewhere) is none.
  project.SelectProgressMessage(project.GetProgressMessageSelection());
  project.SelectLoadMessage(project.GetLoadMessageSelection());
  project.SelectImport(project.GetImportSelection());
  return true;
}

WideString ProjectFilePath(const WideString& path, const WideString& document) {
  return projectxml::WholeFilePath(path, document.empty() ? WideString() : PathsFolderOf(document));
}

bool WriteProjectSnapshot(const WideString& path, const PreloaderData& project, std::string* error) {
  return WriteDocument(path, project, XmlWriterOptions(), false, error);
}

bool ReadProjectSnapshot(const WideString& path, PreloaderData& project, std::string* error) {
  XmlDocument document(ProjectDocumentLimits());
  XmlElement root;
  if (!document.Load(path)) {
    SetError(error, document.LastError());
    return false;
  }
  if (!document.GetRootElement(root)) {
    SetError(error, "the document is empty");
    return false;
  }
  ReadProjectElements(root, project);
  return true;
}
