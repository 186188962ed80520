// The HTML viewer control: a child window of the class "DISPLAYCLASS" that
// lays a page out with litehtml and draws it through the gdi facility (fonts
// through fontconfig: a face the machine lacks falls back to an installed
// one; pictures, "file://" device paths, through the image facility).
//
// The owner writes a page in pieces (Clear, AddStyle, AddText) and ends it
// with EndOfSource, which lays the page out and repaints. The page scrolls by
// keys (Up and Down move between the links in view and scroll by a line when
// none is left in view; Left and Right a page; Home and End), by the scroll
// bar and by dragging the stylus. A tapped link, or the focused one when the
// action key is pressed, goes to the link handler with its target as written
// in the page. A picture whose file does not exist is not shown.
//
// Points become pixels at the device's vertical resolution. The view keeps
// the page as last drawn: a scroll moves it and draws only what came into view.
//
// Threads: the window thread only, like every window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/Window.h"

namespace plat::html {

inline constexpr char16_t kHtmlViewClass[] = u"DISPLAYCLASS";

// Registers the window class (once per process; later calls do nothing).
bool RegisterHtmlView();

// Makes the control as a child of `parent` (the parent's client area when
// rect is empty). Returns none when the parent does not exist.
ui::WindowId MakeHtmlView(ui::WindowId parent, const ui::Rect& rect, int controlId,
                          std::uint32_t style = ui::style::Child | ui::style::Visible | ui::style::VScroll);

// Writing a page. Each returns false when the window is not an HTML view.
bool Clear(ui::WindowId view);
bool AddStyle(ui::WindowId view, std::u16string_view css);
bool AddText(ui::WindowId view, std::u16string_view html);
bool EndOfSource(ui::WindowId view);

// Options: pictures wider than the view shrunk to fit; text drawn with
// subpixel (ClearType) rendering.
bool SetShrinkImages(ui::WindowId view, bool on);
bool SetClearType(ui::WindowId view, bool on);

// The link handler: gets the target of a tapped or followed link.
using LinkHandler = std::function<void(const std::u16string& target)>;
bool SetLinkHandler(ui::WindowId view, LinkHandler handler);

// State for owners, tools and tests.
struct LinkInfo {
  std::u16string target;
  ui::Rect rect;  // on the page (not scrolled)
};
std::vector<LinkInfo> Links(ui::WindowId view);
int FocusedLink(ui::WindowId view);  // index into Links, -1 when none
int ScrollPos(ui::WindowId view);
int PageHeight(ui::WindowId view);  // laid-out height of the page
bool ScrollTo(ui::WindowId view, int pos);
// The text of the page (the written source), for tools.
std::u16string Source(ui::WindowId view);

}  // namespace plat::html
