// Paths as a build opens them, addresses as the built movie loads them, and paths as the
// build's messages name them: what the builder and its steps share of the files a project
// names.
#pragma once

#include <string>
#include <vector>

#include "platform/WideString.h"

// A relative path as the build opens it: from the working folder (the path helpers take it
// from the program's own folder).
WideString FromWorkingFolder(const WideString& path);

// Whether a path the project names is an address for the player (it holds "://") rather than
// a file of this machine.
bool IsWebAddress(const WideString& path);
// Whether both paths lead to one existing file (links followed), whatever their names.
bool IsSameFile(const WideString& a, const WideString& b);

// Every address the movie loads, a file's or a web address, as one encoding writes it: the
// bytes of its UTF-8 form outside letters, digits and "-._~/" percent-encoded; with
// keepReserved (a web address) printable ASCII stays as it is, spaces still encoded.
WideString EncodedAddress(const WideString& text, bool keepReserved);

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
