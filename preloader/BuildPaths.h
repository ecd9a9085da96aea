// Paths as a build opens them, addresses as the built movie loads them, and paths as the
// build's messages name them: what the builder and its steps share of the files a project
// names.
#pragma once

#include <string>
#include <vector>

#include "platform/WideString.h"

class ImportItem;
class PreloaderData;

// A relative path as the build opens it: from the working folder (the path helpers take it
// from the program's own folder).
WideString FromWorkingFolder(const WideString& path);

// Whether a path the project names is an address for the player (it holds "://") rather than
// a file of this machine.
bool IsWebAddress(const WideString& path);
// Whether both paths lead to one existing file (links followed), whatever their names.
bool IsSameFile(const WideString& a, const WideString& b);
// Whether two paths (relative ones from the working folder) name one file by either reading of
// their "." and ".." segments: as the system follows them (IsSameFile, of files that are there),
// or taken away by name, as an address is read and as the movie's addresses are made
// (NormalizePath, of files there or not). "a/nosuch/../t.swf" is "a/t.swf".
bool NameOneFile(const WideString& a, const WideString& b);

// Every address the movie loads, a file's or a web address, as one encoding writes it: the
// bytes of its UTF-8 form outside letters, digits and "-._~/" percent-encoded; with
// keepReserved (a web address) printable ASCII stays as it is, spaces still encoded.
WideString EncodedAddress(const WideString& text, bool keepReserved);

// The address the movie written to `outputPath` loads its target by (a target loaded at run
// time): a web address as written; a file that is there by its path from the output's folder
// with the project's preference to refer to the target relative to the built movie, else by its
// file name alone; a file that is not there as MissingFileAddress says. Percent-encoded.
WideString TargetAddress(const PreloaderData& project, const WideString& outputPath);
// The address the movie written to `outputPath` loads a run-time import by: in a preview the
// file's own address on this machine; an import that waits for its start (or any, with the
// preference) by its path from the output's folder, one that starts at once by its file name
// alone; otherwise as TargetAddress.
WideString ImportAddress(const PreloaderData& project, const ImportItem& item, const WideString& outputPath);
// The file of this machine that the movie written to `outputPath` loads by an address it
// carries: a "file:" address's file, a relative address decoded and found from the output's
// folder; "" for a web address.
WideString FileLoadedFrom(const WideString& address, const WideString& outputPath);

// Where the movie looks for a file the build does not find: a relative path as it stands, an
// absolute one (another machine's) by its name alone.
WideString MissingFileAddress(const WideString& path);

// A path or address as a message shows it: a long one keeps its start and its end (the file's
// name) around an ellipsis, cut on character boundaries, so no message carries a whole
// document.
std::string ShownInMessage(const std::string& text);

// A path as a warning names it, in quotes, a long one shortened as ShownInMessage does.
std::string QuotedPath(const WideString& path);

// An address the movie loads as the player reads it: each "%" and two hex digits become the
// byte they encode, and the bytes are read as UTF-8 (EncodedAddress undone). A "%" without two
// hex digits after it stays as it is.
WideString DecodedAddress(const WideString& address);

// The file of this machine that a "file:" address names ("file:///a/b.swf",
// "file://localhost/a/b.swf", "file:/a/b.swf"), its escapes decoded as the player decodes them
// and without a query or fragment; "" for any other address or path.
WideString FileAddressPath(const WideString& address);

// The files of this machine that a path or address of the project stands for, as the build
// opens them: the path itself, and where that names nothing, its decoded form (a name written
// with "%xx" escapes, as an address is); the file a "file:" address names; none for another
// address.
std::vector<WideString> FilesNamedBy(const WideString& path);
