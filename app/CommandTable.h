// A window's commands as a table: each row names a command and says what carrying it out
// takes (a function, and whatever else the window keeps beside it), so a window's commands
// read as one list instead of a chain of comparisons.
#pragma once

#include <cstddef>
#include <cstdint>

// A command that may make one edit of the project: `edit` names it, or is null for a command
// that edits nothing by itself or holds its own edit.
template <typename Page>
struct EditCommand {
  uint32_t command;
  const wchar_t* edit;
  void (*run)(Page& page);
};

// The row of the command, or null when the table has none.
template <typename Row, size_t N>
const Row* FindCommand(const Row (&table)[N], uint32_t command) {
  for (const Row& row : table)
    if (row.command == command) return &row;
  return nullptr;
}
