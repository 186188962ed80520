#include "editing/editors/EditorDialogs.h"

namespace {
EditorDialogs& Table() {
  static EditorDialogs table;  // window thread only
  return table;
}
}  // namespace

void SetEditorDialogs(EditorDialogs dialogs) { Table() = std::move(dialogs); }
const EditorDialogs& CurrentEditorDialogs() { return Table(); }
