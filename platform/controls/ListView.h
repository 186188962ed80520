// The list control: one column of rows, each a text and a data value, with
// one selected row (always shown), a vertical scroll bar when the rows do not
// fit, Up and Down to move the selection, Enter or a tap to activate a row.
// A row painter set by the owner paints over each row after the control has
// painted it (the owner-drawn rows of the attendee list).
//
// Notifications to the parent as Command (control id, code): kListSelChanged
// when the selection moved, kListActivated when a row was activated (the
// selected one).
//
// Threads: the window thread of the list only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/gdi/Dc.h"
#include "platform/gdi/Font.h"
#include "platform/window/Window.h"

namespace plat::ui {

inline constexpr char16_t kListViewClass[] = u"plat.ListView";
inline constexpr std::uint32_t kListSelChanged = 0x0101;
inline constexpr std::uint32_t kListActivated = 0x0102;

// Paints over one row: the row's rectangle in the list's client coordinates,
// its index and whether it is selected. The Dc has the list's font selected.
using ListRowPainter = std::function<void(gdi::Dc& dc, const Rect& row, int index, bool selected)>;

WindowId MakeListView(WindowId parent, const Rect& rect, int controlId, std::uint32_t style = style::VScroll);
void SetListFont(WindowId list, gdi::FontPtr font);
void SetListRowPainter(WindowId list, ListRowPainter painter);

// Inserts a row before `index` (at the end when past it); returns its index.
int ListInsertRow(WindowId list, int index, const std::u16string& text, std::intptr_t data = 0);
bool ListDeleteRow(WindowId list, int index);
void ListClear(WindowId list);
int ListRowCount(WindowId list);
std::u16string ListRowText(WindowId list, int index);
void ListSetRowText(WindowId list, int index, const std::u16string& text);
std::intptr_t ListRowData(WindowId list, int index);
// -1 when no row is selected.
int ListSelected(WindowId list);
// Selects a row (-1: none) and scrolls it into view; no notification.
void ListSelect(WindowId list, int index);
int ListRowHeight(WindowId list);
// The first row shown.
int ListTopRow(WindowId list);

}  // namespace plat::ui
