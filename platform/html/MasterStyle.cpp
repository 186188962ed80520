/*
 * Defines kMasterStyle, a CSS sheet of element defaults. It says which elements are blocks,
 * hidden, table parts or list items, and gives the margins, font sizes, weights and colours of
 * headings, links, lists, tables and inline markup.
 */
#include "platform/html/MasterStyle.h"

namespace plat::html {

// A raw string literal, so the CSS needs no escaping; a line holding the closing delimiter would
// end it early. The sheet keeps pre text wrapping (pre-wrap), draws hr as a one-pixel grey top
// border, and marks only anchors with an href as blue, underlined links.
const char kMasterStyle[] = R"css(
html { display: block; }
head, style, title, script, meta, link, base { display: none; }
body { display: block; margin: 4px; }
div, p, pre, center, blockquote, form, address, dl, dt, dd, h1, h2, h3, h4, h5, h6 { display: block; }
p { margin-top: 0.5em; margin-bottom: 0.5em; }
h1 { font-size: 2em; font-weight: bold; margin: 0.67em 0; }
h2 { font-size: 1.5em; font-weight: bold; margin: 0.83em 0; }
h3 { font-size: 1.17em; font-weight: bold; margin: 1em 0; }
h4, h5, h6 { font-weight: bold; margin: 1em 0; }
center { text-align: center; }
pre { white-space: pre-wrap; margin: 0; }
hr { display: block; height: 0; margin: 4px 0; border-top: 1px solid #808080; }
br { display: block; }
b, strong { font-weight: bold; }
i, em, cite, var { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
tt, code, kbd, samp { font-family: monospace; }
small { font-size: smaller; }
big { font-size: larger; }
sub { vertical-align: sub; font-size: smaller; }
sup { vertical-align: super; font-size: smaller; }
a[href] { color: #0000ff; text-decoration: underline; cursor: pointer; }
img { display: inline-block; }
table { display: table; border-collapse: separate; border-spacing: 2px; text-align: left; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { font-weight: bold; text-align: center; }
caption { display: table-caption; text-align: center; }
ul, ol { display: block; margin: 0.5em 0; padding-left: 24px; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
li { display: list-item; }
)css";

}  // namespace plat::html
