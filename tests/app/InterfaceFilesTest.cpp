// Every window the program's code opens is in the bundle's interface files, and every control
// and command it addresses is named after its object there. The code and the headers of names
// are read as text, so a look-up or a name added later is checked too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/XmlTree.h"

namespace {
namespace interface_files_test {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

const fs::path kSource = PLENWICK_SOURCE_DIR;
const fs::path kInterface = kSource / "resources" / "interface";

// Every text that stands between `before` and the next `after` in the text.
std::set<std::string> Between(const std::string& text, const std::string& before, const std::string& after) {
  std::set<std::string> found;
  for (size_t at = text.find(before); at != std::string::npos; at = text.find(before, at + 1)) {
    const size_t start = at + before.size();
    const size_t end = text.find(after, start);
    if (end != std::string::npos) found.insert(text.substr(start, end - start));
  }
  return found;
}

std::string ApplicationCode() {
  std::string all;
  for (const auto& entry : fs::directory_iterator(kSource / "app"))
    if (entry.path().extension() == ".cpp") all += ReadFile(entry.path());
  return all;
}

TEST(InterfaceFiles, EveryWindowTheCodeOpensHasItsFile) {
  const std::string code = ApplicationCode();
  std::set<std::string> names;
  for (const char* kind : {"IDD_", "IDR_"})
    for (const std::string& rest : Between(code, std::string("L\"") + kind, "\"")) names.insert(kind + rest);
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) EXPECT_TRUE(fs::exists(kInterface / (name + ".ui"))) << name;
}

// The named signatures and commands of app/Signatures.h: every name stands for the object of
// that name in its interface file, with that signature, and every control of a window (every
// command of the menus) has its name.
struct UiObject {
  std::string name;
  std::string code;                  // its signature or command
  std::vector<std::string> parents;  // the widgets it lies in, outermost first
};

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The text of the element's <property name="..."><string> child, or empty.
std::string PropertyText(const host::xml::Node& element, const wchar_t* property) {
  for (const auto& child : element.children) {
    const std::wstring* name = child->FindAttribute(L"name");
    if (child->name != L"property" || name == nullptr || *name != property) continue;
    for (const auto& value : child->children)
      if (value->name == L"string" && !value->children.empty()) return Narrow(value->children[0]->name);
  }
  return {};
}

void CollectObjects(const host::xml::Node& node, const wchar_t* property, std::vector<std::string>& parents,
                    std::vector<UiObject>& out) {
  for (const auto& child : node.children) {
    if (child->kind != host::xml::NodeKind::Element) continue;
    const std::wstring* name = child->FindAttribute(L"name");
    const bool object = (child->name == L"widget" || child->name == L"action") && name != nullptr;
    if (object) {
      const std::string code = PropertyText(*child, property);
      if (!code.empty()) out.push_back({Narrow(*name), code, parents});
      parents.push_back(Narrow(*name));
    }
    CollectObjects(*child, property, parents, out);
    if (object) parents.pop_back();
  }
}

// The interface file's widgets that carry a signature (or its actions that carry a command).
std::vector<UiObject> ObjectsOf(const std::string& file, const wchar_t* property) {
  host::xml::Document document;
  std::string error;
  EXPECT_TRUE(host::xml::Parse(ReadFile(kInterface / (file + ".ui")), document, &error)) << file << ": " << error;
  std::vector<UiObject> objects;
  std::vector<std::string> parents;
  if (document.root) CollectObjects(*document.root, property, parents, objects);
  return objects;
}

struct Named {
  std::string constant;  // kChooseTarget
  std::string code;      // bBrw
};

// The header's names by namespace: its `inline constexpr uint32_t kName =
// host::ui::FourCC("code");` lines. A four-character code written any other way, or outside a
// namespace, fails the test.
std::map<std::string, std::vector<Named>> NamesIn(const std::string& header) {
  const std::string text = ReadFile(kSource / "app" / header);
  std::map<std::string, std::vector<Named>> names;
  std::string space;
  size_t count = 0;
  std::istringstream lines(text);
  const std::string kOpen = "namespace ";
  const std::string kName = "inline constexpr uint32_t ";
  const std::string kCode = " = host::ui::FourCC(\"";
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(kOpen, 0) == 0 && line.size() > kOpen.size() + 2 && line.compare(line.size() - 2, 2, " {") == 0) {
      space = line.substr(kOpen.size(), line.size() - kOpen.size() - 2);
      continue;
    }
    if (line.rfind(kName, 0) != 0) continue;
    const size_t code = line.find(kCode);
    const size_t from = code + kCode.size();
    if (code == std::string::npos || line.size() != from + 7 || line.compare(from + 4, 3, "\");") != 0) continue;
    const std::string constant = line.substr(kName.size(), code - kName.size());
    EXPECT_FALSE(space.empty()) << header << ": " << constant << " lies in no namespace";
    names[space].push_back({constant, line.substr(from, 4)});
    ++count;
  }
  size_t codes = 0;
  for (size_t at = text.find("FourCC("); at != std::string::npos; at = text.find("FourCC(", at + 1)) ++codes;
  EXPECT_EQ(count, codes) << header << " names a code in another form";
  EXPECT_FALSE(names.empty()) << header;
  return names;
}

// kChooseTarget names the object "chooseTarget".
std::string ObjectName(const std::string& constant) {
  std::string name = constant.substr(1);
  name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
  return name;
}

// Where each namespace of names finds its objects.
struct NamedWindow {
  const char* space;
  const char* file;
  const char* pane;  // the object the controls lie in; null for the whole file
};

const NamedWindow kNamedWindows[] = {
    {"main_window", "IDD_MAIN_DIALOG", nullptr},
    {"document_page", "IDD_MAIN_DIALOG", "documentPane"},
    {"display_page", "IDD_MAIN_DIALOG", "displayPane"},
    {"progress_page", "IDD_MAIN_DIALOG", "progressPane"},
    {"message_page", "IDD_MAIN_DIALOG", "messagePane"},
    {"imports_page", "IDD_MAIN_DIALOG", "importsPane"},
    {"background_image_dialog", "IDD_BGIMAGE_SETTINGS", nullptr},
    {"preferences_dialog", "IDD_PREFS", nullptr},
    {"preloaders_palette", "IDD_PRELOADERS", nullptr},
    {"page_host_dialog", "IDD_FX_PROPERTIES", nullptr},
    {"build_progress", "IDD_BUILD_PROGRESS", nullptr},
};

// The header of names: the menus' commands and each window's controls.
const char kSignatures[] = "Signatures.h";

// Every window's namespace of names with its names.
std::map<std::string, std::vector<Named>> ControlNames() {
  std::map<std::string, std::vector<Named>> all = NamesIn(kSignatures);
  all.erase("commands");
  return all;
}

std::set<std::string> MenuCommands() {
  std::set<std::string> codes;
  for (const UiObject& action : ObjectsOf("IDR_MENU", L"command")) codes.insert(action.code);
  return codes;
}

TEST(InterfaceFiles, EveryNamespaceOfControlNamesIsChecked) {
  std::set<std::string> listed;
  for (const NamedWindow& window : kNamedWindows) listed.insert(window.space);
  const std::map<std::string, std::vector<Named>> all = ControlNames();
  ASSERT_FALSE(all.empty());
  for (const auto& [space, names] : all) EXPECT_EQ(listed.count(space), 1u) << space;
}

TEST(InterfaceFiles, EveryNamedControlIsItsObject) {
  std::map<std::string, std::vector<Named>> all = ControlNames();
  for (const NamedWindow& window : kNamedWindows) {
    const std::vector<UiObject> objects = ObjectsOf(window.file, L"signature");
    EXPECT_FALSE(all[window.space].empty()) << window.space;
    for (const Named& named : all[window.space]) {
      const std::string object = ObjectName(named.constant);
      const auto found =
          std::find_if(objects.begin(), objects.end(), [&](const UiObject& o) { return o.name == object; });
      ASSERT_NE(found, objects.end()) << window.space << ": no object \"" << object << "\" in " << window.file;
      EXPECT_EQ(found->code, named.code) << window.space << "::" << named.constant;
      if (window.pane != nullptr) {
        EXPECT_EQ(std::count(found->parents.begin(), found->parents.end(), window.pane), 1)
            << window.space << ": \"" << object << "\" lies outside " << window.pane;
      }
    }
  }
}

TEST(InterfaceFiles, EveryControlOfAWindowIsNamed) {
  const std::set<std::string> commands = MenuCommands();
  std::map<std::string, std::vector<Named>> all = ControlNames();
  std::map<std::string, std::set<std::string>> named;  // file -> object names
  for (const NamedWindow& window : kNamedWindows)
    for (const Named& n : all[window.space]) named[window.file].insert(ObjectName(n.constant));
  for (const auto& [file, names] : named) {
    for (const UiObject& object : ObjectsOf(file, L"signature")) {
      // A tool-bar button carries its command as its signature.
      if (commands.count(object.code) != 0) continue;
      EXPECT_EQ(names.count(object.name), 1u) << file << ": \"" << object.name << "\" has no name";
    }
  }
}

TEST(InterfaceFiles, EveryCommandIsNamedAfterItsAction) {
  const std::vector<UiObject> actions = ObjectsOf("IDR_MENU", L"command");
  std::map<std::string, std::string> byAction;
  for (const UiObject& action : actions) byAction[action.name] = action.code;
  const std::vector<Named> names = NamesIn(kSignatures)["commands"];
  std::set<std::string> namedActions;
  for (const Named& named : names) {
    const std::string action = "action" + named.constant.substr(1);
    namedActions.insert(action);
    ASSERT_EQ(byAction.count(action), 1u) << named.constant << ": no action \"" << action << "\"";
    EXPECT_EQ(byAction[action], named.code) << named.constant;
  }
  ASSERT_FALSE(names.empty());
  for (const UiObject& action : actions) EXPECT_EQ(namedActions.count(action.name), 1u) << action.name;
}

TEST(InterfaceFiles, TheCodeAddressesNoControlOrCommandByItsCode) {
  std::set<std::string> codes = MenuCommands();
  for (const auto& entry : fs::directory_iterator(kInterface))
    for (const UiObject& object : ObjectsOf(entry.path().stem().string(), L"signature")) codes.insert(object.code);
  for (const auto& entry : fs::directory_iterator(kSource / "app")) {
    const std::string extension = entry.path().extension().string();
    if ((extension != ".cpp" && extension != ".h") || entry.path().filename() == kSignatures) continue;
    for (const std::string& code : Between(ReadFile(entry.path()), "FourCC(\"", "\""))
      EXPECT_EQ(codes.count(code), 0u) << entry.path().filename().string() << ": '" << code << "'";
  }
}

}  // namespace interface_files_test
}  // namespace
